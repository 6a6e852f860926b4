/*
 * Looks up identity-document types by code or name, fills a combo with names and codes, and maps a
 * type code to the kind of number its field takes. The look-ups and the filler share the query
 * cons, while the mapping needs no database.
 */
#include "ob_tipodoc.h"

#include "Controles.h"
#include "catalogo_comun.h"

#include <QComboBox>

namespace korvanda {

namespace g {
__tipo_doc* tipo_doc = nullptr;
}

__tipo_doc::__tipo_doc(DBConn* db) : cons(db, true) {}

QString __tipo_doc::doy_nombre(int cod)
{
    return primer_texto(cons, {QStringLiteral("select nombre from TIPO_DOC_EMP where codigo=") + QString::number(cod)},
                        QStringLiteral("nombre"));
}

QString __tipo_doc::doy_nombre(const QString& cod)
{
    // The code column is an integer: a text that is no number names no type
    // (PostgreSQL would refuse the comparison instead of finding nothing).
    int n = 0;
    if (!texto_entero(cod, n))
        return {};
    // n serves just to prove that the text is a number; the query takes the trimmed text, so " 4 "
    // looks up '4'.
    return primer_texto(cons, {QStringLiteral("select nombre from TIPO_DOC_EMP where codigo=") + cons.StrQuoted(cod.trimmed())},
                        QStringLiteral("nombre"));
}

int __tipo_doc::doy_codigo(const QString& nom)
{
    return primer_entero(cons, {QStringLiteral("select codigo from TIPO_DOC_EMP where nombre=") + cons.StrQuoted(nom)},
                         QStringLiteral("codigo"));
}

void __tipo_doc::cargo_combo(QComboBox* combo)
{
    lleno_combo(combo, cons, {QStringLiteral("select nombre,codigo from TIPO_DOC_EMP")}, QStringLiteral("nombre"),
                QStringLiteral("codigo"));
}

TNumeroFiscal numero_fiscal_de_tipo(int codigo)
{
    // Code 4 gives Rut and 2 gives Cedula; any other code, 0 included, gives Libre.
    return codigo == kTipoDocRut      ? TNumeroFiscal::Rut
           : codigo == kTipoDocCedula ? TNumeroFiscal::Cedula
                                      : TNumeroFiscal::Libre;
}

} // namespace korvanda

#include "ob_tipodoc.h"

#include "catalogo_comun.h"

#include <QComboBox>

namespace korvanda {

namespace g {
__tipo_doc* tipo_doc = nullptr;
}

__tipo_doc::__tipo_doc(DBConn* db) : cons(db, true) {}

QString __tipo_doc::doy_nombre(int cod)
{
    if (!abro_consulta(cons, {QStringLiteral("select nombre from TIPO_DOC_EMP where codigo=") + QString::number(cod)}))
        return {};
    return cons.FieldByName(QStringLiteral("nombre")).AsString();
}

QString __tipo_doc::doy_nombre(const QString& cod)
{
    // The code column is an integer: a text that is no number names no type
    // (PostgreSQL would refuse the comparison instead of finding nothing).
    int n = 0;
    if (!texto_entero(cod, n))
        return {};
    if (!abro_consulta(cons, {QStringLiteral("select nombre from TIPO_DOC_EMP where codigo=") + cons.StrQuoted(cod.trimmed())}))
        return {};
    return cons.FieldByName(QStringLiteral("nombre")).AsString();
}

int __tipo_doc::doy_codigo(const QString& nom)
{
    if (!abro_consulta(cons, {QStringLiteral("select codigo from TIPO_DOC_EMP where nombre=") + cons.StrQuoted(nom)}))
        return 0;
    return cons.FieldByName(QStringLiteral("codigo")).AsInteger();
}

void __tipo_doc::cargo_combo(QComboBox* combo)
{
    lleno_combo(combo, cons, {QStringLiteral("select nombre,codigo from TIPO_DOC_EMP")}, QStringLiteral("nombre"),
                QStringLiteral("codigo"));
}

} // namespace korvanda

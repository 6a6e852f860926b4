/*
 * Answers questions about the table DUA00038 through one statement object that every method
 * shares, so a new call replaces whatever result the last one left. The constructor first makes
 * sure the table can be queried and creates it if not, which lets the look-ups run without testing
 * for it again. Two look-ups translate between code and name, and the combo loader fills one or
 * two boxes from a single read, filtered by kind and action.
 */
#include "ob_certif_dna.h"

#include "catalogo_comun.h"

#include <QComboBox>

namespace korvanda {

namespace g {
__certif_dna* certif_dna = nullptr;
}

__certif_dna::__certif_dna(DBConn* db) : cons(db, true)
{
    if (!existe_tabla_certificados())
        creo_tabla_certificados();
}

bool __certif_dna::existe_tabla_certificados()
{
    // The code is a varchar, so even the probe value is sent as a quoted text.
    return pruebo_consulta(cons, {QStringLiteral("select codigo from DUA00038"),
                                  QStringLiteral("where codigo = ") + cons.StrQuoted(QStringLiteral("0"))});
}

void __certif_dna::creo_tabla_certificados()
{
    const QString t = QStringLiteral("\t");
    // Only the table is created, with no rows: until some are stored, the combos stay empty.
    ejecuto_sentencia(cons, {QStringLiteral("CREATE TABLE DUA00038 ("), t + QStringLiteral("CODIGO varchar(4), "),
                             t + QStringLiteral("CER_ORG smallint, "), t + QStringLiteral("CER_REPAR float, "),
                             t + QStringLiteral("NOMBRE varchar(70), "), t + QStringLiteral("CER_TIPO float, "),
                             t + QStringLiteral("CER_FORMA float, "), t + QStringLiteral("TIPO int, "),
                             t + QStringLiteral("CORRECCION int, "), t + QStringLiteral("IMAGEN int, "),
                             t + QStringLiteral("VALOR varchar(1), "), t + QStringLiteral("ORIGEN int "),
                             QStringLiteral(")")});
}

QString __certif_dna::doy_nombre(const QString& cod)
{
    return primer_texto(cons, {QStringLiteral("select nombre from DUA00038 where codigo=") + cons.StrQuoted(cod)},
                        QStringLiteral("nombre"));
}

QString __certif_dna::doy_codigo(const QString& nom)
{
    return primer_texto(cons, {QStringLiteral("select codigo from DUA00038 where nombre=") + cons.StrQuoted(nom)},
                        QStringLiteral("codigo"));
}

void __certif_dna::cargo_combo(QComboBox* combo, QComboBox* combo_cod, int tip, const QString& accion)
{
    vacio_combo(combo);
    if (combo_cod)
        vacio_combo(combo_cod);
    // The kinds are grouped before the correction test: written one after the
    // other, AND would bind to the last kind only and let kinds tip and 0
    // through uncorrected.
    QStringList l{QStringLiteral("select nombre,codigo from DUA00038 where (tipo=") + QString::number(tip),
                  QStringLiteral(" or tipo=0")};
    if (tip == 1)
        l << QStringLiteral(" or tipo=10");
    l << QStringLiteral(")");
    // With tip 1 and an action other than "I" the condition reads (tipo=1 or tipo=0 or tipo=10)
    // and correccion=1.
    if (accion != QLatin1String("I"))
        l << QStringLiteral("and correccion=1");
    abro_consulta(cons, l);
    for (; !cons.Eof(); cons.Next()) {
        // Both boxes grow in the same turn of the loop, so a name and its code share one index.
        agrego_item(combo, cons.FieldByName(QStringLiteral("nombre")).AsString());
        if (combo_cod)
            agrego_item(combo_cod, cons.FieldByName(QStringLiteral("codigo")).AsString());
    }
    cons.Close();
    sin_seleccion(combo);
    if (combo_cod)
        sin_seleccion(combo_cod);
}

} // namespace korvanda

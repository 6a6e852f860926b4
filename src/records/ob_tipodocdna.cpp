/*
 * Finds customs document types by code or name and adds them to a combo through the shared query
 * cons. The filler reads the rows itself and restores the selection afterwards.
 */
#include "ob_tipodocdna.h"

#include "catalogo_comun.h"

#include <QComboBox>

namespace korvanda {

namespace g {
__tipo_doc_dna* tipo_doc_dna = nullptr;
}

__tipo_doc_dna::__tipo_doc_dna(DBConn* db) : cons(db, true) {}

QString __tipo_doc_dna::doy_nombre(int cod)
{
    return primer_texto(cons, {QStringLiteral("select * from DOCDNA where codigo=") + QString::number(cod)},
                        QStringLiteral("nombre"));
}

int __tipo_doc_dna::doy_codigo(const QString& nom)
{
    return primer_entero(cons, {QStringLiteral("select * from DOCDNA where nombre=") + cons.StrQuoted(nom)},
                         QStringLiteral("codigo"));
}

void __tipo_doc_dna::cargo_combo(QComboBox* combo)
{
    // appending keeps whatever the combo had selected before
    const int antes = combo->currentIndex();
    abro_consulta(cons, {QStringLiteral("select * from DOCDNA"), QStringLiteral("order by nombre")});
    for (; !cons.Eof(); cons.Next())
        agrego_item(combo, cons.FieldByName(QStringLiteral("nombre")).AsString(),
                    cons.FieldByName(QStringLiteral("codigo")).AsInteger());
    cons.Close();
    // Qt selects the first item added to an empty combo, so restoring -1 keeps it unselected; an
    // earlier index such as 1 still points at the same item after appending.
    combo->setCurrentIndex(antes);
}

} // namespace korvanda

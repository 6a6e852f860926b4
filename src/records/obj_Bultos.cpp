/*
 * Brings the package-type tables up to date, then answers look-ups and fills combos from a copy
 * held in memory. The constructor adds missing columns and the reference table first and loads
 * Data last, so the copy includes the column uc that the combo filler tests. After that the
 * look-ups and fillers read Data and send no SQL of their own here.
 */
#include "obj_Bultos.h"

#include "Funciones_Generales.h"
#include "Obj_DataSet.h"
#include "catalogo_comun.h"

#include <QComboBox>

namespace korvanda {

namespace g {
Tbultos* bultos = nullptr;
}

// the width that outside codes of package types need
static constexpr int largo_cod_externo = 100;

Tbultos::Tbultos(DBConn* Db, bool Cod)
    : cons(std::make_unique<TQndQuery>(Db))
    , cons1(std::make_unique<TQndQuery>(Db))
{
    // The probe fails when the column is missing; existing rows then get a null uc, which the
    // filler treats as 0.
    if (!pruebo_consulta(*cons, QStringList{QStringLiteral("select uc from BULTOS")}))
        ejecuto_sentencia(*cons, {QStringLiteral("alter table BULTOS add uc integer")});

    // The references are copied from BULTOS just when this table is missing, so later starts leave
    // its rows as they are.
    if (!pruebo_consulta(*cons, QStringList{QStringLiteral("select codigo from bultos_referencias")})) {
        ejecuto_sin_error(*cons, {QStringLiteral("create table bultos_referencias("), QStringLiteral("codigo varchar(50),"),
                                  QStringLiteral("referencia varchar(50))")});
        ejecuto_sin_error(*cons, {QStringLiteral("create unique index bultos_referenciasPX on bultos_referencias (codigo, referencia)")});
        // Each package type's outside code becomes its first reference, cut
        // to the reference's width (PostgreSQL would refuse a longer one).
        TAnchosColumnas anchos(Db, QStringLiteral("bultos_referencias"));
        abro_consulta(*cons1, {QStringLiteral("select * from BULTOS")});
        // cons1 stays open on BULTOS while cons runs the inserts; a single query object could not
        // hold the result and execute them too.
        for (; !cons1->Eof(); cons1->Next()) {
            const QString codigo = anchos.corto(QStringLiteral("codigo"), cons1->FieldByName(QStringLiteral("codigo")).AsString());
            const QString externo = anchos.corto(QStringLiteral("referencia"), cons1->FieldByName(QStringLiteral("cod_externo")).AsString());
            ejecuto_sin_error(*cons, {QStringLiteral("insert into bultos_referencias values("), cons->StrQuoted(codigo) + QLatin1Char(','),
                                      cons->StrQuoted(externo) + QLatin1Char(')')});
        }
        cons1->Close();
    }

    // Older databases hold a narrower cod_externo; one already wide enough
    // is left alone, so a start runs no DDL once the column was widened.
    const int ancho = TAnchosColumnas(Db, QStringLiteral("BULTOS")).ancho(QStringLiteral("cod_externo"));
    // A width of 50 is enlarged to 100, while 100 or 255 stays. A width of 0 or less skips the
    // change.
    if (ancho > 0 && ancho < largo_cod_externo)
        amplio_columna(QStringLiteral("BULTOS"), QStringLiteral("cod_externo"), largo_cod_externo, cons.get());
    cons->Close();

    Data = g::qnd_dataset.CreateDataSet(QStringLiteral("BULTOS"), cons.get(), {}, Cod, 0, {}, {});
}

Tbultos::~Tbultos() = default;

QString Tbultos::doy_nombre(const QString& c)
{
    return g::qnd_dataset.doy_nombre(c, Data.get());
}

QString Tbultos::doy_codigo(const QString& n)
{
    return g::qnd_dataset.doy_codigo_String(n, Data.get());
}

// Rebuilds the combo from the rows that match Uc: a uc of 1 goes to the true list, 0 or null to
// the false list, and another value such as 2 to neither. Without an active copy the combo ends
// empty.
void Tbultos::cargo_combo(QComboBox* combo, bool Uc, const QString& columna)
{
    if (!combo)
        return;
    combo->clear();
    if (Data && Data->activa) {
        for (int f = 0; f < Data->RecordCount(); ++f) {
            const TField* uc = Data->celda(size_t(f), QStringLiteral("uc"));
            const TField* valor = Data->celda(size_t(f), columna);
            const TField* codigo = Data->celda(size_t(f), QStringLiteral("codigo"));
            if (!valor)
                continue;
            // a null uc counts as 0
            const bool es_uc = uc && uc->AsInteger() == 1;
            const bool sin_uc = !uc || uc->AsInteger() == 0;
            // the (text) code goes with its item
            if (Uc ? es_uc : sin_uc)
                combo->addItem(valor->AsString(), codigo ? codigo->AsString() : QString());
        }
    }
    ordeno_combo(combo);
    // Qt selects the first item added to an empty combo, so -1 is set explicitly when there are
    // several.
    combo->setCurrentIndex(combo->count() == 1 ? 0 : -1);
}

void Tbultos::cargo_combo_nombre(QComboBox* combo, bool Uc)
{
    cargo_combo(combo, Uc, QStringLiteral("nombre"));
}

void Tbultos::cargo_combo_codigo(QComboBox* combo, bool Uc)
{
    cargo_combo(combo, Uc, QStringLiteral("codigo"));
}

} // namespace korvanda

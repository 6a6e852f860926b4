#include "obj_Uc.h"

#include "Obj_DataSet.h"

#include <QComboBox>

namespace korvanda {

namespace g {
TUc* unid_comerc = nullptr;
}

TUc::TUc(DBConn* db, bool Cod)
    : cons(std::make_unique<TQndQuery>(db))
{
    if (!pruebo_consulta(*cons, {QStringLiteral("select codigo from DUA00023"), QStringLiteral("where codigo = 0")}))
        ejecuto_sin_error(*cons, {QStringLiteral("create table DUA00023( "), QStringLiteral("codigo int, "),
                                  QStringLiteral("nombre varchar(200))")});
    Data = g::qnd_dataset.CreateDataSet(QStringLiteral("DUA00023"), cons.get(), {}, Cod, 0, {}, {});
}

TUc::~TUc() = default;

QString TUc::doy_nombre(int cod)
{
    return g::qnd_dataset.doy_nombre(cod, Data.get());
}

int TUc::doy_codigo(const QString& nom)
{
    return g::qnd_dataset.doy_codigo(nom, Data.get());
}

void TUc::cargo_combo(QComboBox* combo)
{
    g::qnd_dataset.cargo_combo_nombre(combo, Data.get());
}

} // namespace korvanda

#include "obj_Paises.h"

#include "Obj_DataSet.h"

#include <QComboBox>

namespace korvanda {

namespace g {
TPaises* paises = nullptr;
}


TPaises::TPaises(DBConn* Db, const QString& where)
    : cons(std::make_unique<TQndQuery>(Db))
{
    Data = g::qnd_dataset.CreateDataSet(QStringLiteral("PAISES"), cons.get(), QStringLiteral("nombre"), false, 0, where, {});

    if (!pruebo_consulta(*cons, QStringList{QStringLiteral("select codigo from PAISESR where codigo=0")})) {
        ejecuto_sin_error(*cons, {QStringLiteral("create table PAISESR (codigo integer, referencia varchar(100))")});
        ejecuto_sin_error(*cons, {QStringLiteral("create unique index PAISESRPX on PAISESR (codigo)")});
    }
    if (!pruebo_consulta(*cons, QStringList{QStringLiteral("select codigo_pais from PAISES")}))
        ejecuto_sentencia(*cons, {QStringLiteral("alter table PAISES add codigo_pais varchar(2)")});
    cons->Close();
}

TPaises::~TPaises() = default;

QString TPaises::doy_nombre(int codigo)
{
    return g::qnd_dataset.doy_nombre(codigo, Data.get());
}

int TPaises::doy_codigo(const QString& n)
{
    return g::qnd_dataset.doy_codigo(n, Data.get());
}

void TPaises::cargo_combo(QComboBox* combo)
{
    g::qnd_dataset.cargo_combo_nombre(combo, Data.get());
}

int TPaises::doy_codigo_por_Codigo_Pais(const QString& pais)
{
    abro_consulta(*cons, {QStringLiteral("select codigo from PAISES where codigo_pais=") + cons->StrQuoted(pais)});
    const int r = cons->Eof() ? 0 : cons->FieldByName(QStringLiteral("codigo")).AsInteger();
    cons->Close();
    return r;
}

} // namespace korvanda

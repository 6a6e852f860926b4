/*
 * Creates and seeds the currency table when it is missing, then serves codes, names, signs and
 * outside codes from a copy in memory. The constructor prepares the table before cargo_copia loads
 * Data, and the look-ups depend on that copy. set_codigo_externo writes to the database and
 * reloads the copy, while cargo_stringGrig_arbitrajes queries the table directly.
 */
#include "obj_Monedas.h"

#include "Obj_DataSet.h"
#include "catalogo_comun.h"

#include <QComboBox>
#include <QTableWidget>

namespace korvanda {

namespace g {
Tmonedas* monedas = nullptr;
}

namespace {

// One starting row: the numeric code that becomes the key and the name stored in moneda.
struct Semilla {
    int codigo;
    const char* moneda;
};

// The currencies of a new table, in the order they are inserted.
const Semilla semilla[] = {
    {32, "PESOS ARGENTINOS"},     {36, "DOLARES AUSTRALIANOS"}, {76, "REAL BRASILERO"},
    {124, "DOLARES CANADIENSES"}, {152, "PESO CHILENO"},        {156, "YUANES RENMIBI"},
    {208, "CORONAS DANESAS"},     {392, "YENS JAPONESES"},      {484, "PESO MEXICANO"},
    {554, "DOLARES NEOZELANDES"}, {578, "CORONAS NORUEGAS"},    {600, "GUARANI"},
    {710, "RAND SUDAFRICANO"},    {752, "CORONAS SUECAS"},      {756, "FRANCOS SUIZOS"},
    {826, "LIBRAS ESTERLINAS"},   {840, "DOLARES AMERICANOS"},  {858, "PESO URUGUAYO"},
    {862, "BOLIVAR"},             {902, "EURO"},                {170, "PESO COLOMBIANO"},
    {604, "NUEVO SOL PERUANO"},   {792, "LIRA TURCA"},          {356, "RUPIA INDIA"},
    {643, "RUBLO RUSO"},
};

} // namespace

Tmonedas::Tmonedas(DBConn* Db, bool Cod)
    : cons(std::make_unique<TQndQuery>(Db))
    , cons1(std::make_unique<TQndQuery>(Db))
    , Cod_(Cod)
{
    // The condition codigo=0 keeps the probe small, as no seeded currency has that code; what
    // matters is whether the table can be queried.
    if (!pruebo_consulta(*cons, {QStringLiteral("select * from MONEDAS"), QStringLiteral("where codigo=0")})) {
        ejecuto_sentencia(*cons, {QStringLiteral("CREATE TABLE MONEDAS ("), QStringLiteral("codigo integer,"),
                                  QStringLiteral("moneda varchar(240),"), QStringLiteral("signo varchar(3),"),
                                  QStringLiteral("cod_brou integer,"), QStringLiteral("mone_fact integer,"),
                                  QStringLiteral("cod_latu integer,"), QStringLiteral("codigo_dgi varchar(10))")});
        ejecuto_sentencia(*cons, {QStringLiteral("CREATE UNIQUE INDEX MONEDASPX on MONEDAS (codigo)")});
        // The insert names no columns, so its seven values must follow the CREATE TABLE order.
        // Code 840 gets its name, an empty signo, three zeros and an empty codigo_dgi.
        for (const Semilla& s : semilla)
            ejecuto_sentencia(*cons, {QStringLiteral("INSERT INTO MONEDAS VALUES(") + QString::number(s.codigo) + QLatin1Char(',')
                                      + texto_sql(QString::fromUtf8(s.moneda), true, true) + QStringLiteral(",'',0,0,0,'')")});
    }
    // The table as created above has no column for the outside codes that
    // the currency-reference window and the spreadsheet check rely on.
    // without it the outside-code operations report the database's error
    if (!pruebo_consulta(*cons, {QStringLiteral("select CodExterno from MONEDAS"), QStringLiteral("where codigo=0")}))
        ejecuto_sin_error(*cons, {QStringLiteral("alter table MONEDAS add CodExterno varchar(6)")});
    // Loaded after the column check, so that the copy can include CodExterno.
    cargo_copia();
}

Tmonedas::~Tmonedas() = default;

void Tmonedas::cargo_copia()
{
    // This replaces the previous copy, so the rename below has to be repeated on the new one.
    Data = g::qnd_dataset.CreateDataSet(QStringLiteral("MONEDAS"), cons.get(), {}, Cod_, 0, {}, {});
    // the look-ups and fillers read the name through the alias "nombre"
    g::qnd_dataset.Cambio_Nombre_Campo(QStringLiteral("Moneda"), QStringLiteral("Nombre"), Data.get());
}

int Tmonedas::doy_codigo(const QString& nombre)
{
    return g::qnd_dataset.doy_codigo(nombre, Data.get());
}

QString Tmonedas::doy_nombre(int codigo)
{
    return g::qnd_dataset.doy_nombre(codigo, Data.get());
}

QString Tmonedas::doy_signo_codigo(int cod)
{
    return g::qnd_dataset.Doy_Valor_Str(QStringLiteral("codigo"), QStringLiteral("signo"), cod, Data.get());
}

void Tmonedas::cargo_combo(QComboBox* combo)
{
    g::qnd_dataset.cargo_combo_nombre(combo, Data.get());
}

int Tmonedas::doy_codigo_por_externo(const QString& letras)
{
    // every currency without an outside code would match an empty text
    if (letras.isEmpty())
        return 0;
    // Searches the copy in the opposite direction from doy_codigo_externo, from the letters to the
    // numeric code.
    return g::qnd_dataset.Doy_Valor_Int(QStringLiteral("CodExterno"), QStringLiteral("codigo"), letras, Data.get());
}

QString Tmonedas::doy_codigo_externo(int codigo)
{
    return g::qnd_dataset.Doy_Valor_Str(QStringLiteral("codigo"), QStringLiteral("CodExterno"), codigo, Data.get());
}

void Tmonedas::set_codigo_externo(int codigo, const QString& cod_externo)
{
    TAnchosColumnas anchos(cons->Database, QStringLiteral("MONEDAS"));
    // The text is shortened to the column's width first: with varchar(6), "ABCDEFG" is stored as
    // "ABCDEF".
    const QString texto = anchos.corto(QStringLiteral("CodExterno"), cod_externo);
    // If this update throws, the change mark and the reload are both skipped and the old copy
    // stays in use.
    ejecuto_sentencia(*cons, {QStringLiteral("Update MONEDAS"), QStringLiteral("set CodExterno=") + cons->StrQuoted(texto),
                              QStringLiteral("Where codigo=") + QString::number(codigo)});
    // the other offices' copies see it at their next check
    marco_cambio_tabla(cons->Database, QStringLiteral("MONEDAS"));
    // the look-ups answer from the copy: it must show the code just stored
    cargo_copia();
}

void Tmonedas::cargo_stringGrig_arbitrajes(QTableWidget* lista)
{
    // Code 840, seeded as "DOLARES AMERICANOS", is left out of the list. The query reads the real
    // column moneda, since the alias exists just in the copy.
    abro_consulta(*cons, {QStringLiteral("select moneda from MONEDAS where codigo <> 840 order by moneda")});
    QStringList nombres;
    for (; !cons->Eof(); cons->Next())
        nombres << cons->Fields(0).AsString();
    cons->Close();
    // Makes room for a second column but writes just the first; a wider table keeps its columns.
    if (lista->columnCount() < 2)
        lista->setColumnCount(2);
    // Rows beyond the number of names are dropped, so a shorter list leaves no old names at the
    // end.
    lista->setRowCount(int(nombres.size()));
    for (int i = 0; i < nombres.size(); ++i) {
        QTableWidgetItem* it = lista->item(i, 0);
        // An existing item is reused and keeps its other settings; a new one belongs to the table
        // after setItem, so it must not be deleted here.
        if (!it) {
            it = new QTableWidgetItem;
            lista->setItem(i, 0, it);
        }
        it->setText(nombres.at(i));
    }
}

} // namespace korvanda

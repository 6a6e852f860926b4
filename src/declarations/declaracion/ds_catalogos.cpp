/*
 * Serves the small reference catalogues of the simplified declaration (operation types, container
 * types, kinds of modification), its settings row and its declarant. Each class keeps one query
 * object of its own that its methods reuse, so a result is read out before the query is closed and
 * the next statement runs. Operation types, settings and declarant are read from the database at
 * each call, while container types and kinds of modification are searched in a data set held in
 * memory. The constructors also bring tables up to date: they create missing ones, add columns and
 * put in starting rows, so they must run before the lookups.
 */
#include "ds_catalogos.h"

#include "catalogo_comun.h"
#include "ds_tablas.h"

#include <QComboBox>

namespace korvanda {

namespace g {
// Null until the catalogue objects are created and assigned, so that has to happen before any code
// goes through these pointers.
__ds_tipos_operacion* ds_tipos_operacion = nullptr;
__ds_declarantes* ds_declarantes = nullptr;
TTipo_Modificacion_DS* tipo_modificacion_ds = nullptr;
__config_ds* config_ds = nullptr;
TTipo_contenedor* tipo_contenedor = nullptr;
}

namespace {

// Preselects the entry when there is nothing to choose between; with no entries or with two or
// more the index is -1, so the user has to pick one.
void selecciono_unico(QComboBox* combo)
{
    combo->setCurrentIndex(combo->count() == 1 ? 0 : -1);
}

} // namespace

// ---------------------------------------------------------------- operation types

__ds_tipos_operacion::__ds_tipos_operacion(DBConn* db) : cons(db, true)
{
    // A new office has no ds000003 yet: it is made here, before the upgrades
    // below need it, with its first rows.
    if (!pruebo_consulta(cons, {QStringLiteral("select * from ds000003"), QStringLiteral("where 1=0")}))
        Crear_Tablas();
    // An older ds000003 lacks asocia. The column has to be there before the rows below are added,
    // because their insert names it.
    if (!pruebo_consulta(cons, {QStringLiteral("select asocia from ds000003")})) {
        ejecuto_sentencia(cons, {QStringLiteral("alter table ds000003 add asocia integer")});
        // Existing rows hold null in the new column, so all are first set to 1 and then S, Z and G
        // are put back to 0, the same values that agrego_fila_si_falta gives those codes.
        ejecuto_sentencia(cons, {QStringLiteral("update ds000003 set asocia=1"), QStringLiteral("where 1=1")});
        for (const char* c : {"S", "Z", "G"})
            ejecuto_sentencia(cons, {QStringLiteral("update ds000003 set asocia=0 where codigo=") + cons.StrQuoted(QLatin1String(c))});
    }
    // Run at every construction; a code that is already there keeps its stored name, type and
    // asocia, so changes made to these rows in the table survive.
    agrego_fila_si_falta(QStringLiteral("Z"), QStringLiteral("D.S.T."), QStringLiteral("S"), 0);
    agrego_fila_si_falta(QStringLiteral("A"), QStringLiteral("D.S.T. ANEXO"), QStringLiteral("S"), 1);
    agrego_fila_si_falta(QStringLiteral("S"), QStringLiteral("D.S.E."), QStringLiteral("E"), 0);
    agrego_fila_si_falta(QStringLiteral("G"), QStringLiteral("DS GRANEL"), QStringLiteral("S"), 0);
}

// Returns false when the table could not be created, and then no rows are inserted. A failure of
// one of the inserts is not turned into false here.
bool __ds_tipos_operacion::Crear_Tablas(TQndQuery& q)
{
    if (!ejecuto_sin_error(q, crear_ds000003()))
        return false;
    const struct {
        const char* codigo;
        const char* nombre;
        const char* tipo;
    } filas[] = {{"D", "TRASLADO", "S"}, {"R", "REEMBARCO", "S"}, {"T", "TRASBORDO", "M"}};
    // This insert has no column list: the values must follow the column order of crear_ds000003,
    // here code, name, type and asocia, the last being 1 for all three rows.
    for (const auto& f : filas)
        ejecuto_sentencia(q, {QStringLiteral("insert into ds000003 values (") + q.StrQuoted(QLatin1String(f.codigo)) + QLatin1Char(',')
                              + q.StrQuoted(QLatin1String(f.nombre)) + QLatin1Char(',') + q.StrQuoted(QLatin1String(f.tipo))
                              + QStringLiteral(",1)")});
    return true;
}

// Inserts the row only when no row has this code; the other values are not compared. For example,
// a Z stored under another name counts as present and is left alone.
void __ds_tipos_operacion::agrego_fila_si_falta(const QString& codigo, const QString& nombre, const QString& tipo, int asocia)
{
    bool hay = false;
    try {
        hay = abro_consulta(cons, {QStringLiteral("select * from ds000003 where codigo=") + cons.StrQuoted(codigo)});
        cons.Close();
    } catch (const EDatabaseError&) {
        // When the query itself fails the table is taken to be missing: it is created, hay stays
        // false, and the insert below then adds the row to the new table.
        cons.Close();
        Crear_Tablas();
    }
    if (hay)
        return;
    ejecuto_sentencia(cons, {QStringLiteral("insert into ds000003 (codigo,nombre,tipo,asocia) values (") + cons.StrQuoted(codigo)
                             + QLatin1Char(',') + cons.StrQuoted(nombre) + QLatin1Char(',') + cons.StrQuoted(tipo) + QLatin1Char(',')
                             + QString::number(asocia) + QLatin1Char(')')});
}

QString __ds_tipos_operacion::doy_codigo(const QString& nombre)
{
    return primer_texto(cons, {QStringLiteral("select codigo from ds000003 where nombre=") + cons.StrQuoted(nombre)},
                        QStringLiteral("codigo"));
}

QString __ds_tipos_operacion::doy_nombre(const QString& codigo)
{
    return primer_texto(cons, {QStringLiteral("select nombre from ds000003 where codigo=") + cons.StrQuoted(codigo)},
                        QStringLiteral("nombre"));
}

// Tells whether asocia is exactly 1 for the code. A code that is not in the table counts as
// carrying an association, so an unknown code gives true, whereas S, Z and G with their starting
// rows give false.
bool __ds_tipos_operacion::lleva_asociacion(const QString& codigo)
{
    if (!abro_consulta(cons, {QStringLiteral("select asocia from ds000003 where codigo=") + cons.StrQuoted(codigo)})) {
        cons.Close();
        return true;
    }
    const bool lleva = cons.Fields(0).AsInteger() == 1;
    cons.Close();
    return lleva;
}

// Lists the names of one type, or of all types when tipo is empty. With the starting rows, "E"
// yields only D.S.E., which is then preselected, while "S" yields five names and leaves the choice
// open.
void __ds_tipos_operacion::cargo_combo(QComboBox* combo, const QString& tipo)
{
    QStringList l{QStringLiteral("select nombre from ds000003")};
    if (!tipo.isEmpty())
        l << QStringLiteral("where TIPO=") + cons.StrQuoted(tipo);
    l << QStringLiteral("order by nombre ");
    lleno_combo(combo, cons, l, QStringLiteral("nombre"));
    selecciono_unico(combo);
}

// With a code given, the list normally holds that one name and it comes up selected. An empty code
// lists every name, in no set order.
void __ds_tipos_operacion::cargo_combo_por_codigo(QComboBox* combo, const QString& codigo)
{
    QStringList l{QStringLiteral("select nombre from ds000003")};
    if (!codigo.isEmpty())
        l << QStringLiteral("where codigo=") + cons.StrQuoted(codigo);
    lleno_combo(combo, cons, l, QStringLiteral("nombre"));
    selecciono_unico(combo);
}

// Inverse of convierto_icod for D, R and T only. Any other number gives an empty string, so codes
// such as Z or A do not survive a round trip: they become 0 and then "".
QString __ds_tipos_operacion::convierto_scod(int codigo)
{
    switch (codigo) {
    case 1: return QStringLiteral("D");
    case 2: return QStringLiteral("R");
    case 3: return QStringLiteral("T");
    default: return {};
    }
}

// 0 stands for every code outside D, R and T, the empty one included; the comparison is case
// sensitive.
int __ds_tipos_operacion::convierto_icod(const QString& codigo)
{
    if (codigo == QLatin1String("D"))
        return 1;
    if (codigo == QLatin1String("R"))
        return 2;
    if (codigo == QLatin1String("T"))
        return 3;
    return 0;
}

// ---------------------------------------------------------------- container types

TTipo_contenedor::TTipo_contenedor(DBConn* db) : cons(db, true)
{
    // The table has to exist and have its rows before refresco builds the data set from it.
    aseguro_tabla();
    refresco();
}

void TTipo_contenedor::aseguro_tabla()
{
    // Without any container type the container dialog refuses every
    // container: an office that lacks the catalogue gets the two usual sizes.
    if (!pruebo_consulta(cons, {QStringLiteral("select * from CARGA022"), QStringLiteral("where 1=0")})) {
        if (!ejecuto_sin_error(cons, {QStringLiteral("create table CARGA022 (codigo varchar(4), nombre varchar(30), frio integer, "
                                                     "Largo integer, Tara ")
                                      + cons.DoubleDef() + QLatin1Char(')')}))
            return;
        // The result is not checked: without the index the table can still be filled and read.
        ejecuto_sin_error(cons, {QStringLiteral("create unique index CARGA022PX on CARGA022 (codigo)")});
    }
    // Emptiness is tested for an old table as well as for one just created. A single existing row
    // is enough to leave the catalogue as it is, so the two sizes are not added to an office's own
    // list.
    try {
        if (abro_consulta(cons, {QStringLiteral("select codigo from CARGA022")})) {
            cons.Close();
            return;
        }
        cons.Close();
        ejecuto_sentencia(cons, {QStringLiteral("insert into CARGA022 (codigo,nombre,frio,Largo,Tara) values (")
                                 + cons.StrQuoted(QStringLiteral("22G1")) + QLatin1Char(',') + cons.StrQuoted(QStringLiteral("20 PIES"))
                                 + QStringLiteral(",0,20,2200)")});
        ejecuto_sentencia(cons, {QStringLiteral("insert into CARGA022 (codigo,nombre,frio,Largo,Tara) values (")
                                 + cons.StrQuoted(QStringLiteral("42G1")) + QLatin1Char(',') + cons.StrQuoted(QStringLiteral("40 PIES"))
                                 + QStringLiteral(",0,40,3800)")});
    } catch (const EDatabaseError&) {
        // A database error here does not leave the constructor; the query is closed so that
        // refresco can use it next.
        cons.Close();
    }
}

// Replaces the data set with a fresh one from CARGA022. Field or data set pointers taken from the
// earlier Data must not be kept across this call.
void TTipo_contenedor::refresco()
{
    Data = g::qnd_dataset.CreateDataSet(QStringLiteral("CARGA022"), &cons);
}

// Searches Data as last loaded, as do the other const methods; rows changed in the table since
// then show up only after refresco, which the non-const lookups below call themselves.
QString TTipo_contenedor::doy_nombre(const QString& codigo) const
{
    return g::qnd_dataset.doy_nombre(codigo, Data.get());
}

QString TTipo_contenedor::doy_codigo(const QString& nombre) const
{
    return g::qnd_dataset.doy_codigo_String(nombre, Data.get());
}

void TTipo_contenedor::cargo_combo(QComboBox* combo) const
{
    g::qnd_dataset.cargo_combo_nombre(combo, Data.get());
}

void TTipo_contenedor::cargo_combo_codigos(QComboBox* combo) const
{
    g::qnd_dataset.cargo_combo_codigo(combo, Data.get());
}

// Takes the name, not the code, unlike the lookups that follow. Any nonzero frio counts as
// refrigerated. The loop runs to the end, so among rows with the same name the last decides; an
// unknown name gives false.
bool TTipo_contenedor::es_reefer(const QString& nombre)
{
    refresco();
    bool frio = false;
    for (Data->First(); !Data->Eof(); Data->Next())
        if (Data->FieldByName(QStringLiteral("nombre"))->AsString() == nombre)
            frio = Data->FieldByName(QStringLiteral("frio"))->AsInteger() != 0;
    return frio;
}

// Reloads first, so a type added by another station is found; the match is exact and case
// sensitive.
bool TTipo_contenedor::existe(const QString& codigo)
{
    refresco();
    for (Data->First(); !Data->Eof(); Data->Next())
        if (Data->FieldByName(QStringLiteral("codigo"))->AsString() == codigo)
            return true;
    return false;
}

// Length in feet from the Largo column, for example 20 for the starting row 22G1. An unknown code
// gives 0, so 0 must not be taken as a real length.
int TTipo_contenedor::doy_pies(const QString& codigo)
{
    refresco();
    int pies = 0;
    for (Data->First(); !Data->Eof(); Data->Next())
        if (Data->FieldByName(QStringLiteral("codigo"))->AsString() == codigo)
            pies = Data->FieldByName(QStringLiteral("Largo"))->AsInteger();
    return pies;
}

// Same search on the Tara column: 2200 for the starting row 22G1, and 0 for an unknown code.
double TTipo_contenedor::doy_tara(const QString& codigo)
{
    refresco();
    double tara = 0;
    for (Data->First(); !Data->Eof(); Data->Next())
        if (Data->FieldByName(QStringLiteral("codigo"))->AsString() == codigo)
            tara = Data->FieldByName(QStringLiteral("Tara"))->AsFloat();
    return tara;
}

// ---------------------------------------------------------------- kinds of modification

TTipo_Modificacion_DS::TTipo_Modificacion_DS(DBConn* db) : cons(db, true)
{
    Data = g::qnd_dataset.CreateDataSet(QStringLiteral("ds000013"), &cons);
}

QString TTipo_Modificacion_DS::doy_nombre(const QString& codigo) const
{
    return g::qnd_dataset.doy_nombre(codigo, Data.get());
}

QString TTipo_Modificacion_DS::doy_Codigo(const QString& nombre) const
{
    return g::qnd_dataset.doy_codigo_String(nombre, Data.get());
}

// Filters in memory by the tipo column, which must equal operacion exactly. Without a data set the
// list still gets its blank entry.
void TTipo_Modificacion_DS::cargo_combo(QComboBox* combo, const QString& operacion) const
{
    vacio_combo(combo);
    if (Data)
        for (Data->First(); !Data->Eof(); Data->Next())
            if (Data->FieldByName(QStringLiteral("tipo"))->AsString() == operacion)
                combo->addItem(Data->FieldByName(QStringLiteral("NOMBRE"))->AsString());
    // The blank goes in after the rows and at position 0, so it heads the list and lets the user
    // clear a choice. Index -1 then leaves nothing selected, not even the blank.
    combo->insertItem(0, QString());
    combo->setCurrentIndex(-1);
}

// ---------------------------------------------------------------- settings

__config_ds::__config_ds(DBConn* db) : Cons(db, true)
{
    // Tried at each construction without testing for the column first; once fchmanif exists the
    // statement fails, and that failure is the expected outcome.
    ejecuto_sin_error(Cons, {QStringLiteral("alter table  configds add fchmanif integer")});
}

// Draws a number from a counter column of configds. The name goes into the SQL as an identifier,
// so it must be a numeric column of that table.
int __config_ds::proximo(const QString& columna)
{
    // The number is advanced before it is read, in one transaction: the update
    // locks the row, so two stations never draw the same number.
    TTransaccion tr(Cons.Database);
    ejecuto_sentencia(Cons, {QStringLiteral("update configds set ") + columna + QLatin1Char('=') + columna + QStringLiteral("+1"),
                             QStringLiteral("where 1 = 1")});
    if (!abro_consulta(Cons, {QStringLiteral("select ") + columna + QStringLiteral(" from configds")})) {
        Cons.Close();
        throw EDatabaseError(QStringLiteral("La tabla configds no tiene su fila"));
    }
    const int siguiente = Cons.Fields(0).AsInteger();
    Cons.Close();
    tr.commit();
    // The column holds the next number to give out. If it was 41, the update makes it 42 and the
    // caller gets 41; the following draw gets 42.
    return siguiente - 1;
}

int __config_ds::proximo_envio()
{
    return proximo(QStringLiteral("nro_envio"));
}

int __config_ds::proximo_mensaje()
{
    return proximo(QStringLiteral("nro_mensaje"));
}

// Falls back to defecto when configds has no row, when reading raises a database error, or when
// the stored text is blank after trimming, so a label is not left empty by a missing setting.
QString __config_ds::caption(const QString& columna, const QString& defecto)
{
    QString t;
    try {
        if (abro_consulta(Cons, {QStringLiteral("select * from configds")}))
            t = Cons.FieldByName(columna).AsString().trimmed();
    } catch (const EDatabaseError&) {
        t.clear();
    }
    Cons.Close();
    return t.isEmpty() ? defecto : t;
}

QString __config_ds::caption_transportista()
{
    return caption(QStringLiteral("cap_trans"), QStringLiteral("Transportista"));
}

QString __config_ds::caption_consignatario()
{
    return caption(QStringLiteral("cap_consig"), QStringLiteral("Consignatario"));
}

// Turns the filter text of the list into a state number, ignoring case. -1 means every state, as
// cargo_lista of the declaration expects; a text that is not recognised gives 0, which is not the
// same as "all".
int __config_ds::doy_estado(const QString& filtro)
{
    const QString f = filtro.toUpper();
    if (f == QLatin1String("TODAS LAS DS"))
        return -1;
    if (f == QLatin1String("DST CUMPLIDAS"))
        return 7;
    if (f == QLatin1String("DS ENVIADAS A DNA"))
        return 5;
    if (f == QLatin1String("DS CON ERRORES"))
        return 4;
    if (f == QLatin1String("DS NUMERADAS"))
        return 3;
    return 0;
}

// Reads the settings row into the fields. Without a row they keep the values they had, and idlugar
// is not checked for.
void __config_ds::cargo()
{
    bool falta_lugar = false;
    if (abro_consulta(Cons, {QStringLiteral("select * from configds")})) {
        ruc = Cons.FieldByName(QStringLiteral("ruc")).AsString();
        nombre = Cons.FieldByName(QStringLiteral("nombre")).AsString();
        const TField* f = Cons.FindField(QStringLiteral("fchmanif"));
        // The stored flag has the opposite sense: only an explicit 0 switches the suggestion off.
        // A missing column or a null, as in a row older than the column, leaves it on.
        no_sugiere_fecha_manif = f && !f->IsNull() && f->AsInteger() == 0;
        if (const TField* l = Cons.FindField(QStringLiteral("idlugar")))
            idlugar = l->AsString();
        else
            falta_lugar = true;
    }
    Cons.Close();
    // Done after Close because the same query object runs the statement. salvo writes idlugar, so
    // on an old table cargo has to have run before it; the field itself keeps its value until the
    // next load.
    if (falta_lugar)
        ejecuto_sin_error(Cons, {QStringLiteral("alter table configds add idlugar varchar(4)")});
}

// Only updates, so with no row in configds nothing is stored. Each piece but the last before the
// where ends in a comma; a new column has to keep to that.
void __config_ds::salvo()
{
    TAnchosColumnas anchos(QStringLiteral("configds"), Cons.Database);
    ejecuto_sentencia(Cons, {QStringLiteral("update configds set "),
                             QStringLiteral("ruc=") + Cons.StrQuoted(anchos.corto(QStringLiteral("ruc"), ruc)) + QLatin1Char(','),
                             QStringLiteral("idlugar=") + Cons.StrQuoted(anchos.corto(QStringLiteral("idlugar"), idlugar)) + QLatin1Char(','),
                             no_sugiere_fecha_manif ? QStringLiteral("fchmanif=0,") : QStringLiteral("fchmanif=1,"),
                             QStringLiteral("nombre=") + Cons.StrQuoted(anchos.corto(QStringLiteral("nombre"), nombre)),
                             QStringLiteral("where 1 = 1 ")});
}

// ---------------------------------------------------------------- declarants

__ds_declarantes::__ds_declarantes(DBConn* db) : cons(db, true) {}

bool __ds_declarantes::es_este_programa() const
{
    // the declarant of this program is the one of the general settings row
    return true;
}

QString __ds_declarantes::falta_declarante()
{
    return QStringLiteral("No hay un declarante para elegir: la lista toma el declarante de Configuracion > Declarante "
                          "(campo Declarante), que esta vacio. Complete alli el nombre y el RUC del declarante.");
}

// The list comes from the declarante column of the general settings row, so it offers at most that
// one name, which selecciono_unico then preselects.
void __ds_declarantes::cargo_combo(QComboBox* combo)
{
    vacio_combo(combo);
    if (!es_este_programa())
        return;
    if (abro_consulta(cons, {QStringLiteral("select * from CONFIGURACION")}))
        agrego_item(combo, cons.FieldByName(QStringLiteral("declarante")).AsString());
    cons.Close();
    selecciono_unico(combo);
}

// Reads the number from the garante column of the row whose declarante equals the name, so the
// name must be passed as stored there, as cargo_combo lists it.
QString __ds_declarantes::doy_ruc(const QString& nombre)
{
    if (!es_este_programa())
        return {};
    return primer_texto(cons, {QStringLiteral("select * from CONFIGURACION where declarante=") + cons.StrQuoted(nombre)},
                        QStringLiteral("garante"));
}

// The argument plays no part: the address is the email column of the general settings, whichever
// declarant is asked for.
QString __ds_declarantes::doyCorreo(const QString&)
{
    if (!es_este_programa())
        return {};
    return primer_texto(cons, {QStringLiteral("select * from CONFIGURACION")}, QStringLiteral("email"));
}

QString __ds_declarantes::doy_nombre(const QString&)
{
    return {};
}

int __ds_declarantes::doy_codigo(const QString&)
{
    return 0;
}

} // namespace korvanda

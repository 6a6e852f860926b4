/*
 * Keeps the program's settings in three places: registry values under the program's own key, INI
 * values with a registry cache in front of them, and database tables loaded into one record.
 * Constructing the record makes sure the email column exists and then loads everything; salvo
 * writes the tables in one transaction and the folders to the cache after it. The INI file is only
 * read, so a cached value hides the file's from leo_ini, while leo_ini_del_archivo goes past the
 * cache. The record runs its queries through the one cons object, so values are copied out before
 * the next statement.
 */
#include "cou_configuracion.h"

#include "ArchivoElegido.h"
#include "Codificacion.h"
#include "Funciones_Generales.h"
#include "Mensajes.h"
#include "Registro.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

namespace korvanda {

namespace g {
// Null until a record is created and assigned, so that has to happen before anything dereferences
// it.
__configuracion* configuracion = nullptr;
}

namespace {
// An empty program key gives an empty path, not the bare parent key; callers test for that and so
// never read or write values directly under "Software\Quendari".
QString clave_del_programa()
{
    const QString programa = doy_clave_programa();
    return programa.isEmpty() ? QString() : QStringLiteral("Software\\Quendari\\") + programa;
}
} // namespace

// the version numbers that CMake sets, as written there
#define KORVANDA_TEXTO2(x) #x
// The extra step is needed because # does not expand its argument: used directly it would give the
// macro's name, while through this one a macro defined as 3 gives "3".
#define KORVANDA_TEXTO(x) KORVANDA_TEXTO2(x)

// ---------------------------------------------------------------- per-program values

QString leo_valor_programa(const QString& nombre)
{
    // The key is opened without creating it, so a missing key reads as an empty text, just like an
    // empty value.
    const QString clave = clave_del_programa();
    TRegistry r;
    if (clave.isEmpty() || !r.OpenKey(clave, false))
        return {};
    return r.ReadString(nombre);
}

void grabo_valor_programa(const QString& nombre, const QString& valor)
{
    const QString clave = clave_del_programa();
    TRegistry r;
    // The first write creates the key. If it cannot be opened the value is dropped without a
    // message.
    if (!clave.isEmpty() && r.OpenKey(clave, true))
        r.WriteString(nombre, valor);
}

int leo_entero_programa(const QString& nombre)
{
    const QString clave = clave_del_programa();
    TRegistry r;
    if (clave.isEmpty() || !r.OpenKey(clave, false))
        return 0;
    int valor = 0;
    // The result flag tells a stored 0 from a failed read; only a failed read goes on to ask
    // whether the value exists.
    if (r.ReadInteger(nombre, valor))
        return valor;
    // A value of another type is the user's: it reads as 0 but stays as it is.
    if (!r.ValueExists(nombre))
        r.WriteInteger(nombre, 0);
    return 0;
}

// An empty text counts as unset and is replaced by "FDC". When the key cannot be opened nothing is
// stored, yet the caller still gets "FDC".
QString doy_motor_bd()
{
    const QString nombre = QStringLiteral("DBD");
    const QString fijo = QStringLiteral("FDC");
    const QString clave = clave_del_programa();
    TRegistry r;
    if (clave.isEmpty() || !r.OpenKey(clave, true))
        return fijo;
    const QString motor = r.ReadString(nombre);
    if (!motor.isEmpty())
        return motor;
    // an integer there is not ours to replace
    if (!r.ValueExists(nombre) || !r.ValueIsInteger(nombre))
        r.WriteString(nombre, fijo);
    return fijo;
}

// Only exactly 1 counts. Asking has a side effect: leo_entero_programa creates a missing "DESA" as
// 0 when the program's key exists.
bool es_desarrollo()
{
    return leo_entero_programa(QStringLiteral("DESA")) == 1;
}

// ---------------------------------------------------------------- the running program

QString doy_version(int partes)
{
    // Kept as text so that a part without a number still compiles: an empty macro gives "" and an
    // undefined one its own name, and toInt turns both into 0.
    const char* const numeros[4] = {KORVANDA_TEXTO(KORVANDA_VERSION_MAJOR), KORVANDA_TEXTO(KORVANDA_VERSION_MINOR),
                                    KORVANDA_TEXTO(KORVANDA_VERSION_PATCH), KORVANDA_TEXTO(KORVANDA_VERSION_TWEAK)};
    QStringList r;
    for (int i = 0; i < qMin(partes, 4); ++i)
        r << QString::number(QByteArray(numeros[i]).toInt()); // a part that CMake leaves out is 0
    return r.join(QLatin1Char('.'));
}

void registro_version()
{
    const QString raiz = QStringLiteral("Software\\Quendari");
    {
        TRegistry r;
        // The second try covers an account that may not create the parent key but can open an
        // existing one. This key is only a test; the values go under the child opened below.
        if (!r.OpenKey(raiz, true) && !r.OpenKey(raiz, false)) {
            Mensajes::informacion(QStringLiteral("No se pudo abrir Clave en registro"));
            return;
        }
    }
    // the file name up to its first "."
    const QString nombre = doy_clave_programa().section(QLatin1Char('.'), 0, 0);
    if (nombre.isEmpty())
        return;
    TRegistry r;
    // A program key "ventas.2" is registered under "ventas", whereas clave_del_programa would use
    // the whole text. Failure is silent here, unlike that of the parent key.
    if (!r.OpenKey(raiz + QLatin1Char('\\') + nombre, true))
        return;
    r.WriteString(QStringLiteral("Path"), QCoreApplication::applicationFilePath());
    r.WriteString(QStringLiteral("Version"), doy_version(4));
}

// The period crosses the end of the year, so each side is tested by its own month: 31 December and
// 1 January match, 7 January does not. An invalid date has month 0 and gives false.
bool es_navidad(const QDate& fecha)
{
    return (fecha.month() == 12 && fecha.day() >= 20) || (fecha.month() == 1 && fecha.day() <= 6);
}

// ---------------------------------------------------------------- INI files

// The INI file's name alone: a folder given with it, or the folder the
// program was started from, would let a file anyone left there decide the
// settings.
static QString nombre_ini(const QString& archivo)
{
    // "../otro/van.ini" gives "van.ini". A text ending in "/" gives an empty name, which
    // busco_archivo_ini treats as not found.
    return QFileInfo(archivo.isEmpty() ? doy_clave_programa() + QStringLiteral(".ini") : archivo).fileName();
}

QString busco_archivo_ini(const QString& archivo)
{
    const QString nombre = nombre_ini(archivo);
    if (nombre.isEmpty())
        return {};
    // The order decides: a file in an earlier folder hides one of the same name in a later one.
    for (const QString& carpeta : carpetas_configuracion()) {
        const QFileInfo en_carpeta(QDir(carpeta), nombre);
        if (en_carpeta.isFile())
            return en_carpeta.absoluteFilePath();
    }
    return {};
}

QString donde_se_lee_ini(const QString& archivo)
{
    const QStringList carpetas = carpetas_configuracion();
    QString r = QStringLiteral("El archivo %1 se lee de la primera de estas carpetas que lo tenga:").arg(nombre_ini(archivo));
    // Relies on carpetas_configuracion giving the user's folder first; the label depends on the
    // position alone.
    for (qsizetype i = 0; i < carpetas.size(); ++i)
        r += QLatin1Char('\n') + carpetas.at(i) + (i == 0 ? QStringLiteral(" (del usuario)") : QStringLiteral(" (del sistema)"));
    return r;
}

bool busco_en_ini(const QString& camino, const QString& seccion, const QString& clave, QString& valor)
{
    // Cleared first so that each false return leaves an empty text; leo_ini_del_archivo ignores
    // the result and relies on this.
    valor.clear();
    if (camino.isEmpty() || clave.isEmpty())
        return false;
    QByteArray bytes;
    QString rechazo;
    // A file that leo_elegido refuses ends as not found, and the reason in rechazo is not passed
    // on.
    if (!leo_elegido(camino, kTopeTexto, bytes, rechazo))
        return false;
    QString texto = de_win1252(bytes);
    // The pairs go first: replacing each "\r" before them would turn one Windows line end into two
    // breaks. A lone "\r" then counts as a line end too.
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QString cabecera = QLatin1Char('[') + seccion + QLatin1Char(']');
    bool en_seccion = false;
    for (const QString& linea : texto.split(QLatin1Char('\n'))) {
        const QString limpia = recorto(linea);
        // Lines up to and including the header are passed over. Only the first section of that
        // name is searched, since the next "[" ends the search.
        if (!en_seccion) {
            // blanks inside the brackets are part of the name
            en_seccion = limpia.compare(cabecera, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (limpia.startsWith(QLatin1Char('[')))
            return false; // the next section: the key is not in ours
        // the first "=" outside double quotes ends the key, as the field splitter sees it
        qsizetype igual = -1;
        // In the line "a=b"=c the first sign lies inside the quotes and is passed over, so the
        // value is c.
        bool comillas = false;
        for (qsizetype i = 0; i < linea.size(); ++i) {
            if (linea.at(i) == QLatin1Char('"'))
                comillas = !comillas;
            else if (!comillas && linea.at(i) == QLatin1Char('=')) {
                igual = i;
                break;
            }
        }
        // Blank lines and others without a separator are no settings.
        if (igual < 0)
            continue;
        if (doy_campo(linea, 1, QLatin1Char('='), true).compare(clave, Qt::CaseInsensitive) != 0)
            continue;
        // Later "=" signs belong to the value: K=a=b gives "a=b". Trimming comes before the cut,
        // so leading blanks do not use up kLargoAjuste.
        valor = recorto(linea.mid(igual + 1)).left(kLargoAjuste);
        return true;
    }
    return false;
}

// Neither folder nor last extension counts: "otro/van.ini" and "van.ini" share one cache, which
// fits nombre_ini ignoring the folder. Only the last suffix goes, so "a.b.ini" gives "a.b".
static QString clave_cache_ini(const QString& archivo, const QString& seccion)
{
    const QString base = archivo.isEmpty() ? doy_clave_programa() : QFileInfo(archivo).completeBaseName();
    return QStringLiteral("Software\\Quendari\\") + base + QStringLiteral("\\Ini\\") + seccion;
}

// A non-empty cached value wins over the file. A key asked for the first time gets an empty entry,
// which does not count as an answer: while it stays empty, each call searches the file. Once the
// file gives a value, the copy is kept and later edits of the file no longer show here.
QString leo_ini(const QString& archivo, const QString& seccion, const QString& clave)
{
    TRegistry r;
    // Failing to open the cache is no error: the file is searched all the same and nothing is
    // remembered.
    const bool hay_cache = r.OpenKey(clave_cache_ini(archivo, seccion), true);
    if (hay_cache) {
        if (r.ValueExists(clave)) {
            const QString guardado = r.ReadString(clave);
            if (!guardado.isEmpty())
                return guardado;
        } else {
            r.WriteString(clave, QString());
        }
    }
    QString valor;
    if (!busco_en_ini(busco_archivo_ini(archivo), seccion, clave, valor))
        return {};
    if (hay_cache)
        r.WriteString(clave, valor);
    return valor;
}

void grabo_ini(const QString& archivo, const QString& seccion, const QString& clave, const QString& valor)
{
    TRegistry r;
    if (r.OpenKey(clave_cache_ini(archivo, seccion), true))
        r.WriteString(clave, valor);
}

QString leo_ini_del_archivo(const QString& archivo, const QString& seccion, const QString& clave)
{
    {
        TRegistry r;
        // Opened without creating, so that a plain read leaves no empty cache key behind.
        if (r.OpenKey(clave_cache_ini(archivo, seccion), false) && r.ValueExists(clave))
            r.DeleteValue(clave);
    }
    QString valor;
    busco_en_ini(busco_archivo_ini(archivo), seccion, clave, valor);
    return valor;
}

// ---------------------------------------------------------------- the settings record

__conf_validacion* __conf_validaciones::add()
{
    // The list owns the element. The pointer returned stays good while others are added, because
    // only the unique_ptr moves, but not after Clear.
    items_.push_back(std::make_unique<__conf_validacion>());
    return items_.back().get();
}

__configuracion::__configuracion(DBConn* db)
    : cons(std::make_unique<TQndQuery>(db)), anchos_(db, QStringLiteral("CONFIGURACION")),
      anchos_validaciones_(db, QStringLiteral("VALIDACIONES"))
{
    // The probe fails where the email column is missing. It has to be added before cargo, which
    // reads that column by name.
    if (!pruebo_consulta(*cons, {QStringLiteral("select email from CONFIGURACION")}))
        ejecuto_sin_error(*cons, {QStringLiteral("alter table CONFIGURACION add email varchar(240)")});
    cargo();
}

QString __configuracion::literal(const QString& columna, const QString& texto) const
{
    // Cut first, quote after: the other way round, the cut could remove the closing quote.
    return cons->StrQuoted(anchos_.corto(columna, texto));
}

void __configuracion::cargo()
{
    abro_consulta(*cons, {QStringLiteral("select * from CONFIGURACION")});
    // An empty table gets its one row here, because salvo only updates and would otherwise store
    // nothing. The members fed from this table are left as they are in that case.
    if (cons->Eof()) {
        ejecuto_sentencia(*cons, {QStringLiteral("insert into CONFIGURACION (garante) values (") + cons->StrQuoted(QString())
                                      + QLatin1Char(')')});
    } else {
        auto texto = [this](const char* columna) { return cons->FieldByName(QLatin1String(columna)).AsString(); };
        auto entero = [this](const char* columna) { return cons->FieldByName(QLatin1String(columna)).AsInteger(); };
        auto marca = [&entero](const char* columna) { return entero(columna) == 1; };
        // Some members and columns differ in name: casilla is lugar, ruc is garante,
        // lugar_guia_igual_manif is lugar_guia and tieneVelmora is velmora. salvo has to keep the
        // same pairs.
        casilla = texto("lugar");
        ruc = texto("garante");
        declarante = texto("declarante");
        prefijo = texto("prefijo");
        agrega_prefijo = marca("agrega_prefijo");
        quitar_espacios = marca("quitar_espacios");
        salvar_resp = marca("salvar_resp");
        cliente_msg_imp = entero("cliente_msg_imp");
        cliente_msg_exp = entero("cliente_msg_exp");
        lugar_guia_igual_manif = marca("lugar_guia");
        sustituir_especiales = marca("sustituir_especiales");
        car_especiales = texto("car_especiales");
        email = texto("email");
        tipo_envio_dna = entero("tipo_envio_dna");
        usar_firmador_externo = marca("usar_firmador_externo");
        Id_firmador_externo = entero("Id_firmador_externo");
        Addr_firmador_externo = texto("Addr_firmador_externo");
        userdna = texto("userdna");
        passdna = texto("passdna");
        cantEnvios = entero("cantEnvios");
        tieneVelmora = marca("velmora");
        cons->Close();
    }

    // Without this, a second cargo would double the list.
    validaciones.Clear();
    abro_consulta(*cons, {QStringLiteral("select * from VALIDACIONES")});
    while (!cons->Eof()) {
        __conf_validacion* v = validaciones.add();
        v->campo = cons->FieldByName(QStringLiteral("campo")).AsString().toUpper();
        v->validar = cons->FieldByName(QStringLiteral("validar")).AsInteger() == 1;
        cons->Next();
    }
    cons->Close();

    const QString van = QStringLiteral("VAN");
    // The empty file name selects the program's own INI file. These folders are not in the
    // database, and salvo writes them back under the same names.
    dir_in = leo_ini(QString(), van, QStringLiteral("ENTRADA"));
    dir_out = leo_ini(QString(), van, QStringLiteral("SALIDA"));
    dir_temp = leo_ini(QString(), van, QStringLiteral("TEMPORAL"));
    dirExpoExcel = leo_ini(QString(), van, QStringLiteral("DIREXPOEXCEL"));
    dir_resp = leo_ini(QString(), van, QStringLiteral("DIRRESP"));
    // The same test as es_desarrollo, but taken at load: a later change of "DESA" shows here only
    // after another cargo.
    enviar_a_desa = leo_entero_programa(QStringLiteral("DESA")) == 1;
}

void __configuracion::salvo()
{
    // Each piece ends in a comma, so it cannot be the last assignment; garante closes the list
    // without one.
    auto marca = [](const char* columna, bool valor) {
        return QLatin1String(columna) + (valor ? QStringLiteral("=1,") : QStringLiteral("=0,"));
    };
    QStringList sql;
    // The condition matches the whole table, which cargo treats as a single row.
    sql << QStringLiteral("update CONFIGURACION")
        << QStringLiteral("set lugar=") + literal(QStringLiteral("lugar"), casilla) + QLatin1Char(',')
        << QStringLiteral("declarante=") + literal(QStringLiteral("declarante"), declarante) + QLatin1Char(',')
        << QStringLiteral("prefijo=") + literal(QStringLiteral("prefijo"), prefijo) + QLatin1Char(',')
        << marca("agrega_prefijo", agrega_prefijo) << marca("quitar_espacios", quitar_espacios)
        << marca("lugar_guia", lugar_guia_igual_manif) << marca("salvar_resp", salvar_resp)
        << QStringLiteral("cliente_msg_imp=") + QString::number(cliente_msg_imp) + QLatin1Char(',')
        << QStringLiteral("cliente_msg_exp=") + QString::number(cliente_msg_exp) + QLatin1Char(',')
        << QStringLiteral("tipo_envio_dna=") + QString::number(tipo_envio_dna) + QLatin1Char(',')
        << QStringLiteral("cantEnvios = ") + QString::number(cantEnvios) + QLatin1Char(',')
        << marca("sustituir_especiales", sustituir_especiales) << marca("velmora", tieneVelmora)
        << QStringLiteral("car_especiales=") + literal(QStringLiteral("car_especiales"), car_especiales) + QLatin1Char(',')
        << QStringLiteral("email=") + literal(QStringLiteral("email"), email) + QLatin1Char(',')
        << QStringLiteral("userdna=") + literal(QStringLiteral("userdna"), userdna) + QLatin1Char(',')
        << QStringLiteral("passdna=") + literal(QStringLiteral("passdna"), passdna) + QLatin1Char(',')
        << QStringLiteral("garante=") + literal(QStringLiteral("garante"), ruc)
        << QStringLiteral("where 1 = 1");

    // the settings and their validations are stored whole or not at all (the
    // widths are read before: a failed read would spoil the transaction)
    anchos_validaciones_.ancho(QString());
    TTransaccion transaccion(cons->Database);
    ejecuto_sentencia(*cons, sql);
    // The rows are replaced, not compared, so entries gone from the list disappear from the table.
    // Inside the transaction a failed insert does not leave it emptied.
    ejecuto_sentencia(*cons, {QStringLiteral("delete from VALIDACIONES")});
    for (int i = 0; i < validaciones.Count(); ++i) {
        const __conf_validacion* v = validaciones.getitem(i);
        ejecuto_sentencia(*cons, {QStringLiteral("insert into VALIDACIONES (campo,validar) values ("),
                                  cons->StrQuoted(anchos_validaciones_.corto(QStringLiteral("campo"), v->campo.toUpper())) + QLatin1Char(','),
                                  v->validar ? QStringLiteral("1)") : QStringLiteral("0)")});
    }
    transaccion.commit();

    const QString van = QStringLiteral("VAN");
    // Comes after the commit, so a save that throws leaves the cached folders alone. An empty
    // folder stored here makes leo_ini search the file again.
    grabo_ini(QString(), van, QStringLiteral("ENTRADA"), dir_in);
    grabo_ini(QString(), van, QStringLiteral("SALIDA"), dir_out);
    grabo_ini(QString(), van, QStringLiteral("TEMPORAL"), dir_temp);
    grabo_ini(QString(), van, QStringLiteral("DIRRESP"), dir_resp);
    grabo_ini(QString(), van, QStringLiteral("DIREXPOEXCEL"), dirExpoExcel);
}

void __configuracion::cargo_validaciones(QTreeWidget* lista) const
{
    lista->clear();
    for (int i = 0; i < validaciones.Count(); ++i) {
        const __conf_validacion* v = validaciones.getitem(i);
        // Giving the list as parent appends the item and hands over ownership; the tree deletes
        // it.
        auto* item = new QTreeWidgetItem(lista);
        item->setText(0, v->campo);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, v->validar ? Qt::Checked : Qt::Unchecked);
    }
}

// The way back from cargo_validaciones: the entries in memory are rebuilt from the names in column
// 0 and their check marks. Nothing reaches the database until salvo.
void __configuracion::actualizo_validaciones(QTreeWidget* lista)
{
    validaciones.Clear();
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lista->topLevelItem(i);
        __conf_validacion* v = validaciones.add();
        v->campo = item->text(0);
        v->validar = item->checkState(0) == Qt::Checked;
    }
}

// A field that is not listed counts as not validated. If a name is listed twice, one marked entry
// is enough.
bool __configuracion::valido(const QString& campo) const
{
    for (int i = 0; i < validaciones.Count(); ++i) {
        const __conf_validacion* v = validaciones.getitem(i);
        if (v->validar && v->campo.compare(campo, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A failed select is taken to mean that config01 does not exist: the table is created empty and
// the answer is 0, the same as for a table without rows.
int __configuracion::doy_ultima_act_online()
{
    try {
        abro_consulta(*cons, {QStringLiteral("select * from config01")});
        const int n = cons->Eof() ? 0 : cons->FieldByName(QStringLiteral("ult_online")).AsInteger();
        cons->Close();
        return n;
    } catch (const EDatabaseError&) {
        cons->Close();
    }
    // the same three columns as the schema gives it
    ejecuto_sentencia(*cons, {QStringLiteral("create table config01 (ult_act integer, CONT_ASO integer, ULT_ONLINE integer)")});
    return 0;
}

} // namespace korvanda

#include "cou_cliente.h"

#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "ob_tipodoc.h"

#include <QComboBox>
#include <QHash>
#include <QTreeWidget>
#include <algorithm>
#include <limits>

namespace korvanda {

namespace g {
__cliente* cliente = nullptr;
__cliente* cliente_ds = nullptr;
}

namespace {
constexpr int largo_direccion = 250;
}

__cliente::__cliente(DBConn* db) : TCliente(db), cons(db, true), anchos_(db, QStringLiteral("CLIENTES")) {}

// Each look-up reads the whole row once: the first party that matches.
bool __cliente::busco(const QStringList& condiciones)
{
    const bool hay = abro_consulta(cons, QStringList{QStringLiteral("select * from CLIENTES")} + condiciones);
    if (hay) {
        copia_.leo_fila(cons);
        auto campo = [this](const char* n) -> const TField& { return cons.FieldByName(QLatin1String(n)); };
        id = campo("codigo").AsInteger();
        nombre = campo("nombre").AsString();
        direccion = campo("direccion").AsString();
        nro_doc = campo("numero").AsString();
        tipo_doc = campo("tipodoc").AsInteger();
        telefono = campo("telefono").AsString();
        correo = campo("mail").AsString();
        fechaNacimiento = campo("fechaNacimiento").AsString();
        validoCedula = campo("validoCedula").AsInteger() == 1;
    }
    cons.Close();
    if (hay)
        tomo_copia();
    return hay;
}

void __cliente::tomo_copia()
{
    // a copy compared, never stored: its cuts are no one's news
    TAnotoRecortes callo;
    copia_.tomo(id, valores_guardados());
}

TValoresGuardados __cliente::valores_guardados() const
{
    auto c = [this](const char* columna, const QString& texto) {
        return cons.StrQuoted(anchos_.corto(QLatin1String(columna), texto));
    };
    // the name is cut once, so that a cut is noted once and the searched name
    // is the folded form of what is stored
    const QString nombre_guardado = anchos_.corto(QStringLiteral("nombre"), nombre);
    TValoresGuardados v;
    v.columna(QStringLiteral("nombre"), QStringLiteral("Nombre"), cons.StrQuoted(nombre_guardado))
        .derivada(QStringLiteral("nombre_busqueda"), QStringLiteral("Nombre"), c("nombre_busqueda", texto_busqueda(nombre_guardado)))
        .columna(QStringLiteral("direccion"), QStringLiteral("Dirección"),
                 c("direccion", corto_columna(QStringLiteral("CLIENTES"), QStringLiteral("direccion"), direccion, largo_direccion)))
        .columna(QStringLiteral("numero"), QStringLiteral("Número de documento"), c("numero", nro_doc))
        .columna(QStringLiteral("telefono"), QStringLiteral("Teléfono"), c("telefono", telefono))
        .columna(QStringLiteral("mail"), QStringLiteral("Correo"), c("mail", correo))
        .columna(QStringLiteral("tipodoc"), QStringLiteral("Tipo de documento"), QString::number(tipo_doc))
        .columna(QStringLiteral("fechaNacimiento"), QStringLiteral("Fecha de nacimiento"), c("fechaNacimiento", fechaNacimiento))
        .columna(QStringLiteral("validoCedula"), QStringLiteral("Cédula validada"),
                 validoCedula ? QStringLiteral("1") : QStringLiteral("0"));
    return v;
}

bool __cliente::cargo(int codigo)
{
    return busco({QStringLiteral("where codigo=") + QString::number(codigo)});
}

bool __cliente::cargo(const QString& nombre_)
{
    return busco({QStringLiteral("where nombre=") + cons.StrQuoted(nombre_)});
}

bool __cliente::cargo_nombre(const QString& nombre_)
{
    if (nombre_.isEmpty())
        return false;
    return cargo(nombre_);
}

bool __cliente::cargo_numero(int tipo, const QString& numero)
{
    if (numero.isEmpty())
        return false;
    return busco({QStringLiteral("where numero=") + cons.StrQuoted(numero), QStringLiteral("and tipodoc=") + QString::number(tipo)});
}

bool __cliente::cargo_por_numero(int tipo, const QString& numero)
{
    return cargo_numero(tipo, numero);
}

void __cliente::salvo()
{
    bool reservado = false;
    if (id == 0) {
        const int nuevo = cons.ProximoCodigo(QStringLiteral("CLIENTES"), 0, QStringLiteral("codigo"));
        // Without a code the update below would aim at "codigo=0", change
        // nothing, and the party would be lost while the window saw a save.
        if (nuevo == 0)
            throw EDatabaseError(QStringLiteral("No se pudo obtener un nuevo código para el cliente ") + nombre);
        id = nuevo;
        reservado = true;
    }
    try {
        TTransaccion transaccion(cons.Database);
        TGuardadoCopia guardado(copia_, {QStringLiteral("CLIENTES"), QStringLiteral("codigo"), id, QStringLiteral("el cliente ") + nombre},
                                valores_guardados(), TModoGuardado::edicion);
        guardado.compruebo(cons, {});
        guardado.escribo_fila(cons);
        transaccion.commit();
        guardado.confirmo();
    } catch (const std::exception&) {
        // the key row reserved above holds nothing of the party: take it back
        if (reservado) {
            const int codigo = id;
            id = 0;
            ejecuto_sin_error(cons, {QStringLiteral("delete from CLIENTES"), QStringLiteral("where codigo=") + QString::number(codigo)});
        }
        throw;
    }
}

void __cliente::inicializo()
{
    copia_.olvido();
    id = 0;
    tipo_doc = 0;
    nombre.clear();
    direccion.clear();
    nro_doc.clear();
    telefono.clear();
    correo.clear();
    fechaNacimiento.clear();
    validoCedula = false;
}

void __cliente::seteoValidarCedula(const QString& doc)
{
    ejecuto_sentencia(cons, {QStringLiteral("update CLIENTES set validoCedula = 1"), QStringLiteral("where numero = ") + cons.StrQuoted(doc),
                             QStringLiteral("and tipoDoc = 2")});
}

bool __cliente::existe_cliente_doc(const QString& doc, int tipo)
{
    const bool hay = abro_consulta(cons, {QStringLiteral("select * from CLIENTES"), QStringLiteral("where numero=") + cons.StrQuoted(doc),
                                          QStringLiteral("and tipodoc=") + QString::number(tipo)});
    cons.Close();
    return hay;
}

QString __cliente::DoyNombrePorCodigo(int Cod)
{
    return primer_texto(cons, {QStringLiteral("select nombre from CLIENTES"),
                               QStringLiteral("where codigo=") + QString::number(Cod)},
                        QStringLiteral("nombre"));
}

void __cliente::elimino(int nro)
{
    ejecuto_sentencia(cons, {QStringLiteral("delete from CLIENTES"), QStringLiteral("where codigo=") + QString::number(nro)});
}

void __cliente::cargo_combo(QComboBox* combo)
{
    vacio_combo(combo);
    abro_consulta(cons, {QStringLiteral("select nombre,numero,codigo from CLIENTES"), QStringLiteral("where nombre<>") + cons.StrQuoted(QString()),
                         QStringLiteral("order by nombre")});
    for (; !cons.Eof(); cons.Next())
        agrego_item(combo,
                    cons.FieldByName(QStringLiteral("nombre")).AsString() + QStringLiteral(" (")
                        + cons.FieldByName(QStringLiteral("numero")).AsString() + QLatin1Char(')'),
                    cons.FieldByName(QStringLiteral("codigo")).AsInteger());
    cons.Close();
    sin_seleccion(combo);
}

void __cliente::cargo_listview(QTreeWidget* lista, const QString& nombre_, const QString& documento, int tipoDocumento)
{
    const QList<TFilaCliente> filas = leo_lista(nombre_, documento, tipoDocumento);
    Congelo congelado(lista);
    lista->clear();
    for (const TFilaCliente& f : filas)
        agrego_fila(lista, f.nombre,
                    {f.tipo_nombre, f.numero, f.direccion, f.telefono,
                     fecha_formateada(f.nacimiento, QStringLiteral("dd/MM/yyyy")), QString()},
                    f.codigo);
}

QList<TFilaCliente> __cliente::leo_lista(const QString& nombre_, const QString& documento, int tipoDocumento)
{
    // Users search without minding case (Access compared that way);
    // PostgreSQL does not, so both sides are upper-cased. Names are typed
    // with or without accents: the name is compared in its folded form.
    QStringList l{QStringLiteral("select * from CLIENTES"), QStringLiteral("where 1 = 1")};
    if (!nombre_.isEmpty()) {
        try {
            completo_nombres_busqueda(cons.Database);
        } catch (const EDatabaseError& e) {
            // a database that cannot be written now (read-only, locked) is
            // still searched: those rows are found once it can
            qWarning("Nombres de busqueda de CLIENTES no completados: %s", qUtf8Printable(e.Message));
        }
        l << QStringLiteral("and nombre_busqueda like ")
                 + cons.StrLikeContiene(texto_busqueda(nombre_));
    }
    if (!documento.isEmpty())
        l << QStringLiteral("and upper(numero) like ") + cons.StrLikeContiene(documento.toUpper());
    if (tipoDocumento > 0)
        l << QStringLiteral("and tipoDoc = ") + QString::number(tipoDocumento);
    l << QStringLiteral("order by nombre, numero");

    // The rows are read first and the type names looked up afterwards, so
    // that no other statement runs while this result is still open.
    QList<TFilaCliente> filas;
    try {
        abro_consulta(cons, l);
        for (; !cons.Eof(); cons.Next()) {
            TFilaCliente f;
            f.codigo = cons.FieldByName(QStringLiteral("codigo")).AsInteger();
            f.nombre = cons.FieldByName(QStringLiteral("nombre")).AsString();
            f.tipo_doc = cons.FieldByName(QStringLiteral("tipoDoc")).AsInteger();
            f.numero = cons.FieldByName(QStringLiteral("numero")).AsString();
            f.direccion = cons.FieldByName(QStringLiteral("direccion")).AsString();
            f.telefono = cons.FieldByName(QStringLiteral("telefono")).AsString();
            f.nacimiento = cons.FieldByName(QStringLiteral("fechaNacimiento")).AsString();
            filas.append(f);
        }
        cons.Close();
    } catch (const std::exception& e) {
        // shown as a failed save shows it; the list is then empty
        error_de_sistema(QStringLiteral("cou_cliente"), QStringLiteral("Error al buscar clientes"), &e, cons.texto());
        cons.Close();
        return {};
    }
    QHash<int, QString> tipos; // a few types for hundreds of rows
    for (TFilaCliente& f : filas) {
        auto t = tipos.find(f.tipo_doc);
        if (t == tipos.end())
            t = tipos.insert(f.tipo_doc, g::tipo_doc ? g::tipo_doc->doy_nombre(f.tipo_doc) : QString());
        f.tipo_nombre = *t;
    }
    return filas;
}

void __cliente::crear_tabla() {}

void completo_nombres_busqueda(DBConn* db)
{
    // Normally nothing: the index on the column finds the empty ones at once.
    TQndQuery q(db, true);
    QList<std::pair<int, QString>> filas; // code, name
    abro_consulta(q, {QStringLiteral("select codigo, nombre from CLIENTES"), QStringLiteral("where nombre_busqueda is null")});
    for (; !q.Eof(); q.Next())
        filas.append({q.Fields(0).AsInteger(), q.Fields(1).AsString()});
    q.Close();
    if (filas.isEmpty())
        return;
    const TAnchosColumnas anchos(db, QStringLiteral("CLIENTES"));
    auto busqueda = [&](const QString& nombre) {
        return q.StrQuoted(anchos.corto(QStringLiteral("nombre_busqueda"), texto_busqueda(nombre)));
    };
    // one commit for all: thousands of commits, each waiting for the disk,
    // would keep an office's first start on the new version for minutes
    TTransaccion t(db);
    // by the code, which its unique index finds at once
    for (const auto& [codigo, nombre] : filas)
        ejecuto_sentencia(q, {QStringLiteral("update CLIENTES set nombre_busqueda = ") + busqueda(nombre),
                              QStringLiteral("where codigo = ") + QString::number(codigo),
                              QStringLiteral("and nombre_busqueda is null")});
    // a row without a code (the program never writes one) by its name
    QStringList sin_codigo;
    abro_consulta(q, {QStringLiteral("select distinct nombre from CLIENTES"), QStringLiteral("where nombre_busqueda is null")});
    for (; !q.Eof(); q.Next())
        sin_codigo << q.Fields(0).AsString();
    q.Close();
    for (const QString& n : sin_codigo) {
        // a NULL name reads as "": both get the empty search text
        const QString cual = n.isEmpty() ? QStringLiteral("where (nombre is null or nombre = '')")
                                         : QStringLiteral("where nombre = ") + q.StrQuoted(n);
        ejecuto_sentencia(q, {QStringLiteral("update CLIENTES set nombre_busqueda = ") + busqueda(n), cual,
                              QStringLiteral("and nombre_busqueda is null")});
    }
    t.commit();
}

int __cliente::doy_proximo_cod_interno()
{
    // The numbers are text and may hold anything; only the all-digit ones
    // count, and one too large for a code is passed over.
    qint64 mayor = 0;
    abro_consulta(cons, {QStringLiteral("select numero from CLIENTES"), QStringLiteral("where tipodoc=0")});
    for (; !cons.Eof(); cons.Next()) {
        const QString n = cons.FieldByName(QStringLiteral("numero")).AsString().trimmed();
        if (n.isEmpty() || n.size() > 18 || !std::all_of(n.begin(), n.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            continue;
        const qint64 v = n.toLongLong();
        if (v < std::numeric_limits<int>::max() && v > mayor)
            mayor = v;
    }
    cons.Close();
    return int(mayor) + 1;
}

} // namespace korvanda

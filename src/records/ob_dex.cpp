/*
 * Holds one declaration with its goods lines and bags, and moves it between the tables DEX00001 to
 * DEX00003, the XML body sent to customs and the lists on screen. cargo fills the fields and both
 * lists, then takes a copy of the values; salvo and salvo_respuesta check that copy against the
 * stored rows and write inside one transaction. Most methods share the statement cons, so a result
 * has to be read and closed before another method runs. Some list loaders call cargo for each row,
 * and so replace the declaration that was loaded.
 */
#include "ob_dex.h"

#include "cou_reglas.h"
#include "ArchivoElegido.h"
#include "Funciones_Generales.h"
#include "Insercion.h"
#include "ListViewEx.h"
#include "catalogo_comun.h"
#include "cou_cliente.h"
#include "obj_Monedas.h"
#include "obj_Uc.h"

#include <QComboBox>
#include <QDateTime>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QRegularExpression>
#include <optional>

namespace korvanda {

namespace g {
__DEX* DEX = nullptr;
}

namespace {

QString n(int v)
{
    return QString::number(v);
}

// A list of the declaration written again whole, in one transaction (the
// caller's, when there is one): its rows deleted, then each row given by
// `filas` in one INSERT of `columnas` values (`nombres`). Inside the
// declaration's save no transaction of its own is begun: its commit would
// send the writes the save holds for its own commit, a round trip more for
// each list.
template <class Filas>
void reescribo(TQndQuery& Cons, TAnchosColumnas& anchos, int Codigo, const QString& tabla, int columnas,
               const QString& nombres, Filas filas)
{
    // The lists build their widths object without a database, so it gets one here, before the
    // first width is asked for.
    anchos.preparo(Cons.Database);
    anchos.ancho(QString()); // read now, before the transaction
    std::optional<TTransaccion> t;
    if (!Cons.Database->en_transaccion())
        t.emplace(Cons.Database);
    // The rows are numbered from 0 again, so the old ones must go first: the unique index on
    // codigo and orden would refuse the new row 0, and a list cut from five rows to three would
    // keep its old rows 3 and 4.
    ejecuto_sentencia(Cons, {QStringLiteral("delete from ") + tabla, QStringLiteral("where codigo=") + n(Codigo)});
    {
        // The inner block ends the life of the insertion object before the commit below, so
        // nothing it still holds is left for after the transaction.
        TInsercion fila(&Cons, tabla, columnas, nombres);
        filas(fila);
    }
    if (t)
        t->commit();
}

// A value inside an element of the body: the customs document is XML and is
// signed, so a "&" must not break it and a "<" must not open an element.
QString valor_xml(const QString& texto)
{
    QString t = texto;
    // The ampersand goes first: the two replacements after it bring in ampersands of their own,
    // which would be escaped a second time if the order were changed.
    t.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    t.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    t.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return t;
}

QString elemento(const QString& nombre, const QString& valor)
{
    // Only the value is escaped. The element name is written as it comes, so it must be a valid
    // XML name; an empty value still gives an opening and a closing tag.
    return QLatin1Char('<') + nombre + QLatin1Char('>') + valor_xml(valor) + QStringLiteral("</") + nombre + QLatin1Char('>');
}

// fixed notation, point, no grouping, whatever the user's locale
QString decimales(double v, int d)
{
    // The value is rounded to exactly d decimals: 12.5 with d 3 gives "12.500", and 99.999 with d
    // 2 gives "100.00".
    return QString::number(v, 'f', d).trimmed();
}

QVariant dato(const Reg& r)
{
    return QVariant::fromValue(r);
}

// The codes that the query answers, read whole before anything else runs.
QList<int> codigos(TQndQuery& q, const QStringList& lineas)
{
    // The query must return a column called codigo. Reading it to the end matters to
    // limpio_listaDNA, whose updates change the very column its query filters on, and to the
    // loaders that call cargo for each code.
    QList<int> r;
    q.Close();
    q.SQL = lineas;
    q.Open();
    for (; !q.Eof(); q.Next())
        r << q.FieldByName(QStringLiteral("codigo")).AsInteger();
    q.Close();
    return r;
}

QString etiqueta_operacion(const QString& letra)
{
    if (letra == QLatin1String("A"))
        return QStringLiteral("Alta");
    if (letra == QLatin1String("B"))
        return QStringLiteral("Baja");
    if (letra == QLatin1String("L"))
        return QStringLiteral("Liberacion");
    // Any other letter, the empty one included, has no caption; cargo_listaDNA turns an empty
    // operation into "L" before it asks.
    return QString();
}

} // namespace

// ---------------------------------------------------------------- goods lines

__MercaderiasDex::__MercaderiasDex() : anchos_(std::make_unique<TAnchosColumnas>(QStringLiteral("DEX00002"))) {}
// Defaulted here and not in the class, because a unique_ptr needs the full type of what it
// deletes.
__MercaderiasDex::~__MercaderiasDex() = default;

__MercaderiaDex* __MercaderiasDex::add()
{
    // Each line has its own allocation, so the pointer returned stays good while the vector grows,
    // until that line is removed.
    items_.push_back(std::make_unique<__MercaderiaDex>());
    return items_.back().get();
}

__MercaderiaDex* __MercaderiasDex::get_item(int i) const
{
    // An index outside the list gives null, so callers that don't loop up to Count must test the
    // result.
    return i >= 0 && i < Count() ? items_[size_t(i)].get() : nullptr;
}

void __MercaderiasDex::Delete(int i)
{
    if (i >= 0 && i < Count())
        items_.erase(items_.begin() + i);
}

QStringList __MercaderiasDex::lectura(int Codigo)
{
    // This text is used by cargo below and by the joint read in __DEX::cargo, so both ask for the
    // same rows in the same order. Ordering by orden brings the lines back as they were saved.
    return {QStringLiteral("select * from DEX00002"), QStringLiteral("where codigo=") + n(Codigo),
            QStringLiteral("order by orden")};
}

void __MercaderiasDex::cargo(TQndQuery& Cons, int Codigo)
{
    // The old lines go even when the code has none stored, so lines of two declarations never mix.
    Clear();
    abro_consulta(Cons, lectura(Codigo));
    for (; !Cons.Eof(); Cons.Next()) {
        __MercaderiaDex* m = add();
        m->TipoMercaderia = Cons.FieldByName(QStringLiteral("tipomercaderia")).AsString();
        m->Descripcion = Cons.FieldByName(QStringLiteral("descripcion")).AsString();
        m->Cantidad = Cons.FieldByName(QStringLiteral("cantidad")).AsFloat();
        m->Valor = Cons.FieldByName(QStringLiteral("valor")).AsFloat();
        m->Moneda = Cons.FieldByName(QStringLiteral("moneda")).AsInteger();
        m->Unidad = Cons.FieldByName(QStringLiteral("unidad")).AsInteger();
    }
    Cons.Close();
}

// What a save writes and what its firma compares come from one writer
// (`destino`: the INSERT, or a TFirmaFilas): each line whole, in one INSERT,
// each text cut to its column.
template <class Destino>
void __MercaderiasDex::filas(Destino& destino, int Codigo) const
{
    const TAnchosColumnas& anchos = *anchos_;
    for (size_t i = 0; i < items_.size(); ++i) {
        const __MercaderiaDex& m = *items_[i];
        // The values must follow the column names given in Salvo one by one: codigo, orden,
        // tipomercaderia, descripcion, cantidad, unidad, moneda, valor. A new column has to be
        // added in both places, in cargo and in the count passed to reescribo.
        destino << Codigo << int(i) << anchos.corto(QStringLiteral("tipomercaderia"), m.TipoMercaderia)
                << anchos.corto(QStringLiteral("descripcion"), m.Descripcion) << m.Cantidad << m.Unidad << m.Moneda << m.Valor;
        destino.ejecuto();
    }
}

void __MercaderiasDex::Salvo(TQndQuery& Cons, int Codigo)
{
    // The 8 is the number of names in the list and of values that filas writes for each row.
    reescribo(Cons, *anchos_, Codigo, QStringLiteral("DEX00002"), 8,
              QStringLiteral("codigo,orden,tipomercaderia,descripcion,cantidad,unidad,moneda,valor"),
              [&](TInsercion& fila) { filas(fila, Codigo); });
}

QString __MercaderiasDex::firma(TQndQuery& Cons) const
{
    // Needed here as well as in a save: firma_guardada calls this on a list it has just built,
    // whose widths don't know their database yet.
    anchos_->preparo(Cons.Database);
    // a copy compared, never stored: its cuts are no one's news
    TAnotoRecortes callo;
    TFirmaFilas f;
    // The code is 0 on both sides of a comparison, so only the content counts. The position is
    // part of each row, so swapping two lines changes the result. Texts are cut as in a save: a
    // description of 250 characters in a column of 240 compares equal to the 240 that were stored.
    filas(f, 0);
    return f.texto();
}

// ---------------------------------------------------------------- bags

__Sacas::__Sacas() : anchos_(std::make_unique<TAnchosColumnas>(QStringLiteral("DEX00003"))) {}
__Sacas::~__Sacas() = default;

__Saca* __Sacas::add()
{
    // As with the goods lines, the pointer returned survives later additions, but not the removal
    // of its bag.
    items_.push_back(std::make_unique<__Saca>());
    return items_.back().get();
}

__Saca* __Sacas::get_item(int i) const
{
    // Null for an index outside the list.
    return i >= 0 && i < Count() ? items_[size_t(i)].get() : nullptr;
}

void __Sacas::Delete(int i)
{
    // An index outside the list does nothing; the bags that follow move up one place and are
    // numbered anew when saved.
    if (i >= 0 && i < Count())
        items_.erase(items_.begin() + i);
}

QStringList __Sacas::lectura(int Codigo)
{
    // Shared by cargo below and the joint read in __DEX::cargo, like its counterpart for the goods
    // lines.
    return {QStringLiteral("select * from DEX00003"), QStringLiteral("where codigo=") + n(Codigo),
            QStringLiteral("order by orden")};
}

void __Sacas::cargo(TQndQuery& Cons, int Codigo)
{
    Clear();
    abro_consulta(Cons, lectura(Codigo));
    for (; !Cons.Eof(); Cons.Next())
        add()->idSaca = Cons.FieldByName(QStringLiteral("idsaca")).AsString();
    Cons.Close();
}

template <class Destino>
void __Sacas::filas(Destino& destino, int Codigo) const
{
    for (size_t i = 0; i < items_.size(); ++i) {
        // Same order as the names in Salvo: codigo, orden, idsaca. The order number is the
        // position from 0, so bag identifiers may repeat without breaking the unique index.
        destino << Codigo << int(i) << anchos_->corto(QStringLiteral("idsaca"), items_[i]->idSaca);
        destino.ejecuto();
    }
}

void __Sacas::Salvo(TQndQuery& Cons, int Codigo)
{
    // Three columns, matching the three values of filas.
    reescribo(Cons, *anchos_, Codigo, QStringLiteral("DEX00003"), 3, QStringLiteral("codigo,orden,idsaca"),
              [&](TInsercion& fila) { filas(fila, Codigo); });
}

QString __Sacas::firma(TQndQuery& Cons) const
{
    anchos_->preparo(Cons.Database);
    // a copy compared, never stored: its cuts are no one's news
    TAnotoRecortes callo;
    TFirmaFilas f;
    // Code 0 again, so that the bags in memory and the stored ones can be compared whatever the
    // declaration's code is.
    filas(f, 0);
    return f.texto();
}

bool __Sacas::esta_saca(const QString& nom) const
{
    return get_item_nombre(nom) != nullptr;
}

__Saca* __Sacas::get_item_nombre(const QString& nom) const
{
    // The comparison is exact, with case and blanks counted. When two bags carry the same
    // identifier the first in list order is returned, and null when none does.
    for (const auto& s : items_)
        if (s->idSaca == nom)
            return s.get();
    return nullptr;
}

void __Sacas::seteo_primera_saca(const QString& saca)
{
    // A declaration without bags gets its first one here; otherwise only the identifier of the
    // first bag changes and the others stay as they are.
    if (items_.empty())
        add();
    items_.front()->idSaca = saca;
}

QString __Sacas::Primera_saca() const
{
    return items_.empty() ? QString() : items_.front()->idSaca;
}

// ---------------------------------------------------------------- declaration

__DEX::__DEX(DBConn* db)
    : cons(db, true), consListado(db, true), anchos_(std::make_unique<TAnchosColumnas>(db, QStringLiteral("DEX00001")))
{
    // Done before any other method can run, as they all expect the tables to exist.
    creo_tablas();
}

__DEX::~__DEX() = default;

void __DEX::creo_tablas()
{
    // The probe looks at DEX00001 alone and ends the method when it answers, so a table added to
    // the list below would not reach a database that already has this one.
    if (pruebo_consulta(cons, {QStringLiteral("select codigo from DEX00001"), QStringLiteral("where codigo=0")}))
        return;
    // Each index comes right after its table. The unique ones on codigo are what make a key
    // already taken by another office fail in salvo_en, and those on codigo and orden hold each
    // list to one row per position. DEX00004 is not part of a declaration: it hands out the
    // message numbers of Nuevo_id_Mensaje.
    const QList<QStringList> sentencias{
        {QStringLiteral("create table DEX00001 (codigo integer, "), QStringLiteral("nombre varchar(100),"),
         QStringLiteral("numeroguia varchar(100),"), QStringLiteral("numerado varchar(8),"), QStringLiteral("remitente integer,"),
         QStringLiteral("paisdestinomercaderia integer,"), QStringLiteral("destinatarionombre varchar(100),"),
         QStringLiteral("destinatariodireccion varchar(100),"), QStringLiteral("operacion varchar(3),"),
         QStringLiteral("pesobruto float,"), QStringLiteral("bultos float,"), QStringLiteral("tipobulto varchar(3),"),
         QStringLiteral("declaracionano integer,"), QStringLiteral("declaracionnumero integer,"), QStringLiteral("estado integer,"),
         QStringLiteral("canal varchar(100),"), QStringLiteral("fechacreado varchar(8),"),
         QStringLiteral("destinatariotelefono varchar(100))")},
        {QStringLiteral("create unique index DEX00001PX on DEX00001 (codigo)")},
        {QStringLiteral("create table DEX00003 (codigo integer, "), QStringLiteral("orden integer,"), QStringLiteral("idsaca varchar(100))")},
        {QStringLiteral("create unique index DEX00003PX on DEX00003 (codigo,orden)")},
        {QStringLiteral("create table DEX00002 (codigo integer, "), QStringLiteral("orden integer,"),
         QStringLiteral("tipomercaderia varchar(10),"), QStringLiteral("descripcion varchar(240),"), QStringLiteral("cantidad float,"),
         QStringLiteral("unidad integer,"), QStringLiteral("moneda integer,"), QStringLiteral("valor float)")},
        {QStringLiteral("create unique index DEX00002PX on DEX00002 (codigo,orden)")},
        {QStringLiteral("create table DEX00004 (codigo integer, "), QStringLiteral("fecha varchar(20))")},
        {QStringLiteral("create unique index DEX00004PX on DEX00004 (codigo)")},
    };
    for (const QStringList& s : sentencias)
        ejecuto_sin_error(cons, s);
}

void __DEX::inicializo()
{
    // Code 0 marks a declaration not stored yet: it is what makes salvo_en ask for a new one.
    codigo = 0;
    Remitente = 0;
    PaisDestinoMercaderia = 0;
    PesoBruto = 0.0;
    Bultos = 0.0;
    DeclaracionAno = 0;
    DeclaracionNumero = 0;
    estado = 0;
    Nombre.clear();
    NumeroGuia.clear();
    numerado.clear();
    DestinatarioNombre.clear();
    DestinatarioDireccion.clear();
    DestinatarioTelefono.clear();
    Operacion.clear();
    TipoBulto.clear();
    fechacreado.clear();
    Canal.clear();
    Sacas.Clear();
    Mercaderias.Clear();
    // The copy belongs to the declaration loaded before; it is dropped so that the next save isn't
    // compared with it.
    copia_.olvido();
}

bool __DEX::cargo(int cod)
{
    // the row and its lists as one save left them (on a server, asked for
    // in one round trip)
    const QStringList fila{QStringLiteral("select * from DEX00001"), QStringLiteral("where codigo=") + n(cod)};
    // It lives until the method returns, so it also covers the two list loads further down, which
    // ask with these same texts.
    TLecturaUnica una(cons.Database, {fila, __MercaderiasDex::lectura(cod), __Sacas::lectura(cod)});
    // When the code has no row, nothing has been assigned yet: the object still holds the previous
    // declaration, so callers must test the result before they use the fields.
    if (!abro_consulta(cons, fila)) {
        cons.Close();
        return false;
    }
    auto texto = [this](const char* c) { return cons.FieldByName(QLatin1String(c)).AsString(); };
    auto entero = [this](const char* c) { return cons.FieldByName(QLatin1String(c)).AsInteger(); };
    auto real = [this](const char* c) { return cons.FieldByName(QLatin1String(c)).AsFloat(); };
    // Must run while the row is still current, before cons is closed and used again for the lists.
    copia_.leo_fila(cons);
    codigo = cod;
    Nombre = texto("Nombre");
    NumeroGuia = texto("NumeroGuia");
    Remitente = entero("Remitente");
    PaisDestinoMercaderia = entero("paisdestinomercaderia");
    DestinatarioNombre = texto("destinatarionombre");
    DestinatarioDireccion = texto("destinatariodireccion");
    DestinatarioTelefono = texto("destinatariotelefono");
    TipoBulto = texto("tipobulto");
    Bultos = real("bultos");
    PesoBruto = real("pesobruto");
    Operacion = texto("operacion");
    numerado = texto("numerado");
    Canal = texto("canal");
    fechacreado = texto("fechacreado");
    DeclaracionAno = entero("declaracionano");
    DeclaracionNumero = entero("declaracionnumero");
    estado = entero("estado");
    // The lists are read through this same statement, so the row has to be finished with first.
    cons.Close();
    Mercaderias.cargo(cons, codigo);
    Sacas.cargo(cons, codigo);
    // Comes last because the copy includes the signatures of both lists; taken earlier, it would
    // hold those of the declaration loaded before.
    tomo_copia();
    return true;
}

TValoresGuardados __DEX::valores_guardados()
{
    TAnchosColumnas& anchos = *anchos_;
    // The text is cut before it is quoted. In the other order the cut could fall on the closing
    // quote or split a doubled one.
    auto texto = [&](const char* columna, const QString& v) { return cons.StrQuoted(anchos.corto(QLatin1String(columna), v)); };
    TValoresGuardados v;
    // The copy taken at load and the values of a save both come from this list, so they are built
    // alike and can be compared as texts. A new column must be added here, in cargo, in inicializo
    // and in creo_tablas. The two lists go in only as signatures; their rows are written by their
    // own Salvo.
    v.columna(QStringLiteral("numeroGuia"), QStringLiteral("Número de guía"), texto("numeroguia", NumeroGuia))
        .columna(QStringLiteral("remitente"), QStringLiteral("Remitente"), n(Remitente))
        .columna(QStringLiteral("paisdestinomercaderia"), QStringLiteral("País de destino"), n(PaisDestinoMercaderia))
        .columna(QStringLiteral("destinatarionombre"), QStringLiteral("Nombre del destinatario"), texto("destinatarionombre", DestinatarioNombre))
        .columna(QStringLiteral("destinatariodireccion"), QStringLiteral("Dirección del destinatario"),
                 texto("destinatariodireccion", DestinatarioDireccion))
        .columna(QStringLiteral("destinatariotelefono"), QStringLiteral("Teléfono del destinatario"),
                 texto("destinatariotelefono", DestinatarioTelefono))
        .columna(QStringLiteral("tipobulto"), QStringLiteral("Tipo de bulto"), texto("tipobulto", TipoBulto))
        .columna(QStringLiteral("bultos"), QStringLiteral("Bultos"), TQndQuery::FloatToStr(Bultos))
        .columna(QStringLiteral("pesobruto"), QStringLiteral("Peso bruto"), TQndQuery::FloatToStr(PesoBruto))
        .aduana(QStringLiteral("operacion"), QStringLiteral("Operación"), texto("operacion", Operacion))
        .aduana(QStringLiteral("numerado"), QStringLiteral("Fecha de numeración"), texto("numerado", numerado), true)
        .aduana(QStringLiteral("declaracionano"), QStringLiteral("Año del DEX"), n(DeclaracionAno), true)
        .aduana(QStringLiteral("declaracionnumero"), QStringLiteral("Número del DEX"), n(DeclaracionNumero), true)
        .aduana(QStringLiteral("estado"), QStringLiteral("Estado"), n(estado))
        .aduana(QStringLiteral("canal"), QStringLiteral("Canal"), texto("canal", Canal), true)
        .columna(QStringLiteral("fechacreado"), QStringLiteral("Fecha de creación"), texto("fechacreado", fechacreado))
        .columna(QStringLiteral("nombre"), QStringLiteral("Nombre"), texto("nombre", Nombre))
        .lista(QStringLiteral("DEX00002"), QStringLiteral("Mercaderías"), Mercaderias.firma(cons))
        .lista(QStringLiteral("DEX00003"), QStringLiteral("Sacas"), Sacas.firma(cons));
    return v;
}

QString __DEX::firma_guardada(const QString& tabla)
{
    // A statement and a list of its own: the check runs in the middle of a save, and the lists in
    // memory, which hold the user's changes, must stay untouched.
    TQndQuery q(cons.Database);
    if (tabla == QLatin1String("DEX00002")) {
        __MercaderiasDex guardadas;
        guardadas.cargo(q, codigo);
        return guardadas.firma(q);
    }
    // Any name other than DEX00002 is read as the bags, so a third list would need its own case
    // here.
    __Sacas guardadas;
    guardadas.cargo(q, codigo);
    return guardadas.firma(q);
}

void __DEX::tomo_copia()
{
    // a copy compared, never stored: its cuts are no one's news
    TAnotoRecortes callo;
    copia_.tomo(codigo, valores_guardados());
}

void __DEX::salvo()
{
    salvo_en(TModoGuardado::edicion);
}

void __DEX::salvo_respuesta(const QString& motivo)
{
    // An empty reason is replaced in salvo_en by the general text kMotivoRespuesta.
    salvo_en(TModoGuardado::respuesta, motivo);
}

void __DEX::salvo_en(TModoGuardado modo, const QString& motivo)
{
    // Kept for the failure path, which puts it back if a new declaration can't be stored.
    const QString fecha_anterior = fechacreado;
    bool reservado = false;
    if (codigo == 0) {
        // The key row is reserved outside the transaction: a key taken by
        // another office must fail alone, so the next number can be tried.
        const int nuevo = cons.ProximoCodigo(QStringLiteral("DEX00001"), 0, QStringLiteral("CODIGO"));
        // Thrown before anything in the object has changed, so the declaration is still a new one
        // and can be saved again.
        if (nuevo == 0)
            throw EDatabaseError(QStringLiteral("No se pudo obtener un nuevo código para la declaración ") + Nombre);
        codigo = nuevo;
        // The creation date is set once, when the code is given. Written as year, month and day,
        // it sorts as text in date order, which the range filter of cargo_lista relies on.
        fechacreado = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        reservado = true;
    }
    anchos_->ancho(QString()); // read now, before the transaction
    try {
        TTransaccion t(cons.Database);
        std::optional<TEscrituraDna> respuesta;
        // Only a save of a customs answer opens this record, and it does so inside the
        // transaction, so that it belongs to the same commit as the declaration.
        if (modo == TModoGuardado::respuesta)
            respuesta.emplace(cons.Database, TTipoAdeudo::dex, codigo,
                              motivo.isEmpty() ? QString::fromLatin1(kMotivoRespuesta) : motivo);
        TGuardadoCopia guardado(copia_, {QStringLiteral("DEX00001"), QStringLiteral("codigo"), codigo, QStringLiteral("la declaración ") + Nombre},
                                valores_guardados(), modo);
        // Must come before every write: it reads the stored lists through firma_guardada, and
        // after Salvo those would already be the new ones, so a change made by someone else would
        // go unseen.
        guardado.compruebo(cons, [this](const QString& tabla) { return firma_guardada(tabla); });
        guardado.escribo_fila(cons);
        // Each list is rewritten only when the guard asks for it, which spares an unchanged one
        // its delete and its inserts.
        if (guardado.escribe(QStringLiteral("DEX00002")))
            Mercaderias.Salvo(cons, codigo);
        if (guardado.escribe(QStringLiteral("DEX00003")))
            Sacas.Salvo(cons, codigo);
        // Closed before the commit, while its writes can still join those of the declaration.
        if (respuesta)
            respuesta->cierro();
        t.commit();
        // Only after the commit: if that throws, the copy must still describe what the database
        // holds, not what this save tried to write.
        guardado.confirmo();
    } catch (...) {
        // The objects of the try block, the transaction among them, are already destroyed when
        // this handler starts, so the delete below is not part of the failed transaction.
        cons.Close();
        if (reservado) {
            // the reserved key row holds nothing of the declaration: give it back
            ejecuto_sin_error(cons, {QStringLiteral("delete from DEX00001"), QStringLiteral("where codigo=") + n(codigo)});
            // Back to 0, so that another attempt reserves a new code instead of taking this for a
            // stored declaration. An existing declaration keeps its code and date.
            codigo = 0;
            fechacreado = fecha_anterior;
        }
        // Passed on after the clean-up, so the caller learns that nothing was saved.
        throw;
    }
}

TRevisionNumeroDex reviso_numero_dex(const QString& numero, const QString& anio, const QDate& hoy)
{
    // Nine digits at most keep the number within an int: 999999999 fits, while ten digits might
    // not.
    static const QRegularExpression cifras_numero(QStringLiteral("^[0-9]{1,9}$"));
    static const QRegularExpression cifras_anio(QStringLiteral("^[0-9]{4}$"));
    // This n is the trimmed text and hides the helper n(int) for the rest of the function.
    const QString n = numero.trimmed();
    const QString a = anio.trimmed();
    // The pattern lets "000" through, so the value is tested too. The number is checked before the
    // year: when both are wrong, only the number is reported. The flag in the result is false for
    // the number and true for the year.
    if (!cifras_numero.match(n).hasMatch() || n.toInt() <= 0)
        return {QStringLiteral("El número de DEX es el que dio DNA: de 1 a 9 cifras, sin letras ni signos (se "
                               "escribió \"%1\").")
                    .arg(recorte_valor(n)),
                false};
    // One year ahead of today is still accepted.
    const int ultimo = hoy.year() + 1;
    // In the message the limit is put in first and the typed text last, so a "%1" typed by the
    // user is not taken for a place to fill.
    if (!cifras_anio.match(a).hasMatch() || a.toInt() < 2000 || a.toInt() > ultimo)
        return {QStringLiteral("El año de DEX es el año en que DNA lo numeró: 4 cifras, de 2000 a %1 (se escribió "
                               "\"%2\").")
                    .arg(ultimo)
                    .arg(recorte_valor(a)),
                true};
    return {};
}

void __DEX::elimino()
{
    // The row and its two lists go together or not at all. The object itself keeps its fields and
    // its code afterwards; inicializo is what clears them.
    TTransaccion t(cons.Database);
    TLoteEscrituras lote(cons.Database);
    for (const char* tabla : {"DEX00001", "DEX00002", "DEX00003"})
        ejecuto_sentencia(cons, {QStringLiteral("delete from ") + QLatin1String(tabla), QStringLiteral("where codigo=") + n(codigo)});
    t.commit();
}

void __DEX::marco_para_baja()
{
    // Changes the stored row only. Operacion and the copy in memory keep the old value until the
    // declaration is loaded again.
    ejecuto_sentencia(cons, {QStringLiteral("update DEX00001"), QStringLiteral("set operacion=") + cons.StrQuoted(QStringLiteral("B")),
                             QStringLiteral("where codigo=") + n(codigo)});
}

void __DEX::setEstado(int cod, int estado_)
{
    // Works on any code, loaded or not, and doesn't touch the fields of this object.
    ejecuto_sentencia(cons, {QStringLiteral("update DEX00001 set"), QStringLiteral("estado = ") + n(estado_),
                             QStringLiteral("where codigo = ") + n(cod)});
}

void __DEX::setOperacion(int cod, const QString& oper)
{
    // The letter is cut to its column like any saved text. An empty one takes the declaration off
    // the list of pending operations.
    ejecuto_sentencia(cons, {QStringLiteral("update DEX00001 set"),
                             QStringLiteral("operacion = ") + cons.StrQuoted(anchos_->corto(QStringLiteral("operacion"), oper)),
                             QStringLiteral("where codigo = ") + n(cod)});
}

void __DEX::limpio_listaDNA()
{
    // The same condition as cargo_listaDNA with oper 1, so this empties exactly that list;
    // declarations with "L" are left as they are.
    const QList<int> pendientes = codigos(consListado, {QStringLiteral("select codigo from DEX00001"),
                                                        QStringLiteral("where operacion<>") + consListado.StrQuoted(QString()),
                                                        QStringLiteral("and operacion<>") + consListado.StrQuoted(QStringLiteral("L")),
                                                        QStringLiteral("order by codigo desc")});
    for (int c : pendientes)
        setOperacion(c, QString());
}

int __DEX::Nuevo_id_Mensaje()
{
    const QString hora = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // ProximoCodigo leaves a row under the new number, which the update below then stamps with the
    // time. That text has 19 characters and fits the varchar(20) column.
    const int nuevo = cons.ProximoCodigo(QStringLiteral("DEX00004"), 0, QStringLiteral("CODIGO"));
    // 0 would give two documents the same transaction number
    if (nuevo == 0)
        throw EDatabaseError(QStringLiteral("No se pudo obtener un nuevo número de mensaje para la declaración"));
    ejecuto_sentencia(cons, {QStringLiteral("update DEX00004 set"), QStringLiteral("fecha=") + cons.StrQuoted(hora),
                             QStringLiteral("where codigo=") + n(nuevo)});
    return nuevo;
}

QString __DEX::quien_tiene_numero(int numero, int anio, int codigo_propio)
{
    // Its own statement, so a result open in cons is not disturbed.
    TQndQuery q(cons.Database);
    // First place to look: another stored declaration with the same number and year. The caller's
    // own code is left out, since a declaration doesn't clash with itself.
    if (abro_consulta(q, {QStringLiteral("select nombre from DEX00001"),
                          QStringLiteral("where declaracionnumero=") + n(numero) + QStringLiteral(" and declaracionano=") +
                              n(anio),
                          QStringLiteral("and codigo<>") + n(codigo_propio), QStringLiteral("order by codigo")}))
        return QStringLiteral("la declaración %1").arg(q.FieldByName(QStringLiteral("nombre")).AsString().trimmed());
    // Second place: numbers already given by customs but not yet saved in a declaration. Here
    // number and year are one text, so 123 and 2020 are looked for as "123/2020".
    if (abro_consulta(q, {QStringLiteral("select referencia, idtransaccion from ADEUDOS_DNA"),
                          QStringLiteral("where tipo='D' and numero=") + q.StrQuoted(QStringLiteral("%1/%2").arg(numero).arg(anio)),
                          QStringLiteral("and documento<>") + n(codigo_propio)}))
        return QStringLiteral("la declaración %1 (DNA se lo dio en la transacción %2 y está pendiente de guardar)")
            .arg(q.FieldByName(QStringLiteral("referencia")).AsString().trimmed(),
                 q.FieldByName(QStringLiteral("idtransaccion")).AsString().trimmed());
    // An empty text means that the number is free.
    return {};
}

int __DEX::doy_codigo_por_guia(const QString& NumeroGuia_)
{
    // Once conozco_guias has filled the map, the answer comes from it alone. A waybill outside its
    // condition gives 0, just like one without a declaration, and declarations stored later are
    // not seen until the map is filled again.
    if (codigos_por_guia_)
        return codigos_por_guia_->value(NumeroGuia_, 0);
    return primer_entero(cons, {QStringLiteral("select codigo from DEX00001"),
                                QStringLiteral("where numeroGuia=") + cons.StrQuoted(NumeroGuia_)},
                         QStringLiteral("codigo"));
}

void __DEX::conozco_guias(const QString& condicion)
{
    // Dropped first, so that a failed read leaves no map at all and the look-ups go back to the
    // database.
    codigos_por_guia_.reset();
    QHash<QString, int> codigos;
    cons.Close();
    cons.SQL = QStringList{QStringLiteral("select codigo, numeroGuia from DEX00001"),
                           QStringLiteral("where numeroGuia in (select numero from CONOCIMIENTOS where ") + condicion
                               + QLatin1Char(')'),
                           QStringLiteral("order by codigo")};
    try {
        cons.Open();
        // a waybill with two declarations answers with the first one stored
        for (; !cons.Eof(); cons.Next()) {
            const QString guia = cons.Fields(1).AsString();
            // Rows come by ascending code and the first one wins: with declarations 7 and 12 for
            // one waybill, the map keeps 7.
            if (!codigos.contains(guia))
                codigos.insert(guia, cons.Fields(0).AsInteger());
        }
    } catch (const EDatabaseError&) {
        // the look-ups then ask one waybill at a time, as without this
        cons.Close();
        return;
    }
    cons.Close();
    // Handed over only when the read is complete. A map filled halfway would answer 0 for waybills
    // that do have a declaration.
    codigos_por_guia_ = std::move(codigos);
}

int __DEX::existe_dex_por_guia(const QString& NroGuia)
{
    // The result is the declaration's code, not a yes or no; 0 means there is none.
    return doy_codigo_por_guia(NroGuia);
}

int __DEX::estado_del_envio(const QString& oper) const
{
    // Gives 1 only for "L" without bags. It looks at the bags in memory, so the declaration asked
    // about must be the one loaded.
    return oper == QLatin1String("L") && Sacas.Count() == 0 ? 1 : 0;
}

QString __DEX::xml(const QString& GaranteMail)
{
    // The sender goes into the global party, as the send window expects it
    // there afterwards. A declaration that names no party gets an empty
    // sender block, never the party some earlier look-up left behind.
    __cliente* cli = g::cliente;
    // Without a global party, a local one does the look-up; it is declared out here so that it
    // lives until the last element is written.
    std::unique_ptr<__cliente> propio;
    if (!cli) {
        propio = std::make_unique<__cliente>(cons.Database);
        cli = propio.get();
    }
    // The code is tested first, so a declaration without a sender asks the database nothing and
    // leaves the global party as it was.
    const bool hay_remitente = Remitente != 0 && cli->cargo(Remitente);
    auto remitente = [&](const QString& v) { return hay_remitente ? v : QString(); };

    QStringList l;
    l << QStringLiteral("<Declaracion>");
    l << elemento(QStringLiteral("NumeroGuia"), NumeroGuia);
    l << elemento(QStringLiteral("GaranteMailNotifica"), GaranteMail);
    l << elemento(QStringLiteral("RemitenteTipoDocumento"), remitente(n(cli->tipo_doc)));
    l << elemento(QStringLiteral("RemitenteNumeroDocumento"), remitente(cli->nro_doc));
    l << elemento(QStringLiteral("RemitenteNombre"), remitente(cli->nombre));
    l << elemento(QStringLiteral("RemitenteDireccion"), remitente(cli->direccion));
    l << elemento(QStringLiteral("RemitenteTelefono"), remitente(cli->telefono));
    l << elemento(QStringLiteral("RemitenteMail"), remitente(cli->correo));
    // The width of 3 pads on the left with blanks, which are then turned into zeros: country 32
    // passes through " 32" and ends as "032".
    l << elemento(QStringLiteral("PaisDestinoMercaderia"), espacios_a_ceros(QStringLiteral("%1").arg(PaisDestinoMercaderia, 3)));
    l << elemento(QStringLiteral("DestinatarioNombre"), DestinatarioNombre);
    l << elemento(QStringLiteral("DestinatarioDireccion"), DestinatarioDireccion);
    l << elemento(QStringLiteral("DestinatarioTelefono"), DestinatarioTelefono);
    l << QStringLiteral("<DepositoLocalizacion>2081</DepositoLocalizacion>");
    l << elemento(QStringLiteral("TipoOperacion"), Operacion);
    // Weights, packages and quantities carry three decimals, the value of the goods two.
    l << elemento(QStringLiteral("PesoBruto"), decimales(PesoBruto, 3));
    l << elemento(QStringLiteral("Bultos"), decimales(Bultos, 3));
    l << elemento(QStringLiteral("TipoBulto"), TipoBulto);
    l << elemento(QStringLiteral("DeclaracionAnio"), n(DeclaracionAno));
    l << elemento(QStringLiteral("DeclaracionNumero"), n(DeclaracionNumero));
    l << QStringLiteral("<Mercaderias>");
    for (int i = 0; i < Mercaderias.Count(); ++i) {
        const __MercaderiaDex& m = *Mercaderias.get_item(i);
        l << QStringLiteral("<Mercaderia>");
        l << elemento(QStringLiteral("TipoMercaderia"), m.TipoMercaderia);
        l << elemento(QStringLiteral("DescripcionMercaderia"), m.Descripcion);
        l << elemento(QStringLiteral("CantidadComercial"), decimales(m.Cantidad, 3));
        l << elemento(QStringLiteral("UnidadComercial"), relleno_ceros(n(m.Unidad), 2, true));
        l << elemento(QStringLiteral("Moneda"), relleno_ceros(n(m.Moneda), 3, true));
        l << elemento(QStringLiteral("Valor"), decimales(m.Valor, 2));
        l << QStringLiteral("</Mercaderia>");
    }
    l << QStringLiteral("</Mercaderias>");
    // The element is written even when there are no bags, and then stands empty; the goods element
    // does the same.
    l << QStringLiteral("<Sacas>");
    for (int i = 0; i < Sacas.Count(); ++i) {
        l << QStringLiteral("<Saca>");
        l << elemento(QStringLiteral("IdentificadorSaca"), Sacas.get_item(i)->idSaca);
        l << QStringLiteral("</Saca>");
    }
    l << QStringLiteral("</Sacas>");
    l << QStringLiteral("</Declaracion>");
    const QString fin = QStringLiteral("\r\n");
    // Every line ends in CR LF, the last one too. The document is signed, so a change of line ends
    // or spacing changes what is signed.
    return l.join(fin) + fin;
}

void __DEX::cargo_lista_destinatarios(int remitente, QComboBox* nombredest)
{
    // Taken before the box is cleared, since clearing would lose what the user had typed or
    // chosen.
    const QString actual = nombredest->currentText();
    nombredest->clear();
    abro_consulta(cons, {QStringLiteral("select distinct(destinatarionombre) from DEX00001"), QStringLiteral("where remitente=") + n(remitente),
                         QStringLiteral("order by destinatarionombre")});
    for (; !cons.Eof(); cons.Next())
        nombredest->addItem(cons.Fields(0).AsString());
    cons.Close();
    const auto exacto = Qt::MatchExactly | Qt::MatchCaseSensitive;
    // A name this sender has not used before goes in at the end, so it can still be selected. Case
    // counts: a name in capitals and the same one in small letters are two entries.
    if (!actual.isEmpty() && nombredest->findText(actual, exacto) < 0)
        nombredest->addItem(actual);
    // With nothing chosen before, nothing is chosen now; otherwise Qt would leave the first
    // recipient selected.
    const int i = actual.isEmpty() ? -1 : nombredest->findText(actual, exacto);
    nombredest->setCurrentIndex(i);
}

void __DEX::cargo_datos_destinatario(const QString& nombre, QLineEdit* direccion, QLineEdit* telefono)
{
    // Searches the declarations of all senders and takes the first row returned. When the name is
    // unknown, both boxes keep their text.
    if (abro_consulta(cons, {QStringLiteral("select * from DEX00001"), QStringLiteral("where destinatarionombre=") + cons.StrQuoted(nombre)})) {
        direccion->setText(cons.FieldByName(QStringLiteral("destinatariodireccion")).AsString());
        telefono->setText(cons.FieldByName(QStringLiteral("destinatariotelefono")).AsString());
    }
    cons.Close();
}

// ---------------------------------------------------------------- lists

void __DEX::cargo_lista(QTreeWidget* lista, const QString& desde, const QString& hasta, int estado_, const QString& guia)
{
    Congelo congelado(lista);
    lista->clear();
    QStringList l{QStringLiteral("select * from DEX00001"), QStringLiteral("where fechacreado >= ") + cons.StrQuoted(desde),
                  QStringLiteral("and fechacreado <= ") + cons.StrQuoted(hasta)};
    // 1 gives the declarations without a number, 2 those with a number whose state isn't 9, and 3
    // those in state 9. Any other value adds no condition. Both ends of the date range are
    // included.
    switch (estado_) {
    case 1:
        l << QStringLiteral("and DeclaracionNumero = 0");
        break;
    case 2:
        l << QStringLiteral("and ((DeclaracionNumero > 0) and (estado<>9))");
        break;
    case 3:
        l << QStringLiteral("and estado = 9");
        break;
    default:
        break;
    }
    if (!guia.isEmpty())
        l << QStringLiteral("and numeroguia like ") + cons.StrLikeContiene(guia);
    l << QStringLiteral("order by codigo desc");

    // The rows are read whole and the statement closed before any sender's name is looked up, so
    // that a look-up never runs in the middle of an open result.
    struct Fila {
        QString nombre, numero;
        int remitente;
        Reg reg;
    };
    QList<Fila> filas;
    abro_consulta(cons, l);
    for (; !cons.Eof(); cons.Next()) {
        Fila f;
        f.nombre = cons.FieldByName(QStringLiteral("nombre")).AsString();
        f.numero = cons.FieldByName(QStringLiteral("declaracionnumero")).AsString();
        f.remitente = cons.FieldByName(QStringLiteral("remitente")).AsInteger();
        f.reg.codigo = cons.FieldByName(QStringLiteral("codigo")).AsInteger();
        f.reg.Numero = cons.FieldByName(QStringLiteral("declaracionnumero")).AsInteger();
        f.reg.Ano = cons.FieldByName(QStringLiteral("declaracionano")).AsInteger();
        f.reg.Guia = cons.FieldByName(QStringLiteral("numeroguia")).AsString();
        f.reg.canal = cons.FieldByName(QStringLiteral("canal")).AsString();
        filas << f;
    }
    cons.Close();
    // an office has few senders and many declarations: each name is asked once
    QHash<int, QString> remitentes;
    // The rows are built without a parent and handed to the list together at the end, instead of
    // being put into it one by one.
    FilasNuevas nuevas;
    nuevas.reservo(filas.size());
    for (const Fila& f : filas) {
        // The iterator is used only within this turn, as the insert of a later turn may move the
        // table and make it invalid. A sender without a name is kept too, as an empty text, and
        // not asked for again.
        auto r = remitentes.constFind(f.remitente);
        if (r == remitentes.constEnd())
            r = remitentes.insert(f.remitente, nombre_remitente(f.remitente));
        nuevas.agrego(agrego_fila(nullptr, f.nombre, {f.numero, *r, f.reg.Guia, f.reg.canal}, -1, f.reg.codigo, dato(f.reg)));
    }
    nuevas.paso_a(lista);
}

void __DEX::cargo_listaDNA(QTreeWidget* lista, int oper, int codEstado)
{
    Congelo congelado(lista);
    lista->clear();
    QStringList l{QStringLiteral("select codigo from DEX00001")};
    // A state other than 0 decides alone and oper is ignored. Otherwise 1 lists the pending
    // operations, 2 the numbered declarations in state 0 or 9 with an empty channel, and any other
    // value lists them all.
    if (codEstado != 0) {
        l << QStringLiteral("where estado = ") + QString::number(codEstado);
    } else if (oper == 1) {
        l << QStringLiteral("where operacion<>") + consListado.StrQuoted(QString())
          << QStringLiteral("and operacion<>") + consListado.StrQuoted(QStringLiteral("L"));
    } else if (oper == 2) {
        l << QStringLiteral("where declaracionnumero>0") << QStringLiteral("and ((estado=0) or (estado=9))")
          << QStringLiteral("and canal=") + consListado.StrQuoted(QString());
    }
    l << QStringLiteral("order by codigo desc");
    for (int c : codigos(consListado, l)) {
        // Loads the whole declaration into this object, since the state below needs its bags; the
        // one loaded before is lost. A code whose row has gone since the list was read is skipped.
        if (!cargo(c))
            continue;
        QString letra = Operacion.trimmed();
        // An empty operation is shown as "L", so a declaration with nothing pending and no bags
        // gets state 1, and one with bags 0.
        if (letra.isEmpty())
            letra = QStringLiteral("L");
        Reg r;
        r.codigo = codigo;
        r.Numero = DeclaracionNumero;
        r.Ano = DeclaracionAno;
        r.Guia = NumeroGuia;
        agrego_fila(lista, Nombre,
                    {QString::number(DeclaracionNumero), nombre_remitente(Remitente), etiqueta_operacion(letra), QString()},
                    estado_del_envio(letra), codigo, dato(r));
    }
}

void __DEX::cargo_lista_para_asociar(QTreeWidget* lista)
{
    Congelo congelado(lista);
    lista->clear();
    // Comparing with a single blank catches both an empty channel and a blank one, as texts that
    // start with a letter or digit sort after it.
    const QStringList l{QStringLiteral("select codigo from DEX00001"), QStringLiteral("where canal<=") + consListado.StrQuoted(QStringLiteral(" ")),
                        QStringLiteral("and declaracionnumero>0"), QStringLiteral("order by codigo desc")};
    for (int c : codigos(consListado, l)) {
        // The bags are in another table, so they are counted once the declaration is loaded; one
        // that already has a bag is left out. As in cargo_listaDNA, the loaded declaration is
        // replaced.
        if (!cargo(c) || Sacas.Count() > 0)
            continue;
        Reg r;
        // Only the code is filled in: whoever reads this row's record finds the other members at
        // their initial values.
        r.codigo = codigo;
        agrego_fila(lista, Nombre, {QString::number(DeclaracionNumero), nombre_remitente(Remitente), NumeroGuia}, -1, codigo, dato(r));
    }
}

void __DEX::cargoDexSegunMercaderia(QTreeWidget* lista, const QString& codigoMercaderia)
{
    Congelo congelado(lista);
    lista->clear();
    struct Fila {
        QString nombre, guia;
        int unidad, moneda;
        double cantidad, valor;
    };
    QList<Fila> filas;
    // The join gives one row for each goods line, so a declaration with two lines of this type
    // appears twice. A declaration without goods lines can't appear.
    abro_consulta(cons, {QStringLiteral("select c.nombre, c.numeroguia, l.*"), QStringLiteral("from DEX00001 c, DEX00002 l"),
                         QStringLiteral("where c.codigo = l.codigo"),
                         QStringLiteral("and l.tipomercaderia = ") + cons.StrQuoted(codigoMercaderia)});
    for (; !cons.Eof(); cons.Next())
        filas << Fila{cons.FieldByName(QStringLiteral("nombre")).AsString(), cons.FieldByName(QStringLiteral("numeroguia")).AsString(),
                      cons.FieldByName(QStringLiteral("unidad")).AsInteger(), cons.FieldByName(QStringLiteral("moneda")).AsInteger(),
                      cons.FieldByName(QStringLiteral("cantidad")).AsFloat(), cons.FieldByName(QStringLiteral("valor")).AsFloat()};
    cons.Close();
    // Names are looked up only now, with the statement closed. These rows carry no code or record,
    // unlike those of the other lists.
    for (const Fila& f : filas)
        agrego_fila(lista, f.nombre,
                    {f.guia, nombre_unidad(f.unidad), numero_para_mostrar(f.cantidad, 6), nombre_moneda(f.moneda),
                     numero_para_mostrar(f.valor, 6)});
}

QString __DEX::nombre_remitente(int cod)
{
    // The three name helpers lean on global catalogues that may not exist yet; the cell is then
    // left empty and the list still loads.
    return g::cliente ? g::cliente->DoyNombrePorCodigo(cod) : QString();
}

QString __DEX::nombre_unidad(int cod)
{
    return g::unid_comerc ? g::unid_comerc->doy_nombre(cod) : QString();
}

QString __DEX::nombre_moneda(int cod)
{
    return g::monedas ? g::monedas->doy_nombre(cod) : QString();
}

} // namespace korvanda

/*
 * Holds one air waybill in memory, with its six child lists, and moves it to and from the
 * database. A load fills the fields and lists and then takes a copy of their values; a save builds
 * the same values again, compares them with that copy and writes the differences in one
 * transaction. Two flags guard this path: one marks lists that belong to another waybill, the
 * other a record read in bulk that must be loaded again before saving. The rest checks the waybill
 * before it is sent, fills the windows' lists and combos, and updates single columns straight in
 * the table, past the record in memory.
 */
#include "cou_conocimiento.h"

#include "cou_reglas.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "catalogo_comun.h"
#include "cou_configuracion.h"
#include "cou_manifiesto.h"
#include "cou_vistas.h"
#include "Mensajes.h"
#include "ob_dex.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTreeWidget>
#include <cmath>
#include <optional>
#include <vector>

namespace korvanda {

namespace g {
__conocimiento* conocimiento = nullptr;
}

namespace {

// Whether any list of the waybill `id` has a row, in one reading.
bool hay_filas_en_listas(TQndQuery& q, int id)
{
    // The key column is idConoc in PARTIDAS_ARANC and idCono in the other five, so each table is
    // paired with its own key.
    static constexpr std::pair<const char*, const char*> listas[] = {
        {"PARTIDAS_ARANC", "idConoc"}, {"CONOC_MERCADERIAS", "idCono"}, {"CONOC_PAGOS", "idCono"},
        {"CONOC_ASOC", "idCono"},      {"CONOC_IMAGENES", "idCono"},    {"CONOC_VUCE", "idCono"}};
    // One clause per table. For id 7 the first reads "exists (select 1 from PARTIDAS_ARANC where
    // idConoc=7)", and the clauses are joined with "or".
    QStringList existe;
    for (const auto& [tabla, clave] : listas)
        existe << QStringLiteral("exists (select 1 from ") + QLatin1String(tabla) + QStringLiteral(" where ")
                + QLatin1String(clave) + QLatin1Char('=') + QString::number(id) + QLatin1Char(')');
    // A select without a FROM gives a single row when its condition holds and none when it does
    // not, so whether a row came back is the whole answer. SQLite accepts this form, and salvo_en
    // asks only there.
    const bool hay = abro_consulta(q, {QStringLiteral("select 1 where ") + existe.join(QStringLiteral(" or "))});
    // Closed before returning, because the save goes on to use this same query for its writes.
    q.Close();
    return hay;
}

// An integer as it goes into a statement, without quotes.
QString n(int v)
{
    return QString::number(v);
}

// A real number as statement text. Real columns all pass through here, so that the loaded copy and
// the values of a later save are written alike and can be compared as texts.
QString r(double v)
{
    return TQndQuery::FloatToStr(v);
}

// The settings switch that removes the blanks from a waybill's number when
// it is saved.
bool quito_espacios_numero()
{
    // Without a configuration the switch counts as off and the number is kept as typed.
    return g::configuracion && g::configuracion->quitar_espacios;
}

// The number a new waybill starts with: the settings' prefix when they ask
// for it.
QString numero_inicial()
{
    // An empty number when there is no configuration or the prefix option is off.
    return g::configuracion && g::configuracion->agrega_prefijo ? g::configuracion->prefijo : QString();
}

// Drops only the two angle brackets and keeps what stands between them: "<b>Ana</b>" becomes
// "bAna/b". cargo applies it to the texts of a waybill loaded for a message.
QString sin_marcas(const QString& texto)
{
    QString t = texto;
    t.remove(QLatin1Char('<'));
    t.remove(QLatin1Char('>'));
    return t;
}

// The module name handed to error_de_sistema with each error shown from here.
const QString modulo = QStringLiteral("cou_conocimiento");

// A text that holds nothing but blanks and control characters says nothing.
bool vacio(const QString& texto)
{
    return recorto(texto).isEmpty();
}

// A value as the documents write it, in fixed notation with `decimales`
// decimals, as a whole number of its last decimal place (hundredths of a
// value, thousandths of a weight). Nothing for what no document can carry.
std::optional<qint64> en_unidades(double valor, int decimales)
{
    // NaN and the infinities have no decimal form. The limit of 1e15 leaves room for the decimals:
    // with three of them the whole number stays below about 1e18, inside the 9.2e18 a qint64
    // holds.
    if (!std::isfinite(valor) || std::fabs(valor) >= 1e15)
        return std::nullopt;
    // Rounding is left to the text conversion and taking out the point scales the number: 12.5
    // with 2 decimals gives "12.50" and then 1250, and 0.1 + 0.2 gives "0.30", "030" and 30. The
    // sign stays in front, so -0.5 gives -50.
    QString t = QString::number(valor, 'f', decimales);
    t.remove(QLatin1Char('.'));
    bool ok = false;
    const qint64 r = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(r) : std::nullopt;
}

// Every this many rows a long fill lets the window paint itself.
constexpr int filas_por_pintado = 250;

// The progress bar follows the rows read. How many rows a filling brings is
// known only once they are read (counting them first would cost a statement
// of its own over the same rows), so every block of rows read moves the bar
// a sixteenth of what is left to its end, and the last row takes it there.
// Each move repaints it, so it moves in steps of 5%, at most 21 repaints a
// filling whatever its size, and only once the filling has taken long enough
// for the eye to wait for it.
class Avance {
public:
    static constexpr int pasos = 20;
    static constexpr int ms_antes_de_avanzar = 100;
    // The clock starts with the object, so it has to be created just before the query is opened
    // for the time of the query to count as waiting time.
    explicit Avance(QProgressBar* barra) : barra_(barra) { reloj_.start(); }
    void paso(int leidas)
    {
        // Without a bar there is nothing to move. Otherwise only every 250th row counts as a
        // block.
        if (!barra_ || leidas % filas_por_pintado != 0)
            return;
        // Each block takes a sixteenth of what is left, so the value nears 1 without passing it.
        // After 250 rows it is 0.0625, which is position 1 of 20; after 500 rows it is about
        // 0.121, position 2.
        hecho_ += (1.0 - hecho_) / 16.0;
        // The share read is kept up to date even before the delay has passed, so the first visible
        // move goes straight to the position the rows have reached.
        if (reloj_.elapsed() >= ms_antes_de_avanzar)
            muevo(int(hecho_ * pasos));
    }
    // The bar of a quicker filling is left alone: each change of a progress
    // bar paints the window at once, the list's scroll bar among the rest,
    // and would only flash full and empty.
    void fin()
    {
        // ultima_ is still -1 when no move was made, and then the bar is not touched at the end
        // either.
        if (ultima_ >= 0)
            muevo(pasos);
    }
    // a filling quicker than that is shown whole when it ends
    bool tarda() const { return reloj_.elapsed() >= ms_antes_de_avanzar; }

private:
    // The one place that moves the bar. A position equal to the last one shown is skipped, which
    // is what limits the repaints to one for each position from 0 to 20.
    void muevo(int pos)
    {
        if (barra_ && pos != ultima_) {
            avanzo_progreso(pos, pasos, barra_);
            ultima_ = pos;
        }
    }
    QProgressBar* barra_;
    QElapsedTimer reloj_;
    // Share of the filling taken as done, from 0 towards 1.
    double hecho_ = 0.0;
    // Last position shown; -1 until the first move, so that position 0 also counts as a change.
    int ultima_ = -1;
};

// A column name read from the column set goes into the ORDER BY as it is:
// only a plain name may.
bool es_nombre_columna(const QString& nombre)
{
    // The whole text must match, so an empty name, "m.fecha" or "numero desc" is refused. The
    // expression is built once and kept for later calls.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(nombre).hasMatch();
}

// The columns the waybill list reads: those it shows and those it keeps
// with each row. A waybill row has some fifty columns and the list shows a
// dozen; reading only these is what keeps a large manifest quick to show.
// Every column ("*") when the column set names something that is no plain
// column name.
QString columnas_lista(const __cou_vistas* vistas, int visibles)
{
    // cargo_listview reads these six by name for every row, whatever columns are visible, so they
    // must stay in the statement.
    QStringList r{QStringLiteral("id"), QStringLiteral("numero"), QStringLiteral("estado"), QStringLiteral("numerado"),
                  QStringLiteral("bultos"), QStringLiteral("pesobruto")};
    // With no column set the caller passes 0 visible columns, and the null pointer is never
    // followed.
    for (int i = 0; i < visibles; ++i) {
        const __cou_vista* v = vistas->getvisible(i);
        if (!v)
            continue;
        // A single name of another kind makes the whole list fall back to "*", so that no such
        // name reaches the statement.
        if (!es_nombre_columna(v->campo))
            return QStringLiteral("*");
        // Compared without regard to case: a visible "PesoBruto" is already covered by "pesobruto"
        // and is not asked for twice.
        if (!r.contains(v->campo, Qt::CaseInsensitive))
            r << v->campo;
    }
    return r.join(QStringLiteral(", "));
}

} // namespace

// Builds the queries and the empty lists, all on the connection given. The queries are separate so
// that one can be read while another is open: cargoListaDeConocimientos reads cons1 inside its
// loop over cons, and the key of a new waybill is drawn with cons_numeracion.
__conocimiento::__conocimiento(DBConn* db, bool crearIndicePrimario) : db_(db)
{
    cons = std::make_unique<TQndQuery>(db);
    cons1 = std::make_unique<TQndQuery>(db);
    cons_numeracion = std::make_unique<TQndQuery>(db);
    cons_Rep = std::make_unique<TQndQuery>(db);
    // Runs its statements on cons, so it has to come after the queries are created.
    if (crearIndicePrimario)
        creo_indices();
    partidas = std::make_unique<__partidas>(db);
    errores = std::make_unique<__errores_conoc>();
    mercaderias = std::make_unique<__mercaderias>(db);
    pagos = std::make_unique<__pagos>(db);
    Asoc = std::make_unique<__asociaciones>(db);
    imagenes = std::make_unique<__imagenes>(db);
    vuces = std::make_unique<__vuces>(db);
}

__conocimiento::~__conocimiento() = default;

// Deletes the rows that have no id and then creates the indexes. The deletion comes first because
// some engines count two nulls as duplicates, which would stop the unique index on id.
void __conocimiento::creo_indices()
{
    ejecuto_sentencia(*cons, {QStringLiteral("delete from CONOCIMIENTOS where id is null")});

    // an index that is already there refuses to be created again
    const QStringList indices{
        QStringLiteral("create unique index CONOCIMIENTOSX01 on CONOCIMIENTOS (id)"),
        // several rows per waybill, told apart by their order
        QStringLiteral("create index CONOC_MERCADERIASX01 on CONOC_MERCADERIAS (idCono, orden)"),
        QStringLiteral("create index CONOC_PAGOSX01 on CONOC_PAGOS (idCono, orden)"),
    };
    // Each index has a statement of its own, so one that is already there does not keep the next
    // from being created.
    for (const QString& sql : indices)
        ejecuto_sin_error(*cons, {sql});
}

// Gives the highest stored id plus one: 42 when the highest is 41. It only reads and reserves
// nothing, so two calls with no insert between them give the same number; salvo_en draws its key
// with ProximoCodigo instead.
int __conocimiento::nuevo_numero(TQndQuery* consulta)
{
    // A caller may lend its own query; without one the numbering query is used, and cons is left
    // as it was.
    TQndQuery* q = consulta ? consulta : cons_numeracion.get();
    abro_consulta(*q, {QStringLiteral("select max(id) from CONOCIMIENTOS")});
    const int siguiente = (q->Eof() ? 0 : q->Fields(0).AsInteger()) + 1;
    q->Close();
    return siguiente;
}

// The waybill as its save would write it: for each column its name, the label people read and its
// value as statement text, then one signature per child list. Both the copy taken at load and the
// values of a save come from here, so a difference between them is a real change. padre and
// cantEncomiendas are read with the row but are not listed here: seteo_padre, desagrupar_guia and
// seteoCantidadEncomiendas write them.
TValoresGuardados __conocimiento::valores_guardados() const
{
    // The widths must be known before the first text is cut. In a save they were already read
    // before the transaction began.
    anchos_.preparo(db_);
    const TQndQuery& q = *cons;
    // Texts are cut to the width of their column first and quoted afterwards, so the cut can never
    // fall on the quoting.
    auto t = [&](const char* columna, const QString& valor) {
        return q.StrQuoted(anchos_.corto(QLatin1String(columna), valor));
    };
    // Flags are written as 1 or 0; leo_cabezal takes only 1 as true.
    auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    // a waybill without a shipment type stores the courier's, by its freight
    const int tipo_envio = TipoEnvio != 0 ? TipoEnvio : MonedaFlete < 1 ? 0 : 8;

    // A column added here also needs its line in leo_cabezal and in inicializo, or a load or a new
    // waybill would keep the value of the one before. MailConsig is the column of the member
    // CorreoCons, the one whose name differs from its member's.
    TValoresGuardados v;
    v.columna(QStringLiteral("numero"), QStringLiteral("Número"), t("numero", numero))
        .columna(QStringLiteral("nombrecons"), QStringLiteral("Nombre del consignatario"), t("nombrecons", NombreCons))
        .columna(QStringLiteral("CodDocCons"), QStringLiteral("Tipo de documento del consignatario"), n(CodDocCons))
        .columna(QStringLiteral("NumeroCons"), QStringLiteral("Documento del consignatario"), t("NumeroCons", NumeroCons))
        .columna(QStringLiteral("DireccionConsig"), QStringLiteral("Dirección del consignatario"), t("DireccionConsig", DireccionConsig))
        .columna(QStringLiteral("TelefonoCons"), QStringLiteral("Teléfono del consignatario"), t("TelefonoCons", TelefonoCons))
        .columna(QStringLiteral("MailConsig"), QStringLiteral("Correo del consignatario"), t("MailConsig", CorreoCons))
        .aduana(QStringLiteral("Numerado"), QStringLiteral("Numerado"), b(Numerado), true)
        .aduana(QStringLiteral("estado"), QStringLiteral("Estado"), n(estado))
        .aduana(QStringLiteral("NumeroDNA"), QStringLiteral("Número DNA"), n(NumeroDNA), true)
        .columna(QStringLiteral("Pais"), QStringLiteral("País"), n(Pais))
        .columna(QStringLiteral("embarque"), QStringLiteral("Embarque"), t("embarque", embarque))
        .columna(QStringLiteral("descarga"), QStringLiteral("Descarga"), t("descarga", descarga))
        .columna(QStringLiteral("master"), QStringLiteral("Master"), t("master", master))
        .aduana(QStringLiteral("operacion"), QStringLiteral("Operación"), t("operacion", operacion))
        .aduana(QStringLiteral("tipo_registro"), QStringLiteral("Tipo de registro"), t("tipo_registro", tipo_registro))
        .columna(QStringLiteral("NombreRemitente"), QStringLiteral("Nombre del remitente"), t("NombreRemitente", NombreRemitente))
        .columna(QStringLiteral("DirRemitente"), QStringLiteral("Dirección del remitente"), t("DirRemitente", DirRemitente))
        .columna(QStringLiteral("TelRemitente"), QStringLiteral("Teléfono del remitente"), t("TelRemitente", TelRemitente))
        .columna(QStringLiteral("opera"), QStringLiteral("Opera"), n(opera))
        .columna(QStringLiteral("PesoBruto"), QStringLiteral("Peso bruto"), r(PesoBruto))
        .columna(QStringLiteral("TipoBulto"), QStringLiteral("Tipo de bulto"), t("TipoBulto", TipoBulto))
        .columna(QStringLiteral("Bultos"), QStringLiteral("Bultos"), r(Bultos))
        .columna(QStringLiteral("Descripcion"), QStringLiteral("Descripción"), t("Descripcion", Descripcion))
        .columna(QStringLiteral("sust_peli"), QStringLiteral("Sustancia peligrosa"), t("sust_peli", sust_peli))
        .columna(QStringLiteral("dnamaster"), QStringLiteral("Master DNA"), n(dnamaster))
        .columna(QStringLiteral("MonedaFOB"), QStringLiteral("Moneda FOB"), n(MonedaFOB))
        .columna(QStringLiteral("ValorFOB"), QStringLiteral("Valor FOB"), r(ValorFOB))
        .columna(QStringLiteral("MonedaFlete"), QStringLiteral("Moneda del flete"), n(MonedaFlete))
        .columna(QStringLiteral("TipoEnvio"), QStringLiteral("Tipo de envío"), n(tipo_envio))
        .columna(QStringLiteral("ValorFlete"), QStringLiteral("Valor del flete"), r(ValorFlete))
        .columna(QStringLiteral("obsequio"), QStringLiteral("Obsequio"), b(obsequio))
        .columna(QStringLiteral("noexpresa"), QStringLiteral("No expresa"), b(noexpresa))
        .columna(QStringLiteral("pagoConfirmado"), QStringLiteral("Pago confirmado"), b(pagoConfirmado))
        .columna(QStringLiteral("MailAgente"), QStringLiteral("Correo del agente"), t("MailAgente", MailAgente))
        .columna(QStringLiteral("TipoDocRemitente"), QStringLiteral("Tipo de documento del remitente"), n(TipoDocRemitente))
        .columna(QStringLiteral("DocumentoRemitente"), QStringLiteral("Documento del remitente"), t("DocumentoRemitente", DocumentoRemitente))
        .columna(QStringLiteral("fechaNacimientoCons"), QStringLiteral("Fecha de nacimiento del consignatario"),
                 t("fechaNacimientoCons", fechaNacimientoCons))
        .columna(QStringLiteral("validoFecha"), QStringLiteral("Cédula validada"), n(validoFecha))
        .columna(QStringLiteral("observacion"), QStringLiteral("Observación"), t("observacion", observacion))
        .aduana(QStringLiteral("manifiesto"), QStringLiteral("Manifiesto"), n(manifiesto));
    // After marco_para_enviar the state is named apart from its value, because a waybill that was
    // loaded with state 9 already would show no difference in that column.
    if (para_enviar_)
        v.siempre(QStringLiteral("estado"));
    // the lists of another waybill (a load of the row alone) are not this one's
    if (!hijos_ajenos_)
        v.lista(QStringLiteral("PARTIDAS_ARANC"), QStringLiteral("Partidas arancelarias"), partidas->firma())
            .lista(QStringLiteral("CONOC_MERCADERIAS"), QStringLiteral("Mercaderías"), mercaderias->firma())
            .lista(QStringLiteral("CONOC_PAGOS"), QStringLiteral("Pagos"), pagos->firma())
            .lista(QStringLiteral("CONOC_ASOC"), QStringLiteral("Documentos asociados"), Asoc->firma())
            .lista(QStringLiteral("CONOC_IMAGENES"), QStringLiteral("Imágenes"), imagenes->firma())
            .lista(QStringLiteral("CONOC_VUCE"), QStringLiteral("Certificados VUCE"), vuces->firma());
    return v;
}

// The signature of one list as the table holds it now. It is read into a temporary list of the
// right class, so the list being edited is not disturbed, and it is built by the same firma as the
// values of the save, so the two can be compared. salvo_en hands it to the check made before
// writing.
QString __conocimiento::firma_guardada(const QString& tabla) const
{
    // Works for each of the six classes because they all offer cargo and firma; the temporary list
    // is freed when the lambda ends.
    auto guardada = [this](auto lista) {
        lista->cargo(id);
        return lista->firma();
    };
    if (tabla == QLatin1String("PARTIDAS_ARANC"))
        return guardada(std::make_unique<__partidas>(db_));
    if (tabla == QLatin1String("CONOC_MERCADERIAS"))
        return guardada(std::make_unique<__mercaderias>(db_));
    if (tabla == QLatin1String("CONOC_PAGOS"))
        return guardada(std::make_unique<__pagos>(db_));
    if (tabla == QLatin1String("CONOC_ASOC"))
        return guardada(std::make_unique<__asociaciones>(db_));
    if (tabla == QLatin1String("CONOC_IMAGENES"))
        return guardada(std::make_unique<__imagenes>(db_));
    // Every name not matched above is read as the VUCE list. A further table needs its own branch
    // before this line.
    return guardada(std::make_unique<__vuces>(db_));
}

// Takes the record and its lists as they stand now as the state later saves compare with. It must
// run after the lists are loaded and marked as this waybill's own.
void __conocimiento::tomo_copia()
{
    // a copy compared, never stored: its cuts are no one's news
    TAnotoRecortes callo;
    copia_.tomo(id, valores_guardados());
    // The mark to send belonged to what was in memory before the load.
    para_enviar_ = false;
}

// Sets state 9 in memory and asks that the next save write it. The mark lasts until a save
// succeeds, a waybill is loaded or inicializo runs; a save that fails keeps it, so a retry still
// writes the state.
void __conocimiento::marco_para_enviar()
{
    estado = 9;
    para_enviar_ = true;
}

// Deletes the rows of all six lists of the waybill `cod`. It opens no transaction, so a caller
// that wants the row and its lists to go together, as baja does, must hold one.
void __conocimiento::borro_hijos(TQndQuery& q, int cod)
{
    // Each text ends where the id is added: for 7 the first becomes "delete from CONOC_PAGOS where
    // idCono=7".
    static const QStringList tablas{
        QStringLiteral("delete from CONOC_PAGOS where idCono="),
        QStringLiteral("delete from PARTIDAS_ARANC where idConoc="),
        QStringLiteral("delete from CONOC_MERCADERIAS where idCono="),
        QStringLiteral("delete from CONOC_ASOC where idCono="),
        QStringLiteral("delete from CONOC_IMAGENES where idCono="),
        QStringLiteral("delete from CONOC_VUCE where idCono="),
    };
    for (const QString& sql : tablas)
        ejecuto_sentencia(q, {sql + n(cod)});
}

// The save of an edited waybill. It gives the id stored, or 0 when nothing was saved and the error
// has been shown.
int __conocimiento::salvo()
{
    return salvo_en(TModoGuardado::edicion);
}

// The save of an answer. Unlike salvo it also passes a reason and a transaction id on to the
// record kept of the answer; the result is the same, the id or 0.
int __conocimiento::salvo_respuesta(const QString& motivo, const QString& idTransaccion)
{
    return salvo_en(TModoGuardado::respuesta, motivo, idTransaccion);
}

// The one path by which a waybill is stored. It tidies the texts, reads the column widths, opens
// the transaction, draws a key if there is none, compares with the loaded copy, writes the row and
// then the lists that changed, and commits. Any exception ends in the catch, which puts the old id
// back, shows the error and returns 0.
int __conocimiento::salvo_en(TModoGuardado modo, const QString& motivo, const QString& idTransaccion)
{
    // Changes the member itself, so the window and the later messages show the number as stored:
    // "AB 12 3" becomes "AB123". Only the plain blank is removed, not tabs.
    if (quito_espacios_numero())
        numero.remove(QLatin1Char(' '));
    // Cut in the member too, not just in the statement, so what is in memory stays equal to what
    // is written.
    DireccionConsig = corto_columna(QStringLiteral("CONOCIMIENTOS"), QStringLiteral("DireccionConsig"), DireccionConsig, 250);
    CorreoCons = corto_columna(QStringLiteral("CONOCIMIENTOS"), QStringLiteral("CorreoCons"), CorreoCons, 250);

    // Lists left from another waybill take no part in the save: they are neither compared, deleted
    // nor written, and the rows stored for this waybill stay as they are.
    const bool con_hijos = !hijos_ajenos_;
    // the widths are read once, before the transaction
    anchos_.preparo(db_);
    if (con_hijos) {
        partidas->preparo_anchos(db_);
        mercaderias->preparo_anchos(db_);
        pagos->preparo_anchos(db_);
        Asoc->preparo_anchos(db_);
        imagenes->preparo_anchos(db_);
        vuces->preparo_anchos(db_);
    }

    // Kept for two uses: the catch restores it, and 0 here tells the lists' writing that the key
    // was drawn by this very save.
    const int id_anterior = id;
    // A query of its own, so the save does not depend on what cons was doing. en_curso follows the
    // query in use, so that the error shown carries the text of the statement that failed.
    TQndQuery q(db_);
    TQndQuery* en_curso = &q;
    try {
        // without the copy of what was loaded it would be written whole
        if (solo_lectura_ && id != 0)
            throw EDatabaseError(QStringLiteral("La guía %1 se leyó para revisarla, sin lo necesario para guardarla: "
                                                "hay que cargarla de nuevo.")
                                     .arg(numero));
        // Opened only after the read-only check, so a refused save never starts a transaction.
        // From here on the key, the row, the lists and the answer succeed or fail as one.
        TTransaccion transaccion(db_);
        // An id of 0 means a waybill never stored. The key is drawn with cons_numeracion, so
        // en_curso points there until it is done.
        if (id == 0) {
            en_curso = cons_numeracion.get();
            const int nuevo = cons_numeracion->ProximoCodigo(QStringLiteral("CONOCIMIENTOS"), 0, QStringLiteral("id"));
            if (nuevo <= 0)
                throw EDatabaseError(QStringLiteral("No se pudo reservar un número para el conocimiento"));
            // Set before the values are built, because the key goes into the save's description,
            // the answer's record and the rows of every list.
            id = nuevo;
            en_curso = &q;
        }
        // only an answer writes the number, and what the message carried
        // while it owes
        std::optional<TEscrituraDna> respuesta;
        // Created before the row is written and closed after the lists, so that it spans all the
        // writing. An empty reason is replaced by the default one.
        if (modo == TModoGuardado::respuesta)
            respuesta.emplace(db_, TTipoAdeudo::guia, id, motivo.isEmpty() ? QString::fromLatin1(kMotivoRespuesta) : motivo,
                              idTransaccion);
        // Pairs the copy taken at load with the values as they are now; the steps below ask it
        // what has to be written.
        TGuardadoCopia guardado(copia_, {QStringLiteral("CONOCIMIENTOS"), QStringLiteral("id"), id, QStringLiteral("la guía ") + numero},
                                valores_guardados(), modo);
        // The check comes before the row and the lists are written: once they were, firma_guardada
        // would read this save's own rows instead of the stored ones.
        guardado.compruebo(q, [this](const QString& tabla) { return firma_guardada(tabla); });
        guardado.escribo_fila(q);
        if (con_hijos) {
            // A key drawn by this save is one never given before: its lists
            // hold nothing but rows a waybill of the same key, deleted by other
            // means, may have left. On SQLite one reading tells whether any is
            // there, instead of six deletes that find nothing (a statement
            // costs more around the engine than in it); on a server the
            // deletes go with the commit, at no round trip of their own.
            const bool sin_restos = id_anterior == 0 && db_->sqlite() && !hay_filas_en_listas(q, id);
            // a list is written again only when it changed: the rows of one
            // that did not are left as stored (another station's answer may
            // have marked them since)
            auto lista = [&](const char* tabla, const char* clave, auto& hijos) {
                // A list that did not change is left alone, with neither a delete nor an insert.
                if (!guardado.escribe(QLatin1String(tabla)))
                    return;
                // Rows are not matched one by one: the stored ones are all deleted and the list is
                // inserted anew. The delete is left out only when the reading above found the
                // tables empty for this key.
                if (!sin_restos)
                    ejecuto_sentencia(q, {QStringLiteral("delete from ") + QLatin1String(tabla) + QStringLiteral(" where ")
                                          + QLatin1String(clave) + QLatin1Char('=') + n(id)});
                // A list that was emptied ends here with its old rows deleted. For instance, a
                // waybill that went from three payments to none gets the delete and no insert.
                if (hijos.count() > 0)
                    hijos.salvo(id, &q);
            };
            lista("PARTIDAS_ARANC", "idConoc", *partidas);
            lista("CONOC_MERCADERIAS", "idCono", *mercaderias);
            lista("CONOC_PAGOS", "idCono", *pagos);
            lista("CONOC_ASOC", "idCono", *Asoc);
            lista("CONOC_IMAGENES", "idCono", *imagenes);
            lista("CONOC_VUCE", "idCono", *vuces);
        }
        // Closed before the commit, so that whatever it writes stands or falls with the waybill.
        if (respuesta)
            respuesta->cierro();
        transaccion.commit();
        // Reached only once the commit has returned, so a save that failed is never taken as the
        // new state to compare with.
        guardado.confirmo();
    } catch (const std::exception& e) {
        // nothing of this save is stored: a new waybill is new again
        id = id_anterior;
        // Reports the number, the exception and the text of the statement in progress. The caller
        // learns of the failure only from the 0.
        error_de_sistema(modulo, QStringLiteral("Error al intentar salvar el conocimiento ") + numero, &e, en_curso->texto());
        return 0;
    }
    // Only a stored waybill loses its mark to send.
    para_enviar_ = false;
    // For a new waybill the lists' owner changes here from 0 to the key just given. Without it, a
    // later load of the row alone would take these lists for another waybill's.
    if (con_hijos)
        id_hijos_ = id;
    return id;
}

// Copies the current row of `q` into the members. The query must stand on a row that carries every
// column named here, as a "select *" gives. It touches neither the lists nor the copy, and `tipo`,
// which is not read from the row, keeps the value it had.
void __conocimiento::leo_cabezal(const TQndQuery& q)
{
    auto s = [&](const char* c) { return q.FieldByName(QLatin1String(c)).AsString(); };
    auto e = [&](const char* c) { return q.FieldByName(QLatin1String(c)).AsInteger(); };
    auto f = [&](const char* c) { return q.FieldByName(QLatin1String(c)).AsFloat(); };

    id = e("id");
    manifiesto = e("manifiesto");
    numero = s("numero");
    NombreCons = s("nombrecons");
    CodDocCons = e("CodDocCons");
    NumeroCons = s("NumeroCons");
    DireccionConsig = s("DireccionConsig");
    TelefonoCons = s("TelefonoCons");
    // Here and in the other flags only 1 counts as true; any other number reads as false.
    Numerado = e("Numerado") == 1;
    estado = e("estado");
    NumeroDNA = e("NumeroDNA");
    Pais = e("Pais");
    embarque = s("embarque");
    descarga = s("descarga");
    master = s("master");
    operacion = s("operacion");
    tipo_registro = s("tipo_registro");
    NombreRemitente = s("NombreRemitente");
    DirRemitente = s("DirRemitente");
    TelRemitente = s("TelRemitente");
    opera = e("opera");
    PesoBruto = f("PesoBruto");
    TipoBulto = s("TipoBulto");
    Bultos = f("Bultos");
    Descripcion = s("Descripcion");
    CorreoCons = s("MailConsig");
    sust_peli = s("sust_peli");
    dnamaster = e("dnamaster");
    TipoEnvio = e("TipoEnvio");
    MonedaFOB = e("MonedaFOB");
    ValorFOB = f("ValorFOB");
    MonedaFlete = e("MonedaFlete");
    ValorFlete = f("ValorFlete");
    // Read for use in memory only, like cantEncomiendas below: valores_guardados lists neither of
    // them, so changing these members does not change the table.
    padre = e("padre");
    obsequio = e("obsequio") == 1;
    noexpresa = e("noexpresa") == 1;
    pagoConfirmado = e("pagoConfirmado") == 1;
    TipoDocRemitente = e("TipoDocRemitente");
    DocumentoRemitente = s("DocumentoRemitente");
    MailAgente = s("MailAgente");
    fechaNacimientoCons = s("fechaNacimientoCons");
    validoFecha = e("validoFecha");
    cantEncomiendas = e("cantEncomiendas");
    observacion = s("observacion");
}

// Loads the waybill `cod`. When there is no such row it returns false before any member is
// changed, so the previous waybill is still there. `soloConcimiento` reads the row without its
// lists; `para_mensaje` takes the angle brackets out of the texts and has effect only in a full
// load.
bool __conocimiento::cargo(int cod, bool para_mensaje, bool soloConcimiento)
{
    // the row and its lists as one save left them (on a server, asked for
    // in one round trip)
    const QStringList fila{QStringLiteral("select * from CONOCIMIENTOS"), QStringLiteral("where id=") + n(cod)};
    // Announces the statements the loads below will run: `fila` here and each list's own lectura.
    // They have to be the same statements, which is why the lists give them and they are not
    // spelled again. The object lives until the function ends, so it covers every reading.
    TLecturaUnica una(db_, soloConcimiento ? QList<QStringList>{}
                                           : QList<QStringList>{fila, __partidas::lectura(cod), __mercaderias::lectura(cod),
                                                                __pagos::lectura(cod), __asociaciones::lectura(cod),
                                                                __imagenes::lectura(cod), __vuces::lectura(cod)});
    abro_consulta(*cons, fila);
    if (cons->Eof()) {
        cons->Close();
        return false;
    }
    leo_cabezal(*cons);
    // Must come while the query still stands on the row, before it is closed.
    copia_.leo_fila(*cons);
    cons->Close();
    // The record has a copy to compare with again, so salvo_en accepts it.
    solo_lectura_ = false;

    // After a full load of 7, reading the row of 7 alone keeps its lists usable; reading the row
    // of 9 alone marks them as foreign. The mark is only set here: a full load, siguiente or
    // inicializo takes it away.
    if (soloConcimiento) {
        // the lists in memory are those of whatever was loaded before
        if (id_hijos_ != id)
            hijos_ajenos_ = true;
        TAnotoRecortes callo;
        // valores_guardados leaves foreign lists out, so the mark above has to be settled before
        // this call.
        copia_.tomo_fila(id, valores_guardados());
        para_enviar_ = false;
        return true;
    }

    // Done before tomo_copia, so the copy is taken from the cleaned texts.
    if (para_mensaje) {
        for (QString* t : {&numero, &NombreCons, &NumeroCons, &DireccionConsig, &TelefonoCons, &embarque, &descarga,
                           &master, &operacion, &tipo_registro, &NombreRemitente, &DirRemitente, &TelRemitente,
                           &TipoBulto, &Descripcion, &sust_peli})
            *t = sin_marcas(*t);
    }
    // The six lists are read with the id that came from the row.
    partidas->cargo(id);
    mercaderias->cargo(id);
    pagos->cargo(id);
    Asoc->cargo(id);
    imagenes->cargo(id);
    vuces->cargo(id);
    id_hijos_ = id;
    // Cleared before tomo_copia: while the mark stands, the lists' signatures would be left out of
    // the copy.
    hijos_ajenos_ = false;
    tomo_copia();
    return true;
}

// ---------------------------------------------------------------- many waybills at once

namespace {
// A child table with its key column and the column that orders its rows within one waybill; a null
// order means by the key alone.
struct TablaHija {
    const char* tabla;
    const char* clave;
    const char* orden; // as each list's own load orders its rows
};
// in the order of the members they fill (see siguiente)
constexpr TablaHija tablas_hijas[] = {
    {"PARTIDAS_ARANC", "idConoc", "Orden"},  {"CONOC_MERCADERIAS", "idCono", "Orden"},
    {"CONOC_PAGOS", "idCono", "Orden"},      {"CONOC_ASOC", "idCono", "orden"},
    {"CONOC_IMAGENES", "idCono", "secuencial"}, {"CONOC_VUCE", "idCono", nullptr},
};
} // namespace

// Opens seven readings side by side: the waybills that meet `condicion` and, for each child table,
// the rows of those same waybills. The condition is SQL text used both in the main statement and
// inside each subselect, so it may speak only of columns of CONOCIMIENTOS; "manifiesto=5" reads a
// whole manifest with seven statements instead of seven per waybill. All are ordered by the
// waybill's id, which siguiente relies on.
TLectorConocimientos::TLectorConocimientos(DBConn* db, const QString& condicion)
{
    cabezal_ = std::make_unique<TQndQuery>(db);
    abro_consulta(*cabezal_, {QStringLiteral("select * from CONOCIMIENTOS"), QStringLiteral("where ") + condicion,
                              QStringLiteral("order by id")});
    for (const TablaHija& t : tablas_hijas) {
        auto q = std::make_unique<TQndQuery>(db);
        const QString clave = QLatin1String(t.clave);
        abro_consulta(*q, {QStringLiteral("select * from ") + QLatin1String(t.tabla),
                           QStringLiteral("where ") + clave + QStringLiteral(" in (select id from CONOCIMIENTOS where ")
                               + condicion + QLatin1Char(')'),
                           QStringLiteral("order by ") + clave + (t.orden ? QStringLiteral(", ") + QLatin1String(t.orden) : QString())});
        // Kept in the order of tablas_hijas, because siguiente finds each reading by its position.
        hijos_.push_back(std::move(q));
    }
}

TLectorConocimientos::~TLectorConocimientos() = default;

// Fills `c` with the next waybill and its lists, or returns false at the end and leaves `c` as it
// was. The readings advance together like a merge and none goes back, so each row is visited once.
bool TLectorConocimientos::siguiente(__conocimiento& c)
{
    if (cabezal_->Eof())
        return false;
    c.leo_cabezal(*cabezal_);
    // The row is already in `c`, so the reading can move on; from here the id is taken from the
    // record.
    cabezal_->Next();
    const int id = c.id;
    auto filas = [id](size_t k, TQndQuery& q, auto& lista) {
        lista.Clear();
        const QString clave = QLatin1String(tablas_hijas[k].clave);
        // rows of a waybill the condition no longer picks are passed over
        while (!q.Eof() && q.FieldByName(clave).AsInteger() < id)
            q.Next();
        // Takes the rows of this waybill and stops at the first row of a later one, which waits
        // for the next call. With keys 3, 3, 5 and waybills 3, 4 and 5, the first takes two rows,
        // 4 gets an empty list and 5 takes the last.
        for (; !q.Eof() && q.FieldByName(clave).AsInteger() == id; q.Next())
            lista.agrego_de(q);
    };
    // The numbers are positions in tablas_hijas; a change in that table's order has to be followed
    // here, or a list would be filled from another table's rows.
    filas(0, *hijos_[0], *c.partidas);
    filas(1, *hijos_[1], *c.mercaderias);
    filas(2, *hijos_[2], *c.pagos);
    filas(3, *hijos_[3], *c.Asoc);
    filas(4, *hijos_[4], *c.imagenes);
    filas(5, *hijos_[5], *c.vuces);
    c.id_hijos_ = id;
    c.hijos_ajenos_ = false;
    // read to be checked or listed, thousands at a time: no copy is kept, and
    // the waybill is loaded again (cargo) before it can be saved
    c.copia_.olvido();
    c.para_enviar_ = false;
    // Makes salvo_en refuse the record until cargo has read it again.
    c.solo_lectura_ = true;
    return true;
}

// Turns the record into a new, unsaved waybill. With id 0 the next save draws a key; the queries
// and the list objects stay, only their contents go.
void __conocimiento::inicializo()
{
    id = 0;
    manifiesto = 0;
    numero = numero_inicial();
    // Neither 0 nor 1, the two values errores_conoc tests, so neither address check applies until
    // the caller sets it.
    tipo = -1;
    NombreCons.clear();
    // Stands for "not chosen": errores_conoc treats every value below 1 as no document type.
    CodDocCons = -1;
    NumeroCons.clear();
    DireccionConsig.clear();
    TelefonoCons.clear();
    CorreoCons.clear();
    fechaNacimientoCons.clear();
    validoFecha = 0;
    Numerado = false;
    estado = 0;
    NumeroDNA = 0;
    Pais = 0;
    embarque.clear();
    descarga.clear();
    master.clear();
    operacion.clear();
    tipo_registro = QStringLiteral("A");
    NombreRemitente.clear();
    DirRemitente.clear();
    TelRemitente.clear();
    TipoDocRemitente = 0;
    DocumentoRemitente.clear();
    cantEncomiendas = 0;
    observacion.clear();
    MailAgente.clear();
    opera = 0;
    PesoBruto = 0.0;
    TipoBulto = QStringLiteral("PCS");
    Bultos = 0.0;
    Descripcion.clear();
    TipoEnvio = 0;
    MonedaFOB = 0;
    ValorFOB = 0.0;
    MonedaFlete = 0;
    ValorFlete = 0.0;
    padre = 0;
    sust_peli.clear();
    dnamaster = 0;
    noexpresa = false;
    obsequio = false;
    pagoConfirmado = false;
    partidas->Clear();
    mercaderias->Clear();
    pagos->Clear();
    Asoc->Clear();
    imagenes->Clear();
    vuces->Clear();
    // The emptied lists belong to the new waybill, not to another one, so they take part in its
    // first save.
    id_hijos_ = 0;
    hijos_ajenos_ = false;
    para_enviar_ = false;
    solo_lectura_ = false;
    // Forgets the copy of the waybill that was here before, so that the new one is not compared
    // with it.
    copia_.olvido();
}

// Deletes the stored waybill and the rows of its lists in one transaction: either all go or none.
// On failure the error is shown and false returned. The record in memory is not changed.
bool __conocimiento::baja(int cod)
{
    try {
        TTransaccion transaccion(db_);
        // the row and its lists go in one round trip
        TLoteEscrituras lote(db_);
        ejecuto_sentencia(*cons, {QStringLiteral("delete from CONOCIMIENTOS"), QStringLiteral("where id=") + n(cod)});
        borro_hijos(*cons, cod);
        transaccion.commit();
    } catch (const std::exception& e) {
        error_de_sistema(modulo, QStringLiteral("Error al intentar eliminar el conocimiento"), &e, cons->texto());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- validation

void __conocimiento::agrego_error(const QString& texto, int estado_error)
{
    // `estado_error` is the error's level. errores_conoc returns the lowest level found, so a
    // lower number weighs more.
    __error_conoc* e = errores->add();
    e->texto_error = texto;
    e->estado = estado_error;
}

// Compares the waybill with the export declaration that names its number and adds an error for
// each difference. Finding none is no error. The declaration is loaded into the shared g::DEX and
// replaces what that held before.
void __conocimiento::compruebo_dex()
{
    // an empty number would find a declaration still without its waybill
    if (!g::DEX || vacio(numero))
        return;
    const int cod = g::DEX->existe_dex_por_guia(numero);
    if (cod <= 0 || !g::DEX->cargo(cod))
        return;
    // Compared as the documents carry them (values with 2 decimals, each
    // goods line on its own; weights with 3): in binary 0.1 + 0.2 is not 0.3.
    std::optional<qint64> suma = 0;
    // Adds whole hundredths: lines of 0.10 and 0.20 give 10 + 20 = 30, the same as a waybill value
    // of 0.30. One line that cannot be expressed empties the sum and ends the loop.
    for (int i = 0; i < g::DEX->Mercaderias.Count() && suma; ++i) {
        const std::optional<qint64> v = en_unidades(g::DEX->Mercaderias.get_item(i)->Valor, 2);
        suma = v ? std::optional<qint64>(*suma + *v) : std::nullopt;
    }
    const std::optional<qint64> fob = en_unidades(ValorFOB, 2);
    // A value that cannot be expressed on either side counts as a difference, as if the amounts
    // did not match.
    if (!suma || !fob || *suma != *fob)
        agrego_error(QStringLiteral("El valor del conocimiento difiere del valor del Dex"), 1);
    // Weights are compared in thousandths: 2.5 and 2.5004 both give 2500 and count as equal.
    const std::optional<qint64> peso_dex = en_unidades(g::DEX->PesoBruto, 3);
    const std::optional<qint64> peso = en_unidades(PesoBruto, 3);
    if (!peso_dex || !peso || *peso_dex != *peso)
        agrego_error(QStringLiteral("El peso del conocimiento difiere del peso del Dex"), 1);
    if (TipoEnvio != 11)
        agrego_error(QStringLiteral("Guia tiene DEX y tipo de envio distinto a I"), 1);
    if (vacio(DocumentoRemitente))
        agrego_error(QStringLiteral("Guia tiene DEX y le falta el documento del remitente."), 1);
}

// Checks the waybill and fills `errores` from scratch. It returns 0 when nothing was found,
// otherwise the lowest level among the errors: a missing master (2) together with a missing weight
// (1) gives 1, the missing master alone gives 2. The manifest is only required when `envio` is
// set.
int __conocimiento::errores_conoc(bool envio)
{
    errores->Clear();
    // Whether the settings ask for this field. Without a configuration none of the fields tested
    // through it is required.
    auto valido = [](const char* campo) {
        return g::configuracion && g::configuracion->valido(QLatin1String(campo));
    };
    // a weight or a count that is no positive number is as bad as none
    auto positivo = [](double v) { return std::isfinite(v) && v > 0; };

    if (envio && manifiesto < 1)
        agrego_error(QStringLiteral("Manifiesto no valido"), 1);
    if (vacio(numero))
        agrego_error(QStringLiteral("Numero de Guia invalida"), 1);
    if (vacio(NumeroCons))
        agrego_error(QStringLiteral("Numero de documento consignatario invalido"), 1);
    // an unset document type is -1
    if (vacio(NombreCons) && (CodDocCons < 1 || vacio(NumeroCons)))
        agrego_error(QStringLiteral("Consignatario invalido - O se declara Nombre o tipo y Nro de Documento"), 1);
    // The addresses depend on `tipo`: with 0 the consignee's is required, with 1 the sender's.
    if (vacio(DireccionConsig) && tipo == 0)
        agrego_error(QStringLiteral("Direccion del Consignatario Invalida"), 1);
    if (Pais < 1 && valido("PAIS"))
        agrego_error(QStringLiteral("Pais de la Guia Invalido"), 1);
    if (vacio(descarga) && valido("DESCARGA"))
        agrego_error(QStringLiteral("Puerto de Descarga Invalido"), 1);
    if (vacio(embarque) && valido("EMBARQUE"))
        agrego_error(QStringLiteral("Puerto de Embarque Invalido"), 1);
    if (vacio(NombreRemitente))
        agrego_error(QStringLiteral("Nombre del Remitente Invalido"), 1);
    if (vacio(DirRemitente) && tipo == 1)
        agrego_error(QStringLiteral("Direccion del Remitente Invalida"), 1);
    if (!positivo(PesoBruto))
        agrego_error(QStringLiteral("Peso bruto Incorrecto"), 1);
    if (vacio(TipoBulto))
        agrego_error(QStringLiteral("Tipo de Bulto Invalido"), 1);
    if (!positivo(Bultos))
        agrego_error(QStringLiteral("Cantidad de Bultos Invalida"), 1);
    // Adds its errors to the same list, so they show in this place among the others and count for
    // the level returned.
    compruebo_dex();
    if (vacio(master) && valido("MASTER"))
        agrego_error(QStringLiteral("Guia sin Nro de Master"), 2);
    if (vacio(Descripcion))
        agrego_error(QStringLiteral("Descripcion de la mercaderia Invalida"), 1);
    if (MonedaFOB < 1)
        agrego_error(QStringLiteral("Moneda Invalida"), 1);
    if (cantEncomiendas > 2)
        agrego_error(QStringLiteral("Supera las 3 compras permitidas"), 2);
    // Every payment is checked and adds its own errors, so two bad cards give two equal lines. A
    // waybill without payments passes.
    for (int i = 0; i < pagos->count(); ++i) {
        const __pago* p = pagos->get_item(i);
        if (vacio(p->formaDePago) || !pagos->esUnTipoValido(p->formaDePago))
            agrego_error(QStringLiteral("Forma de pago invalida"), 1);
        if (vacio(p->emisor) || !pagos->esUnEmisorValido(p->emisor))
            agrego_error(QStringLiteral("Emisor Invalida"), 1);
        // Measured after recorto, so blanks around the digits do not help: "123 " has three
        // characters and is refused.
        if (recorto(p->tarjeta).size() < 4)
            agrego_error(QStringLiteral("Numero de tarjeta Invalida"), 1);
    }
    for (int i = 0; i < mercaderias->count(); ++i) {
        const QString& t = mercaderias->get_item(i)->tipoDeMercaderia;
        if (vacio(t) || !mercaderias->esUnTipoValido(t))
            agrego_error(QStringLiteral("Tipo de Mercaderia invalido"), 1);
    }
    // only a validated card counts as validated
    if (validoFecha != 1 && TipoEnvio == 8)
        agrego_error(QStringLiteral("La cedula no fue validada"), 2);

    // A start value above the levels used here, 1 and 2, so the first error always replaces it.
    int menor = 999999;
    for (int i = 0; i < errores->count(); ++i)
        menor = qMin(menor, errores->get_item(i)->estado);
    return errores->count() > 0 ? menor : 0;
}

// Shows what the last errores_conoc found; it checks nothing itself. The level is passed in the
// place where the waybill list passes its row image.
void __conocimiento::cargo_lista_errores(QTreeWidget* lista) const
{
    lista->clear();
    for (int i = 0; i < errores->count(); ++i) {
        const __error_conoc* e = errores->get_item(i);
        agrego_fila(lista, e->texto_error, {}, e->estado);
    }
}

// ---------------------------------------------------------------- the waybill list

void __conocimiento::cargo_listview(QTreeWidget* lista, int manif, const TEleccion& eleccion, const QString& master_, int tipo_, QLabel* barra, int campo_a_ordenar,
                                    bool ascendente, bool ver_agrupadas, QProgressBar* barraProgreso,
                                    const QString& guia_sel)
{
    // Without a column set there are no visible columns, and the rows are ordered by number.
    const __cou_vistas* vistas = g::cou_vistas;
    const int columnas = vistas ? vistas->count_visibles() : 0;
    // The order used unless the chosen column exists and has a plain name, since the name goes
    // into the statement unquoted.
    QString orden = QStringLiteral("numero");
    if (const __cou_vista* v = vistas ? vistas->getvisible(campo_a_ordenar) : nullptr)
        if (es_nombre_columna(v->campo))
            orden = v->campo;
    // Tells apart the case where the chosen column is the number itself, so that it is not named
    // twice in the ORDER BY.
    const bool por_numero = orden.compare(QLatin1String("numero"), Qt::CaseInsensitive) == 0;

    // where the chosen waybills come in the new rows: only their ids are
    // looked for, as the rows are read
    QList<int> elegidas;
    // Positions in the new list; -1 while the waybill looked for has not turned up.
    int fila_actual = -1;
    int fila_arriba = -1;
    const bool hay_eleccion = !eleccion.vacia();

    int cantidad = 0;
    double kilos = 0.0;
    double bultos = 0.0;
    QTreeWidgetItem* hallada = nullptr;
    {
        // The list stays frozen to the end of this block. Choosing and scrolling come after it,
        // when the rows are in place.
        Congelo congelado(lista);
        lista->clear();

        cons->Close();
        cons->SQL.clear();
        cons->SQL << QStringLiteral("select ") + columnas_lista(vistas, columnas) + QStringLiteral(" from CONOCIMIENTOS")
                  << QStringLiteral("where manifiesto=") + n(manif);
        if (!master_.contains(QLatin1String("-- ")) && !master_.isEmpty())
            cons->SQL << QStringLiteral("and master=") + cons->StrQuoted(master_);
        // a waybill never saved through the record may have no master at all
        if (master_.contains(QLatin1String("-- S")))
            cons->SQL << QStringLiteral("and (master=") + cons->StrQuoted(QString()) + QStringLiteral(" or master is null)");
        // With 0 or less the shipments of every type are listed.
        if (tipo_ > 0)
            cons->SQL << QStringLiteral("and tipoenvio=") + n(tipo_);
        // 10 is the state seteo_padre gives a waybill put under another, so grouped waybills are
        // hidden unless asked for.
        if (!ver_agrupadas)
            cons->SQL << QStringLiteral("and estado<>10");
        // Rows that tie in the chosen column follow by number, ascending in both directions of the
        // main order.
        if (ascendente)
            cons->SQL << (por_numero ? QStringLiteral("order by numero") : QStringLiteral("order by ") + orden + QStringLiteral(", numero"));
        else
            cons->SQL << (por_numero ? QStringLiteral("order by numero desc")
                                     : QStringLiteral("order by ") + orden + QStringLiteral(" desc, numero"));

        if (barraProgreso)
            barraProgreso->setValue(0);
        // Created before Open, so the time the query takes counts towards the delay before the bar
        // moves.
        Avance avance(barraProgreso);
        cons->Open();

        // each column's field and kind of text are worked out once per filling
        std::vector<TColumnaVista> textos;
        // Filled after Open because each entry is set up from the open query.
        textos.reserve(size_t(qMax(columnas, 0)));
        for (int i = 0; i < columnas; ++i)
            textos.emplace_back(vistas->getvisible(i), *cons);

        // and the fields each row reads beside them
        const TField& f_id = cons->FieldByName(QStringLiteral("id"));
        const TField& f_numero = cons->FieldByName(QStringLiteral("numero"));
        const TField& f_estado = cons->FieldByName(QStringLiteral("estado"));
        const TField& f_numerado = cons->FieldByName(QStringLiteral("numerado"));
        const TField& f_bultos = cons->FieldByName(QStringLiteral("bultos"));
        const TField& f_peso = cons->FieldByName(QStringLiteral("pesobruto"));

        // The rows are collected here and handed to the list together at the end.
        FilasNuevas filas;
        for (; !cons->Eof(); cons->Next()) {
            QString caption;
            QStringList subitems;
            subitems.reserve(qMax(columnas - 1, 0));
            // The first visible column is the row's caption and the others its further texts:
            // three visible columns give a caption and two texts.
            for (int i = 0; i < columnas; ++i) {
                if (i == 0)
                    caption = textos[0].texto(*cons);
                else
                    subitems << textos[size_t(i)].texto(*cons);
            }
            const int estado_fila = f_estado.AsInteger();
            // The image is the state itself, except that state 3 without the numbered mark shows
            // image 0: state 3 with numerado 1 shows 3, and state 9 shows 9.
            const int imagen = estado_fila == 3 && f_numerado.AsInteger() == 0 ? 0 : estado_fila;
            TDatosGuia datos;
            datos.bultos = f_bultos.AsFloat();
            datos.peso = f_peso.AsFloat();
            const int id_fila_ = f_id.AsInteger();
            // `cantidad` still counts the rows before this one, so it is this row's position. The
            // increment has to stay below this block.
            if (hay_eleccion) {
                if (eleccion.ids.contains(id_fila_)) {
                    if (id_fila_ == eleccion.actual)
                        fila_actual = cantidad;
                    elegidas << cantidad;
                }
                if (id_fila_ == eleccion.arriba)
                    fila_arriba = cantidad;
            }
            filas.agrego(agrego_fila(nullptr, std::move(caption), std::move(subitems), imagen, id_fila_, QVariant::fromValue(datos)));
            ++cantidad;
            kilos += datos.peso;
            bultos += datos.bultos;
            // Any part of the number is enough, and a later match replaces an earlier one, so the
            // last row that matches is chosen. The row has to be in `filas` already for ultima to
            // give it.
            if (!guia_sel.isEmpty() && f_numero.AsString().contains(guia_sel))
                hallada = filas.ultima();
            avance.paso(cantidad);
            // Only a filling that has become slow stops to let the window paint.
            if (cantidad % filas_por_pintado == 0 && avance.tarda())
                dejo_pintar();
        }
        cons->Close();
        if (cantidad > 0)
            avance.fin();
        filas.paso_a(lista);

        if (barraProgreso)
            barraProgreso->setValue(0);
    }
    // the totals first: a change of the choice writes its sums after them
    if (barra) {
        if (cantidad > 0)
            barra->setText(QStringLiteral("Guias: ") + QString::number(cantidad) + QStringLiteral(" Bultos: ")
                           + numero_para_mostrar(bultos, 2) + QStringLiteral(" Kilos: ")
                           + numero_para_mostrar(kilos, 3) + QStringLiteral(" -"));
        else
            barra->setText(QStringLiteral("Manifiesto sin guias -"));
    }
    // A waybill asked for by number goes before the earlier choice, which is restored only when no
    // row matched.
    if (!hallada)
        elijo_filas(lista, elegidas, fila_actual, fila_arriba);
    if (hallada) {
        lista->scrollToItem(hallada);
        lista->setCurrentItem(hallada, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        lista->setFocus();
    }
}

void __conocimiento::cargo_combo_master(int idmanif, QComboBox* master_, bool todos)
{
    // Remembered before clearing, so that the same master can be chosen again afterwards.
    const QString antes = master_->currentText();
    master_->clear();
    if (todos) {
        // cargo_listview recognises these two entries by the beginnings "-- S" and "-- ", so a
        // change of text here has to be made there too.
        master_->addItem(QStringLiteral("-- Sin Asignar --"));
        master_->addItem(QStringLiteral("-- Todos --"));
    }
    // ordered, so that the combo reads the same on every engine
    abro_consulta(*cons, {QStringLiteral("select distinct(master) from CONOCIMIENTOS"),
                          QStringLiteral("where manifiesto=") + n(idmanif), QStringLiteral("order by 1")});
    for (; !cons->Eof(); cons->Next()) {
        // Blank masters get no entry of their own; "-- Sin Asignar --" stands for them.
        const QString m = cons->Fields(0).AsString();
        if (!vacio(m))
            master_->addItem(m);
    }
    cons->Close();
    const int i = master_->findText(antes, Qt::MatchExactly | Qt::MatchCaseSensitive);
    master_->setCurrentIndex(i >= 0 ? i : (master_->count() > 1 ? 1 : -1));
}

void __conocimiento::cargoListaDeConocimientos(QTreeWidget* lista, int tipoEnvio, const QString& desde,
                                               const QString& hasta, const QList<QLabel*>& status)
{
    // Lists the waybills of one shipment type whose manifest's date lies between the two given,
    // both included, with the sums in the labels.
    int cantidad = 0;
    double peso = 0.0, fob = 0.0, flete = 0.0;
    {
        Congelo congelado(lista);
        lista->clear();
        // The dates are compared as the quoted texts given, so `desde` and `hasta` must come in
        // the form in which the manifests store theirs.
        abro_consulta(*cons, {QStringLiteral("select m.id as idM, c.id as idC, c.numero, c.nombreCons, c.numeroCons, c.pesoBruto"),
                              QStringLiteral(",c.valorFob, c.valorFlete, m.numero_manif, m.fecha, c.fechaNacimientoCons"),
                              QStringLiteral("FROM CONOCIMIENTOS c, MANIFIESTOS m"),
                              QStringLiteral("where c.tipoEnvio=") + n(tipoEnvio),
                              QStringLiteral("and m.fecha >= ") + cons->StrQuoted(desde),
                              QStringLiteral("and m.fecha <= ") + cons->StrQuoted(hasta),
                              QStringLiteral("and m.id = c.manifiesto"), QStringLiteral("order by m.fecha desc")});
        FilasNuevas filas;
        for (; !cons->Eof(); cons->Next()) {
            QStringList pagos_texto;
            // Runs once per waybill and needs cons1, because cons is still in the middle of its
            // rows.
            abro_consulta(*cons1, {QStringLiteral("select formaPago, emisor, tarjeta"), QStringLiteral("from CONOC_PAGOS"),
                                   QStringLiteral("where idCono = ") + n(cons->FieldByName(QStringLiteral("idC")).AsInteger()),
                                   QStringLiteral("order by orden")});
            // Each payment becomes "form - issuer - card", and several are joined with " | " in
            // one column.
            for (; !cons1->Eof(); cons1->Next())
                pagos_texto << cons1->FieldByName(QStringLiteral("formaPago")).AsString() + QStringLiteral(" - ")
                                   + cons1->FieldByName(QStringLiteral("emisor")).AsString() + QStringLiteral(" - ")
                                   + cons1->FieldByName(QStringLiteral("tarjeta")).AsString();
            cons1->Close();
            const double p = cons->FieldByName(QStringLiteral("pesoBruto")).AsFloat();
            const double v = cons->FieldByName(QStringLiteral("valorFob")).AsFloat();
            const double f = cons->FieldByName(QStringLiteral("valorFlete")).AsFloat();
            QTreeWidgetItem* fila = agrego_fila(
                nullptr, cons->FieldByName(QStringLiteral("numero_manif")).AsString(),
                {fecha_formateada(cons->FieldByName(QStringLiteral("fecha")).AsString(), QStringLiteral("dd/MM/yyyy")),
                 cons->FieldByName(QStringLiteral("numero")).AsString(), cons->FieldByName(QStringLiteral("nombreCons")).AsString(),
                 cons->FieldByName(QStringLiteral("numeroCons")).AsString(),
                 fecha_formateada(cons->FieldByName(QStringLiteral("fechaNacimientoCons")).AsString(), QStringLiteral("dd/MM/yyyy")),
                 pagos_texto.join(QStringLiteral(" | ")), numero_para_mostrar(p, 3), numero_para_mostrar(v, 2),
                 numero_para_mostrar(f, 2)},
                -1, cons->FieldByName(QStringLiteral("idC")).AsInteger());
            // an export carries the stored numbers, not their rounding
            for (const auto& [columna, valor] : {std::pair{7, p}, std::pair{8, v}, std::pair{9, f}})
                fila->setData(columna, rol_valor, valor);
            filas.agrego(fila);
            ++cantidad;
            peso += p;
            fob += v;
            flete += f;
            if (cantidad % filas_por_pintado == 0)
                dejo_pintar();
        }
        cons->Close();
        filas.paso_a(lista);
    }
    const QStringList textos{cantidad_de(cantidad, QStringLiteral("Guia listada"), QStringLiteral("Guias listadas")),
                             QStringLiteral("Suma de peso: ") + numero_para_mostrar(peso, 3),
                             QStringLiteral("Suma de valor FOB: ") + numero_para_mostrar(fob, 2),
                             QStringLiteral("Suma de valor Flete: ") + numero_para_mostrar(flete, 2)};
    // A shorter list of labels or a null label is allowed; the sums without a place are simply not
    // shown.
    for (int i = 0; i < textos.size() && i < status.size(); ++i)
        if (status.at(i))
            status.at(i)->setText(textos.at(i));
}

void __conocimiento::cantidadPorTiposDeMercaderia(QTreeWidget* lista, int codigoManif, const QDate& desde,
                                                  const QDate& hasta, const QString& codigoMercaderia)
{
    Congelo congelado(lista);
    lista->clear();
    // Counts goods lines, not waybills or units: a waybill with two lines of one type adds 2. Only
    // shipment type 8 is counted, and a line whose type is not in TIPOS_MERCADERIAS drops out
    // through the join.
    QStringList sql{QStringLiteral("select count(x.idMercaderia) as cantidad, x.idMercaderia, t.codigo, t.descripcion"),
                    QStringLiteral("from MANIFIESTOS m, CONOCIMIENTOS c, CONOC_MERCADERIAS x, TIPOS_MERCADERIAS t"),
                    QStringLiteral("where m.id = c.manifiesto"),
                    QStringLiteral("and c.id = x.idcono"),
                    QStringLiteral("and x.idMercaderia = t.codigo"),
                    QStringLiteral("and c.tipoenvio = 8"),
                    QStringLiteral("and m.fecha >= ") + cons->StrQuoted(fecha_manifiesto(desde)),
                    QStringLiteral("and m.fecha <= ") + cons->StrQuoted(fecha_manifiesto(hasta))};
    // The manifest and the goods type narrow the date range further; 0 or less and an empty text
    // mean no such limit.
    if (codigoManif > 0)
        sql << QStringLiteral("and m.id = ") + n(codigoManif);
    if (!codigoMercaderia.isEmpty())
        sql << QStringLiteral("and t.codigo = ") + cons->StrQuoted(codigoMercaderia);
    sql << QStringLiteral("group by x.idMercaderia, t.codigo, t.descripcion") << QStringLiteral("order by t.codigo");
    abro_consulta(*cons, sql);
    int total = 0;
    for (; !cons->Eof(); cons->Next()) {
        const int cantidad = cons->FieldByName(QStringLiteral("cantidad")).AsInteger();
        agrego_fila(lista, cons->FieldByName(QStringLiteral("codigo")).AsString(),
                    {cons->FieldByName(QStringLiteral("descripcion")).AsString(), QString::number(cantidad)});
        total += cantidad;
    }
    cons->Close();
    // Added even when nothing was found, with a total of 0.
    agrego_fila(lista, QString(), {QStringLiteral("TOTAL:"), QString::number(total)});
}

// ---------------------------------------------------------------- look-ups

int __conocimiento::existe_conocimiento(const QString& num, int idmanif, int idconoc)
{
    // Looks for another waybill with this number in the manifest. `idconoc` leaves out the waybill
    // being edited, which would otherwise find itself; 0 leaves out none that a save has stored.
    return primer_entero(*cons1,
                         {QStringLiteral("select * from CONOCIMIENTOS"), QStringLiteral("where numero=") + cons1->StrQuoted(num),
                          QStringLiteral("and manifiesto=") + n(idmanif), QStringLiteral("and id<>") + n(idconoc)},
                         QStringLiteral("id"));
}

int __conocimiento::doy_id_conoc(int idmanif, const QString& nro, int tipo_manif)
{
    // The number must match exactly and the manifest must be of the given type; `idmanif` 0
    // searches all manifests of that type.
    QStringList sql{QStringLiteral("select c.id from CONOCIMIENTOS c, MANIFIESTOS m"),
                    QStringLiteral("where c.numero=") + cons->StrQuoted(nro), QStringLiteral("and c.manifiesto = m.id ")};
    if (idmanif != 0)
        sql << QStringLiteral("and m.id=") + n(idmanif);
    sql << QStringLiteral("and m.tipo_manif = ") + n(tipo_manif);
    return primer_entero(*cons, sql, QStringLiteral("id"));
}

// A look-up that the database refuses shows why, as a save does, and finds
// nothing: the caller gets its usual answer, never the engine's exception.
int __conocimiento::doy_id_conoc_busqueda(int idmanif, const QString& nro)
{
    try {
        // Finds the number by any part of it, unlike doy_id_conoc, which wants it whole.
        return primer_entero(*cons,
                             {QStringLiteral("select id from CONOCIMIENTOS"),
                              QStringLiteral("where numero like ") + cons->StrLikeContiene(nro),
                              QStringLiteral("and manifiesto=") + n(idmanif)},
                             QStringLiteral("id"));
    } catch (const std::exception& e) {
        error_de_sistema(modulo, QStringLiteral("Error al buscar el conocimiento ") + nro, &e, cons->texto());
        return 0;
    }
}

// ---------------------------------------------------------------- single-column updates

void __conocimiento::cambio_estado(int cod, int est)
{
    // A waybill in state 10 is under another one and keeps its state; desagrupar_guia is the way
    // out of it. Like the other updates here, this writes to the table only: a record in memory
    // and its copy still hold the old value.
    ejecuto_sentencia(*cons, {QStringLiteral("update CONOCIMIENTOS"), QStringLiteral("set estado=") + n(est),
                              QStringLiteral("where id=") + n(cod), QStringLiteral("and estado<>10")});
}

void __conocimiento::cambio_operacion(int cod, const QString& oper)
{
    // Writes the column tipo_registro, not operacion. The widths are read first because the text
    // is cut to its column.
    anchos_.preparo(db_);
    ejecuto_sentencia(*cons, {QStringLiteral("update CONOCIMIENTOS"),
                              QStringLiteral("set tipo_registro=") + cons->StrQuoted(anchos_.corto(QStringLiteral("tipo_registro"), oper)),
                              QStringLiteral("where id=") + n(cod)});
}

void __conocimiento::salvoDatosCedula(const QString& nom, const QString& doc, const QString& fecNac, const QString& dir,
                                      int idConoc)
{
    // Takes the four values read from an identity card to the waybill in one statement, each cut
    // to its own column.
    anchos_.preparo(db_);
    auto q = [this](const char* columna, const QString& v) { return cons->StrQuoted(anchos_.corto(QLatin1String(columna), v)); };
    ejecuto_sentencia(*cons, {QStringLiteral("update CONOCIMIENTOS set "), QStringLiteral(" NombreCons = ") + q("NombreCons", nom),
                              QStringLiteral(", fechaNacimientoCons = ") + q("fechaNacimientoCons", fecNac),
                              QStringLiteral(", NumeroCons = ") + q("NumeroCons", doc),
                              QStringLiteral(", DireccionConsig = ") + q("DireccionConsig", dir),
                              QStringLiteral("where id = ") + n(idConoc)});
}

void __conocimiento::seteoCantidadEncomiendas(int conoc, int cantidad)
{
    // The only statement here that stores this count; a save leaves it out, and errores_conoc
    // checks it after the next load.
    ejecuto_sentencia(*cons, {QStringLiteral("update CONOCIMIENTOS"), QStringLiteral("set cantEncomiendas = ") + n(cantidad),
                              QStringLiteral("where id = ") + n(conoc)});
}

void __conocimiento::seteoGuiasCedulaValidada(const QString& nombre, const QString& numDoc, const QString& fechaNac)
{
    // compared as stored: cut to the widths of their columns
    anchos_.preparo(db_);
    // Marks every waybill of this person, in whatever manifest, and not just one: document of type
    // 2, number, name and date of birth must all agree.
    auto q = [this](const char* columna, const QString& v) { return cons->StrQuoted(anchos_.corto(QLatin1String(columna), v)); };
    ejecuto_sentencia(*cons, {QStringLiteral("update CONOCIMIENTOS"), QStringLiteral("set validoFecha = 1"),
                              QStringLiteral("where NumeroCons = ") + q("NumeroCons", numDoc), QStringLiteral("and codDocCons = 2"),
                              QStringLiteral("and NombreCons = ") + q("NombreCons", nombre),
                              QStringLiteral("and fechaNacimientoCons = ") + q("fechaNacimientoCons", fechaNac)});
}

// True when some waybill of the same person is already marked as validated. The conditions are
// those of seteoGuiasCedulaValidada, so what one marks the other finds.
bool __conocimiento::tieneLaCedulaValidada(const QString& nombre, const QString& numDoc, const QString& fechaNac)
{
    anchos_.preparo(db_);
    auto q = [this](const char* columna, const QString& v) { return cons->StrQuoted(anchos_.corto(QLatin1String(columna), v)); };
    const bool r = abro_consulta(*cons, {QStringLiteral("select validoFecha from CONOCIMIENTOS"), QStringLiteral("where codDocCons = 2"),
                                         QStringLiteral("and NumeroCons = ") + q("NumeroCons", numDoc),
                                         QStringLiteral("and NombreCons = ") + q("NombreCons", nombre),
                                         QStringLiteral("and fechaNacimientoCons = ") + q("fechaNacimientoCons", fechaNac),
                                         QStringLiteral("and validoFecha = 1")});
    cons->Close();
    return r;
}

QString __conocimiento::clave_cedula(const QString& nombre, const QString& numDoc, const QString& fechaNac)
{
    // The control character keeps the parts apart: without it, "12" followed by "3" and "1"
    // followed by "23" would give the same key.
    return numDoc + QChar(0x1f) + nombre + QChar(0x1f) + fechaNac;
}

// The keys of all validated persons whose document appears in the manifest, read at once so that a
// caller need not ask for each waybill. The validated row itself may belong to another manifest.
// Look-ups must build their key with clave_cedula.
QSet<QString> __conocimiento::cedulasValidadasDelManifiesto(int idManif)
{
    QSet<QString> r;
    abro_consulta(*cons, {QStringLiteral("select NumeroCons, NombreCons, fechaNacimientoCons from CONOCIMIENTOS"),
                          QStringLiteral("where codDocCons = 2"), QStringLiteral("and validoFecha = 1"),
                          QStringLiteral("and NumeroCons in (select NumeroCons from CONOCIMIENTOS where manifiesto = ") +
                              n(idManif) + QLatin1Char(')')});
    for (; !cons->Eof(); cons->Next())
        r.insert(clave_cedula(cons->FieldByName(QStringLiteral("NombreCons")).AsString(),
                              cons->FieldByName(QStringLiteral("NumeroCons")).AsString(),
                              cons->FieldByName(QStringLiteral("fechaNacimientoCons")).AsString()));
    cons->Close();
    return r;
}

// ---------------------------------------------------------------- grouping

void __conocimiento::seteo_padre(int cod, int id_padre)
{
    // The parent and state 10 are set in one statement, so no waybill is left grouped with its old
    // state.
    ejecuto_sentencia(*cons, {QStringLiteral("update CONOCIMIENTOS"), QStringLiteral("set padre=") + n(id_padre) + QStringLiteral(","),
                              QStringLiteral("estado=10"), QStringLiteral("where id=") + n(cod)});
}

void __conocimiento::desagrupar_guia(int id_guia)
{
    // Frees the waybill from its parent and puts it back to state 0, whatever its state was before
    // it was grouped.
    ejecuto_sentencia(*cons, {QStringLiteral("update CONOCIMIENTOS"), QStringLiteral("set padre=0,"), QStringLiteral("estado=0"),
                              QStringLiteral("where id=") + n(id_guia)});
}

bool __conocimiento::es_guia_resultante_de_agrupar(int id_guia)
{
    // every waybill that is under no other has padre 0: a waybill not yet
    // stored (id 0) is the parent of none
    if (id_guia <= 0)
        return false;
    const bool r = abro_consulta(*cons, {QStringLiteral("select id from CONOCIMIENTOS"), QStringLiteral("where padre=") + n(id_guia)});
    cons->Close();
    return r;
}

void __conocimiento::seteo_tipo_envio(int tipo_de_envio)
{
    if (tipo_de_envio == 0)
        TipoEnvio = tipo == 0 ? 1 : 5;
    // Changes the member only; the table gets it with the next save.
    estado = 2;
}

// The empty result means there is no such waybill, which a caller can tell apart from a waybill
// whose manifest is 0.
std::optional<int> manifiesto_retenido(TQndQuery& q, int id)
{
    if (!abro_retenida(q, {QStringLiteral("select manifiesto from CONOCIMIENTOS"),
                           QStringLiteral("where id=") + QString::number(id)}))
        return std::nullopt;
    const int donde = q.FieldByName(QStringLiteral("manifiesto")).AsInteger();
    q.Close();
    return donde;
}

} // namespace korvanda

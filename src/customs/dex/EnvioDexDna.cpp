/*
 * Sends the checked declarations of a list to customs as signed messages and turns each answer
 * into stored numbers, withdrawals or releases. A press of the send button builds one message for
 * all checked rows, or one per row, and each message goes through the same steps: take a message
 * number, put the new declarations on record as owed, build and sign the XML, post it, record the
 * answer and apply it. The answer rules work without the window: they take the sent rows as a list
 * and give results by index in that list, so a recorded answer can also be applied later from its
 * transaction. The window maps those indexes back to rows, and its closing summary reads the text
 * each row was left with. What remains owed keeps a declaration from being sent again as new.
 */
#include "respuesta_envio.h"
#include "EnvioDexDna.h"

#include "AlmacenCertificados.h"
#include "ArchivosSalida.h"
#include "Codificacion.h"
#include "Funciones_Generales.h"
#include "ImagenesFilas.h"
#include "ListViewEx.h"
#include "UtilSoapDNA.h"
#include "cou_adeudos.h"
#include "cou_respuestas_dna.h"
#include "cou_configuracion.h"
#include "cou_dae.h"
#include "envio_dna.h"
#include "ob_dex.h"
#include "x509cert.h"

#include <QLabel>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace korvanda {

namespace {

const QString kModulo = QStringLiteral("TFormEnvioDexDna");
// More than a message: termino_envio compares a row's answer text with it to count the row as not
// sent.
const char kNoEncontrada[] = "No se encontro la declaracion";

} // namespace

// ---------------------------------------------------------------- answer rules

TAccionDex decido_respuesta_dex(const TRespuestaDna& r, __DEX& dex, const QString& hoy)
{
    // Any code other than EP00 leaves before dex is touched, so a refusal changes nothing in
    // memory and asks for nothing to be stored.
    if (r.Codigo.trimmed() != QLatin1String("EP00"))
        return {r.Descripcion + QStringLiteral(" - ") + r.Ayuda, false};
    const QString operacion = r.referencia(QStringLiteral("OPERACION")).trimmed();
    const int anio = r.referencia(QStringLiteral("DECLARACIONANIO")).trimmed().toInt();
    int numero = 0;
    // The number goes through numero_dna_valido, while the year is a plain toInt and becomes 0
    // when the reference is absent or not numeric.
    const bool con_numero = numero_dna_valido(r.referencia(QStringLiteral("DECLARACIONNUMERO")), numero);
    if (operacion == QLatin1String("A")) {
        // an acceptance that brings no number would leave a numbered
        // declaration without number: nothing is stored
        if (!con_numero)
            return {QLatin1String(TEXTO_DEX_SIN_NUMERO), false};
        // From here on only the object in memory changes; the caller stores it when the returned
        // flag is true. With number 1234 and year 2024 the text ends in "1234/2024". The word
        // "Aceptada" in it is what termino_envio later looks for.
        dex.DeclaracionAno = anio;
        dex.DeclaracionNumero = numero;
        dex.numerado = hoy;
        dex.Operacion.clear();
        return {QStringLiteral("Operacion Aceptada - Nro Dex: %1/%2").arg(numero).arg(anio), true};
    }
    // An accepted withdrawal takes away number, year and numbering date together and leaves
    // Operacion at "A", the operation whose acceptance gives a number above.
    if (operacion == QLatin1String("B")) {
        dex.DeclaracionAno = 0;
        dex.DeclaracionNumero = 0;
        dex.numerado.clear();
        dex.Operacion = QStringLiteral("A");
        return {QStringLiteral("Eliminacion Aceptada"), true};
    }
    // A release keeps the number it had and only records the state and the channel, so
    // aplico_entrada_dex does not see it as newly numbered.
    if (operacion == QLatin1String("L")) {
        const QString canal = r.referencia(QStringLiteral("CANAL"));
        dex.Operacion.clear();
        dex.estado = 9;
        dex.Canal = canal;
        return {QStringLiteral("Liberacion Aceptada. Canal: ") + canal, true};
    }
    return {QLatin1String(TEXTO_DEX_NO_PROCESADA), false};
}

// Puts an owed number into its declaration and settles the debt. The number comes from the owed
// record or, when that has none in the expected form, from what the declaration already holds.
// Each way out with false fills motivo and comes before the commit, although dex may by then be
// changed in memory.
bool guardo_numero_adeudado_dex(__DEX& dex, const TAdeudo& a, QString& motivo, const QString& constancia)
{
    bool cargada = false;
    if (!guardo(kModulo, QStringLiteral("Error al leer la declaracion"), [&] { return cargada = dex.cargo(a.documento); })) {
        motivo = cargada ? QStringLiteral("no se pudo leer la declaracion") : QString::fromLatin1(kNoEncontrada);
        return false;
    }
    // Nine digits at most keep the number within an int. "1234/2024" gives 1234 and 2024;
    // "1234567890/2024" does not match and is handled as if the record carried no number.
    static const QRegularExpression forma(QStringLiteral("^(\\d{1,9})/(\\d{1,4})$"));
    const auto m = forma.match(a.numero.trimmed());
    if (!m.hasMatch() && dex.DeclaracionNumero <= 0) {
        // only customs knows it: the declaration takes it by hand
        motivo = QString::fromLatin1(TEXTO_DEX_NUMERO_NO_CONOCIDO);
        return false;
    }
    // a number typed by hand is taken only when it is one customs could give
    const int este_anio = QDate::currentDate().year();
    // The lower limit of the number was settled by the test above, which lets only a positive one
    // through. With 2025 as the current year, 2000 to 2026 are accepted.
    if (!m.hasMatch() && (dex.DeclaracionNumero > 999999999 || dex.DeclaracionAno < 2000 || dex.DeclaracionAno > este_anio + 1)) {
        motivo = QStringLiteral("el Nro Dex ingresado en la declaracion (%1/%2) no es un numero de DNA: el año va de 2000 a "
                                "%3; corrijalo y vuelva a procesar")
                     .arg(dex.DeclaracionNumero)
                     .arg(dex.DeclaracionAno)
                     .arg(este_anio + 1);
        return false;
    }
    if (m.hasMatch()) {
        const int numero = m.captured(1).toInt();
        const int anio = m.captured(2).toInt();
        // A repeat is allowed and a contradiction is not: a declaration holding 1234/2024 accepts
        // an owed 1234/2024 again, but an owed 1235/2024 is refused and the stored number stands.
        if (dex.DeclaracionNumero > 0 && (dex.DeclaracionNumero != numero || dex.DeclaracionAno != anio)) {
            motivo = QStringLiteral("la declaracion ya tiene el Nro Dex %1/%2").arg(dex.DeclaracionNumero).arg(dex.DeclaracionAno);
            return false;
        }
        // Must come before the number is assigned, because it asks whether the declaration had
        // none. A repeat of the same number thus keeps its first numbering date.
        if (dex.DeclaracionNumero <= 0)
            dex.numerado = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        dex.DeclaracionNumero = numero;
        dex.DeclaracionAno = anio;
        dex.Operacion.clear();
    }
    // a number the clerk typed (when asked, or in the declaration) is the
    // clerk's: one that another declaration has is not taken, and the record
    // says who stored it
    QString por_el_usuario = constancia;
    // A text given by the caller wins. Otherwise one is made up only when the number came from the
    // declaration; if it stays empty, the number is the one in the owed record and the check for
    // another holder is skipped.
    if (por_el_usuario.isEmpty() && !m.hasMatch())
        por_el_usuario = QStringLiteral("numero %1/%2 ingresado en la declaracion por el usuario")
                             .arg(dex.DeclaracionNumero)
                             .arg(dex.DeclaracionAno);
    if (!por_el_usuario.isEmpty()) {
        QString otra;
        // A lookup that fails refuses the number too, since an unchecked one could belong to
        // another declaration.
        if (!guardo(kModulo, QStringLiteral("Error al leer las declaraciones"),
                    [&] { otra = dex.quien_tiene_numero(dex.DeclaracionNumero, dex.DeclaracionAno, dex.codigo); })) {
            motivo = QStringLiteral("no se pudo comprobar que el Nro Dex no sea de otra declaración");
            return false;
        }
        if (!otra.isEmpty()) {
            motivo = QStringLiteral("el Nro Dex %1/%2 ya es de %3: no se guardó; ingrese el número que DNA dio a %4")
                         .arg(dex.DeclaracionNumero)
                         .arg(dex.DeclaracionAno)
                         .arg(otra, a.referencia);
            return false;
        }
    }
    // the number now in its declaration is owed no more
    if (!guardo(kModulo, QStringLiteral("Error al guardar el numero DNA pendiente de ") + a.referencia, [&] {
            // Declaration and debt change under one commit, placed last: if either step throws,
            // the commit is not reached. Otherwise a number could be stored and still owed, or the
            // debt settled with no number stored.
            TTransaccion transaccion(g::base_datos);
            dex.salvo_respuesta(por_el_usuario);
            if (por_el_usuario.isEmpty())
                cancelo_adeudo(TTipoAdeudo::dex, a.documento);
            else
                libero_adeudo(a, por_el_usuario);
            transaccion.commit();
        })) {
        motivo = QStringLiteral("no se pudo guardar");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the answer, part by part

int busco_dex(int numero, int ano, const QString& guia, const QList<Reg>& enviadas)
{
    // The guide number decides alone when the answer brings one; number and year count only
    // without it. The loop does not stop at the first hit, so with the same guide at positions 0
    // and 2 the result is 2. No match gives -1.
    int hallada = -1;
    for (int i = 0; i < enviadas.size(); ++i) {
        const Reg& r = enviadas.at(i);
        if (!guia.isEmpty() ? r.Guia == guia : (r.Numero == numero && r.Ano == ano))
            hallada = i;
    }
    return hallada;
}

namespace {

// What one entry did to its declaration.
struct TDichoDex {
    // True only for an entry whose code is not EP00. It stays false when the declaration could not
    // be read, so that one counts as named by the answer, not as refused.
    bool rechazada = false;
};

// Applies one entry to the declaration `reg` of the message: decided in
// memory, then stored with what it owed settled, or not at all; a number
// customs gave that cannot be stored is kept owed with it.
TDichoDex aplico_entrada_dex(const TRespuestaDna& r, const Reg& reg, __DEX& dex,
                             const QString& idTransaccion, const QString& hoy, TResultadoDex& resultado, int i)
{
    TDichoDex dicho;
    bool cargada = false;
    if (!guardo(kModulo, QStringLiteral("Error al leer la declaracion"), [&] { return cargada = dex.cargo(reg.codigo); })) {
        if (!cargada)
            resultado.textos[i] = QLatin1String(kNoEncontrada);
        return dicho;
    }
    // Name and number are taken before the decision, which overwrites the declaration in memory.
    // The earlier number is needed to tell a new one from one it already had.
    const QString nombre = dex.Nombre;
    const int numero_antes = dex.DeclaracionNumero;
    TAccionDex accion = decido_respuesta_dex(r, dex, hoy);
    const int numero = dex.DeclaracionNumero;
    const int anio = dex.DeclaracionAno;
    // Going from 0 to 1234 is a new number. A withdrawal ends at 0 and a release leaves the number
    // as it was, so neither counts and no debt is cancelled for them.
    const bool numerada = numero > 0 && numero != numero_antes;
    dicho.rechazada = r.Codigo.trimmed() != QLatin1String("EP00");
    // A decision that stores nothing counts as stored without opening a transaction, so a refusal
    // keeps its own text and does not get the "No se guardo" prefix.
    const bool guardada = !accion.guardar || guardo(kModulo, QStringLiteral("Error al guardar la respuesta de DNA"), [&] {
        TTransaccion transaccion(g::base_datos);
        dex.salvo_respuesta();
        if (numerada)
            cancelo_adeudo(TTipoAdeudo::dex, dex.codigo);
        transaccion.commit();
    });
    if (accion.guardar && guardada)
        paso_cumplido("entrada_guardada");
    if (!guardada) {
        // The prefix matters to termino_envio: the text still contains "Aceptada", and only its
        // beginning shows that the acceptance was not stored.
        accion.texto = QStringLiteral("No se guardo: ") + accion.texto;
        if (numerada) {
            // the number customs gave is kept apart, so the declaration is
            // not registered again
            TAdeudo a;
            a.tipo = TTipoAdeudo::dex;
            a.documento = reg.codigo;
            a.idTransaccion = idTransaccion;
            a.numero = QStringLiteral("%1/%2").arg(numero).arg(anio);
            a.referencia = nombre;
            anoto_adeudo(a);
            resultado.adeudadas.insert(i);
            resultado.no_guardadas << QStringLiteral("%1 (Nro Dex: %2/%3)").arg(nombre).arg(numero).arg(anio);
        }
    }
    resultado.textos[i] = accion.texto;
    return dicho;
}

// What stays owed once the answer is applied, settled where every answer
// settles it (saldo_respuesta): a new declaration a whole answer refused, or
// does not name, was not numbered by this message and is free to go again;
// one whose entry gave no number (or one not stored) stays owed, and so does
// every one of a message without an answer. The rows of what stays owed say
// so (`adeudadas`).
void lo_que_queda_adeudado(const QList<Reg>& enviadas, TAlcanceRespuesta alcance, const QSet<int>& nombradas,
                           const QSet<int>& rechazadas, const QString& idTransaccion, TResultadoDex& resultado)
{
    // The two lists run in parallel: filas.at(k) is the position in enviadas of nuevas.at(k). With
    // sent numbers 0, 55 and 0, nuevas has two entries and filas holds 0 and 2.
    QList<TDocumentoRespondido> nuevas;
    QList<int> filas;
    for (int i = 0; i < enviadas.size(); ++i) {
        if (enviadas.at(i).Numero != 0)
            continue;
        TDocumentoRespondido d;
        d.documento.tipo = TTipoAdeudo::dex;
        d.documento.documento = enviadas.at(i).codigo;
        // The order of the tests matters. A refused declaration is also in nombradas, so asking
        // for the name first would report it as merely named and hide the refusal from
        // saldo_respuesta.
        d.dicho = rechazadas.contains(i)                                 ? TDichoDocumento::rechazado
                  : nombradas.contains(i) || resultado.adeudadas.contains(i) ? TDichoDocumento::nombrado
                                                                         : TDichoDocumento::no_nombrado;
        nuevas << d;
        filas << i;
    }
    TSaldoTransaccion saldo;
    if (!guardo(kModulo, QStringLiteral("Error al registrar lo que queda pendiente de la transaccion ") + idTransaccion,
                [&] { saldo = saldo_respuesta(idTransaccion, alcance, nuevas); })) {
        // not read: none of them goes again from this window
        for (int i : std::as_const(filas))
            resultado.adeudadas.insert(i);
        return;
    }
    for (int k = 0; k < nuevas.size(); ++k)
        if (saldo.adeudado(TTipoAdeudo::dex, nuevas.at(k).documento.documento))
            resultado.adeudadas.insert(filas.at(k));
    if (!saldo.fallas.isEmpty())
        resultado.aviso += (resultado.aviso.isEmpty() ? QString() : QStringLiteral("\n")) +
                           texto_no_liberadas(saldo.fallas, idTransaccion);
}

} // namespace

// Applies a whole answer to the sent declarations. Texts and owed rows in the result are keyed by
// position in enviadas, so the caller must keep its own list in the same order. `altas` says the
// message asked for new numbers, and only then are debts settled here. `pinto` may be empty; when
// set, it gets each text as it becomes known.
TResultadoDex aplico_respuesta_dex(const QString& respuesta, const QList<Reg>& enviadas, __DEX& dex,
                                   const QString& idTransaccion, bool altas,
                                   const std::function<void(int, const QString&)>& pinto)
{
    TResultadoDex resultado;
    const TRespuestasDna respuestas = leo_respuestas(respuesta, enviadas.size());
    if (!respuestas.valida) {
        // a message that reached the relay may have numbered its new
        // declarations although no answer of it came back whole
        const bool perdida = altas && !idTransaccion.isEmpty();
        // Three cases, from most to least specific: a refusal of the whole message has its own
        // text, something that begins with "<" arrived as markup without usable entries, and
        // anything else, an empty answer included, counts as no answer.
        QString texto = !respuestas.rechazo.isEmpty()                       ? respuestas.rechazo
                        : respuesta.trimmed().startsWith(QLatin1Char('<')) ? QString::fromLatin1(TEXTO_SIN_RESPUESTAS)
                                                                            : texto_sin_respuesta();
        if (perdida)
            texto += QStringLiteral(" - ") + texto_respuesta_perdida(idTransaccion);
        for (int i = 0; i < enviadas.size(); ++i)
            resultado.textos[i] = texto;
        // With no scope and two empty sets, each new declaration goes to saldo_respuesta as not
        // named, and that call decides what stays owed.
        if (perdida)
            lo_que_queda_adeudado(enviadas, TAlcanceRespuesta::ninguna, {}, {}, idTransaccion, resultado);
        if (pinto)
            for (auto it = resultado.textos.cbegin(); it != resultado.textos.cend(); ++it)
                pinto(it.key(), it.value());
        return resultado;
    }
    resultado.valida = true;
    const QString hoy = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    QSet<int> nombradas;
    QSet<int> rechazadas;
    for (const TRespuestaDna& r : respuestas.entradas) {
        // An entry without references cannot be tied to a declaration. One whose references match
        // no sent declaration is passed over a few lines below.
        if (r.Referencias.isEmpty())
            continue;
        const int i = busco_dex(r.referencia(QStringLiteral("DECLARACIONNUMERO")).trimmed().toInt(),
                                r.referencia(QStringLiteral("DECLARACIONANIO")).trimmed().toInt(),
                                r.referencia(QStringLiteral("NUMEROGUIA")), enviadas);
        if (i < 0)
            continue;
        // Noted before the entry is applied, so a declaration that then fails to load or to be
        // stored still counts as named in the answer.
        nombradas.insert(i);
        // The same dex object serves all entries: each call loads the declaration of its own entry
        // into it, so nothing from it may be relied on after the call.
        const TDichoDex dicho = aplico_entrada_dex(r, enviadas.at(i), dex, idTransaccion, hoy, resultado, i);
        if (dicho.rechazada)
            rechazadas.insert(i);
        if (pinto)
            pinto(i, resultado.textos.value(i));
    }
    // the numbers are owed to their declarations, which "Mensajes en
    // Proceso" stores them in
    if (!resultado.no_guardadas.isEmpty())
        resultado.aviso = QStringLiteral("No se pudo guardar la respuesta de DNA en las declaraciones %1: el numero queda "
                                         "pendiente en la declaracion, que no se vuelve a enviar; guardelo desde Mensajes "
                                         "en Proceso (transaccion %2).")
                              .arg(resultado.no_guardadas.join(QStringLiteral(", ")), idTransaccion);
    // Has to follow the notice above: that one assigns resultado.aviso, while this call appends to
    // it on a new line. A valid answer without entries is given the scope of no answer, because it
    // says nothing about any declaration.
    if (altas)
        lo_que_queda_adeudado(enviadas,
                              respuestas.entradas.isEmpty() ? TAlcanceRespuesta::ninguna : TAlcanceRespuesta::mensaje,
                              nombradas, rechazadas, idTransaccion, resultado);
    return resultado;
}

// Applies a recorded answer without a window. The sent list is rebuilt from the owed records of
// the transaction, leaving out records of other kinds and declarations that no longer load. The
// result has one line per declaration with a text, then the notice if there is one; it is empty
// when no declaration remains.
QString aplico_respuesta_dex_anotada(const QString& respuesta, const QString& idTransaccion)
{
    QList<Reg> enviadas;
    QStringList nombres;
    __DEX dex(g::base_datos);
    for (const TAdeudo& a : adeudos_de_transaccion(idTransaccion)) {
        if (a.tipo != TTipoAdeudo::dex || !dex.cargo(a.documento))
            continue;
        // Name and Reg are added in the same pass, so the positions that come back as keys of the
        // texts are also valid in nombres.
        nombres << dex.Nombre;
        // as the message carried it: a new declaration
        Reg r;
        r.codigo = a.documento;
        r.Guia = dex.NumeroGuia;
        enviadas << r;
    }
    if (enviadas.isEmpty())
        return {};
    const TResultadoDex r = aplico_respuesta_dex(respuesta, enviadas, dex, idTransaccion, true);
    QStringList dichos;
    for (auto it = r.textos.cbegin(); it != r.textos.cend(); ++it)
        dichos << QStringLiteral("%1: %2").arg(nombres.at(it.key()), it.value());
    if (!r.aviso.isEmpty())
        dichos << r.aviso;
    return dichos.join(QLatin1Char('\n'));
}

// Checks a number as typed, before it is used. "1234/2024" passes; "1234/24" fails the form, which
// wants four digits for the year, and "0/2024" fits the form but is refused for its zero. motivo
// is written only on refusal.
bool numero_dex_valido(const QString& texto, QString& motivo)
{
    static const QRegularExpression forma(QStringLiteral("^(\\d{1,9})/(\\d{4})$"));
    const auto m = forma.match(texto.trimmed());
    const int este_anio = QDate::currentDate().year();
    if (!m.hasMatch() || m.captured(1).toInt() <= 0) {
        motivo = QStringLiteral("\"%1\" no es un Nro Dex: se escribe numero/año, por ejemplo 1234/%2").arg(texto.trimmed()).arg(este_anio);
        return false;
    }
    const int anio = m.captured(2).toInt();
    if (anio < 2000 || anio > este_anio + 1) {
        motivo = QStringLiteral("el año de %1 no es de un numero de DNA: va de 2000 a %2").arg(texto.trimmed()).arg(este_anio + 1);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the window

TFormEnvioDexDna::TFormEnvioDexDna(__DEX& dex, QWidget* parent) : QDialog(parent), dex_(dex)
{
    // dex_ is a reference to the caller's object, which must outlive the window. No rows are read
    // here; that waits for cargo_form.
    setObjectName(QStringLiteral("TFormEnvioDexDna"));
    setWindowTitle(QStringLiteral("Envio de Dex a DNA"));
    resize(820, 480);
    // The controls come first because the menu is attached to Lista.
    creo_controles();
    creo_menu();
}

TFormEnvioDexDna::~TFormEnvioDexDna() = default;

void TFormEnvioDexDna::creo_controles()
{
    auto* disposicion = new QVBoxLayout(this);
    Lista = new TListViewEx(this);
    Lista->setObjectName(QStringLiteral("Lista"));
    Lista->setSorted(true);
    Lista->setHeaderLabels({QStringLiteral("Nombre"), QStringLiteral("Nro DEX"), QStringLiteral("Remitente"),
                            QStringLiteral("Operacion"), QStringLiteral("Respuesta")});
    Lista->headerItem()->setTextAlignment(colDexNumero, Qt::AlignRight | Qt::AlignVCenter);
    Lista->setTagColumna(colDexNumero, tcNumero);
    Lista->setRootIsDecorated(false);
    Lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Texts cannot be edited in place, but the check boxes still answer to clicks.
    Lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Lista->setAlternatingRowColors(true);
    Lista->setColumnWidth(colDexNombre, 170);
    Lista->setColumnWidth(colDexNumero, 80);
    Lista->setColumnWidth(colDexRemitente, 180);
    Lista->setColumnWidth(colDexOperacion, 90);
    disposicion->addWidget(Lista, 1);
    fin_envio = creo_fin_envio(this);
    disposicion->addWidget(fin_envio);

    auto* abajo = new QHBoxLayout;
    de_a_una = new QCheckBox(QStringLiteral("Un Envio por Guia"), this);
    de_a_una->setObjectName(QStringLiteral("de_a_una"));
    chkLiberados = new QCheckBox(QStringLiteral("Ver los liberados manualmente"), this);
    chkLiberados->setObjectName(QStringLiteral("chkLiberados"));
    chkLiberados->setVisible(false);
    enviows = new QPushButton(QStringLiteral("Enviar "), this);
    enviows->setObjectName(QStringLiteral("enviows"));
    enviows->setDefault(true);
    abajo->addWidget(de_a_una);
    abajo->addWidget(chkLiberados);
    abajo->addStretch();
    abajo->addWidget(enviows);
    BitBtn2 = new QPushButton(QStringLiteral("Cancelar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Without this the button would become the default one on getting the focus, and Enter would
    // cancel instead of send.
    BitBtn2->setAutoDefault(false);
    abajo->addWidget(BitBtn2);
    disposicion->addLayout(abajo);

    connect(enviows, &QPushButton::clicked, this, &TFormEnvioDexDna::btnWebClick);
    // reject ends in done, which is where a cancel during a send is caught.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // clicked, unlike toggled, is emitted only for the user's action, so setting the box from code
    // does not reload the list.
    connect(chkLiberados, &QCheckBox::clicked, this, &TFormEnvioDexDna::chkLiberadosClick);
    setTabOrder(Lista, de_a_una);
    setTabOrder(de_a_una, chkLiberados);
    setTabOrder(chkLiberados, enviows);
}

void TFormEnvioDexDna::creo_menu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MercarTodos1 = PopupMenu1->addAction(QStringLiteral("Mercar Todos"));
    MercarTodos1->setObjectName(QStringLiteral("MercarTodos1"));
    DesmarcarTodos1 = PopupMenu1->addAction(QStringLiteral("Desmarcar Todos"));
    DesmarcarTodos1->setObjectName(QStringLiteral("DesmarcarTodos1"));
    menMarcarLiberado = PopupMenu1->addAction(QStringLiteral("Marcar como Liberado"));
    menMarcarLiberado->setObjectName(QStringLiteral("menMarcarLiberado"));
    connect(MercarTodos1, &QAction::triggered, this, &TFormEnvioDexDna::MercarTodos1Click);
    connect(DesmarcarTodos1, &QAction::triggered, this, &TFormEnvioDexDna::DesmarcarTodos1Click);
    connect(menMarcarLiberado, &QAction::triggered, this, &TFormEnvioDexDna::menMarcarLiberadoClick);
    Lista->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view the position arrives in viewport coordinates, hence the mapping through
    // the viewport and not through the list itself.
    connect(Lista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(Lista->viewport()->mapToGlobal(p)); });
}

// Must run before the window is used. TipoEnvio is set first because the list, the last failure
// and the message itself depend on it: 1 sends for numbers, 2 sends releases. False means the
// certificate could not be prepared, and the list is then not loaded.
bool TFormEnvioDexDna::cargo_form(int oper)
{
    TipoEnvio = oper;
    setWindowTitle(oper == 2 ? QStringLiteral("Envio de Dex a Liberar") : QStringLiteral("Envio de Dex a DNA"));
    // what makes a send impossible is said before the key's password is asked
    if (!preparo_envio())
        return false;
    chkLiberados->setVisible(oper == 2);
    menMarcarLiberado->setVisible(oper == 2);
    listo();
    muestro_ultimo_fallo();
    de_a_una->setChecked(leo_valor_programa(QStringLiteral("ENVIAR_MULTIPLES")) == QLatin1String("SI"));
    return true;
}

// Runs on opening and again at each press of send, so a setting changed in between is taken up.
// envio_mensaje signs and posts with the same configuration object, which has to be loaded by
// then.
bool TFormEnvioDexDna::preparo_envio()
{
    __configuracion& conf = *g::configuracion;
    conf.cargo();
    userdna = conf.userdna;
    passdna = conf.passdna;
    email = conf.email;
    return preparo_certificado_envio(conf);
}

void TFormEnvioDexDna::listo()
{
    if (TipoEnvio == 2 && chkLiberados->isChecked())
        dex_.cargo_listaDNA(Lista, TipoEnvio, 1);
    else
        dex_.cargo_listaDNA(Lista, TipoEnvio, 0);
    for (int i = 0; i < Lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem* f = Lista->topLevelItem(i);
        // Setting a state is what makes the check box appear on a row. It comes before the owed
        // rows are set apart, which then lose the right to be checked.
        f->setCheckState(colDexNombre, Qt::Unchecked);
        f->setTextAlignment(colDexNumero, Qt::AlignRight | Qt::AlignVCenter);
    }
    // a declaration a message may already have numbered is not sent again
    // as new: its number is stored from "Mensajes en Proceso"
    if (!marco_adeudadas())
        Lista->clear();
    pinto_imagenes(Lista, imagenes_resultado());
}

bool TFormEnvioDexDna::marco_adeudadas()
{
    // The set holds row pointers, which mean nothing once the list has been read again, so it is
    // rebuilt along with the rows.
    adeudadas_.clear();
    return aparto_adeudadas(
        kModulo, Lista, TTipoAdeudo::dex, [](const QTreeWidgetItem* f) { return clave_adeudo(codigo_fila(f)); },
        [this](QTreeWidgetItem* f, const TAdeudo& a) { aparto_adeudada(f, a); });
}

void TFormEnvioDexDna::aparto_adeudada(QTreeWidgetItem* fila, const TAdeudo& a)
{
    adeudadas_.insert(fila);
    fila->setCheckState(colDexNombre, Qt::Unchecked);
    // This stops the user's clicks only; setCheckState from code would still work. That is why
    // marco_todos and btnWebClick ask es_adeudada as well.
    fila->setFlags(fila->flags() & ~Qt::ItemIsUserCheckable);
    fila->setText(colDexNumero, a.numero.isEmpty() ? QString::fromLatin1(TEXTO_RESPUESTA_PENDIENTE) : a.numero);
    fila->setText(colDexOperacion, QStringLiteral("En proceso"));
    fila->setText(colDexRespuesta, texto_guia_adeudada(a));
    for (int col : {colDexNumero, colDexRespuesta})
        fila->setToolTip(col, fila->text(col));
    // the warning picture: neither sent nor numbered here
    fijo_imagen_fila(fila, 2);
}

bool TFormEnvioDexDna::es_adeudada(const QTreeWidgetItem* fila) const
{
    return adeudadas_.contains(const_cast<QTreeWidgetItem*>(fila));
}

void TFormEnvioDexDna::anoto_adeudada(QTreeWidgetItem* fila, const QString& numero)
{
    // Files the debt under transaccion_, so it may be called only once envio_mensaje has set the
    // transaction of the current message.
    TAdeudo a;
    a.tipo = TTipoAdeudo::dex;
    a.documento = codigo_fila(fila);
    a.idTransaccion = transaccion_;
    a.numero = numero;
    a.referencia = fila->text(colDexNombre);
    anoto_adeudo(a);
    adeudadas_.insert(fila);
}

void TFormEnvioDexDna::chkLiberadosClick()
{
    listo();
}

void TFormEnvioDexDna::menMarcarLiberadoClick()
{
    QTreeWidgetItem* fila = fila_elegida(Lista);
    if (fila && mensaje_confirmacion(QStringLiteral("¿Seguro quire marcar como Liberado el DEX?"))) {
        const int cod = codigo_fila(fila);
        (void)guardo(kModulo, QStringLiteral("Error al marcar el DEX como liberado"), [&] { dex_.setEstado(cod, 1); });
    }
    // The list is read again even when nothing was chosen or the question was declined; the row
    // pointer above is not to be used after it.
    listo();
}

void TFormEnvioDexDna::marco_todos(bool marcar)
{
    for (int i = 0; i < Lista->topLevelItemCount(); ++i)
        if (!es_adeudada(Lista->topLevelItem(i)))
            Lista->topLevelItem(i)->setCheckState(colDexNombre, marcar ? Qt::Checked : Qt::Unchecked);
}

void TFormEnvioDexDna::MercarTodos1Click()
{
    marco_todos(true);
}

void TFormEnvioDexDna::DesmarcarTodos1Click()
{
    marco_todos(false);
}

int TFormEnvioDexDna::codigo_fila(const QTreeWidgetItem* fila)
{
    return dato_fila(fila).value<Reg>().codigo;
}

QTreeWidgetItem* TFormEnvioDexDna::busco_item(int numero, int ano, const QString& guia, const QList<QTreeWidgetItem*>& filas)
{
    // Built in the order of filas, so the index found by busco_dex points at the matching row. A
    // null result means no match.
    QList<Reg> enviadas;
    for (QTreeWidgetItem* f : filas)
        enviadas << dato_fila(f).value<Reg>();
    const int i = busco_dex(numero, ano, guia, enviadas);
    return i < 0 ? nullptr : filas.at(i);
}

void TFormEnvioDexDna::btnWebClick()
{
    // Sending lets events run, so a second press could arrive in the middle of a message; the
    // disabled button marks that a send has begun.
    if (!enviows->isEnabled())
        return;
    QList<QTreeWidgetItem*> marcadas;
    for (int i = 0; i < Lista->topLevelItemCount(); ++i)
        if (Lista->topLevelItem(i)->checkState(colDexNombre) == Qt::Checked && !es_adeudada(Lista->topLevelItem(i)))
            marcadas << Lista->topLevelItem(i);
    if (marcadas.isEmpty()) {
        // an empty message would still take a number and travel
        mensaje_informacion(QLatin1String(TEXTO_DEX_SIN_MARCAR));
        return;
    }
    if (!preparo_envio())
        return;
    const bool depuro = QFileInfo::exists(archivo_depuracion_envio());
    enviows->setEnabled(false);
    // These two flags are what done looks at: while the first is set, a cancel is turned into a
    // request to stop. The lists below belong to a single press, so they are emptied with them.
    enviando_ = true;
    cancelado_ = false;
    no_llegaron_.clear();
    donde_relay_.clear();
    fin_envio->setVisible(false);
    cambiados_.clear();
    if (de_a_una->isChecked()) {
        // Each row travels as a message with its own number. A cancel or a false from
        // envio_mensaje ends the loop, and the rows not reached keep the text they had, normally
        // empty, which the summary counts as not sent.
        for (QTreeWidgetItem* fila : marcadas)
            if (cancelado_ || !envio_mensaje({fila}, depuro))
                break;
    } else {
        envio_mensaje(marcadas, depuro);
    }
    // Cleared before the summary so that Cancelar closes the window again.
    enviando_ = false;
    // The summary has to come before the list is read again, since marcadas holds pointers to the
    // present rows.
    termino_envio(marcadas);
    // what was no longer as listed is said once, and the list read again
    if (!cambiados_.isEmpty()) {
        mensaje_error(texto_cambiados(cambiados_));
        cambiados_.clear();
        listo();
    }
}

void TFormEnvioDexDna::termino_envio(const QList<QTreeWidgetItem*>& marcadas)
{
    TResumenEnvio resumen;
    QStringList lineas;
    for (QTreeWidgetItem* fila : marcadas) {
        const QString texto = fila->text(colDexRespuesta);
        // an acceptance that could not be stored is no end that went well
        const bool no_guardada = texto.startsWith(QLatin1String("No se guardo"));
        // The outcome is read from the row's text, so the wording of the answer rules is part of
        // this logic. Debts are tested first: "No se guardo: Operacion Aceptada" on an owed row is
        // owed, while "No se guardo: Liberacion Aceptada" on a row without debt falls through to
        // rejected and gets the advice below. Accepted withdrawals and releases count under
        // numerado too.
        const TFinDocumento fin =
            es_adeudada(fila) || texto.contains(QLatin1String("pudo llegar a DNA")) ? TFinDocumento::adeudado
            : texto.contains(QLatin1String("Aceptada")) && !no_guardada              ? TFinDocumento::numerado
            : texto.isEmpty() || no_llegaron_.contains(fila) || texto.startsWith(QLatin1String(TEXTO_NO_FIRMADO)) ||
                    texto == QLatin1String(kNoEncontrada)
                ? TFinDocumento::no_enviado
                : TFinDocumento::rechazado;
        const QString causa = !texto.isEmpty() ? texto
                              : cancelado_     ? QStringLiteral("Envio cancelado por el usuario")
                                               : QStringLiteral("No se envio");
        resumen.cuento(fin, causa,
                       fin != TFinDocumento::rechazado ? donde_relay_
                       : no_guardada ? QStringLiteral("DNA respondió, pero no se pudo guardar: revise la declaración antes "
                                                      "de enviarla de nuevo")
                                     : QString());
        marco_fin_fila(fila, fin);
        // Accepted rows are left out of the lines kept for the log.
        if (fin == TFinDocumento::numerado)
            continue;
        lineas << fila->text(colDexNombre) + QStringLiteral(" - ") + causa;
    }
    pinto_imagenes(Lista, imagenes_resultado());
    muestro_fin_envio(resumen, QStringLiteral("declaración"), QStringLiteral("declaraciones"), true, nullptr, fin_envio, &log,
                      QStringLiteral("envio_dex_%1").arg(TipoEnvio), lineas);
}

void TFormEnvioDexDna::muestro_ultimo_fallo()
{
    // The same key termino_envio writes under, one per kind of send: "envio_dex_1" and
    // "envio_dex_2" do not show each other's failures.
    const QString clave = QStringLiteral("envio_dex_%1").arg(TipoEnvio);
    log = leo_log_envio(clave);
    if (const QString fallo = ultimo_fallo_envio(clave); !fallo.isEmpty()) {
        fin_envio->setText(QStringLiteral("Ultimo envio: ") + fallo);
        fin_envio->setStyleSheet(QStringLiteral("color: #b00000;"));
        fin_envio->setVisible(true);
    }
}

// Sends one message for the given rows and applies its answer. False means the following messages
// should not be tried: no message number, no record of the debts, or no signature. True covers the
// rest, including a message with nothing left to send and one that got no answer, so sending row
// by row goes on.
bool TFormEnvioDexDna::envio_mensaje(const QList<QTreeWidgetItem*>& filas, bool depuro)
{
    int numero = 0;
    if (!guardo(kModulo, QStringLiteral("No se pudo obtener el numero del mensaje"), [&] { return numero = dex_.Nuevo_id_Mensaje(); }))
        return false;
    const __configuracion& conf = *g::configuracion;
    transaccion_ = doy_nro_transaccion(conf.casilla, numero);

    // A new declaration (sent for its number) is on record as owed before
    // the message leaves: no crash, stopped server or other station loses the
    // number customs gives it. A withdrawal or a release gives none.
    QList<TAdeudo> nuevas;
    if (TipoEnvio == 1)
        for (QTreeWidgetItem* fila : filas)
            if (dato_fila(fila).value<Reg>().Numero == 0)
                nuevas << documento_de_fila(fila);
    // Stays empty when there is nothing new to reserve, and the lookups in its lists then find
    // nothing.
    TReserva reserva;
    if (!nuevas.isEmpty() &&
        !registro_antes_de_enviar(kModulo, transaccion_, nuevas, reserva, QStringLiteral("el mensaje de declaraciones")))
        return false;

    QStringList declaraciones;
    QList<QTreeWidgetItem*> enviadas;
    // Starts with all reserved declarations and loses each one that gets into the message. With
    // three reserved and one that cannot be read, this list ends with that one and en_el_mensaje
    // with the other two.
    QList<TAdeudo> sin_enviar = reserva.reservados;
    QList<TAdeudo> en_el_mensaje;
    for (QTreeWidgetItem* fila : filas) {
        const TAdeudo documento = documento_de_fila(fila);
        if (TipoEnvio == 1 && dato_fila(fila).value<Reg>().Numero == 0) {
            // A new declaration goes on only if this transaction reserved it. One in ajenos is set
            // apart as owed, one in cambiados is gathered for the notice btnWebClick gives at the
            // end, and one in none of the lists is reported as not found.
            if (const TAdeudo* a = busco_documento(reserva.ajenos, TTipoAdeudo::dex, documento.documento)) {
                aparto_adeudada(fila, *a);
                continue;
            }
            if (const TAdeudo* c = busco_documento(reserva.cambiados, TTipoAdeudo::dex, documento.documento)) {
                cambiados_ << *c;
                continue;
            }
            if (!busco_documento(reserva.reservados, TTipoAdeudo::dex, documento.documento)) {
                fila->setText(colDexRespuesta, QLatin1String(kNoEncontrada));
                continue;
            }
        }
        bool cargada = false;
        if (!guardo(kModulo, QStringLiteral("Error al leer la declaracion"), [&] { return cargada = dex_.cargo(documento.documento); })) {
            if (!cargada)
                fila->setText(colDexRespuesta, QLatin1String(kNoEncontrada));
            continue;
        }
        // Set on the loaded object just before its XML is made; it is not stored here. The "L" is
        // stored by no step of this method.
        if (TipoEnvio == 2)
            dex_.Operacion = QStringLiteral("L");
        QString elemento;
        if (!guardo(kModulo, QStringLiteral("Error al armar la declaracion"), [&] { elemento = dex_.xml(email); }))
            continue;
        declaraciones << elemento;
        enviadas << fila;
        if (busco_documento(reserva.reservados, TTipoAdeudo::dex, documento.documento)) {
            en_el_mensaje << documento;
            sin_enviar.removeIf([&](const TAdeudo& a) { return a.documento == documento.documento; });
        }
    }
    // Comes before the test for an empty message, so declarations that were reserved but dropped
    // do not stay owed when nothing is sent.
    libero_sin_enviar(transaccion_, sin_enviar);
    if (enviadas.isEmpty())
        return true;

    QStringList dae;
    abro_mensaje_envio(dae, conf, QStringLiteral("WS_DEC_COURIER"), transaccion_);
    dae << QStringLiteral("<Objeto>") << QStringLiteral("<Declaraciones>");
    // The join below puts CR LF between entries, so one already ending in it would produce a blank
    // line.
    for (const QString& d : declaraciones)
        dae << (d.endsWith(QStringLiteral("\r\n")) ? d.chopped(2) : d);
    dae << QStringLiteral("</Declaraciones>") << QStringLiteral("</Objeto>");
    cierro_dae(dae);

    QString firmado;
    try {
        firmado = firmo_envio(conf, dae.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    } catch (const EFirma& e) {
        // Nothing has left yet, so the reservations can be given back. The text that follows
        // begins with TEXTO_NO_FIRMADO, by which termino_envio counts the rows as not sent.
        libero_sin_enviar(transaccion_, en_el_mensaje);
        for (QTreeWidgetItem* f : enviadas)
            f->setText(colDexRespuesta, QLatin1String(TEXTO_NO_FIRMADO) + e.Message);
        mensaje_error(QStringLiteral("No se pudo firmar el mensaje: ") + e.Message);
        return false;
    }
    QCoreApplication::processEvents();
    paso_cumplido("mensaje_registrado");
    QString respuesta;
    {
        // The inner block limits the life of this object to the call: it is gone before the answer
        // is recorded and applied.
        const TEsperaCancelable espera(this, BitBtn2);
        respuesta = envio_firmado(conf, QStringLiteral("DEX"), firmado, depuro, QStringLiteral("Courier/dexFirmado.xml"),
                                  QStringLiteral("Courier/Resp.xml"));
    }
    // Keeps the first hint of the whole press; later messages without an answer do not replace it.
    if (respuesta.trimmed().isEmpty() && donde_relay_.isEmpty())
        donde_relay_ = donde_corregir_envio();
    paso_cumplido("respuesta_recibida");
    // An empty answer is not enough to free the declarations: customs may have numbered them and
    // only the answer been lost. Unless envio_no_llego confirms it, the flow goes on, and the
    // empty answer is handled as a lost one.
    if (respuesta.trimmed().isEmpty() && envio_no_llego()) {
        // nothing reached customs: the declarations are free to go again
        libero_sin_enviar(transaccion_, en_el_mensaje);
        for (QTreeWidgetItem* f : enviadas) {
            f->setText(colDexRespuesta, texto_sin_respuesta());
            no_llegaron_.insert(f);
        }
        return true;
    }
    // on record before any declaration is touched: what a kill or a failure
    // leaves unapplied is finished from it; without the database, each
    // number goes where the owed records go
    TRespuestaDnaAnotada anotada;
    const bool en_registro = anoto_respuesta_dna(transaccion_, TTipoAdeudo::dex, respuesta, &anotada);
    if (!en_registro)
        adeudo_lo_no_guardado(respuesta, enviadas);
    paso_cumplido("respuesta_anotada");
    try {
        proceso_respuesta_ws(respuesta, enviadas);
        // Reached only if the whole answer was applied without an exception. Otherwise the
        // recorded answer is not marked and can still be finished from the record.
        if (en_registro)
            marco_aplicada_o_dejo(anotada);
    } catch (const std::exception& e) {
        // what was stored stays; the numbers not stored stay owed
        error_de_sistema(kModulo, QStringLiteral("Error al guardar la respuesta de DNA"), &e, transaccion_);
        mensaje_error(QStringLiteral("No se pudo guardar toda la respuesta de DNA de la transaccion %1: sus "
                                     "declaraciones quedan pendientes y no se vuelven a enviar; consulte la transaccion "
                                     "en Mensajes en Proceso.")
                          .arg(transaccion_));
        adeudo_lo_no_guardado(respuesta, enviadas);
    }
    return true;
}

TAdeudo TFormEnvioDexDna::documento_de_fila(const QTreeWidgetItem* fila)
{
    // Leaves transaction and number blank; the calls that reserve or release take the transaction
    // as a separate argument.
    TAdeudo a;
    a.tipo = TTipoAdeudo::dex;
    a.documento = codigo_fila(fila);
    a.referencia = fila->text(colDexNombre);
    a.listado = listado_de_fila(fila);
    return a;
}

// Keeps the new declarations of a message owed when its answer could not be recorded or fully
// applied, each with the number customs gave it if the answer shows one. Rows that already had a
// number are passed over.
void TFormEnvioDexDna::adeudo_lo_no_guardado(const QString& respuesta, const QList<QTreeWidgetItem*>& filas)
{
    TXmlDoc doc;
    // An empty or unreadable answer gives no entries, so the rows are then handled without a
    // number.
    const TRespuestasDna respuestas =
        !respuesta.trimmed().isEmpty() && doc.cargo_texto(respuesta) ? leo_respuestas(doc.raiz(), filas.size()) : TRespuestasDna();
    for (QTreeWidgetItem* fila : filas) {
        if (dato_fila(fila).value<Reg>().Numero != 0)
            continue;
        QString numero;
        for (const TRespuestaDna& r : respuestas.entradas) {
            int n = 0;
            // The list holds just this row, so the search gives back either it or null. The
            // remaining conditions are those of an acceptance in decido_respuesta_dex; of several
            // that fit, the last one's number is kept.
            if (busco_item(r.referencia(QStringLiteral("DECLARACIONNUMERO")).trimmed().toInt(),
                           r.referencia(QStringLiteral("DECLARACIONANIO")).trimmed().toInt(),
                           r.referencia(QStringLiteral("NUMEROGUIA")), {fila}) == fila &&
                r.Codigo.trimmed() == QLatin1String("EP00") &&
                r.referencia(QStringLiteral("OPERACION")).trimmed() == QLatin1String("A") &&
                numero_dna_valido(r.referencia(QStringLiteral("DECLARACIONNUMERO")), n))
                numero = QStringLiteral("%1/%2").arg(n).arg(r.referencia(QStringLiteral("DECLARACIONANIO")).trimmed().toInt());
        }
        // When this says no, the row is neither marked nor given a number here.
        if (!adeudo_tras_fallo(documento_de_fila(fila)))
            continue;
        if (!numero.isEmpty())
            anoto_adeudada(fila, numero);
        else
            adeudadas_.insert(fila);
    }
}

void TFormEnvioDexDna::proceso_respuesta_ws(const QString& respuesta, const QList<QTreeWidgetItem*>& filas)
{
    if (!respuesta.trimmed().isEmpty())
        XML.cargo_texto(respuesta);
    // Same order as filas, which lets the callback and the loop over r.adeudadas turn an index
    // straight into a row.
    QList<Reg> enviadas;
    for (QTreeWidgetItem* f : filas) {
        Reg r = dato_fila(f).value<Reg>();
        r.codigo = codigo_fila(f);
        enviadas << r;
    }
    const TResultadoDex r = aplico_respuesta_dex(respuesta, enviadas, dex_, transaccion_, TipoEnvio == 1,
                                                 [&](int i, const QString& texto) {
                                                     filas.at(i)->setText(colDexRespuesta, texto);
                                                     Lista->viewport()->update();
                                                     // Lets the new text be painted before the next entry
                                                     // is stored, so a long answer shows its progress.
                                                     QCoreApplication::processEvents();
                                                 });
    for (int i : r.adeudadas)
        adeudadas_.insert(filas.at(i));
    if (!r.aviso.isEmpty())
        mensaje_error(r.aviso);
}

void TFormEnvioDexDna::done(int r)
{
    // "Cancelar" while a message waits for the relay stops it, and the window
    // stays to tell what became of it
    if (detengo_envio(enviando_, cancelado_))
        return;
    // The choice is saved once per window, even if done is called again. cargo_form reads the same
    // value to set the box.
    if (!cerrada_) {
        cerrada_ = true;
        grabo_valor_programa(QStringLiteral("ENVIAR_MULTIPLES"), de_a_una->isChecked() ? QStringLiteral("SI") : QStringLiteral("NO"));
    }
    QDialog::done(r);
}

} // namespace korvanda

/*
 * Applies a command to the chosen waybills as a single change, and words the messages that name,
 * refuse or skip them. por_cada_elegida is the centre: inside the transaction opened by
 * todas_o_ninguna it checks that each waybill is still in its manifest, runs the caller's step on
 * it, and reports the skipped ones once the transaction is over. The other functions find the
 * waybills whose customs number is still pending, or whose group prevents taking them out, and
 * build the text that explains it.
 */
#include "cou_guias_elegidas.h"

#include "DBobj.h"
#include "Funciones_Generales.h"
#include "QndQuery.h"
#include "cou_adeudos.h"
#include "cou_conocimiento.h"
#include "cou_rechazos.h"

namespace korvanda {

namespace {

// the main window's commands: their failures are reported under its name
const char* const kModulo = "Principal";

} // namespace

// ids and numeros run in parallel, position by position. An id that is not among the chosen ones,
// or has no number at its position, is shown as the id itself.
QString TGuiasElegidas::numero(int id) const
{
    const qsizetype i = ids.indexOf(id);
    return i >= 0 && i < numeros.size() ? numeros.at(i) : QString::number(id);
}

QString TGuiasElegidas::texto() const
{
    // With seven waybills the text gives the total, the first five numbers and "y 2 mas"; up to
    // five are all named.
    constexpr qsizetype nombradas = 5;
    if (numeros.size() == 1)
        return QStringLiteral("Guia ") + numeros.first();
    if (numeros.size() <= nombradas)
        return QStringLiteral("Guias ") + enumero(numeros);
    return QStringLiteral("%1 guias: %2 y %3 mas")
        .arg(numeros.size())
        .arg(numeros.mid(0, nombradas).join(QStringLiteral(", ")))
        .arg(numeros.size() - nombradas);
}

// The step writes into guia the number it is working on, so a failure can name it; with guia empty
// the message speaks of the command alone.
bool todas_o_ninguna(const QString& que, QString& guia, const std::function<bool()>& paso)
{
    guia.clear();
    const bool ok = guardo(QLatin1String(kModulo), que, [&] {
        TTransaccion t(g::base_datos);
        // Leaving here skips the commit, and the failure message relies on that when it says
        // nothing was changed.
        if (!paso())
            return false;
        t.commit();
        return true;
    });
    if (!ok)
        mensaje_error(guia.isEmpty()
                          ? QStringLiteral("%1: no se grabo ningun cambio.").arg(que)
                          : QStringLiteral("%1: no se pudo grabar la guia %2. No se cambio ninguna de las guias "
                                           "seleccionadas.")
                                .arg(que, guia));
    return ok;
}

QString nombre_manifiesto(int id)
{
    if (id <= 0)
        return QStringLiteral("Pendientes");
    TQndQuery q(g::base_datos);
    if (!abro_consulta(q, {QStringLiteral("select numero_manif from MANIFIESTOS"),
                           QStringLiteral("where id=") + QString::number(id)}))
        return QString::number(id);
    return q.FieldByName(QStringLiteral("numero_manif")).AsString().trimmed();
}

QList<TAdeudo> guias_con_adeudo(const QList<int>& ids)
{
    QList<TAdeudo> r;
    for (int id : ids)
        if (const std::optional<TAdeudo> a = doy_adeudo(TTipoAdeudo::guia, id))
            r << *a;
    return r;
}

// The returned function holds references to e and adeudadas, so both must outlive it. It suits the
// antes parameter of por_cada_elegida, which still returns true when antes refuses: the caller has
// to look at adeudadas to tell a refusal from a finished command.
std::function<bool()> ninguna_adeudada(const TGuiasElegidas& e, QList<TAdeudo>& adeudadas)
{
    return [&e, &adeudadas] {
        adeudadas = guias_con_adeudo(e.ids);
        return adeudadas.isEmpty();
    };
}

QString texto_rechazo_adeudadas(const QString& que, const QList<TAdeudo>& adeudadas, const QString& de_nuevo)
{
    QStringList nombres;
    bool esperan = false;
    bool guardados = false;
    // An entry without a number is still waiting for its answer; one with a number has it but is
    // not resolved.
    for (const TAdeudo& a : adeudadas) {
        nombres << QStringLiteral("%1 (%2)").arg(a.referencia, detalle_adeudo(a));
        (a.numero.isEmpty() ? esperan : guardados) = true;
    }
    QString texto = adeudadas.size() == 1
                        ? QStringLiteral("%1: la guia %2 tiene un numero DNA pendiente.").arg(que, nombres.first())
                        : QStringLiteral("%1: %2 guias tienen un numero DNA pendiente: %3.")
                              .arg(que)
                              .arg(adeudadas.size())
                              .arg(enumero_cortado(nombres));
    const QString espere = QStringLiteral("espere la respuesta de DNA y %1 de nuevo").arg(de_nuevo);
    const QString resuelva = QStringLiteral("resuelvalo en Mensajes en Proceso");
    // One waiting entry and two with numbers set both flags, so both instructions are given. If
    // all are of one kind, the first entry stands for the rest.
    if (esperan && guardados)
        texto += QStringLiteral(" Las de respuesta pendiente: %1; las que tienen su numero: %2.").arg(espere, resuelva);
    else
        texto += QLatin1Char(' ') + que_hacer_con_adeudo(adeudadas.value(0), de_nuevo);
    return texto;
}

// An empty result means nothing prevents the ungrouping, which includes a waybill that has no
// parent, since the join then finds no row. The order matters: the waybill's own pending number is
// reported first, then its group's, and last a group already numbered.
QString rechazo_desagrupar(int id)
{
    TQndQuery q(g::base_datos);
    if (!abro_consulta(q, {QStringLiteral("select h.numero as hija, p.id as grupo, p.numero as agrupada, p.NumeroDNA as dna"),
                           QStringLiteral("from CONOCIMIENTOS h join CONOCIMIENTOS p on p.id=h.padre"),
                           QStringLiteral("where h.id=") + QString::number(id)}))
        return {};
    const QString hija = q.FieldByName(QStringLiteral("hija")).AsString().trimmed();
    const int grupo = q.FieldByName(QStringLiteral("grupo")).AsInteger();
    const QString agrupada = q.FieldByName(QStringLiteral("agrupada")).AsString().trimmed();
    const int dna = q.FieldByName(QStringLiteral("dna")).AsInteger();
    q.Close();
    const QString que = QStringLiteral("No se desagrupa la guia %1").arg(hija);
    // its own message on its way: its state is its answer's
    if (const std::optional<TAdeudo> a = doy_adeudo(TTipoAdeudo::guia, id))
        return texto_rechazo_adeudo(QStringLiteral("No se desagrupa"), QStringLiteral("la guia ") + hija, *a,
                                    QStringLiteral("desagrupe"));
    if (const std::optional<TAdeudo> a = doy_adeudo(TTipoAdeudo::guia, grupo))
        return texto_rechazo_adeudo(que + QStringLiteral(", porque DNA la tiene dentro de"),
                                    QStringLiteral("la guia agrupada ") + agrupada, *a, QStringLiteral("desagrupe"));
    if (dna > 0)
        return QStringLiteral("%1: la guia agrupada %2 esta numerada en DNA con el numero %3, que la cubre. Sigue "
                              "agrupada; para sacarla del grupo, de de baja en DNA la guia %2 con \"Eliminar\" y agrupe "
                              "de nuevo las que quedan.")
            .arg(que, agrupada)
            .arg(dna);
    return {};
}

// Three texts give "a, b y c", one gives itself, and an empty list an empty string.
QString enumero(const QStringList& textos)
{
    if (textos.size() <= 1)
        return textos.value(0);
    return textos.mid(0, textos.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" y ") + textos.last();
}

// With tope 2, four texts give "a; b y 2 mas".
QString enumero_cortado(const QStringList& textos, int tope)
{
    if (textos.size() <= tope)
        return textos.join(QStringLiteral("; "));
    return QStringLiteral("%1 y %2 mas").arg(textos.mid(0, tope).join(QStringLiteral("; "))).arg(textos.size() - tope);
}

bool sigue_en_su_lugar(TQndQuery& q, int id, int manifiesto)
{
    // manifiesto_retenido gives no value for a deleted waybill, and an empty optional equals no
    // number, so deleted and moved both come out false. It must run inside the transaction, which
    // keeps the row held until the step is stored.
    return manifiesto_retenido(q, id) == manifiesto;
}

void aviso_omitidas(const QString& que, const QStringList& numeros, int manifiesto)
{
    if (numeros.isEmpty())
        return;
    const QString donde = manifiesto <= 0 ? QStringLiteral("en Pendientes")
                                          : QStringLiteral("en el manifiesto ") + nombre_manifiesto(manifiesto);
    mensaje_error(numeros.size() == 1
                      ? QStringLiteral("%1: la guia %2 ya no esta %3 (fue eliminada o movida desde otro puesto) y no se "
                                       "toco.")
                            .arg(que, numeros.first(), donde)
                      : QStringLiteral("%1: las guias %2 ya no estan %3 (fueron eliminadas o movidas desde otro puesto) y "
                                       "no se tocaron.")
                            .arg(que, enumero(numeros), donde));
}

bool por_cada_elegida(const QString& que, const TGuiasElegidas& e, const std::function<bool(int)>& paso,
                      const std::function<void()>& despues, const std::function<bool()>& antes)
{
    QStringList omitidas;
    QString guia;
    TQndQuery q(g::base_datos);
    const bool ok = todas_o_ninguna(que, guia, [&] {
        omitidas.clear();
        // A refusal ends the work before any step, but as a success: no failure message is shown
        // and the result is true.
        if (antes && !antes())
            return true;
        for (qsizetype i = 0; i < e.ids.size(); ++i) {
            // Cleared before the check, so that a failure there is not blamed on the previous
            // waybill.
            guia.clear();
            if (!sigue_en_su_lugar(q, e.ids[i], e.manifiesto)) {
                omitidas << e.numeros.value(i);
                continue;
            }
            guia = e.numeros.value(i);
            if (!paso(e.ids[i]))
                return false;
        }
        // despues belongs to no single waybill, so its failure must not name the last one. It runs
        // before the commit, even when every waybill was skipped.
        guia.clear();
        if (despues)
            despues();
        return true;
    });
    // Told only after the transaction has ended, so no row stays held while the message is shown.
    // A true result can therefore include skipped waybills.
    if (ok)
        aviso_omitidas(que, omitidas, e.manifiesto);
    return ok;
}

bool confirmo_guias(const QString& pregunta, const TGuiasElegidas& e)
{
    return mensaje_confirmacion(pregunta + QLatin1Char('\n') + e.texto());
}

} // namespace korvanda

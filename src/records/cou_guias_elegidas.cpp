#include "cou_guias_elegidas.h"

#include "DBobj.h"
#include "Funciones_Generales.h"
#include "QndQuery.h"
#include "cou_adeudos.h"
#include "cou_conocimiento.h"

namespace korvanda {

namespace {

// the main window's commands: their failures are reported under its name
const char* const kModulo = "Principal";

} // namespace

QString TGuiasElegidas::numero(int id) const
{
    const qsizetype i = ids.indexOf(id);
    return i >= 0 && i < numeros.size() ? numeros.at(i) : QString::number(id);
}

QString TGuiasElegidas::texto() const
{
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

bool todas_o_ninguna(const QString& que, QString& guia, const std::function<bool()>& paso)
{
    guia.clear();
    const bool ok = guardo(QLatin1String(kModulo), que, [&] {
        TTransaccion t(g::base_datos);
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

QStringList guias_con_adeudo(const QList<int>& ids)
{
    QStringList r;
    for (int id : ids)
        if (const std::optional<TAdeudo> a = doy_adeudo(TTipoAdeudo::guia, id))
            r << texto_guia_con_adeudo(*a);
    return r;
}

QString texto_rechazo_adeudadas(const QString& que, const QStringList& adeudadas)
{
    return que + adeudadas.join(QStringLiteral("; ")) +
           QStringLiteral(". Consulte la transaccion en Mensajes en Proceso para guardar ese numero.");
}

QString enumero(const QStringList& textos)
{
    if (textos.size() <= 1)
        return textos.value(0);
    return textos.mid(0, textos.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" y ") + textos.last();
}

bool sigue_en_su_lugar(TQndQuery& q, int id, int manifiesto)
{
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
        if (antes && !antes())
            return true;
        for (qsizetype i = 0; i < e.ids.size(); ++i) {
            guia.clear();
            if (!sigue_en_su_lugar(q, e.ids[i], e.manifiesto)) {
                omitidas << e.numeros.value(i);
                continue;
            }
            guia = e.numeros.value(i);
            if (!paso(e.ids[i]))
                return false;
        }
        guia.clear();
        if (despues)
            despues();
        return true;
    });
    if (ok)
        aviso_omitidas(que, omitidas, e.manifiesto);
    return ok;
}

bool confirmo_guias(const QString& pregunta, const TGuiasElegidas& e)
{
    return mensaje_confirmacion(pregunta + QLatin1Char('\n') + e.texto());
}

} // namespace korvanda

#include "reglas_manifiesto.h"

#include "DBobj.h"
#include "ob_recintos.h"
#include "ob_tipotransp.h"
#include "cou_manifiesto.h"
#include "cou_transportistas.h"

#include <QRegularExpression>

namespace korvanda {

QDate leo_fecha_arribo(const QString& texto)
{
    // the masked field gives back "dd/mm/yyyy"; a day or month of one digit
    // (typed before the slash) is read as well
    const QString t = texto.trimmed();
    static const QRegularExpression forma(QStringLiteral("^[0-9]{1,2}/[0-9]{1,2}/[0-9]{4}$"));
    if (!forma.match(t).hasMatch())
        return {};
    return QDate::fromString(t, QStringLiteral("d/M/yyyy"));
}

void paso_a_manifiesto(__manifiesto& m, const TDatosManifiesto& d, __tipo_transporte& tipos, __recintos& recintos,
                       __transportista& transportistas)
{
    m.tipo_manif = d.tipo_manif;
    m.tipo_transp = tipos.doy_codigo(d.transporte);
    m.recinto = QString::number(recintos.doy_codigo(d.recinto));
    m.RUCTransp = transportistas.doy_codigo(d.transportista);
    m.partida = d.partida;
    m.destino = d.destino;
    m.observacion = d.observacion;
    // blanks around the number would make another manifest of the same
    // flight, unseen by the duplicate check
    m.numero_manif = d.numero.trimmed();
    m.numerado = d.numerado;
    m.marco_para_enviar();
    if (m.numerado)
        m.operacion = QStringLiteral("M");
}

void marco_alta(__manifiesto& m)
{
    m.operacion = QStringLiteral("A");
}

bool ruc_completo(const QString& ruc)
{
    static const QRegularExpression doce(QStringLiteral("^[0-9]{12}$"));
    return doce.match(ruc).hasMatch();
}

void marco_archivados(__manifiesto& m, bool archivar, const QList<int>& ids)
{
    if (ids.isEmpty())
        return;
    TTransaccion t(g::base_datos);
    for (int id : ids)
        m.marco_archivado(archivar, id);
    t.commit();
}

} // namespace korvanda

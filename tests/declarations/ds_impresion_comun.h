#pragma once
// What the print-out, chooser and command tests share: small templates of our
// own written at test time, and stored declarations made quickly.

#include "Ventanas.h"
#include "ArchivosSalida.h"
#include "Mensajes.h"
#include "ds_cabezal.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>

namespace korvanda::prueba {

// The five templates, each variable between brackets so a test reads what
// went where.
inline QString escribo_plantillas_ds(const QString& carpeta)
{
    QDir().mkpath(carpeta);
    const std::pair<const char*, const char*> plantillas[] = {
        {"DS.Cabezal.html",
         "<html><#body>\n"
         "NUM=[<#Numero>] FEC=[<#Fecha>] ADU=[<#cod_adu>|<#aduana>] OP=[<#cTO>|<#TipoOper>|<#cod_Tr>] DEC=[<#declarante>] "
         "TR=[<#transportista>] DEST=[<#NombreDestino>:<#Destino>]\n"
         "<table border=1><#lineas></table>\n<table border=1><#contenedores></table>\n</body></html>"},
        {"DS.Lineas.html",
         "<tr><td>L[<#lin>]</td><td>M[<#Mercaderia>]</td><td>K[<#Marcas>]</td><td>B[<#cant_bultos>]</td><td>T[<#tipo_bul>]</td>"
         "<td>P[<#peso>]</td><td>R[<#consignatario>]</td><td>E[<#Embarque>]</td><td>D[<#Destino>]</td><td>V[<#valor>]</td>"
         "<td>$[<#moneda>]</td></tr>\n<tr><td colspan=11><table><#asociaciones></table></td></tr>"},
        {"DS.Asociacion.Manif.html",
         "<tr><td>MANIF[<#tipo_manif>|<#tipo_transp>|<#Numero>|<#fecha>|<#conoc>|<#linea>|<#recinto>|<#cant_bultos>|<#peso>]</td></tr>"},
        {"DS.Asociacion.Stock.html",
         "<tr><td>STOCK[<#deposito>|<#nom_deposito>|<#ano_mov>|<#stock>|<#cant_bultos>|<#peso>]</td></tr>"},
        {"DS.Contenedores.html", "<tr><td>C[<#numero>|<#tamano>|<#precinto1>|<#precinto2>|<#precinto3>]</td></tr>"},
    };
    for (const auto& [nombre, texto] : plantillas) {
        QFile f(carpeta + QLatin1Char('/') + QLatin1String(nombre));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QByteArray(texto));
    }
    return carpeta;
}

// A stored declaration with only the header fields the lists show.
inline int guardo_ds(__ds_cabezal& c, const QString& numero, const QDate& ingreso, int estado = 0, int nro_ds = 0,
                     const QString& operacion = QStringLiteral("T"), const QString& mandes = {})
{
    c.Inicializar();
    c.numero = numero;
    c.TpoTmt = operacion;
    c.estado = estado;
    c.ds = nro_ds;
    c.ManDes = mandes.isEmpty() ? QStringLiteral(" ") : mandes;
    c.fechaIngresado = ingreso;
    c.Salvo();
    return c.Id;
}

} // namespace korvanda::prueba

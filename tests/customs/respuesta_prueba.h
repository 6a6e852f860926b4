#pragma once
// The customs answer as the relay stand-in gives it, for every sender's tests.

#include "Codificacion.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace korvanda::prueba {

// One entry of a customs answer.
struct EntradaDna {
    QString tipo;
    QString codigo;
    QString descripcion;
    QString ayuda;
    QList<QPair<QString, QString>> referencias;
    QString detalle;
    bool sin_referencias = false;
};

// The answer document as the relay gives it, in ISO-8859-1.
inline QByteArray respuesta_dna(const QList<EntradaDna>& entradas)
{
    QString t = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<RespuestaDAE><Respuestas>");
    auto e = [](const QString& s) { return s.toHtmlEscaped(); };
    for (const EntradaDna& x : entradas) {
        t += "<Respuesta><Tipo>" + e(x.tipo) + "</Tipo><Codigo>" + e(x.codigo) + "</Codigo><Descripcion>" +
             e(x.descripcion) + "</Descripcion><Ayuda>" + e(x.ayuda) + "</Ayuda>";
        if (!x.detalle.isEmpty())
            t += "<Detalle>" + e(x.detalle) + "</Detalle>";
        if (!x.sin_referencias) {
            t += "<Referencias>";
            for (const auto& [codigo, valor] : x.referencias)
                t += "<Referencia><Codigo>" + codigo + "</Codigo><Valor>" + e(valor) + "</Valor></Referencia>";
            t += "</Referencias>";
        }
        t += "</Respuesta>";
    }
    return a_latin1(t + QStringLiteral("</Respuestas></RespuestaDAE>\r\n"));
}

} // namespace korvanda::prueba

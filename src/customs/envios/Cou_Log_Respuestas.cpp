#include "Cou_Log_Respuestas.h"

#include "ArchivosSalida.h"
#include "Codificacion.h"
#include "Funciones_Generales.h"
#include "cou_dae.h"

#include <QDir>
#include <QFileInfo>

namespace korvanda {

namespace g {
__Courier_Log_Resp* Courier_Log_Resp = nullptr;
}

__CouRespuesta* __CouRespuestas::add()
{
    items_.push_back(std::make_unique<__CouRespuesta>());
    return items_.back().get();
}

__Cou_Log* __Courier_Log_Resp::add()
{
    items_.push_back(std::make_unique<__Cou_Log>());
    return items_.back().get();
}

__Cou_Log* __Courier_Log_Resp::agrego(const QString& Conocimiento)
{
    // the items added since the last look, named by now, each taken once
    for (; indexados_ < items_.size(); ++indexados_)
        ultimo_.insert(items_[indexados_]->Conocimiento, items_[indexados_].get());
    if (__Cou_Log* item = ultimo_.value(Conocimiento)) {
        if (item->Conocimiento == Conocimiento)
            return item;
        // renamed since it was taken: the items are looked over, newest first
        for (auto it = items_.rbegin(); it != items_.rend(); ++it)
            if ((*it)->Conocimiento == Conocimiento) {
                ultimo_.insert(Conocimiento, it->get());
                return it->get();
            }
    }
    __Cou_Log* item = add();
    item->Conocimiento = Conocimiento;
    return item;
}

QStringList __Courier_Log_Resp::lineas_archivo() const
{
    // The answers come from outside: a "<" or "&" in a description must not
    // break the file for whoever reads it.
    auto elemento = [](QStringList& l, const QString& nombre, const QString& valor) {
        l << QLatin1Char('<') + nombre + QLatin1Char('>') + escapo_valor_xml(valor) + QStringLiteral("</") + nombre
                 + QLatin1Char('>');
    };
    QStringList l;
    l << QStringLiteral("<xml>") << QStringLiteral("<Conocimientos>");
    for (int i = 0; i < Count(); ++i) {
        const __Cou_Log* c = get_item(i);
        l << QStringLiteral("<Conocimiento NUM=\"%1\">").arg(i + 1);
        l << QStringLiteral("<Numero>") + escapo_valor_xml(c->Conocimiento) + QStringLiteral("</Numero>");
        l << QStringLiteral("<Respuestas>");
        for (int j = 0; j < c->Lista->Count(); ++j) {
            const __CouRespuesta* r = c->Lista->get_item(j);
            l << QStringLiteral("<Respuesta NUM=\"%1\">").arg(j + 1);
            elemento(l, QStringLiteral("Tipo"), r->Tipo);
            elemento(l, QStringLiteral("Codigo"), r->Codigo);
            elemento(l, QStringLiteral("Descripcion"), r->Desc);
            elemento(l, QStringLiteral("Ayuda"), r->Ayuda);
            l << QStringLiteral("</Respuesta>");
        }
        l << QStringLiteral("</Respuestas>") << QStringLiteral("</Conocimiento>");
    }
    l << QStringLiteral("</Conocimientos>") << QStringLiteral("</xml>");
    return l;
}

bool __Courier_Log_Resp::salvo(const QString& idTransaccion, const QString& directorio)
{
    const QString carpeta = directorio.trimmed();
    if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir()) {
        mensaje_error(QStringLiteral("Se definio salvar respuesta pero directorio \"") + directorio +
                      QStringLiteral("\" no existe"));
        return false;
    }
    QByteArray datos;
    for (const QString& linea : lineas_archivo())
        datos += a_win1252(linea) + "\r\n";
    // the transaction as its record holds it, made a name as every other
    const QString archivo = QDir(carpeta).filePath(nombre_archivo(idTransaccion, QStringLiteral(".xml")));
    QString error;
    if (!escribo_entero(archivo, datos, error)) {
        mensaje_error(QStringLiteral("No se pudo guardar la respuesta en ") + archivo + QStringLiteral(": ") + error);
        return false;
    }
    return true;
}

} // namespace korvanda

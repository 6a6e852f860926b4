#pragma once
// The error log: rejections that customs answers report for a manifest ("M")
// or a waybill ("G"), kept per record and per message.

#include "AnchosColumnas.h"
#include "QndQuery.h"

class QTreeWidget;

namespace korvanda {

class __errores {
public:
    explicit __errores(DBConn* db);
    // Drops the record's errors of earlier messages, keeping those of nro_envio.
    void elimino_errores_anteriores(const QString& prefijo, int id, int nro_envio);
    void alta_error(const QString& prefijo, int id, int nro_envio, int error, const QString& texto,
                    const QString& tipo);
    bool tiene_errores(const QString& prefijo, int id);
    // One record's errors, newest message first.
    void cargo_lista(const QString& prefijo, int id, QTreeWidget* lista);
    // The errors of every waybill of a manifest, by waybill number.
    void cargo_lista_general(int manifiesto, QTreeWidget* lista);

private:
    void agrego_filas(QTreeWidget* lista);
    TQndQuery cons;
    TAnchosColumnas anchos_;
};

namespace g {
extern __errores* errores;
}

} // namespace korvanda

#pragma once
// The company party (table iclientes, kept up to date by this class): an
// importer or exporter with its tax document, its electronic-invoice
// document, its country and an inactive mark.

#include "QndQuery.h"

namespace korvanda {

class TCliente {
public:
    explicit TCliente(DBConn* db);
    virtual ~TCliente() = default;
    TCliente(const TCliente&) = delete;
    TCliente& operator=(const TCliente&) = delete;

    // the code of the company with exactly that name, 0 when none
    int DoyCodigo(const QString& nombre);

    int Codigo() const { return FCodigo; }
    void setCodigo(int v) { FCodigo = v; }
    QString Nombre() const { return FNombre; }
    void setNombre(const QString& v) { FNombre = v; }
    QString Direccion() const { return FDireccion; }
    void setDireccion(const QString& v) { FDireccion = v; }
    QString NumeroDocumento() const { return FNumeroDocumento; }
    void setNumeroDocumento(const QString& v) { FNumeroDocumento = v; }
    int TipoDocumento() const { return FTipoDocumento; }
    void setTipoDocumento(int v) { FTipoDocumento = v; }
    int TipoDocumentoDGI() const { return FTipoDocumentoDGI; }
    void setTipoDocumentoDGI(int v) { FTipoDocumentoDGI = v; }
    bool Inactivo() const { return FInactivo; }
    void setInactivo(bool v) { FInactivo = v; }
    QString NumeroDocumentoEFact() const { return FNumeroDocumentoEFact; }
    void setNumeroDocumentoEFact(const QString& v) { FNumeroDocumentoEFact = v; }
    int Pais() const { return FPais; }
    void setPais(int v) { FPais = v; }
    QString NumeroTelefono() const { return FTelefono; }
    void setNumeroTelefono(const QString& v) { FTelefono = v; }

protected:
    TQndQuery cons;
    TQndQuery cons2;
    int FCodigo = 0;
    QString FNombre;
    QString FDireccion;
    QString FNumeroDocumento;
    int FTipoDocumento = 0;
    int FTipoDocumentoDGI = 0;
    bool FInactivo = false;
    QString FNumeroDocumentoEFact;
    int FPais = 0;
    QString FTelefono;

private:
    // true when the two-line probe opens
    bool existe(const QString& columna);
};

} // namespace korvanda

#pragma once
// "Tu Exportas" entries: a header (tuExportasCabezal: customs office, year and
// number of a DUA, state and last answer) with the tracking numbers (TRAC)
// tied to lines of that DUA (tuExportasLineas), and the content of the
// "WS_ASOC_DUA_CERT" message built from one header.

#include "QndQuery.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QTreeWidget;

namespace korvanda {

class TAnchosColumnas;

// Entry states.
enum : int { teAEnviar = 9, teAceptadoDna = 3, teConErrores = 4, teAceptadoWeb = 5 };

// One line of an entry as typed: the TRAC and the DUA line it goes with.
struct TLineaTuExportas {
    QString trac;
    int partida = 0;
};

class __tuExportas {
public:
    explicit __tuExportas(DBConn* db);
    ~__tuExportas();
    __tuExportas(const __tuExportas&) = delete;
    __tuExportas& operator=(const __tuExportas&) = delete;

    TQndQuery cons;
    TQndQuery cons1;

    int id = 0;
    int dua = 0;
    int ano = 0;
    int aduana = 0;
    int partida = 0;
    QString fecha; // "yyyyMMdd"
    int orden = 0;
    QString trac;
    int estado = 0;

    // id, DUA, year, office and line 0, fecha today, orden 0 (trac and
    // estado keep their values).
    void inicializar();
    // A new header with the fields (id reserved in tuExportasCabezal); false
    // when it could not be stored, and then no header stays behind.
    [[nodiscard]] bool salvo();
    // One line (trac, partida) of header `idCabezal`; false on failure.
    [[nodiscard]] bool salvoLineas(int idCabezal);
    // The header with all its lines in one transaction: false (nothing
    // stored, id 0) when any statement fails.
    [[nodiscard]] bool salvo_entrada(const QList<TLineaTuExportas>& lineas);
    // The header and its lines, both or neither.
    [[nodiscard]] bool elimino(int idCabezal);
    // One ticked row per line of the headers of `estado` saved from `desde`
    // to `hasta` ("yyyyMMdd"), by DUA and year; row id the header id.
    void listar(QTreeWidget* lista, const QString& desde, int estado_, const QString& hasta);
    // The lines of the message's Objeto for one header ("DUAAduana" ..
    // "</Items>"); empty when the header does not exist.
    QStringList objeto(int idCabezal, const QString& correo);
    // The header's state and answer (cut to 200 characters).
    void Seteo_Estado(int idCabezal, const QString& texto, int estado_);
    // How many characters a line's TRAC column holds (0 when unknown).
    int ancho_trac() const;

private:
    std::unique_ptr<TAnchosColumnas> anchos_cab_;
    std::unique_ptr<TAnchosColumnas> anchos_lin_;
    void inserto_linea(int idCabezal);
};

namespace g {
extern __tuExportas* tuExportas;
}

} // namespace korvanda

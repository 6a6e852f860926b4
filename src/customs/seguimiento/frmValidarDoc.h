#pragma once
// "Chequeos consignatarios": the consignees of one manifest's waybills. Their
// identity cards are checked with the customs authority (or registered
// there), their parcels of the year are counted by the maker's service, and
// their data can be corrected and exported to a workbook.

#include "XmlDoc.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <memory>

class QAction;
class QLineEdit;
class QMenu;
class QToolButton;
class QTreeWidgetItem;

namespace korvanda {

class __cliente;
class __conocimiento;
class __configuracion;
class __manifiesto;
class THttpsClient;
class TEsperaDescarga;
class TListViewEx;

// One consignee of the list, as stored.
struct TConsignatario {
    int id = 0;        // the waybill
    QString numero;    // the waybill number
    QString documento; // as stored (points and hyphen kept)
    int cod_doc = 0;
    QString nombre;
    QString direccion;
    QString nacimiento; // "yyyyMMdd" as stored
    int fecha_manifiesto = 0;
};

// The consignees of manifest `idManif`, by document; unless `todos`, only
// waybills not validated yet and whose consignee (card, name and birth date)
// is not validated on another waybill.
QList<TConsignatario> leo_consignatarios(int idManif, bool todos, __conocimiento& c);

// The identity-document message: declaration, envelope without transaction
// number, and every value escaped. `operacion` "C" checks, "A" registers.
QStringList mensaje_documento_identidad(const QString& ruc, const QString& documento, const QString& nombre,
                                        const QString& direccion, const QDate& nacimiento, const QString& operacion);

struct TResultadoCedula {
    QString informacion;
    int imagen = 2;
    bool confirmada = false;
};

// What a row reads when customs confirmed the card but the validation could
// not be stored (nothing of it was).
inline constexpr char TEXTO_CEDULA_NO_GUARDADA[] =
    "DNA confirmo el documento pero no se pudo guardar: las guias quedan sin validar. Vuelva a enviarlo.";
inline constexpr char TEXTO_ALTA_CEDULA_NO_GUARDADA[] =
    "DNA registro el documento pero no se pudo guardar: ni el cliente ni las guias quedan validados. "
    "Vuelva a enviarlo.";

// Applies a "WS_DOC_IDENTIDAD" answer. "DI00" marks as validated every
// waybill with the card as the row holds it, the name and the birth date, and
// for a registration (`alta`) the client with that card too, all in one
// transaction: a refused save leaves none of them marked, and the row says so
// instead of customs' text.
TResultadoCedula aplico_respuesta_cedula(const QString& respuesta, bool alta, const QString& documento,
                                         const QString& nombre, const QDate& nacimiento, __conocimiento& c,
                                         __cliente& cliente);

// The parcels of `documento` this year by the maker's service; false, with
// the cause and what to do in `motivo`, when the request failed, the status
// was not 200 or the answer is not a whole number.
bool consulto_encomiendas(const QString& documento, int ano, int& cantidad, QString& motivo,
                          TEsperaDescarga* espera = nullptr);

class TfrmValidarDoc : public QDialog {
    Q_OBJECT
public:
    TfrmValidarDoc(__manifiesto& manifiesto, __conocimiento& conocimiento, QWidget* parent = nullptr);
    ~TfrmValidarDoc() override;

    void cargoForm(int idManif);
    void listoConsignatario(int idManif, bool todos);

    void btnValidarDocClick();
    void btnAltaDocClick();
    void btnEncomiendasClick();
    void btnVerTodasClick();
    void btnBuscarClick();
    void txtBuscarExit();
    void Marcartodos1Click();
    void Desmarcartodos1Click();
    void IngresarFecha1Click();
    void Excel1Click();

    // Milliseconds the check waits after each answer.
    int pausa_chequeo_ms = 1000;

    TListViewEx* lista = nullptr;
    QLineEdit* txtBuscar = nullptr;
    QToolButton* btnBuscar = nullptr;
    QToolButton* btnValidarDoc = nullptr;
    QToolButton* btnAltaDoc = nullptr;
    QToolButton* btnEncomiendas = nullptr;
    QToolButton* btnVerTodas = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Marcartodos1 = nullptr;
    QAction* Desmarcartodos1 = nullptr;
    QAction* IngresarFecha1 = nullptr;
    QAction* Excel1 = nullptr;
    TXmlDoc XML;
    std::unique_ptr<THttpsClient> pag;
    int idManifieso = 0;
    int contador = 0;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void creo_botones();
    void creo_lista();
    void creo_menu();
    void envio_documentos(bool alta);
    void informo(QTreeWidgetItem* fila, const QString& texto, int imagen);
    void muestro_fila(QTreeWidgetItem* fila);
    void espero(int ms);
    __manifiesto& manifiesto_;
    __conocimiento& conocimiento_;
};

// Columns of the list.
enum : int { colConsGuia = 0, colConsNombre, colConsDocumento, colConsNacimiento, colConsDireccion, colConsInfo };

} // namespace korvanda

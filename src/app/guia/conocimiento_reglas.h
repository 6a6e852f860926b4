#pragma once
// The rules of the waybill window that are not painting: the checks and the
// copy of the controls into the waybill before it is stored, and what each
// entry of the child lists' pop-up menus does to a child. No widgets here:
// the window reads its controls into TDatosConocimiento, calls these, and
// shows the outcome.

#include <QString>

namespace korvanda {

class __conocimiento;

// The waybill window's controls as the user left them (texts as shown).
struct TDatosConocimiento {
    QString numero;
    QString master;
    QString NombreRemitente, DirRemitente, DocumentoRemitente, TelRemitente;
    QString NombreCons, CorreoCons, DireccionConsig, NumeroCons, TelefonoCons;
    // the masked birth-date edit as the user sees it: "dd/MM/yyyy" with
    // blanks where nothing was typed
    QString fecha_nacimiento;
    int CodDocCons = 0;
    QString observacion;
    QString tipo_envio;      // shown shipment-type name
    QString peso, bultos;    // number texts
    QString codbulto;        // package-type code
    QString embarque, descarga;
    QString Descripcion;
    QString moneda, fob;             // currency name, amount
    QString monedaflete, flete;
    QString pais;            // country name, empty when none is chosen
    QString etiqueta_pais;   // "Pais Origen" or "Pais Destino"
    QString sust_peli;       // dangerous-goods name
    bool noexpresa = false, obsequio = false, pagoConfirmado = false;
    QString nrodna;
};

// What changed in the window since it was filled.
struct TBanderasConocimiento {
    bool modificado = false;       // the waybill's own data
    bool modificado_otros = false; // goods lines, payments, images, VUCE lines
    bool modificado_manif = false; // associated customs documents
};

// The control a refusal puts the focus on.
enum class TCampoConocimiento {
    Ninguno, Numero, Remitente, Consignatario, FechaNacimiento, Documento, Peso, Bultos, Fob, Flete, TipoEnvio, Pais, NumeroDna
};

struct TFallaConocimiento {
    QString mensaje;                 // empty: every check passed
    TCampoConocimiento campo = TCampoConocimiento::Ninguno;
    bool pagina_mercaderia = false;  // the "Mercaderia" page is to be shown
    bool fallo() const { return !mensaje.isEmpty(); }
};

// The birth date of the masked edit as stored: "dd/MM/yyyy" becomes
// "yyyyMMdd", an empty mask eight blanks. False for a text that is neither
// (a half-typed or impossible date).
bool fecha_nacimiento_a_guardar(const QString& texto_mascara, QString& guardada);

// What the user reads when he would change the customs number here.
QString texto_numero_dna_de_aduana();

// Checks the controls in the window's fixed order and copies them into `c`
// as it goes (a refusal leaves what was copied before it); on success the
// waybill is ready for salvo: tariff lines dropped when its shipment type
// declares none, registration letter and state set (a waybill of a manifest
// that changed marked to send, marco_para_enviar). The customs number is
// customs': a number in the box other than the waybill's is refused. The
// catalogues are the program's (g::).
TFallaConocimiento paso_a_conocimiento(__conocimiento& c, const TDatosConocimiento& d,
                                       const TBanderasConocimiento& banderas);

// ---------------------------------------------------------------- child lists

enum class TListaHija { Mercaderias, Pagos, Asociaciones, Imagenes, Vuces };
enum class TMarcaHijo { Alta, Baja, Numerado, NoNumerado, SinOperacion, EnviarDna };

int cantidad_hijos(const __conocimiento& c, TListaHija lista);
// "Asignar Operación" and "Marcar como" on one child. Associations have no
// "Alta" or "Baja": those leave them alone.
void marco_hijo(__conocimiento& c, TListaHija lista, int indice, TMarcaHijo marca);
// The question "Eliminar" asks before it acts.
QString pregunta_eliminar(const __conocimiento& c, TListaHija lista, int indice);
// "Eliminar" once confirmed: a child never numbered leaves its list at once;
// a numbered one stays, marked to be withdrawn; the flags say what changed.
void elimino_hijo(__conocimiento& c, TListaHija lista, int indice, TBanderasConocimiento& banderas);

// "Agregar" and "Modificar" open a child's own dialog: what they do to the
// list, and their refusals, are in detalle_guia.h.

} // namespace korvanda

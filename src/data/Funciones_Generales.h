#pragma once
// Free procedures shared by every subsystem: the message boxes and the
// "Error de sistema" window, text cleaners, "yyyyMMdd" dates, files and
// folders, and small helpers for combos, lists and progress bars.

#include <QCursor>
#include <QDate>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <type_traits>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;
class QProgressBar;
class QWidget;

namespace korvanda {

// The process-wide formats, fixed once right after the application object is
// created: numbers always with a point (LC_NUMERIC "C"), and a UTF-8 character
// type so that the ODBC drivers convert text without loss.
void fijo_formatos_proceso();
// Qt's own texts (standard buttons, file and input dialogs) in Spanish,
// whatever the desktop's language: Qt's translations ("qtbase_es") from
// where Qt keeps them. False when they are not installed; the texts then stay
// Qt's English ones.
bool cargo_traducciones_qt();

// ---- the moments a test may watch
// A step of a long operation that stores what an outside party said (a
// customs answer on its way into the records): a test that must stop the
// program exactly there (killed, its server stopped) watches these by name.
// The program itself watches none.
std::function<void(const char* paso)>& observador_de_pasos();
inline void paso_cumplido(const char* paso)
{
    if (const auto& o = observador_de_pasos())
        o(paso);
}

// ---- messages
// The "Error de sistema" window; a save refused because another station
// changed the record meanwhile (ECambioAjeno) shows its own message instead.
void error_de_sistema(const QString& modulo, const QString& descripcion, const std::exception* error,
                      const QString& otros_datos);
void mensaje_error(const QString& texto);
// An entry refused by a window's check: the error box, then the focus on the
// field at fault (none when null), so the user can mend it at once.
// A line edit holding a number that reads two ways adds aviso_numero_ambiguo
// to the message.
void rechazo_campo(const QString& texto, QWidget* foco);
// How many begins the program's connection has open (0 outside a
// transaction, or without a connection).
int nivel_transaccion_abierta();
// A failure caught by a guard (a save's, or the application's around every
// event) that was entered at transaction level `nivel`: what the failed step
// began and left open is rolled back, and a transaction that someone else
// opened further out can no longer be committed (DBConn::anulo), so the
// all-or-nothing operation around the step fails whole on either engine
// instead of storing the rest without it. True when a transaction was open.
bool anulo_transaccion_abierta(const QString& que, const std::exception* error, int nivel);
// Runs one save or delete that a window starts. What it raises goes to the
// "Error de sistema" window under `modulo` and `que`, and ends the transaction
// the save runs inside, if any; an answer of false or 0 counts as failed too
// (the record has then said why itself, and undone its own part). True only
// when the change was stored. No exception leaves it, so a Qt slot may call it.
template <class F>
[[nodiscard]] bool guardo(const QString& modulo, const QString& que, F&& paso)
{
    const int nivel = nivel_transaccion_abierta();
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
            paso();
            return true;
        } else {
            return static_cast<bool>(paso());
        }
    } catch (const std::exception& e) {
        anulo_transaccion_abierta(que, &e, nivel);
        error_de_sistema(modulo, que, &e, QString());
    } catch (...) {
        anulo_transaccion_abierta(que, nullptr, nivel);
        error_de_sistema(modulo, que, nullptr, QString());
    }
    return false;
}
void mensaje_informacion(const QString& texto);
bool mensaje_confirmacion(const QString& texto);

// ---- text
QString doy_campo(const QString& texto, int n, QChar separador, bool recortar);
enum : int { rfReplaceAll = 1, rfIgnoreCase = 2 };
QString reemplazo(const QString& texto, const QString& buscado, const QString& nuevo, int flags);
QString reemplazo_todo(const QString& texto, const QString& buscado, const QString& nuevo);
QString solo_alfanumericos(const QString& texto);
QString solo_digitos(const QString& texto);
bool solo_mayusculas_digitos(const QString& texto);
QString espacios_a_ceros(const QString& texto);
QString relleno_ceros(const QString& texto, int largo, bool izquierda);
QString real_a_texto(double valor);
// A number as a person reads it (lists, forms, status bars, messages, printed
// pages): fixed notation with `decimales` decimals (below 0: the value's own,
// up to 15 significant digits), the decimal separator of the user's locale
// (the environment's, through QLocale(): a comma under es_UY, a point under C
// or en_US) and never a group separator, so that "12,500" is never twelve
// thousand and leo_numero reads the text back to the value shown. A value that
// rounds to zero has no sign. Right-justified in `ancho` characters when given.
// What programs read (SQL, documents, files) is written with the point.
QString numero_para_mostrar(double valor, int decimales, int ancho = 0);
// The same with the thousands grouped by the other mark ("1.234,50" under
// es_UY, "1,234.50" under a point locale), for the pages that group them; the
// fixed decimals keep a grouped thousand from reading as a fraction.
QString numero_con_miles(double valor, int decimales);
// A number as numero_para_mostrar or numero_con_miles showed it under the
// user's locale, read back, with the count of decimals shown and whether the
// thousands were grouped. False for any other text, a code with a leading
// zero ("0012") among them.
bool leo_numero_mostrado(const QString& texto, double& valor, int& decimales, bool& miles);
// A number that a program wrote with the point (a customs answer, a
// downloaded rate) as the user reads it, with the decimals it was written
// with; a text that is no number stays as it is.
QString numero_c_para_mostrar(const QString& texto);
// A number written with a point as decimal separator and no group separator,
// blanks at both ends ignored; false (valor untouched) for anything else:
// empty text, letters, infinities. For texts that programs write (documents,
// answers); what a user types, and what numero_para_mostrar showed him, goes
// through leo_numero.
bool leo_numero_c(const QString& texto, double& valor);
// A number as a user types it: digits with at most one decimal separator,
// a comma (the Uruguayan keypad's) or a point, an optional sign in front,
// blanks at both ends ignored. No group separator is typed, so "1,2,3" and
// "1.234,5" are refused, as are empty text and letters (false, valor
// untouched). A number that reads two ways (numero_ambiguo) is refused too:
// it is never stored as one of them without the user saying which.
bool leo_numero(const QString& texto, double& valor);
// True when the text reads two ways under the user's locale: one to three
// digits, the mark that is not the locale's decimal one, exactly three
// digits ("1.500" under es_UY, "1,500" under en_US or C), which one writer
// means as a thousand and another as a fraction. `miles` and `fraccion` get
// both readings as the user reads them ("1500" and "1,5").
bool numero_ambiguo(const QString& texto, QString& miles, QString& fraccion);
// The sentence a refused field's message adds for such a number, naming both
// readings and how to write each; empty for any other text.
QString aviso_numero_ambiguo(const QString& texto);
// A refused number field's message, with aviso_numero_ambiguo on a line of
// its own when the typed text is such a number.
QString con_aviso_numero(const QString& mensaje, const QString& texto);
// leo_numero's value, 0 for a text that holds no number.
double numero_o_cero(const QString& texto);
// A name as the searches compare it: upper case, every diacritic dropped
// ("María Núñez" -> "MARIA NUNEZ"; the eñe goes to N like the accented vowels,
// so a name typed without it is found too).
QString texto_busqueda(const QString& texto);
QString escapo_xml(const QString& texto);
// Text made safe for a document's element: "&" escaped, "<", ">", "?" and
// line breaks dropped, Spanish accents folded, typographic characters in their
// plain forms (ajusto_a_latin1), then codes 139 to 255 dropped; cut to
// `maximo` when above 0.
QString limpio_texto(const QString& texto, int maximo);
QString normalizo_xml(const QString& texto, bool quitar);
QString codifico_entidades(const QString& texto);
// "&" as "&amp;", and the Spanish accented letters (á é í ó ú ü), the eñe and
// their capitals as numeric character references ("&#241;"): the text reaches
// any encoding intact. Nothing else changes.
QString acentos_a_entidades(const QString& texto);
void separo_lineas(const QString& texto, QStringList& lista, bool solo_textos = false);
// ---- characters no name may hold
// Control characters (every C0 one, DEL, C1), the line and paragraph
// separators, every format character (Unicode's Cf: the direction marks,
// embeddings, overrides and isolates, the zero-width space and joiners,
// U+FEFF, the soft hyphen, the tag characters) and the no-break spaces
// U+00A0, U+2007 and U+202F: a name holding one shows as something else (ESC
// starts a terminal's sequence, a lone CR goes back over the line, U+202E
// shows what follows reversed) or as the same name as another that differs
// by what cannot be seen. The position (in UTF-16 units) of the first one in
// `texto`, or -1.
qsizetype caracter_de_control(QStringView texto);
// How a message names such a character: "ESC (U+001B)", "U+202E", "U+E0041".
QString nombre_caracter(char32_t c);
inline QString nombre_caracter(QChar c)
{
    return nombre_caracter(char32_t(c.unicode()));
}
// The text with each such character written as its code ("<U+202E>"): a
// name from outside shown without acting on what is around it.
QString caracteres_visibles(QStringView texto);
// Why a name (`que`: "El nombre del cliente", "\"nombre\"") that holds such a
// character is refused, naming the character and its position; "" when it
// holds none. Names from catalogues and names typed in windows are checked
// with it before they are stored; a key from outside (a waybill's or a
// document's number) too, `en` then saying what it is ("en un numero").
QString caracter_no_aceptado(const QString& que, QStringView texto, const char* en = "en un nombre");
// A text from outside (a workbook's cell, a service's or customs' answer) as
// the program keeps and shows it: every character caracter_de_control names
// written as its code ("<U+202E>"), so that it reads as it is, but for the
// blanks that only break or pad a line: a tab, a line break and a no-break
// space (U+00A0, U+2007, U+202F) become a plain blank, which is how they read
// and what a row or a field of one line can show. A text without any of
// them is handed back as it came.
QString texto_de_fuera(QStringView texto);
QString texto_de_fuera(QString&& texto);

// Trims blanks and control characters at both ends (the class library's Trim).
QString recorto(const QString& texto);
// The same; a text with nothing to cut is handed back as it came.
QString recorto(QString&& texto);

// ---- dates ("yyyyMMdd" texts in the program's tables)
QString invierto_fecha(const QString& texto, QChar separador);
QDate fecha_de_yyyymmdd(const QString& texto);
// The date as "dd/MM/yyyy" ("" for an invalid one), without a format to read.
QString dia_mes_ano(const QDate& fecha);
QString fecha_formateada(const QString& texto, const QString& formato);
QDate primer_dia_mes(int n, const QDate& hoy = QDate::currentDate());
// The original's date patterns ("nn" minutes, "hh" hours) in Qt's letters.
QString formato_qt(const QString& formato_original);

// ---- files and folders
// The folders of the program's settings files (Korvanda.ini, aduana.ini,
// VUVUZ.INI), first found first: the user's (~/.config/korvanda, under
// XDG_CONFIG_HOME when set), then the system's (/etc/xdg/korvanda, each of
// XDG_CONFIG_DIRS). The folder the program is started from is none of them.
QStringList carpetas_configuracion();
// The system's one of them.
QString dir_windows();
QString doy_dir_temp();
void cambio_extension(const QString& archivo, const QString& extension);
void creo_directorio(const QString& camino);
QString elijo_directorio(const QString& carpeta);

// ---- controls

// The hour-glass (or another cursor) for the life of the object, restored on
// every path out of a long operation. Nothing happens without a widget
// application.
class TCursorEspera {
public:
    explicit TCursorEspera(const QCursor& cursor = QCursor(Qt::WaitCursor));
    ~TCursorEspera();
    TCursorEspera(const TCursorEspera&) = delete;
    TCursorEspera& operator=(const TCursorEspera&) = delete;

private:
    bool activo_ = false;
};

inline int bool_a_entero(bool b) { return b ? 1 : 0; }
void agrego_combo(QComboBox* combo, const QString& texto, int objeto);
int objeto_combo(const QComboBox* combo);
// Sorts the items as a sorted combo box keeps them (letter case aside),
// each with its data; the selected item stays selected.
void ordeno_combo(QComboBox* combo);
void selecciono_combo_texto(const QString& texto, QComboBox* combo);
// A list filled from a reference catalogue that came out empty says which
// catalogue is empty (`que`, the catalogue in plural, and its table) instead
// of offering nothing. Answers true when the list is empty.
bool marco_catalogo_vacio(QComboBox* combo, const QString& que, const QString& tabla);
// "No hay <que> cargados (tabla <tabla> vacia)"
QString texto_catalogo_vacio(const QString& que, const QString& tabla);
void selecciono_combo_objeto(int objeto, QComboBox* combo);
void marco_todos(QTreeWidget* lista, bool marcar);
void intercambio_items(QTreeWidgetItem* a, QTreeWidgetItem* b);
bool hay_diferencia_lista(const QString& caption, const QString& texto, QTreeWidget* lista);
void avanzo_progreso(int actual, int total, QProgressBar* barra);

// ---- check digits and document numbers
// Malformed input (letters, blanks, empty or over-long numbers) is not valid;
// none of these raises.
// Uruguayan identity card, points and hyphens allowed: the last digit checks
// a body of at most seven digits.
bool valido_cedula(const QString& cedula);
// Company tax number (RUT): twelve digits, the twelfth the check digit.
bool valido_rut(const QString& rut);
// ISO 6346 value of one capital letter; 0 for anything else.
int valor_letra_contenedor(const QString& letra);
// ISO 6346 check digit of owner code and category (4 letters) and serial (6 digits).
int digito_contenedor(const QString& prefijo, const QString& numero);
// A seal number as customs wants it on the date "yyyyMMdd" (empty: today).
QString normalizo_documento(const QString& numero, const QString& fecha = {});

} // namespace korvanda

#include "Mensajes.h"

#include "ArchivoElegido.h"
#include "Funciones_Generales.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace korvanda {

namespace {
bool forzado_automatico = false;
QList<bool> respuestas;
QStringList textos_entrada;
QStringList botones_entrada;
QList<Mensajes::Mostrado> historial;

bool hay_pantalla()
{
    return !forzado_automatico && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void anoto(Mensajes::Tipo tipo, const QString& texto)
{
    historial.append({tipo, texto});
}

// A message as a person reads it: each line at most `largo_linea` characters
// and the whole at most `largo_total`, each cut saying the length it had. A
// text of megabytes (a customs answer, a workbook's cell quoted in an error)
// would otherwise be laid out whole before the box appears, which takes
// minutes. Linear in the text, and only as far as what is kept.
QString para_mostrar(const QString& texto, qsizetype largo_linea, qsizetype largo_total)
{
    if (texto.size() <= largo_linea)
        return texto;
    const QStringView todo(texto);
    QString r;
    for (qsizetype i = 0; i <= todo.size() && r.size() <= largo_total;) {
        qsizetype fin = todo.indexOf(QLatin1Char('\n'), i);
        if (fin < 0)
            fin = todo.size();
        if (i > 0)
            r += QLatin1Char('\n');
        r += recorte_valor(todo.sliced(i, fin - i), largo_linea);
        i = fin + 1;
    }
    if (r.size() > largo_total) {
        const qsizetype corte = r.at(largo_total - 1).isHighSurrogate() ? largo_total - 1 : largo_total;
        r.truncate(corte);
        r += QStringLiteral("... (%1 caracteres en total)").arg(numero_con_miles(double(texto.size()), 0));
    }
    return r;
}

constexpr qsizetype kLargoCaja = 20 * kLargoMostrado;
// the system error window, a memo without wrapping, shows a statement whole
constexpr qsizetype kLargoLineaSistema = 8 * kLargoMostrado;
constexpr qsizetype kLargoSistema = 80 * kLargoMostrado;

void restauro_cursor_para_mostrar()
{
    // a message must never appear under an hour-glass
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// The icon and the type of what a file dialog lists, told by the file's name
// alone. Qt's own provider opens a file whose name does not settle its type
// to read its first bytes, and the desktop's dialog reads every file it
// lists. Closing such a descriptor drops every lock this process holds on
// the file, as POSIX locks belong to the process and not to the descriptor:
// a dialog that listed the folder of the SQLite database (the database, its
// -wal and its -shm) left the open connection without its locks, and the next
// program to close a connection on the file took it for unused and deleted
// the log the program goes on writing into.
class IconosPorNombre : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QFileIconProvider::icon(Folder);
        return QIcon::fromTheme(tipo_por_nombre(info).iconName(), QFileIconProvider::icon(File));
    }
    QString type(const QFileInfo& info) const override
    {
        const QMimeType tipo = tipo_por_nombre(info);
        return tipo.comment().isEmpty() ? tipo.name() : tipo.comment();
    }

private:
    QMimeType tipo_por_nombre(const QFileInfo& info) const
    {
        if (info.isDir())
            return tipos_.mimeTypeForName(QStringLiteral("inode/directory"));
        return tipos_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }
    QMimeDatabase tipos_;
};

// Runs one of the program's file dialogs: Qt's own dialog, never the
// desktop's, listing folders through IconosPorNombre. Its name is the one a
// window test waits for. The empty text when cancelled.
QString elijo_en_dialogo(QFileDialog::FileMode modo, const QString& nombre, const QString& titulo,
                         const QString& inicio, const QString& filtro)
{
    restauro_cursor_para_mostrar();
    // Said to the application, not to the dialog: the dialog's own option
    // comes after its constructor, which has already made the desktop's
    // dialog and pointed it at the folder.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // the dialog keeps no hold of its icon provider: it outlives the dialog
    IconosPorNombre iconos;
    QFileDialog dialogo(QApplication::activeWindow(), titulo, inicio, filtro);
    dialogo.setObjectName(nombre);
    // in place before the dialog's events run, which is when the listed
    // files are first asked for their icons and types
    dialogo.setIconProvider(&iconos);
    dialogo.setFileMode(modo);
    if (modo == QFileDialog::Directory)
        dialogo.setOption(QFileDialog::ShowDirsOnly);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return {};
    return dialogo.selectedFiles().constFirst();
}

// A dialog that sizes itself to its contents is kept as wide as its whole
// title in the window manager's bar, which writes it in bold beside the
// window's icon and its buttons: a row of its layout that wide, across all
// its columns. (In a message box's grid a row in its first column alone
// widened the icon's column: the text stood in a narrow column on the right,
// after an empty band.)
void ancho_para_titulo(QDialog& ventana, const QString& titulo)
{
    QFont letra = ventana.font();
    letra.setBold(true);
    const int ancho = QFontMetrics(letra).horizontalAdvance(titulo) * 6 / 5 + 160;
    // an input dialog lays itself out when first asked for its size
    (void)ventana.minimumSizeHint();
    QLayout* capa = ventana.layout();
    if (!capa)
        return;
    auto* fila = new QSpacerItem(ancho, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    if (auto* rejilla = qobject_cast<QGridLayout*>(capa))
        rejilla->addItem(fila, rejilla->rowCount(), 0, 1, std::max(rejilla->columnCount(), 1));
    else
        capa->addItem(fila);
}

// A message box in the office's language, whose title is never cut.
int muestro_caja(QMessageBox::Icon icono, const QString& titulo, const QString& texto, QMessageBox::StandardButtons botones,
                 QMessageBox::StandardButton por_defecto = QMessageBox::NoButton)
{
    restauro_cursor_para_mostrar();
    QMessageBox caja(icono, titulo, texto, botones, QApplication::activeWindow());
    if (por_defecto != QMessageBox::NoButton)
        caja.setDefaultButton(por_defecto);
    caja.setObjectName(QStringLiteral("caja_mensaje"));
    const std::pair<QMessageBox::StandardButton, const char*> textos[] = {
        {QMessageBox::Ok, "&Aceptar"}, {QMessageBox::Yes, "&Sí"}, {QMessageBox::No, "&No"}, {QMessageBox::Cancel, "&Cancelar"}};
    for (const auto& [boton, texto_boton] : textos)
        if (QAbstractButton* b = caja.button(boton))
            b->setText(QString::fromUtf8(texto_boton));
    ancho_para_titulo(caja, titulo);
    return caja.exec();
}
} // namespace

QString cantidad_de(qint64 n, const QString& singular, const QString& plural)
{
    const QString& forma = n == 1 ? singular : plural;
    const QString numero = QString::number(n);
    return forma.contains(QLatin1String("%1")) ? QString(forma).replace(QLatin1String("%1"), numero)
                                               : numero + QLatin1Char(' ') + forma;
}

void Mensajes::automatico(bool activo)
{
    forzado_automatico = activo;
}

bool Mensajes::es_automatico()
{
    return !hay_pantalla();
}

void Mensajes::proxima_respuesta(bool si)
{
    respuestas.append(si);
}

void Mensajes::proximo_texto(const QString& texto)
{
    textos_entrada.append(texto);
}

QList<Mensajes::Mostrado> Mensajes::mostrados()
{
    return historial;
}

QStringList Mensajes::textos()
{
    QStringList t;
    for (const auto& m : historial)
        t << m.texto;
    return t;
}

void Mensajes::limpio()
{
    historial.clear();
    respuestas.clear();
    textos_entrada.clear();
    botones_entrada.clear();
}

void Mensajes::proximo_boton(const QString& boton)
{
    botones_entrada.append(boton);
}

void Mensajes::error(const QString& entero)
{
    const QString texto = para_mostrar(entero, kLargoMostrado, kLargoCaja);
    anoto(Tipo::Error, texto);
    if (!hay_pantalla())
        return;
    muestro_caja(QMessageBox::Critical, QStringLiteral("Error"), texto, QMessageBox::Ok);
}

void Mensajes::informacion(const QString& entero)
{
    const QString texto = para_mostrar(entero, kLargoMostrado, kLargoCaja);
    anoto(Tipo::Informacion, texto);
    if (!hay_pantalla())
        return;
    muestro_caja(QMessageBox::Information, QStringLiteral("Información"), texto, QMessageBox::Ok);
}

// Enter answers "No": the safe answer of a question whose "Sí" deletes,
// throws work away or keeps something doubtful (a number whose check digit
// fails) is never one habitual key away. Escape answers "No" too.
bool Mensajes::confirmacion(const QString& entero)
{
    const QString texto = para_mostrar(entero, kLargoMostrado, kLargoCaja);
    anoto(Tipo::Confirmacion, texto);
    if (!respuestas.isEmpty())
        return respuestas.takeFirst();
    if (!hay_pantalla())
        return false;
    return muestro_caja(QMessageBox::Question, QStringLiteral("Confirmación"), texto, QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::No)
           == QMessageBox::Yes;
}

int Mensajes::pregunto(const QString& entero, const QStringList& botones, int por_defecto)
{
    const QString texto = para_mostrar(entero, kLargoMostrado, kLargoCaja);
    historial.append({Tipo::Confirmacion, texto, botones});
    if (!botones_entrada.isEmpty()) {
        const qsizetype i = botones.indexOf(botones_entrada.takeFirst());
        return i >= 0 ? int(i) : por_defecto;
    }
    if (!hay_pantalla())
        return por_defecto;
    restauro_cursor_para_mostrar();
    const QString titulo = QStringLiteral("Confirmación");
    QMessageBox caja(QMessageBox::Question, titulo, texto, QMessageBox::NoButton, QApplication::activeWindow());
    caja.setObjectName(QStringLiteral("caja_mensaje"));
    QList<QPushButton*> puestos;
    for (const QString& b : botones)
        puestos << caja.addButton(b, QMessageBox::ActionRole);
    if (por_defecto >= 0 && por_defecto < puestos.size()) {
        caja.setDefaultButton(puestos.at(por_defecto));
        caja.setEscapeButton(puestos.at(por_defecto));
    }
    ancho_para_titulo(caja, titulo);
    caja.exec();
    const qsizetype i = puestos.indexOf(qobject_cast<QPushButton*>(caja.clickedButton()));
    return i >= 0 ? int(i) : por_defecto;
}

void Mensajes::error_sistema(const QString& entero)
{
    const QString contenido = para_mostrar(entero, kLargoLineaSistema, kLargoSistema);
    anoto(Tipo::ErrorSistema, contenido);
    if (!hay_pantalla())
        return;
    restauro_cursor_para_mostrar();
    QDialog ventana(QApplication::activeWindow());
    ventana.setWindowTitle(QStringLiteral("Error de sistema"));
    ventana.resize(612, 335);
    auto* capa = new QVBoxLayout(&ventana);
    auto* memo = new QPlainTextEdit(&ventana);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setPlainText(contenido);
    capa->addWidget(memo);
    auto* panel = new QWidget(&ventana);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(24);
    capa->addWidget(panel);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        ventana.move(s->availableGeometry().center() - ventana.rect().center());
    ventana.exec();
}

bool Mensajes::pido_texto(const QString& titulo, const QString& entera, QString& valor, bool oculto)
{
    const QString etiqueta = para_mostrar(entera, kLargoMostrado, kLargoCaja);
    anoto(Tipo::Entrada, etiqueta);
    if (!textos_entrada.isEmpty()) {
        valor = textos_entrada.takeFirst();
        return true;
    }
    if (!hay_pantalla())
        return false;
    restauro_cursor_para_mostrar();
    QInputDialog pedido(QApplication::activeWindow());
    pedido.setObjectName(QStringLiteral("pido_texto"));
    pedido.setWindowTitle(titulo);
    pedido.setLabelText(etiqueta);
    pedido.setTextEchoMode(oculto ? QLineEdit::Password : QLineEdit::Normal);
    pedido.setTextValue(valor);
    pedido.setOkButtonText(QStringLiteral("&Aceptar"));
    pedido.setCancelButtonText(QStringLiteral("&Cancelar"));
    ancho_para_titulo(pedido, titulo);
    if (pedido.exec() != QDialog::Accepted)
        return false;
    valor = pedido.textValue();
    return true;
}

bool Mensajes::elijo_carpeta(const QString& titulo, QString& carpeta)
{
    anoto(Tipo::Carpeta, titulo);
    if (!textos_entrada.isEmpty()) {
        carpeta = textos_entrada.takeFirst();
        return true;
    }
    if (!hay_pantalla())
        return false;
    const QString elegida =
        elijo_en_dialogo(QFileDialog::Directory, QStringLiteral("elijo_carpeta"), titulo, carpeta, QString());
    if (elegida.isEmpty())
        return false;
    carpeta = elegida;
    return true;
}

bool Mensajes::elijo_archivo(const QString& titulo, const QString& filtro, QString& archivo)
{
    anoto(Tipo::Archivo, titulo);
    if (!textos_entrada.isEmpty()) {
        archivo = textos_entrada.takeFirst();
        return true;
    }
    if (!hay_pantalla())
        return false;
    const QString elegido =
        elijo_en_dialogo(QFileDialog::ExistingFile, QStringLiteral("elijo_archivo"), titulo, archivo, filtro);
    if (elegido.isEmpty())
        return false;
    archivo = elegido;
    return true;
}

} // namespace korvanda

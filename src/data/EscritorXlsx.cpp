#include "EscritorXlsx.h"

#include "ArchivosSalida.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QPalette>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

namespace korvanda {

// ---------------------------------------------------------------- colours

namespace {
QPalette::ColorRole rol_sistema(int indice, QPalette::ColorGroup& grupo)
{
    grupo = QPalette::Active;
    switch (indice) {
    case 5: return QPalette::Base;                     // window
    case 7: case 8: case 9: return QPalette::WindowText; // menu, window and caption text
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 16: return QPalette::Mid;                     // button shadow
    case 17: grupo = QPalette::Disabled; return QPalette::Text; // grey text
    case 18: case 19: return QPalette::ButtonText;
    case 20: case 22: return QPalette::Light;
    case 21: return QPalette::Shadow;
    case 23: return QPalette::ToolTipText;
    case 24: return QPalette::ToolTipBase;
    case 15: return QPalette::Button;                  // button face
    default: return QPalette::Window;
    }
}
} // namespace

int color_a_rgb(int color_windows)
{
    const quint32 c = quint32(color_windows);
    if ((c & 0xFF000000u) == 0xFF000000u) {
        QPalette::ColorGroup grupo;
        const QPalette::ColorRole rol = rol_sistema(int(c & 0xFFu), grupo);
        const QPalette paleta = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                    ? QGuiApplication::palette()
                                    : QPalette();
        return int(paleta.color(grupo, rol).rgb() & 0xFFFFFFu);
    }
    if (c & 0xFF000000u)
        return -1; // "none" and "default" colours carry no colour of their own
    return int(((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu));
}

// ---------------------------------------------------------------- styles

bool EstiloCelda::vacio() const
{
    return fondo < 0 && fuente.isEmpty() && tamano <= 0 && color_letra < 0 && !negrita && !cursiva &&
           alineacion == 0 && formato.isEmpty() && !borde_arriba && !borde_abajo && !borde_izquierda &&
           !borde_derecha;
}

QString EstiloCelda::clave() const
{
    return QStringList{QString::number(fondo), fuente, QString::number(tamano, 'g', 17), QString::number(color_letra),
                       QString::number(negrita), QString::number(cursiva), QString::number(alineacion), formato,
                       QString::number(int(borde_arriba) | int(borde_abajo) << 1 | int(borde_izquierda) << 2 |
                                       int(borde_derecha) << 3),
                       QString::number(borde_estilo), QString::number(borde_color)}
        .join(QChar(0x1F));
}

QString formato_con_decimales(int decimales, bool miles)
{
    QString f = miles ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimales > 0)
        f += QLatin1Char('.') + QString(decimales, QLatin1Char('0'));
    return f;
}

bool leo_fecha_dia_primero(const QString& texto, QDateTime& fecha, bool con_hora)
{
    static const QRegularExpression solo_fecha(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    static const QRegularExpression fecha_hora(
        QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})(?: (\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch m = (con_hora ? fecha_hora : solo_fecha).match(texto);
    if (!m.hasMatch())
        return false;
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid())
        return false;
    QTime t(0, 0);
    if (con_hora && m.lastCapturedIndex() >= 5 && !m.captured(4).isEmpty()) {
        t = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
        if (!t.isValid())
            return false;
    }
    fecha = QDateTime(d, t);
    return true;
}

// ---------------------------------------------------------------- writer

namespace {
lxw_color_t color_lxw(int rgb)
{
    // 0 means "unset" to libxlsxwriter
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : lxw_color_t(rgb);
}
} // namespace

TEscritorXlsx::TEscritorXlsx(const QString& archivo) : archivo_(QFileInfo(archivo).absoluteFilePath())
{
    const QFileInfo fi(archivo_);
    if (!fi.absoluteDir().exists())
        throw EErrorPlanilla(QStringLiteral("No existe la carpeta %1").arg(fi.absolutePath()).toStdString());
    // The workbook is written beside its final name and moved there at the
    // end, so an existing file is replaced only by a complete one.
    // a name near the longest a folder takes leaves room for the marks
    QTemporaryFile t(fi.absoluteDir().filePath(QStringLiteral(".~") + corto_nombre(fi.completeBaseName(), 200) +
                                               QStringLiteral("XXXXXX")));
    t.setAutoRemove(false);
    if (!t.open())
        throw EErrorPlanilla(QStringLiteral("No se puede escribir en la carpeta %1: %2")
                                 .arg(fi.absolutePath(), t.errorString())
                                 .toStdString());
    temporal_ = t.fileName();
    t.close();
    libro_ = workbook_new(QFile::encodeName(temporal_).constData());
    if (!libro_) {
        QFile::remove(temporal_);
        throw EErrorPlanilla("No se pudo crear el libro");
    }
}

TEscritorXlsx::~TEscritorXlsx()
{
    if (libro_)
        lxw_workbook_free(libro_);
    if (!temporal_.isEmpty())
        QFile::remove(temporal_);
}

lxw_worksheet* TEscritorXlsx::AgregoHoja(const QString& nombre)
{
    const QByteArray n = nombre.toUtf8();
    lxw_worksheet* h = workbook_add_worksheet(libro_, nombre.isEmpty() ? nullptr : n.constData());
    if (!h)
        throw EErrorPlanilla(QStringLiteral("El nombre de hoja \"%1\" no es válido").arg(nombre).toStdString());
    return h;
}

void TEscritorXlsx::verifico(int error, int fila, int columna) const
{
    if (error == LXW_NO_ERROR)
        return;
    throw EErrorPlanilla(QStringLiteral("Celda fila %1, columna %2: %3")
                             .arg(fila + 1)
                             .arg(columna + 1)
                             .arg(QString::fromUtf8(lxw_strerror(lxw_error(error))))
                             .toStdString());
}

lxw_format* TEscritorXlsx::formato(const EstiloCelda& e)
{
    if (e.vacio())
        return nullptr;
    const QString clave = e.clave();
    if (lxw_format* f = formatos_.value(clave))
        return f;
    lxw_format* f = workbook_add_format(libro_);
    if (e.fondo >= 0) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, color_lxw(e.fondo));
    }
    if (!e.fuente.isEmpty())
        format_set_font_name(f, e.fuente.toUtf8().constData());
    if (e.tamano > 0)
        format_set_font_size(f, e.tamano);
    if (e.color_letra >= 0)
        format_set_font_color(f, color_lxw(e.color_letra));
    if (e.negrita)
        format_set_bold(f);
    if (e.cursiva)
        format_set_italic(f);
    switch (e.alineacion) {
    case 1: format_set_align(f, LXW_ALIGN_LEFT); break;
    case 2: format_set_align(f, LXW_ALIGN_CENTER); break;
    case 3: format_set_align(f, LXW_ALIGN_RIGHT); break;
    default: break;
    }
    if (!e.formato.isEmpty())
        format_set_num_format(f, e.formato.toUtf8().constData());
    const uint8_t borde = uint8_t(e.borde_estilo);
    if (e.borde_arriba) format_set_top(f, borde);
    if (e.borde_abajo) format_set_bottom(f, borde);
    if (e.borde_izquierda) format_set_left(f, borde);
    if (e.borde_derecha) format_set_right(f, borde);
    if (e.borde_color >= 0 && (e.borde_arriba || e.borde_abajo || e.borde_izquierda || e.borde_derecha))
        format_set_border_color(f, color_lxw(e.borde_color));
    formatos_.insert(clave, f);
    return f;
}

void TEscritorXlsx::Texto(lxw_worksheet* hoja, int fila, int columna, const QString& texto, const EstiloCelda& estilo)
{
    verifico(worksheet_write_string(hoja, lxw_row_t(fila), lxw_col_t(columna), texto.toUtf8().constData(),
                                    formato(estilo)),
             fila, columna);
}

void TEscritorXlsx::Numero(lxw_worksheet* hoja, int fila, int columna, double valor, const EstiloCelda& estilo)
{
    verifico(worksheet_write_number(hoja, lxw_row_t(fila), lxw_col_t(columna), valor, formato(estilo)), fila,
             columna);
}

void TEscritorXlsx::Fecha(lxw_worksheet* hoja, int fila, int columna, const QDateTime& valor,
                          const EstiloCelda& estilo)
{
    const QDate d = valor.date();
    const QTime t = valor.time();
    lxw_datetime dt{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
    verifico(worksheet_write_datetime(hoja, lxw_row_t(fila), lxw_col_t(columna), &dt, formato(estilo)), fila,
             columna);
}

void TEscritorXlsx::Logico(lxw_worksheet* hoja, int fila, int columna, bool valor, const EstiloCelda& estilo)
{
    verifico(worksheet_write_boolean(hoja, lxw_row_t(fila), lxw_col_t(columna), valor ? 1 : 0, formato(estilo)),
             fila, columna);
}

void TEscritorXlsx::Formula(lxw_worksheet* hoja, int fila, int columna, const QString& formula,
                            const EstiloCelda& estilo)
{
    verifico(worksheet_write_formula(hoja, lxw_row_t(fila), lxw_col_t(columna), formula.toUtf8().constData(),
                                     formato(estilo)),
             fila, columna);
}

void TEscritorXlsx::Vacio(lxw_worksheet* hoja, int fila, int columna, const EstiloCelda& estilo)
{
    if (estilo.vacio()) {
        verifico(fila < 0 || columna < 0 ? LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE : LXW_NO_ERROR, fila, columna);
        return;
    }
    verifico(worksheet_write_blank(hoja, lxw_row_t(fila), lxw_col_t(columna), formato(estilo)), fila, columna);
}

void TEscritorXlsx::AnchoColumna(lxw_worksheet* hoja, int columna, double ancho)
{
    // the last width given to a column wins
    anchos_[hoja][columna] = ancho;
}

void TEscritorXlsx::AltoFila(lxw_worksheet* hoja, int fila, double alto)
{
    altos_[hoja][fila] = alto;
}

namespace {

// `ruta` (the workbook being written, or its folder with O_DIRECTORY) on the
// disk, or the workbook `libro` is refused: a power cut must not leave a name
// over an empty file, nor bring the old workbook back.
void asiento(const QString& ruta, int tipo, const QString& libro)
{
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDONLY | O_CLOEXEC | tipo);
    const bool asentado = fd >= 0 && ::fsync(fd) == 0;
    const int codigo = errno;
    if (fd >= 0)
        ::close(fd);
    if (!asentado)
        throw EErrorPlanilla(
            QStringLiteral("No se pudo asentar %1 en el disco: %2").arg(libro, QString::fromLocal8Bit(std::strerror(codigo)))
                .toStdString());
}

} // namespace

void TEscritorXlsx::Cierro()
{
    for (auto h = anchos_.cbegin(); h != anchos_.cend(); ++h)
        for (auto c = h.value().cbegin(); c != h.value().cend(); ++c)
            verifico(worksheet_set_column(h.key(), lxw_col_t(c.key()), lxw_col_t(c.key()), c.value(), nullptr), 0,
                     c.key());
    for (auto h = altos_.cbegin(); h != altos_.cend(); ++h)
        for (auto f = h.value().cbegin(); f != h.value().cend(); ++f)
            verifico(worksheet_set_row(h.key(), lxw_row_t(f.key()), f.value(), nullptr), f.key(), 0);
    lxw_workbook* libro = libro_;
    libro_ = nullptr;
    const lxw_error error = workbook_close(libro);
    if (error != LXW_NO_ERROR)
        throw EErrorPlanilla(QStringLiteral("No se pudo escribir %1: %2")
                                 .arg(archivo_, QString::fromUtf8(lxw_strerror(error)))
                                 .toStdString());
    QFile::setPermissions(temporal_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ReadOther);
    // its bytes reach the disk before its name does: renamed first, a power
    // cut could leave the name over an empty or partial workbook
    asiento(temporal_, 0, archivo_);
    if (std::rename(QFile::encodeName(temporal_).constData(), QFile::encodeName(archivo_).constData()) != 0)
        throw EErrorPlanilla(
            QStringLiteral("No se pudo reemplazar %1: %2").arg(archivo_, QString::fromLocal8Bit(std::strerror(errno)))
                .toStdString());
    temporal_.clear();
    // the new name lives in the folder: synced, a power cut cannot bring the
    // old workbook back
    asiento(QFileInfo(archivo_).absolutePath(), O_DIRECTORY, archivo_);
}

} // namespace korvanda

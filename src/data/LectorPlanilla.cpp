#include "LectorPlanilla.h"

#include "ArchivoElegido.h"
#include "Funciones_Generales.h"
#include "LectorXlsx.h"

#include <QDateTime>
#include <QFile>
#include <QHash>

#include <freexl.h>
#include <unistd.h>

namespace korvanda {

QString TLectorPlanilla::Texto(int fila, int columna) const
{
    const QVariant v = Valor(fila, columna);
    switch (v.typeId()) {
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("VERDADERO") : QStringLiteral("FALSO");
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        return d.time() == QTime(0, 0) ? d.toString(QStringLiteral("dd/MM/yyyy"))
                                       : d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    default: return v.toString();
    }
}

bool TLectorPlanilla::Numero(int fila, int columna, double& valor) const
{
    const QVariant v = Valor(fila, columna);
    if (v.typeId() == QMetaType::Double) {
        valor = v.toDouble();
        return true;
    }
    return v.typeId() == QMetaType::QString && leo_numero(v.toString(), valor);
}

int columna_planilla(const QString& letras)
{
    int n = 0;
    for (const QChar c : letras.trimmed().toUpper()) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return 0;
        n = n * 26 + (c.unicode() - 'A' + 1);
    }
    return n;
}

namespace {

class TPlanillaXlsx : public TLectorPlanilla {
public:
    TLectorXlsx lector;
    int UltimaFila() const override { return lector.UltimaFila(); }
    int UltimaColumna() const override { return lector.UltimaColumna(); }
    QVariant Valor(int fila, int columna) const override { return lector.Valor(fila, columna); }
};

// FreeXL's failures in words: the codes themselves tell the user nothing.
QString motivo_freexl(int codigo)
{
    switch (codigo) {
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("el archivo no existe o no se puede abrir");
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("no hay memoria suficiente para leerlo");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        // an .xlsx saved with a password is such a container too
        return QStringLiteral("no contiene un libro de Excel que se pueda leer: está protegido con contraseña o no es "
                              "un libro de Excel");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET: return QStringLiteral("usa una codificación de caracteres que no se puede leer");
    case FREEXL_NULL_HANDLE:
    case FREEXL_INVALID_HANDLE:
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX:
    case FREEXL_BIFF_UNSELECTED_SHEET: return QStringLiteral("el archivo está dañado o no tiene hojas que se puedan leer");
    default: return QStringLiteral("el archivo está dañado");
    }
}

// Cell places FreeXL may set aside for all the sheets together: it sizes each
// sheet by what the sheet declares, so a few bytes can ask for gigabytes.
// Far above any real manifest workbook.
constexpr quint64 kMaximoLugaresXls = 4000000;

// The workbook through FreeXL's `abre` (freexl_open, or freexl_open_info that
// loads no cell); nullptr, with the reason in words, when it cannot.
const void* abro_xls(int (*abre)(const char*, const void**), const QByteArray& camino, const QString& archivo,
                     QString& error)
{
    const void* h = nullptr;
    const int r = abre(camino.constData(), &h);
    if (r == FREEXL_OK && h)
        return h;
    if (h)
        freexl_close(h);
    // FreeXL answers OK without a workbook when it gives up on what the file
    // declares (millions of shared texts it will not set aside)
    error = QStringLiteral("No se puede leer el libro de Excel %1: %2")
                .arg(archivo, r == FREEXL_OK ? QStringLiteral("la biblioteca que lee los libros .xls (FreeXL) no lo pudo "
                                                              "abrir: el archivo está dañado o declara más textos o "
                                                              "celdas de los que un libro puede tener")
                                             : motivo_freexl(r));
    return nullptr;
}

// The sheets' declared sizes and the password, read without loading a cell.
bool reviso_xls(const QByteArray& camino, const QString& archivo, QString& error)
{
    const void* h = abro_xls(freexl_open_info, camino, archivo, error);
    if (!h)
        return false;
    unsigned int valor = 0;
    if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &valor) == FREEXL_OK && valor == FREEXL_BIFF_OBFUSCATED) {
        freexl_close(h);
        error = QStringLiteral("No se puede leer el libro de Excel %1: está protegido con contraseña").arg(archivo);
        return false;
    }
    unsigned int hojas = 0;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &hojas);
    quint64 lugares = 0;
    for (unsigned int i = 0; i < hojas; ++i) {
        unsigned int filas = 0;
        unsigned short columnas = 0;
        if (freexl_select_active_worksheet(h, static_cast<unsigned short>(i)) == FREEXL_OK
            && freexl_worksheet_dimensions(h, &filas, &columnas) == FREEXL_OK)
            lugares += quint64(filas) * columnas;
    }
    freexl_close(h);
    if (lugares > kMaximoLugaresXls) {
        error = QStringLiteral("No se puede leer el libro de Excel %1: sus hojas declaran %2 celdas, más de las %3 que "
                               "admite un libro")
                    .arg(archivo)
                    .arg(lugares)
                    .arg(kMaximoLugaresXls);
        return false;
    }
    return true;
}

// FreeXL reads cell by cell from its own copy of the sheet; the cells are
// taken once into memory so the file is closed as soon as it was read.
class TPlanillaXls : public TLectorPlanilla {
public:
    bool abro(const QString& archivo, QString& error)
    {
        // FreeXL opens the file by its name: it is looked at first
        if (!reviso_elegido(archivo, kTopeLibro, error))
            return false;
        const QByteArray camino = QFile::encodeName(archivo);
        if (!reviso_xls(camino, archivo, error))
            return false;
        const void* h = abro_xls(freexl_open, camino, archivo, error);
        if (!h)
            return false;
        unsigned int filas = 0;
        unsigned short columnas = 0;
        int r = freexl_select_active_worksheet(h, 0);
        if (r == FREEXL_OK)
            r = freexl_worksheet_dimensions(h, &filas, &columnas);
        if (r != FREEXL_OK) {
            freexl_close(h);
            error = QStringLiteral("No se puede leer la primera hoja de %1: %2").arg(archivo, motivo_freexl(r));
            return false;
        }
        // a shared text is converted once, and every cell holding it shares
        // the one copy: its cost follows the file's bytes, not its cells
        QHash<const char*, QString> textos;
        for (unsigned int f = 0; f < filas; ++f)
            for (unsigned short c = 0; c < columnas; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, f, c, &v) != FREEXL_OK)
                    continue;
                const QVariant valor = convierto(v, textos);
                if (!valor.isValid())
                    continue;
                celdas_.insert(clave(int(f) + 1, int(c) + 1), valor);
                ultima_fila_ = std::max(ultima_fila_, int(f) + 1);
                ultima_columna_ = std::max(ultima_columna_, int(c) + 1);
            }
        freexl_close(h);
        return true;
    }
    int UltimaFila() const override { return ultima_fila_; }
    int UltimaColumna() const override { return ultima_columna_; }
    QVariant Valor(int fila, int columna) const override { return celdas_.value(clave(fila, columna)); }

private:
    static quint64 clave(int fila, int columna) { return (quint64(quint32(fila)) << 32) | quint32(columna); }
    static QVariant convierto(const FreeXL_CellValue& v, QHash<const char*, QString>& textos)
    {
        switch (v.type) {
        case FREEXL_CELL_INT: return double(v.value.int_value);
        case FREEXL_CELL_DOUBLE: return v.value.double_value;
        case FREEXL_CELL_TEXT: {
            const QString t = QString::fromUtf8(v.value.text_value);
            return t.isEmpty() ? QVariant() : QVariant(t);
        }
        case FREEXL_CELL_SST_TEXT: {
            // FreeXL hands every cell of a shared text the same characters
            auto it = textos.find(v.value.text_value);
            if (it == textos.end())
                it = textos.insert(v.value.text_value, QString::fromUtf8(v.value.text_value));
            return it->isEmpty() ? QVariant() : QVariant(*it);
        }
        case FREEXL_CELL_DATE:
            return QDateTime(QDate::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd")),
                             QTime(0, 0));
        case FREEXL_CELL_DATETIME:
            return QDateTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case FREEXL_CELL_TIME: return QString::fromLatin1(v.value.text_value);
        default: return {};
        }
    }
    QHash<quint64, QVariant> celdas_;
    int ultima_fila_ = 0;
    int ultima_columna_ = 0;
};

} // namespace

std::unique_ptr<TLectorPlanilla> abro_planilla(const QString& archivo, QString& error)
{
    error.clear();
    const int fd = abro_elegido(archivo, kTopeLibro, error);
    if (fd < 0)
        return nullptr;
    char bytes[8];
    const ssize_t leidos = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    const QByteArray inicio(bytes, leidos > 0 ? qsizetype(leidos) : 0);
    static const QByteArray zip("PK\x03\x04", 4);
    static const QByteArray ole2("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (inicio.startsWith(zip)) {
        auto p = std::make_unique<TPlanillaXlsx>();
        if (!p->lector.Abro(archivo)) {
            error = QStringLiteral("El archivo %1 no es un libro de Excel: %2").arg(archivo, p->lector.Error());
            return nullptr;
        }
        return p;
    }
    if (inicio == ole2) {
        auto p = std::make_unique<TPlanillaXls>();
        if (!p->abro(archivo, error))
            return nullptr;
        return p;
    }
    error = QStringLiteral("El archivo %1 no es un libro de Excel").arg(archivo);
    return nullptr;
}

} // namespace korvanda

#include "Registro.h"

#include <QSettings>

namespace korvanda {

namespace {
// Marks a key as existing even when it holds no value. A stored value name is
// always encoded (below), and no encoded name can contain "%c", so the marker
// never meets a real value.
const QString marca_clave = QStringLiteral("%clave%");
// Integers are stored as text with this prefix, so that they are told apart
// from strings; a string that happens to start with a prefix gets "sz:".
const QString prefijo_entero = QStringLiteral("dword:");
const QString prefijo_texto = QStringLiteral("sz:");
QString clave_programa_fijada;

QStringList partes(const QString& clave)
{
    QString c = clave;
    c.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return c.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

bool es_igual(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A registry value name may hold "/" and "\", which QSettings takes as group
// separators.
QString codifico_nombre(const QString& nombre)
{
    QString r;
    r.reserve(nombre.size());
    for (QChar c : nombre) {
        if (c == QLatin1Char('%'))
            r += QLatin1String("%25");
        else if (c == QLatin1Char('/'))
            r += QLatin1String("%2F");
        else if (c == QLatin1Char('\\'))
            r += QLatin1String("%5C");
        else
            r += c;
    }
    return r;
}

QString decodifico_nombre(const QString& nombre)
{
    QString r;
    r.reserve(nombre.size());
    for (qsizetype i = 0; i < nombre.size(); ++i) {
        const QStringView resto = QStringView(nombre).mid(i, 3);
        if (resto == QLatin1String("%25")) {
            r += QLatin1Char('%');
            i += 2;
        } else if (resto == QLatin1String("%2F")) {
            r += QLatin1Char('/');
            i += 2;
        } else if (resto == QLatin1String("%5C")) {
            r += QLatin1Char('\\');
            i += 2;
        } else {
            r += nombre.at(i);
        }
    }
    return r;
}

// The stored text of a value; a list (a hand-edited file with commas) reads
// back joined.
QString texto_guardado(const QSettings& s, const QString& clave)
{
    const QVariant v = s.value(clave);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

// A decimal integer with an optional sign and blanks around it; nothing else
// (no words, no hexadecimal, no decimals, no digits split by blanks).
int entero_decimal(const QString& texto, bool& ok)
{
    ok = false;
    const QString t = texto.trimmed();
    qsizetype i = 0;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
        i = 1;
    if (i >= t.size())
        return 0;
    for (qsizetype j = i; j < t.size(); ++j)
        if (t.at(j) < QLatin1Char('0') || t.at(j) > QLatin1Char('9'))
            return 0;
    return t.toInt(&ok, 10);
}

struct Destino {
    QString aplicacion;   // settings application, lower case
    QString nombre_app;   // the application part as written, for the parent key
    QStringList resto;    // key parts below the application
    bool de_programa = false;
};

Destino destino(const QString& clave, TRegistry::Raiz raiz)
{
    Destino d;
    QStringList p = partes(clave);
    if (p.size() >= 3 && es_igual(p[0], QStringLiteral("Software")) && es_igual(p[1], QStringLiteral("Quendari"))) {
        d.aplicacion = p[2].toLower();
        d.nombre_app = p[2];
        d.resto = p.mid(3);
        d.de_programa = true;
    } else {
        d.aplicacion = QStringLiteral("registro");
        d.resto = p;
    }
    if (raiz == TRegistry::HKEY_LOCAL_MACHINE)
        d.aplicacion = QStringLiteral("maquina-") + d.aplicacion;
    return d;
}

std::unique_ptr<QSettings> abro_ajustes(const QString& aplicacion)
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quendari"),
                                       aplicacion);
}

// Walks the groups of `partes`, matching each without regard to case; with
// `crear`, the missing ones are created and the last one marked. `grupo` is
// the real group path. With `raiz_marcada` the root itself is a key (an
// application's key) that exists only once created.
bool recorro(QSettings& s, const QStringList& partes_clave, bool crear, bool raiz_marcada, QString& grupo)
{
    QStringList reales;
    for (const QString& parte : partes_clave) {
        s.beginGroup(reales.join(QLatin1Char('/')));
        const QStringList hijos = s.childGroups();
        s.endGroup();
        QString real;
        for (const QString& h : hijos)
            if (es_igual(h, parte)) {
                real = h;
                break;
            }
        if (real.isEmpty()) {
            if (!crear)
                return false;
            real = parte;
        }
        reales << real;
    }
    grupo = reales.join(QLatin1Char('/'));
    if (grupo.isEmpty() && raiz_marcada) {
        // the key of the application itself: it exists once created
        if (!crear && !s.contains(marca_clave) && s.allKeys().isEmpty())
            return false;
    }
    if (crear && (!grupo.isEmpty() || raiz_marcada)) {
        bool cambio = false;
        if (raiz_marcada && !s.contains(marca_clave)) {
            s.setValue(marca_clave, QString());
            cambio = true;
        }
        if (!grupo.isEmpty()) {
            s.beginGroup(grupo);
            if (!s.contains(marca_clave)) {
                s.setValue(marca_clave, QString());
                cambio = true;
            }
            s.endGroup();
        }
        if (cambio) {
            s.sync();
            return s.status() == QSettings::NoError; // a folder that cannot be written
        }
    }
    return true;
}

bool resuelvo(const QString& clave, bool crear, TRegistry::Raiz raiz, std::unique_ptr<QSettings>& ajustes,
              QString& grupo)
{
    const Destino d = destino(clave, raiz);
    ajustes = abro_ajustes(d.aplicacion);
    if (!recorro(*ajustes, d.resto, crear, d.de_programa, grupo))
        return false;
    if (crear && d.de_programa) {
        // as in the registry, creating a key creates its parents
        auto padre = abro_ajustes(destino(QString(), raiz).aplicacion);
        QString g;
        recorro(*padre, {QStringLiteral("Software"), QStringLiteral("Quendari"), d.nombre_app}, true, false, g);
    }
    return true;
}
} // namespace

QString doy_clave_programa()
{
    // Fixed, not taken from the executable's file name: the offices' INI files
    // (Korvanda.ini), the maker's services and the version notice know the
    // program by this name, whatever the installed binary is called.
    return clave_programa_fijada.isEmpty() ? QStringLiteral("Korvanda") : clave_programa_fijada;
}

void fijo_clave_programa(const QString& clave)
{
    clave_programa_fijada = clave;
}

TRegistry::TRegistry(Raiz raiz) : raiz_(raiz) {}

TRegistry::~TRegistry()
{
    CloseKey();
}

bool TRegistry::OpenKey(const QString& clave, bool crear)
{
    CloseKey();
    std::unique_ptr<QSettings> a;
    QString g;
    if (!resuelvo(clave, crear, raiz_, a, g))
        return false;
    ajustes_ = std::move(a);
    grupo_ = g;
    if (!grupo_.isEmpty())
        ajustes_->beginGroup(grupo_);
    return true;
}

void TRegistry::CloseKey()
{
    if (ajustes_) {
        ajustes_->sync();
        ajustes_.reset();
    }
    grupo_.clear();
}

bool TRegistry::KeyExists(const QString& clave) const
{
    std::unique_ptr<QSettings> a;
    QString g;
    return resuelvo(clave, false, raiz_, a, g);
}

bool TRegistry::DeleteKey(const QString& clave)
{
    const Destino d = destino(clave, raiz_);
    std::unique_ptr<QSettings> a;
    QString g;
    if (!resuelvo(clave, false, raiz_, a, g))
        return false;
    if (g.isEmpty()) {
        if (!d.de_programa)
            return false; // the root of the registry stays
        a->clear();
        a->sync();
        auto padre = abro_ajustes(destino(QString(), raiz_).aplicacion);
        QString gp;
        if (recorro(*padre, {QStringLiteral("Software"), QStringLiteral("Quendari"), d.nombre_app}, false, false, gp)) {
            padre->remove(gp);
            padre->sync();
        }
        return true;
    }
    a->remove(g);
    a->sync();
    return true;
}

QString TRegistry::nombre_real(const QString& nombre) const
{
    if (!ajustes_ || nombre.isEmpty())
        return {};
    const QString buscado = codifico_nombre(nombre);
    const QStringList claves = ajustes_->childKeys();
    for (const QString& k : claves)
        if (k != marca_clave && es_igual(k, buscado))
            return k;
    return {};
}

bool TRegistry::ValueExists(const QString& nombre) const
{
    return !nombre_real(nombre).isEmpty();
}

bool TRegistry::ValueIsInteger(const QString& nombre) const
{
    const QString k = nombre_real(nombre);
    return !k.isEmpty() && texto_guardado(*ajustes_, k).startsWith(prefijo_entero);
}

QString TRegistry::ReadString(const QString& nombre) const
{
    const QString k = nombre_real(nombre);
    if (k.isEmpty())
        return {};
    const QString v = texto_guardado(*ajustes_, k);
    if (v.startsWith(prefijo_entero))
        return {};
    if (v.startsWith(prefijo_texto))
        return v.mid(prefijo_texto.size(), kLargoAjuste);
    return v.left(kLargoAjuste);
}

bool TRegistry::ReadInteger(const QString& nombre, int& valor) const
{
    const QString k = nombre_real(nombre);
    if (k.isEmpty())
        return false;
    const QString v = texto_guardado(*ajustes_, k);
    // Our own stored form, or a plain decimal typed by hand in the settings
    // file ("DESA=1", "PORT=3128"): both are the integer. A string written
    // through WriteString that looks like the stored form carries "sz:" and
    // stays a string.
    const QString texto = v.startsWith(prefijo_entero) ? v.mid(prefijo_entero.size()) : v;
    bool ok = false;
    const int n = entero_decimal(texto, ok);
    if (ok)
        valor = n;
    return ok;
}

void TRegistry::WriteString(const QString& nombre, const QString& valor)
{
    if (!ajustes_ || nombre.isEmpty())
        return;
    const QString k = nombre_real(nombre);
    const QString v = valor.left(kLargoAjuste);
    const bool marcar = v.startsWith(prefijo_entero) || v.startsWith(prefijo_texto);
    ajustes_->setValue(k.isEmpty() ? codifico_nombre(nombre) : k, marcar ? prefijo_texto + v : v);
    ajustes_->sync();
}

void TRegistry::WriteInteger(const QString& nombre, int valor)
{
    if (!ajustes_ || nombre.isEmpty())
        return;
    const QString k = nombre_real(nombre);
    ajustes_->setValue(k.isEmpty() ? codifico_nombre(nombre) : k, prefijo_entero + QString::number(valor));
    ajustes_->sync();
}

bool TRegistry::DeleteValue(const QString& nombre)
{
    const QString k = nombre_real(nombre);
    if (k.isEmpty())
        return false;
    ajustes_->remove(k);
    ajustes_->sync();
    return true;
}

QStringList TRegistry::GetValueNames() const
{
    if (!ajustes_)
        return {};
    QStringList r;
    for (const QString& k : ajustes_->childKeys())
        if (k != marca_clave)
            r << decodifico_nombre(k);
    return r;
}

QStringList TRegistry::GetKeyNames() const
{
    return ajustes_ ? ajustes_->childGroups() : QStringList();
}

} // namespace korvanda

#include "Registro.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace korvanda {

namespace {
const QString marca_clave = QStringLiteral("_clave_");
const QString prefijo_entero = QStringLiteral("dword:");
QString clave_programa_fijada;

QStringList partes(const QString& clave)
{
    QString c = clave;
    c.replace(QLatin1Char('/'), QLatin1Char('\\'));
    QStringList p = c.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return p;
}
} // namespace

QString doy_clave_programa()
{
    if (!clave_programa_fijada.isEmpty())
        return clave_programa_fijada;
    const QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    const QString base = QFileInfo(exe).completeBaseName();
    return base.isEmpty() ? QStringLiteral("korvanda") : base;
}

void fijo_clave_programa(const QString& clave)
{
    clave_programa_fijada = clave;
}

TRegistro::TRegistro(Raiz raiz) : raiz_(raiz) {}

TRegistro::~TRegistro()
{
    CloseKey();
}

// "Software\Quendari\<app>\<rest>" -> QSettings("Quendari", <app>), group <rest>;
// any other key -> QSettings("Quendari", "Registro"), group <key>.
bool TRegistro::resuelvo(const QString& clave, bool crear, std::unique_ptr<QSettings>& ajustes, QString& grupo) const
{
    QStringList p = partes(clave);
    QString aplicacion = QStringLiteral("Registro");
    if (p.size() >= 3 && p[0].compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0
        && p[1].compare(QLatin1String("Quendari"), Qt::CaseInsensitive) == 0) {
        aplicacion = p[2].toLower();
        p = p.mid(3);
    } else if (p.size() == 2 && p[0].compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0
               && p[1].compare(QLatin1String("Quendari"), Qt::CaseInsensitive) == 0) {
        aplicacion = QStringLiteral("quendari");
        p.clear();
    }
    if (raiz_ == HKEY_LOCAL_MACHINE)
        aplicacion = QStringLiteral("maquina-") + aplicacion;
    ajustes = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quendari"),
                                          aplicacion);
    // walk the groups, matching each part without regard to case
    QStringList reales;
    for (const QString& parte : p) {
        ajustes->beginGroup(reales.join(QLatin1Char('/')));
        const QStringList hijos = ajustes->childGroups();
        ajustes->endGroup();
        QString real;
        for (const QString& h : hijos)
            if (h.compare(parte, Qt::CaseInsensitive) == 0) {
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
    if (crear && !grupo.isEmpty()) {
        ajustes->beginGroup(grupo);
        if (!ajustes->contains(marca_clave)) {
            ajustes->setValue(marca_clave, QString());
            ajustes->sync();
        }
        ajustes->endGroup();
    }
    return true;
}

bool TRegistro::OpenKey(const QString& clave, bool crear)
{
    CloseKey();
    std::unique_ptr<QSettings> a;
    QString g;
    if (!resuelvo(clave, crear, a, g))
        return false;
    ajustes_ = std::move(a);
    grupo_ = g;
    if (!grupo_.isEmpty())
        ajustes_->beginGroup(grupo_);
    return true;
}

void TRegistro::CloseKey()
{
    if (ajustes_) {
        ajustes_->sync();
        ajustes_.reset();
    }
    grupo_.clear();
}

bool TRegistro::KeyExists(const QString& clave) const
{
    std::unique_ptr<QSettings> a;
    QString g;
    return resuelvo(clave, false, a, g);
}

bool TRegistro::DeleteKey(const QString& clave)
{
    std::unique_ptr<QSettings> a;
    QString g;
    if (!resuelvo(clave, false, a, g) || g.isEmpty())
        return false;
    a->remove(g);
    a->sync();
    return true;
}

QString TRegistro::nombre_real(const QString& nombre) const
{
    if (!ajustes_)
        return {};
    const QStringList claves = ajustes_->childKeys();
    for (const QString& k : claves)
        if (k != marca_clave && k.compare(nombre, Qt::CaseInsensitive) == 0)
            return k;
    return {};
}

bool TRegistro::ValueExists(const QString& nombre) const
{
    return !nombre_real(nombre).isEmpty();
}

bool TRegistro::ValueIsInteger(const QString& nombre) const
{
    const QString k = nombre_real(nombre);
    return !k.isEmpty() && ajustes_->value(k).toString().startsWith(prefijo_entero);
}

QString TRegistro::ReadString(const QString& nombre) const
{
    const QString k = nombre_real(nombre);
    if (k.isEmpty())
        return {};
    const QString v = ajustes_->value(k).toString();
    return v.startsWith(prefijo_entero) ? QString() : v;
}

bool TRegistro::ReadInteger(const QString& nombre, int& valor) const
{
    const QString k = nombre_real(nombre);
    if (k.isEmpty())
        return false;
    const QString v = ajustes_->value(k).toString();
    if (!v.startsWith(prefijo_entero))
        return false;
    bool ok = false;
    const int n = v.mid(prefijo_entero.size()).toInt(&ok);
    if (ok)
        valor = n;
    return ok;
}

void TRegistro::WriteString(const QString& nombre, const QString& valor)
{
    if (!ajustes_)
        return;
    const QString k = nombre_real(nombre);
    ajustes_->setValue(k.isEmpty() ? nombre : k, valor);
    ajustes_->sync();
}

void TRegistro::WriteInteger(const QString& nombre, int valor)
{
    if (!ajustes_)
        return;
    const QString k = nombre_real(nombre);
    ajustes_->setValue(k.isEmpty() ? nombre : k, prefijo_entero + QString::number(valor));
    ajustes_->sync();
}

bool TRegistro::DeleteValue(const QString& nombre)
{
    const QString k = nombre_real(nombre);
    if (k.isEmpty())
        return false;
    ajustes_->remove(k);
    ajustes_->sync();
    return true;
}

QStringList TRegistro::GetValueNames() const
{
    if (!ajustes_)
        return {};
    QStringList r = ajustes_->childKeys();
    r.removeAll(marca_clave);
    return r;
}

QStringList TRegistro::GetKeyNames() const
{
    return ajustes_ ? ajustes_->childGroups() : QStringList();
}

} // namespace korvanda

#pragma once
// The per-user registry of the program, kept in QSettings (native format,
// organisation "Quendari"). A key "Software\Quendari\<name>\<rest>" lives in
// the settings of application <name> (in lower case), group <rest>; any other
// key lives in the settings of application "registro". Key and value names
// match without regard to case, as in the registry; integers keep their type,
// and a key exists only once it has been created.

#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

namespace korvanda {

// The most characters a settings value holds, read or written: far above any
// path, host or name the program keeps there. A longer one (a settings file
// edited by hand, or by something else) is taken cut to it, so no setting
// becomes a text of megabytes in a request, a message or a list.
inline constexpr qsizetype kLargoAjuste = 4096;

class TRegistry {
public:
    enum Raiz { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };
    explicit TRegistry(Raiz raiz = HKEY_CURRENT_USER);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // "\" separates the parts of a key; false when the key is missing and
    // `crear` is false.
    bool OpenKey(const QString& clave, bool crear);
    bool OpenKeyReadOnly(const QString& clave) { return OpenKey(clave, false); }
    void CloseKey();
    bool KeyExists(const QString& clave) const;
    bool DeleteKey(const QString& clave);

    // On the open key:
    bool ValueExists(const QString& nombre) const;
    bool ValueIsInteger(const QString& nombre) const;
    QString ReadString(const QString& nombre) const;        // "" when missing or not a string; at most kLargoAjuste
    // the stored integer, or a plain decimal text typed by hand in the settings
    // file; false when missing or not an integer
    bool ReadInteger(const QString& nombre, int& valor) const;
    void WriteString(const QString& nombre, const QString& valor); // cut to kLargoAjuste
    void WriteInteger(const QString& nombre, int valor);
    bool DeleteValue(const QString& nombre);
    QStringList GetValueNames() const;
    QStringList GetKeyNames() const;

private:
    QString nombre_real(const QString& nombre) const;
    Raiz raiz_;
    std::unique_ptr<QSettings> ajustes_;
    QString grupo_;
};

// The program key under which the settings, the INI file and the maker's
// services know the program: "Korvanda", whatever the executable is called.
QString doy_clave_programa();
// Benchmarks keep their settings apart under a key of their own.
void fijo_clave_programa(const QString& clave);

} // namespace korvanda

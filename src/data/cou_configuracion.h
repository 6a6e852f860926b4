#pragma once
// Settings of the program: values under the program's registry key, INI files
// read through their registry cache, the program's version, and the settings
// record over CONFIGURACION, VALIDACIONES and config01.

#include "AnchosColumnas.h"
#include "DBobj.h"
#include "QndQuery.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class QTreeWidget;

namespace korvanda {

// ---- per-program registry values ("Software\Quendari\<program key>")
QString leo_valor_programa(const QString& nombre);
void grabo_valor_programa(const QString& nombre, const QString& valor);
// 0 when the key or the value is missing or not an integer; a missing value
// under an existing key is created as 0.
int leo_entero_programa(const QString& nombre);
// Access layer of the database ("DBD"); "FDC" is stored when none is set.
QString doy_motor_bd();
// Documents go to the customs authority's test environment ("DESA" = 1).
bool es_desarrollo();

// ---- the running program
// Writes "Path" and "Version" of the running executable under its key.
void registro_version();
// The first `partes` numbers of the program's version joined with ".".
QString doy_version(int partes);
// From 20 December to 6 January inclusive.
bool es_navidad(const QDate& fecha = QDate::currentDate());

// ---- INI files, read through their cache "Software\Quendari\<base>\Ini\<section>"
// `archivo` empty: the program's own INI file (program key + ".ini"). The
// cache keeps what the program's windows chose (grabo_ini) and copies of
// values read from the file.
QString leo_ini(const QString& archivo, const QString& seccion, const QString& clave);
// Writes the cache only; the INI file is never written.
void grabo_ini(const QString& archivo, const QString& seccion, const QString& clave, const QString& valor);
// The value as the file holds it, never the cache: for what starts a program
// (its name, arguments, folder) or names who sends to customs, which no
// window of the program sets. A value cached for it (by a version that read
// the file from the folder it was started in) is dropped.
QString leo_ini_del_archivo(const QString& archivo, const QString& seccion, const QString& clave);

// Where an INI file is found: its file name (a folder given with it is not
// followed) in the first of carpetas_configuracion() that holds it; "" when
// none does. `archivo` empty means the program's own INI file.
QString busco_archivo_ini(const QString& archivo);
// Where the file is read, as the last paragraph of a message: its name,
// then each folder on a line of its own, the user's first.
QString donde_se_lee_ini(const QString& archivo);
// The value of `clave` in section `seccion` of an INI file: the text after the
// first "=" of the section's first line whose key matches without regard to
// case, trimmed. False (and "") when the file, the section or the key is missing.
bool busco_en_ini(const QString& camino, const QString& seccion, const QString& clave, QString& valor);

// ---- the settings record
class __conf_validacion {
public:
    QString campo;       // a waybill field name
    bool validar = false;
};

class __conf_validaciones {
public:
    __conf_validacion* add();
    __conf_validacion* getitem(int indice) const { return items_.at(size_t(indice)).get(); }
    int Count() const { return int(items_.size()); }
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<__conf_validacion>> items_;
};

class __configuracion {
public:
    explicit __configuracion(DBConn* db);
    __configuracion(const __configuracion&) = delete;
    __configuracion& operator=(const __configuracion&) = delete;

    void cargo();
    void salvo();
    void cargo_validaciones(QTreeWidget* lista) const;
    void actualizo_validaciones(QTreeWidget* lista);
    bool valido(const QString& campo) const;
    int doy_ultima_act_online();

    std::unique_ptr<TQndQuery> cons;
    QString declarante;
    QString casilla;
    QString ruc;
    QString prefijo;
    bool agrega_prefijo = false;
    bool quitar_espacios = false;
    int cliente_msg_imp = 0;
    int cliente_msg_exp = 0;
    bool lugar_guia_igual_manif = false;
    bool sustituir_especiales = false;
    QString car_especiales;
    QString email;
    __conf_validaciones validaciones;
    QString dir_in;
    QString dir_out;
    QString dir_temp;
    QString dir_resp;
    QString userdna;
    QString passdna;
    int tipo_envio_dna = 0;
    int cantEnvios = 0;
    bool usar_firmador_externo = false;
    int Id_firmador_externo = 0;
    QString Addr_firmador_externo;
    bool enviar_a_desa = false;
    bool salvar_resp = false;
    bool tieneVelmora = false;
    QString dirExpoExcel;

private:
    // A CONFIGURACION text as a literal, cut to the width of its column
    // (PostgreSQL refuses an over-long text).
    QString literal(const QString& columna, const QString& texto) const;
    TAnchosColumnas anchos_;
    TAnchosColumnas anchos_validaciones_;
};

namespace g {
extern __configuracion* configuracion;
}

} // namespace korvanda

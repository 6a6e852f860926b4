#include "BaseDePrueba.h"
#include "Mensajes.h"
#include "Obj_Ini_Config.h"
#include "Registro.h"
#include "cou_configuracion.h"
#include "version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTreeWidget>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

const QString clave_programa = QStringLiteral("Software\\Quendari\\Korvanda");

// The program's INI file as a user edits it on Windows: CR LF lines,
// Windows-1252 text, blanks around "=", the same key in two sections.
const QByteArray ini_de_prueba = "; configuracion\r\n"
                                 "[DHL]\r\n"
                                 "ENTRADA=/dhl/in\r\n"
                                 "\r\n"
                                 "[VAN]\r\n"
                                 "SALIDA = /srv/out \r\n"
                                 "temporal=/srv/tmp\r\n"
                                 "DIRRESP=C:\\resp=1\r\n"
                                 "[OTRA]\r\n"
                                 "ENTRADA=/otra/in\r\n"
                                 "TEXTO=A\xf1o \x80\r\n"
                                 "[ CON BLANCOS ]\r\n"
                                 "CLAVE=x\r\n"
                                 "  [PLANILLA]  \r\n"
                                 "TIPO = 1\r\n";

void escribo(const QString& camino, const QByteArray& bytes)
{
    QFile f(camino);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray leo(const QString& camino)
{
    QFile f(camino);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Registry values of a key, read without the procedures under test.
QString cache(const QString& clave, const QString& nombre, bool* existe = nullptr)
{
    TRegistry r;
    const bool abierta = r.OpenKey(clave, false);
    if (existe)
        *existe = abierta && r.ValueExists(nombre);
    return abierta ? r.ReadString(nombre) : QString();
}

void borro_registro()
{
    TRegistry r;
    for (const char* k : {"Software\\Quendari\\Korvanda", "Software\\Quendari\\otro", "Software\\Quendari\\aduana"})
        r.DeleteKey(QString::fromLatin1(k));
}

// Each test starts the program in a folder of its own, with the user's and
// the system's settings folders empty (the system's one of the test) and the
// program's registry key removed.
class CarpetaPropia {
public:
    CarpetaPropia()
    {
        anterior_ = QDir::currentPath();
        carpeta_ = carpeta_vacia(QStringLiteral("cwd"));
        sistema_ = carpeta_vacia(QStringLiteral("xdg_sistema"));
        habia_dirs_ = qEnvironmentVariableIsSet("XDG_CONFIG_DIRS");
        dirs_ = qgetenv("XDG_CONFIG_DIRS");
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(sistema_));
        QDir(usuario()).removeRecursively();
        QDir().mkpath(usuario());
        QDir().mkpath(sistema());
        QDir::setCurrent(carpeta_);
        borro_registro();
    }
    ~CarpetaPropia()
    {
        QDir::setCurrent(anterior_);
        QDir(carpeta_).removeRecursively();
        QDir(usuario()).removeRecursively();
        QDir(sistema_).removeRecursively();
        if (habia_dirs_)
            qputenv("XDG_CONFIG_DIRS", dirs_);
        else
            qunsetenv("XDG_CONFIG_DIRS");
        borro_registro();
    }
    // the program's INI file in the user's settings folder
    QString ini() const { return usuario() + QStringLiteral("/Korvanda.ini"); }
    static QString usuario()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/korvanda");
    }
    QString sistema() const { return sistema_ + QStringLiteral("/korvanda"); }
    // the folder the program was started from
    QString inicio() const { return carpeta_; }

private:
    QString anterior_;
    QString carpeta_;
    QString sistema_;
    bool habia_dirs_ = false;
    QByteArray dirs_;
};

class IniTest : public ::testing::Test {
protected:
    CarpetaPropia carpeta;
};

} // namespace

// ---------------------------------------------------------------- INI files

TEST_F(IniTest, LecturaDelArchivoPropio)
{
    escribo(carpeta.ini(), ini_de_prueba);
    struct Caso {
        const char* seccion;
        const char* clave;
        QString esperado;
    };
    const Caso casos[] = {
        {"VAN", "SALIDA", "/srv/out"},               // blanks around "=" and at the end
        {"van", "Temporal", "/srv/tmp"},             // section and key without regard to case
        {"VAN", "DIRRESP", "C:\\resp=1"},            // only the first "=" separates
        {"VAN", "ENTRADA", ""},                      // not taken from the next section
        {"DHL", "ENTRADA", "/dhl/in"},               // the same key in another section
        {"OTRA", "ENTRADA", "/otra/in"},
        {"OTRA", "TEXTO", QString::fromUtf8("Año €")}, // Windows-1252
        {"CON BLANCOS", "CLAVE", ""},                // blanks inside the brackets are part of the name
        {"PLANILLA", "TIPO", "1"},                   // blanks around the header line
        {"FALTA", "CLAVE", ""},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(leo_ini("", c.seccion, c.clave), c.esperado) << c.seccion << "/" << c.clave;
        EXPECT_EQ(leo_ini_cfg("", c.seccion, c.clave), c.esperado) << c.seccion << "/" << c.clave;
    }
    // a value found is copied into the cache; a missing one leaves an empty value there
    EXPECT_EQ(cache(clave_programa + "\\Ini\\VAN", "SALIDA"), "/srv/out");
    bool existe = false;
    EXPECT_EQ(cache(clave_programa + "\\Ini\\VAN", "ENTRADA", &existe), "");
    EXPECT_TRUE(existe);
}

TEST_F(IniTest, LaCacheManda)
{
    escribo(carpeta.ini(), ini_de_prueba);
    const QString clave = clave_programa + "\\Ini\\VAN";
    EXPECT_EQ(leo_ini("", "VAN", "SALIDA"), "/srv/out");

    grabo_ini("", "VAN", "SALIDA", "/cache/out");
    EXPECT_EQ(leo_ini("", "VAN", "SALIDA"), "/cache/out");
    EXPECT_EQ(leo(carpeta.ini()), ini_de_prueba); // the file is never written

    // an emptied cache value reads the file again and is filled from it
    grabo_ini("", "VAN", "SALIDA", "");
    EXPECT_EQ(leo_ini("", "VAN", "SALIDA"), "/srv/out");
    EXPECT_EQ(cache(clave, "SALIDA"), "/srv/out");

    // a cache value of the wrong type reads as empty and the file's value replaces it
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey(clave, false));
        r.WriteInteger("TEMPORAL", 3);
    }
    EXPECT_EQ(leo_ini("", "VAN", "TEMPORAL"), "/srv/tmp");
    EXPECT_EQ(cache(clave, "TEMPORAL"), "/srv/tmp");
}

TEST_F(IniTest, ArchivoFaltanteOIlegible)
{
    // no INI file at all
    EXPECT_EQ(leo_ini("", "VAN", "SALIDA"), "");
    EXPECT_EQ(leo_ini_cfg("", "VAN", "SALIDA"), "");
    EXPECT_EQ(busco_archivo_ini(""), "");
    // a folder in the place of the file
    ASSERT_TRUE(QDir().mkpath(carpeta.ini()));
    EXPECT_EQ(leo_ini("", "VAN", "SALIDA"), "");

    // a named file that exists nowhere still keeps what is written to its cache
    grabo_ini("otro.ini", "SETUP", "ADUANA", "12");
    EXPECT_EQ(cache("Software\\Quendari\\otro\\Ini\\SETUP", "ADUANA"), "12");
    EXPECT_EQ(leo_ini("otro.ini", "setup", "aduana"), "12");
}

// Settings files are read only where the program keeps them: the user's
// settings folder, then the system's. One in the folder the program was
// started from, or in a folder named with the file, is never read.
TEST_F(IniTest, SoloDeLasCarpetasDeConfiguracion)
{
    for (const char* nombre : {"Korvanda.ini", "aduana.ini", "VUVUZ.INI"})
        escribo(carpeta.inicio() + "/" + nombre, "[VAN]\nSALIDA=/de/la/carpeta/de/inicio\n"
                                                 "[IMPORTACION]\nEXE_NAME=/usr/bin/touch\n"
                                                 "[CONFIGSOAP]\nUSER=ajeno\n");
    QDir().mkpath(carpeta.inicio() + "/sub");
    escribo(carpeta.inicio() + "/sub/otro.ini", "[SETUP]\nADUANA=5\n");
    for (const char* nombre : {"", "aduana.ini", "VUVUZ.INI", "sub/otro.ini", "./Korvanda.ini"})
        EXPECT_EQ(busco_archivo_ini(nombre), "") << nombre;
    EXPECT_EQ(leo_ini("", "VAN", "SALIDA"), "");
    EXPECT_EQ(leo_ini_cfg("", "VAN", "SALIDA"), "");
    EXPECT_EQ(leo_ini_del_archivo("", "IMPORTACION", "EXE_NAME"), "");
    EXPECT_EQ(leo_ini_del_archivo("aduana.ini", "CONFIGSOAP", "USER"), "");
    EXPECT_EQ(leo_ini("sub/otro.ini", "SETUP", "ADUANA"), "");
    // nothing of them reached the cache either
    bool existe = false;
    EXPECT_EQ(cache(clave_programa + "\\Ini\\VAN", "SALIDA", &existe), "");

    // the system's folder when the user's has none; a name given with a
    // folder is looked for by its name there
    escribo(carpeta.sistema() + "/otro.ini", "[SETUP]\nADUANA=7\n");
    escribo(carpeta.sistema() + "/Korvanda.ini", "[VAN]\nTEMPORAL=/del/sistema\nSALIDA=/del/sistema\n");
    EXPECT_EQ(busco_archivo_ini("sub/otro.ini"), carpeta.sistema() + "/otro.ini");
    EXPECT_EQ(leo_ini("sub/otro.ini", "SETUP", "ADUANA"), "7");
    EXPECT_EQ(cache("Software\\Quendari\\otro\\Ini\\SETUP", "ADUANA"), "7");
    EXPECT_EQ(leo_ini_cfg("", "VAN", "TEMPORAL"), "/del/sistema");
    // the user's wins over the system's
    escribo(carpeta.ini(), "[VAN]\nSALIDA=/del/usuario\n");
    EXPECT_EQ(busco_archivo_ini(""), carpeta.ini());
    EXPECT_EQ(leo_ini("", "VAN", "SALIDA"), "/del/usuario");
    EXPECT_EQ(leo_ini_cfg("", "VAN", "TEMPORAL"), "");

    // the message says where the file is read
    const QString donde = donde_se_lee_ini("aduana.ini");
    EXPECT_TRUE(donde.contains("aduana.ini")) << donde.toStdString();
    EXPECT_TRUE(donde.contains(CarpetaPropia::usuario())) << donde.toStdString();
    EXPECT_TRUE(donde.contains(carpeta.sistema())) << donde.toStdString();
    EXPECT_FALSE(donde.contains(carpeta.inicio())) << donde.toStdString();
    EXPECT_EQ(dir_windows_cfg(), carpeta.sistema());
}

// What starts a program or names who sends is read from the file every
// time: a value in the cache (an older version's copy of a file read from
// wherever it was started) is neither used nor kept.
TEST_F(IniTest, LoQueSeEjecutaNoSaleDeLaCache)
{
    grabo_ini("", "IMPORTACION", "EXE_NAME", "/usr/bin/touch");
    grabo_ini("aduana.ini", "CONFIGSOAP", "USER", "de_la_cache");
    EXPECT_EQ(leo_ini_del_archivo("", "IMPORTACION", "EXE_NAME"), "");
    EXPECT_EQ(leo_ini_del_archivo("aduana.ini", "CONFIGSOAP", "USER"), "");
    bool existe = true;
    cache(clave_programa + "\\Ini\\IMPORTACION", "EXE_NAME", &existe);
    EXPECT_FALSE(existe);
    cache("Software\\Quendari\\aduana\\Ini\\CONFIGSOAP", "USER", &existe);
    EXPECT_FALSE(existe);

    escribo(carpeta.ini(), "[IMPORTACION]\nEXE_NAME=/opt/importador\n");
    escribo(CarpetaPropia::usuario() + "/aduana.ini", "[CONFIGSOAP]\nUSER=del_archivo\n");
    grabo_ini("", "IMPORTACION", "EXE_NAME", "/usr/bin/touch");
    EXPECT_EQ(leo_ini_del_archivo("", "IMPORTACION", "EXE_NAME"), "/opt/importador");
    EXPECT_EQ(leo_ini_del_archivo("aduana.ini", "CONFIGSOAP", "USER"), "del_archivo");
    // and it copies nothing into the cache
    cache(clave_programa + "\\Ini\\IMPORTACION", "EXE_NAME", &existe);
    EXPECT_FALSE(existe);
}

TEST_F(IniTest, ValoresCfg)
{
    escribo(carpeta.ini(), ini_de_prueba);
    const QString clave = "Software\\Quendari\\KORVANDA\\CFG\\PLANILLA";
    EXPECT_EQ(leo_valor_cfg("PLANILLA", "TIPO"), "1");
    // reading creates nothing, neither the CFG key nor an INI cache
    EXPECT_FALSE(TRegistry().KeyExists(clave));
    EXPECT_FALSE(TRegistry().KeyExists(clave_programa));

    grabo_valor_cfg("PLANILLA", "TIPO", "0");
    EXPECT_EQ(cache(clave, "TIPO"), "0");
    EXPECT_EQ(leo_valor_cfg("planilla", "tipo"), "0");
    // an empty value falls back to the file
    grabo_valor_cfg("PLANILLA", "TIPO", "");
    EXPECT_EQ(leo_valor_cfg("PLANILLA", "TIPO"), "1");
    EXPECT_EQ(cache(clave, "TIPO"), "");
}

TEST(CamposCfg, SeparoYDoyCampo)
{
    struct Caso {
        const char* texto;
        QStringList campos;
    };
    const Caso casos[] = {
        {"a;b;c", {"a", "b", "c"}},
        {"a;b;", {"a", "b"}},           // a blank last field is left out
        {"a; ;c", {"a", " ", "c"}},     // not one in the middle
        {"a; ", {"a"}},
        {"a;\"b;c\";d", {"a", "b;c", "d"}},
        {"", {}},
    };
    for (const Caso& c : casos) {
        QStringList lista{"antes"};
        separo_en_lista(lista, c.texto, ';');
        EXPECT_EQ(lista, QStringList{"antes"} + c.campos) << c.texto;
    }
    EXPECT_EQ(doy_campo_cfg("a; b ;c", 2, ';', true), "b");
    EXPECT_EQ(doy_campo_cfg("a; b ;c", 2, ';', false), " b ");
    EXPECT_EQ(doy_campo_cfg("a;b", 3, ';', true), "");
    EXPECT_EQ(doy_campo_cfg("", 1, ';', true), "");
}

// ---------------------------------------------------------------- per-program values

TEST_F(IniTest, ValoresDelPrograma)
{
    EXPECT_EQ(leo_valor_programa("MailClient"), "");
    EXPECT_EQ(leo_entero_programa("tipo_planilla"), 0);
    EXPECT_FALSE(TRegistry().KeyExists(clave_programa)); // reading a missing key creates nothing

    grabo_valor_programa("MailClient", "Thunderbird");
    EXPECT_EQ(leo_valor_programa("mailclient"), "Thunderbird");

    // the key exists now: a missing integer is created as 0
    EXPECT_EQ(leo_entero_programa("tipo_planilla"), 0);
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey(clave_programa, false));
        int n = -1;
        EXPECT_TRUE(r.ReadInteger("tipo_planilla", n));
        EXPECT_EQ(n, 0);
        r.WriteInteger("SAVEREQUESTWS", 5);
    }
    EXPECT_EQ(leo_entero_programa("saverequestws"), 5);
    // an integer value reads as an empty text
    EXPECT_EQ(leo_valor_programa("SAVEREQUESTWS"), "");

    // a value that is not an integer reads as 0 and is left as it is
    grabo_valor_programa("Ancho", "abc");
    EXPECT_EQ(leo_entero_programa("Ancho"), 0);
    EXPECT_EQ(leo_valor_programa("Ancho"), "abc");
}

TEST_F(IniTest, MotorDeBaseDeDatos)
{
    EXPECT_EQ(doy_motor_bd(), "FDC");
    EXPECT_EQ(cache(clave_programa, "DBD"), "FDC");
    grabo_valor_programa("DBD", "ADO");
    EXPECT_EQ(doy_motor_bd(), "ADO");
    grabo_valor_programa("DBD", "");
    EXPECT_EQ(doy_motor_bd(), "FDC");
    EXPECT_EQ(cache(clave_programa, "DBD"), "FDC");
}

TEST_F(IniTest, DesaDistintoDeUnoEsFalso)
{
    EXPECT_FALSE(es_desarrollo()); // no key
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(clave_programa, true));
    EXPECT_FALSE(es_desarrollo()); // no value
    int n = -1;
    EXPECT_TRUE(r.ReadInteger("DESA", n));
    EXPECT_EQ(n, 0);
    r.WriteInteger("DESA", 2);
    EXPECT_FALSE(es_desarrollo());
    r.WriteString("DESA", "2");
    EXPECT_FALSE(es_desarrollo());
    r.WriteString("DESA", "1"); // typed by hand in the settings file
    EXPECT_TRUE(es_desarrollo());
    r.WriteString("DESA", "si");
    EXPECT_FALSE(es_desarrollo());
    EXPECT_EQ(r.ReadString("DESA"), "si"); // the user's text is left as it is
    r.WriteInteger("desa", 1);
    EXPECT_TRUE(es_desarrollo());
}

// ---------------------------------------------------------------- the running program

#define TEXTO2(x) #x
#define TEXTO(x) TEXTO2(x)

TEST(Version, PartesDeLaVersion)
{
    const QString mayor = QString::number(QByteArray(TEXTO(KORVANDA_VERSION_MAJOR)).toInt());
    const QString menor = QString::number(QByteArray(TEXTO(KORVANDA_VERSION_MINOR)).toInt());
    EXPECT_EQ(doy_version(2), mayor + "." + menor);
    EXPECT_EQ(doy_version(4), QStringLiteral(KORVANDA_VERSION));
    EXPECT_EQ(doy_version(4).count('.'), 3);
    EXPECT_EQ(doy_version(1), mayor);
    EXPECT_EQ(doy_version(0), "");
    EXPECT_EQ(doy_version(-1), "");
}

TEST_F(IniTest, RegistroDeLaVersion)
{
    registro_version();
    EXPECT_EQ(cache(clave_programa, "Path"), QCoreApplication::applicationFilePath());
    EXPECT_EQ(cache(clave_programa, "Version"), doy_version(4));
    EXPECT_TRUE(TRegistry().KeyExists("Software\\Quendari"));
}

// The offices' INI files, the registry key and the maker's services know the
// program as "Korvanda", whatever the installed executable is called (here the
// test program).
TEST_F(IniTest, ClaveDelProgramaFijaSinImportarElEjecutable)
{
    ASSERT_NE(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(), "Korvanda");
    EXPECT_EQ(doy_clave_programa(), "Korvanda");

    // the INI file is Korvanda.ini; one named after the executable is not read
    escribo(CarpetaPropia::usuario() + "/" + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                ".ini",
            "[VAN]\r\nENTRADA=/del/ejecutable\r\n");
    EXPECT_EQ(leo_ini("", "VAN", "ENTRADA"), "");
    EXPECT_EQ(busco_archivo_ini(""), "");
    escribo(carpeta.ini(), "[VAN]\r\nENTRADA=/de/korvanda\r\n");
    EXPECT_EQ(QFileInfo(busco_archivo_ini("")).fileName(), "Korvanda.ini");
    EXPECT_EQ(leo_ini("", "VAN", "ENTRADA"), "/de/korvanda");

    // values of the program and the version go under the same key
    grabo_valor_programa("MailClient", "x");
    registro_version();
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("Software\\Quendari", false));
    EXPECT_EQ(r.GetKeyNames().filter("orvanda"), QStringList{"Korvanda"});
}

TEST(Navidad, DesdeEl20DeDiciembreAl6DeEnero)
{
    struct Caso {
        QDate fecha;
        bool navidad;
    };
    const Caso casos[] = {
        {QDate(2024, 12, 19), false}, {QDate(2024, 12, 20), true}, {QDate(2024, 12, 31), true},
        {QDate(2025, 1, 1), true},    {QDate(2025, 1, 6), true},   {QDate(2025, 1, 7), false},
        {QDate(2025, 6, 20), false},  {QDate(2025, 2, 3), false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(es_navidad(c.fecha), c.navidad) << c.fecha.toString(Qt::ISODate).toStdString();
}

// ---------------------------------------------------------------- the settings record

namespace {

class ConfiguracionTest : public BaseDePrueba {
protected:
    void SetUp() override
    {
        BaseDePrueba::SetUp();
        if (IsSkipped())
            return;
        carpeta = std::make_unique<CarpetaPropia>();
    }
    void TearDown() override
    {
        carpeta.reset();
        BaseDePrueba::TearDown();
    }

    // The settings tables as the database holds them.
    void creo_tablas(bool con_email = true)
    {
        ejecuto(QStringLiteral("create table CONFIGURACION (lugar varchar(100), garante varchar(100), "
                               "declarante varchar(100), prefijo varchar(100), agrega_prefijo integer, "
                               "quitar_espacios integer, salvar_resp integer, cliente_msg_imp integer, "
                               "cliente_msg_exp integer, lugar_guia integer, sustituir_especiales integer, "
                               "car_especiales varchar(1), tipo_envio_dna integer, usar_firmador_externo integer, "
                               "Id_firmador_externo integer, Addr_firmador_externo varchar(240), "
                               "userdna varchar(100), passdna varchar(100), cantEnvios integer, velmora integer")
                + (con_email ? QStringLiteral(", email varchar(240))") : QStringLiteral(")")));
        ejecuto("create table VALIDACIONES (campo varchar(40), validar integer)");
    }

    std::unique_ptr<CarpetaPropia> carpeta;
};
KORVANDA_MOTORES(ConfiguracionTest);

} // namespace

TEST_P(ConfiguracionTest, PrimeraCargaCreaLaFila)
{
    creo_tablas(false);
    {
        __configuracion c(db.get());
        EXPECT_EQ(entero("select count(*) from CONFIGURACION"), 1);
        EXPECT_EQ(c.ruc, "");
        EXPECT_EQ(c.declarante, "");
        EXPECT_FALSE(c.agrega_prefijo);
        EXPECT_EQ(c.cantEnvios, 0);
        EXPECT_EQ(c.validaciones.Count(), 0);
        EXPECT_EQ(c.dir_in, "");
        c.cargo();
        EXPECT_EQ(entero("select count(*) from CONFIGURACION"), 1);
    }
    // the column email was added
    EXPECT_EQ(valor("select email from CONFIGURACION"), "");
    __configuracion otra(db.get());
    EXPECT_EQ(entero("select count(*) from CONFIGURACION"), 1);
}

TEST_P(ConfiguracionTest, SalvoYCargo)
{
    creo_tablas();
    escribo(carpeta->ini(), ini_de_prueba);
    {
        __configuracion c(db.get());
        EXPECT_EQ(c.dir_out, "/srv/out");
        EXPECT_EQ(c.dir_temp, "/srv/tmp");
        c.casilla = "CAS01";
        c.declarante = "O'Brien & Hijos";
        c.ruc = "213456780017";
        c.prefijo = "AB'";
        c.agrega_prefijo = true;
        c.quitar_espacios = true;
        c.lugar_guia_igual_manif = true;
        c.salvar_resp = true;
        c.cliente_msg_imp = 2;
        c.cliente_msg_exp = 3;
        c.tipo_envio_dna = 1;
        c.cantEnvios = 4;
        c.sustituir_especiales = true;
        c.tieneVelmora = true;
        c.car_especiales = "-";
        c.email = "garante@example.com";
        c.userdna = "usuario";
        c.passdna = "cla've";
        c.dir_in = "/nuevo/in";
        c.dir_out = "/nuevo/out";
        c.dir_temp = "";
        c.dir_resp = "/nuevo/resp";
        c.dirExpoExcel = "/nuevo/excel";
        c.salvo();
    }
    EXPECT_EQ(valor("select declarante from CONFIGURACION"), "O'Brien & Hijos");
    EXPECT_EQ(entero("select cantEnvios from CONFIGURACION"), 4);
    EXPECT_EQ(leo(carpeta->ini()), ini_de_prueba); // the INI file is not written

    auto otra = otra_conexion();
    __configuracion c(otra.get());
    EXPECT_EQ(c.casilla, "CAS01");
    EXPECT_EQ(c.declarante, "O'Brien & Hijos");
    EXPECT_EQ(c.ruc, "213456780017");
    EXPECT_EQ(c.prefijo, "AB'");
    EXPECT_TRUE(c.agrega_prefijo);
    EXPECT_TRUE(c.quitar_espacios);
    EXPECT_TRUE(c.lugar_guia_igual_manif);
    EXPECT_TRUE(c.salvar_resp);
    EXPECT_EQ(c.cliente_msg_imp, 2);
    EXPECT_EQ(c.cliente_msg_exp, 3);
    EXPECT_EQ(c.tipo_envio_dna, 1);
    EXPECT_EQ(c.cantEnvios, 4);
    EXPECT_TRUE(c.sustituir_especiales);
    EXPECT_TRUE(c.tieneVelmora);
    EXPECT_EQ(c.car_especiales, "-");
    EXPECT_EQ(c.email, "garante@example.com");
    EXPECT_EQ(c.userdna, "usuario");
    EXPECT_EQ(c.passdna, "cla've");
    EXPECT_EQ(c.dir_in, "/nuevo/in");
    EXPECT_EQ(c.dir_out, "/nuevo/out");
    EXPECT_EQ(c.dir_temp, "/srv/tmp"); // an emptied cache value falls back to the file
    EXPECT_EQ(c.dir_resp, "/nuevo/resp");
    EXPECT_EQ(c.dirExpoExcel, "/nuevo/excel");
}

TEST_P(ConfiguracionTest, FlagsYFirmadorExterno)
{
    creo_tablas();
    ejecuto("insert into CONFIGURACION (garante, agrega_prefijo, quitar_espacios, velmora, usar_firmador_externo, "
            "Id_firmador_externo, Addr_firmador_externo) values ('1', 2, 0, 1, 1, 3, 'https://firma')");
    __configuracion c(db.get());
    EXPECT_FALSE(c.agrega_prefijo); // only 1 is true
    EXPECT_FALSE(c.quitar_espacios);
    EXPECT_TRUE(c.tieneVelmora);
    EXPECT_TRUE(c.usar_firmador_externo);
    EXPECT_EQ(c.Id_firmador_externo, 3);
    EXPECT_EQ(c.Addr_firmador_externo, "https://firma");
    // the external signer is set elsewhere: storing leaves it alone
    c.usar_firmador_externo = false;
    c.Id_firmador_externo = 0;
    c.Addr_firmador_externo = "otra";
    c.salvo();
    EXPECT_EQ(entero("select usar_firmador_externo from CONFIGURACION"), 1);
    EXPECT_EQ(entero("select Id_firmador_externo from CONFIGURACION"), 3);
    EXPECT_EQ(valor("select Addr_firmador_externo from CONFIGURACION"), "https://firma");
    EXPECT_EQ(entero("select agrega_prefijo from CONFIGURACION"), 0);
}

TEST_P(ConfiguracionTest, TextoLargoSeCortaAlAnchoDeLaColumna)
{
    creo_tablas();
    __configuracion c(db.get());
    c.declarante = QString(150, 'x');
    c.car_especiales = "#!";
    c.salvo();
    EXPECT_EQ(valor("select declarante from CONFIGURACION"), QString(100, 'x'));
    EXPECT_EQ(valor("select car_especiales from CONFIGURACION"), "#");
}

TEST_P(ConfiguracionTest, DesaDistintoDeUnoEsFalso)
{
    creo_tablas();
    {
        __configuracion c(db.get());
        EXPECT_FALSE(c.enviar_a_desa); // missing
    }
    struct Caso {
        int desa;
        bool esperado;
    };
    for (const Caso& caso : {Caso{1, true}, Caso{2, false}, Caso{0, false}, Caso{-1, false}}) {
        {
            TRegistry r;
            ASSERT_TRUE(r.OpenKey(clave_programa, true));
            r.WriteInteger("DESA", caso.desa);
        }
        __configuracion c(db.get());
        EXPECT_EQ(c.enviar_a_desa, caso.esperado) << caso.desa;
    }
}

TEST_P(ConfiguracionTest, ValidoSinDistinguirMayusculas)
{
    creo_tablas();
    ejecuto("insert into VALIDACIONES (campo, validar) values ('pais', 0)");
    ejecuto("insert into VALIDACIONES (campo, validar) values ('PAIS', 1)");
    ejecuto("insert into VALIDACIONES (campo, validar) values ('Master', 0)");
    ejecuto("insert into VALIDACIONES (campo, validar) values ('embarque', 2)");
    __configuracion c(db.get());
    ASSERT_EQ(c.validaciones.Count(), 4);
    EXPECT_EQ(c.validaciones.getitem(2)->campo, "MASTER");
    EXPECT_TRUE(c.valido("pais"));
    EXPECT_TRUE(c.valido("Pais"));
    EXPECT_FALSE(c.valido("MASTER"));
    EXPECT_FALSE(c.valido("EMBARQUE")); // only 1 validates
    EXPECT_FALSE(c.valido("DESCARGA"));
}

TEST_P(ConfiguracionTest, ListaDeValidaciones)
{
    creo_tablas();
    ejecuto("insert into VALIDACIONES (campo, validar) values ('PAIS', 1)");
    ejecuto("insert into VALIDACIONES (campo, validar) values ('MASTER', 0)");
    __configuracion c(db.get());
    QTreeWidget lista;
    new QTreeWidgetItem(&lista, QStringList{"viejo"});
    c.cargo_validaciones(&lista);
    ASSERT_EQ(lista.topLevelItemCount(), 2);
    EXPECT_EQ(lista.topLevelItem(0)->text(0), "PAIS");
    EXPECT_EQ(lista.topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(lista.topLevelItem(1)->text(0), "MASTER");
    EXPECT_EQ(lista.topLevelItem(1)->checkState(0), Qt::Unchecked);

    lista.topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    lista.topLevelItem(1)->setCheckState(0, Qt::Checked);
    auto* nuevo = new QTreeWidgetItem(&lista, QStringList{"descarga"});
    nuevo->setCheckState(0, Qt::Checked);
    c.actualizo_validaciones(&lista);
    EXPECT_TRUE(c.valido("DESCARGA"));
    EXPECT_FALSE(c.valido("PAIS"));
    EXPECT_EQ(entero("select count(*) from VALIDACIONES"), 2); // written by the next salvo
    c.salvo();

    EXPECT_EQ(entero("select count(*) from VALIDACIONES"), 3);
    EXPECT_EQ(valor("select validar from VALIDACIONES where campo = 'DESCARGA'"), "1");
    __configuracion otra(db.get());
    ASSERT_EQ(otra.validaciones.Count(), 3);
    const QStringList orden{"PAIS", "MASTER", "DESCARGA"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(otra.validaciones.getitem(i)->campo, orden[i]);
    EXPECT_FALSE(otra.valido("pais"));
    EXPECT_TRUE(otra.valido("master"));
    EXPECT_TRUE(otra.valido("descarga"));
}

TEST_P(ConfiguracionTest, FalloAMitadDeSalvoNoCambiaNada)
{
    creo_tablas();
    ejecuto("insert into CONFIGURACION (garante, declarante) values ('1', 'antes')");
    ejecuto("insert into VALIDACIONES (campo, validar) values ('PAIS', 1)");
    __configuracion c(db.get());
    c.declarante = "despues";
    c.dir_in = "/no/llega";
    // a field name that cannot be stored: the inserts fail after the update ran
    c.validaciones.add()->campo = "MASTER";
    ejecuto("drop table VALIDACIONES");
    ejecuto("create table VALIDACIONES (campo varchar(40), validar integer, extra integer not null)");
    EXPECT_THROW(c.salvo(), EDatabaseError);
    EXPECT_EQ(valor("select declarante from CONFIGURACION"), "antes");
    EXPECT_FALSE(db->en_transaccion());
    EXPECT_EQ(leo_ini("", "VAN", "ENTRADA"), ""); // the folders are stored only after the tables
}

TEST_P(ConfiguracionTest, UltimaActualizacionEnLinea)
{
    creo_tablas();
    __configuracion c(db.get());
    EXPECT_EQ(c.doy_ultima_act_online(), 0); // no config01: created
    EXPECT_EQ(valor("select count(*) from config01"), "0");
    EXPECT_EQ(valor("select ult_act, CONT_ASO, ULT_ONLINE from config01"), "");
    EXPECT_EQ(c.doy_ultima_act_online(), 0); // empty
    ejecuto("insert into config01 (ult_act, CONT_ASO, ULT_ONLINE) values (1, 2, 7)");
    EXPECT_EQ(c.doy_ultima_act_online(), 7);
}

TEST_P(ConfiguracionTest, ErrorDeBaseLlegaAlLlamador)
{
    // CONFIGURACION without a column that the record reads
    ejecuto("create table CONFIGURACION (garante varchar(100))");
    ejecuto("create table VALIDACIONES (campo varchar(40), validar integer)");
    ejecuto("insert into CONFIGURACION (garante) values ('1')");
    EXPECT_THROW(__configuracion c(db.get()), EDatabaseError);
}

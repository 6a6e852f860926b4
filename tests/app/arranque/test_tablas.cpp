// The base schema of a new office, the numbered schema steps and the start
// form: on SQLite and PostgreSQL.

#include "BaseDePrueba.h"
#include "Mensajes.h"
#include "Registro.h"
#include "cou_cliente.h"
#include "cou_configuracion.h"
#include "cou_reglas.h"
#include "inicio.h"
#include "tablas.h"

#include <QFile>
#include <QLabel>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QCoreApplication>
#include <QtGlobal>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// The statements that a start logged as skipped.
QStringList omitidas;

// Keeps the text of each warning that opens with the skipped-statement prefix and drops all else.
// Nothing is passed on to the earlier handler, so other Qt output of a test stays silent while
// this one is installed.
void anoto_mensaje(QtMsgType tipo, const QMessageLogContext&, const QString& texto)
{
    if (tipo == QtWarningMsg && texto.startsWith(QLatin1String("Sentencia omitida")))
        omitidas << texto;
}

// Fixture for tests of one start on one database. A test either builds the finished schema with
// preparo_base_nueva or stops at a version with base_en_version, changes the data it cares about,
// and runs arranco. What the start did is then read back through three channels: the database
// itself, the texts in Mensajes and the list omitidas.
class Esquema : public BaseDePrueba {
protected:
    // The base fixture goes first because the rest of the test needs its db and alias. Messages
    // and skipped statements are emptied since tests compare them as whole lists, and DBD is
    // blanked so that an engine written by another test does not choose the access layer of this
    // one.
    void SetUp() override
    {
        BaseDePrueba::SetUp();
        Mensajes::limpio();
        omitidas.clear();
        anterior_ = qInstallMessageHandler(anoto_mensaje);
        grabo_valor_programa(QStringLiteral("DBD"), QString());
    }
    void TearDown() override
    {
        // The handler goes back before anything is torn down, so a warning raised by the clean-up
        // reaches the earlier handler and is not counted as a skipped statement.
        qInstallMessageHandler(anterior_);
        // a start creates the program's objects; they must not outlive the
        // test (the next one of the process starts on a database of its own)
        destruyo_objetos_globales();
        BaseDePrueba::TearDown();
    }

    // A database of an office at version v: the base tables, then the steps
    // up to v, as earlier starts left it.
    void base_en_version(int v)
    {
        if (!es_postgres())
            ejecuto(QStringLiteral("PRAGMA synchronous=OFF"));
        // The base tables stand for version_base, so the loop begins one above it. With v equal to
        // version_base no step runs. The version is written after each step, which leaves CONFIG01
        // at v when the loop ends.
        creo_tablas_base(db.get());
        TQndQuery q(db.get());
        for (int n = version_base + 1; n <= v; ++n) {
            corro_paso(n, &q);
            grabo_version(&q, n);
        }
        // Statements skipped while the past was being built are forgotten here, so omitidas later
        // holds just those of the start under test.
        omitidas.clear();
    }

    int version() { return entero(QStringLiteral("select ult_act from CONFIG01")); }

    // Asks the engine itself: the condition 1=0 returns no rows, so just the names have to
    // resolve, and an EDatabaseError is read as absent. Passing "*" as the column turns it into a
    // test for the table. Unquoted names match in either case on both engines, so the spelling of
    // a column need not follow the schema.
    bool hay_columna(const QString& tabla, const QString& columna)
    {
        try {
            valor(QStringLiteral("select ") + columna + QStringLiteral(" from ") + tabla + QStringLiteral(" where 1=0"));
            return true;
        } catch (const EDatabaseError&) {
            return false;
        }
    }

    // Runs the start form on this test's database.
    int arranco(Tt& t) { return t.FormCreate(); }
    // The start gets its database by name, as from the command line, and not through the db
    // pointer of the fixture. What it wrote is then read back over the fixture's own connection.
    QStringList parametros() const { return {QStringLiteral("/ALIAS=") + alias}; }

    QtMessageHandler anterior_ = nullptr;
};
KORVANDA_MOTORES(Esquema);

TEST_P(Esquema, UnaBaseNuevaLlegaALaUltimaVersionConSusDatos)
{
    // In SQLite this setting belongs to the connection and not to the file, so it has to be read
    // before and after the build over the same connection for the comparison to mean something.
    const QString sincronia = es_postgres() ? QString() : valor(QStringLiteral("PRAGMA synchronous"));
    preparo_base_nueva(db.get());
    // the disk waits left out while the schema was built are back
    if (!es_postgres()) {
        EXPECT_EQ(valor(QStringLiteral("PRAGMA synchronous")), sincronia);
    }

    EXPECT_EQ(version(), version_ultima);
    // version() reads ult_act without a condition, so a second row would leave it open which
    // version the office has.
    EXPECT_EQ(entero(QStringLiteral("select count(*) from CONFIG01")), 1);
    // the simplified declarations' table is missing at step 29 (its own
    // classes create it later, with the step's column): nothing is skipped
    EXPECT_TRUE(omitidas.isEmpty()) << omitidas.join(QLatin1Char('\n')).toStdString();

    // shipment types: the rows of the steps, with their weight bands and dates
    struct Fila {
        int codigo;
        const char* letra;
        double maxpeso;
        const char* hasta;
    };
    // Dates are yyyyMMdd texts, which sort as dates do. Types 6 and 7 end on 20180423, and types
    // 11 and 12 take over from the next day, 20180424, so the old and the new set do not overlap
    // on a day.
    const Fila filas[] = {{7, "F", 999999, "20180423"}, {9, "H", 999999, "20400101"}, {10, "R", 999999, "20400101"},
                          {11, "I", 20, "20400101"},    {12, "F", 0, "20400101"},      {6, "E", 999999, "20180423"}};
    for (const Fila& f : filas) {
        const QString w = QStringLiteral(" from TIPO_ENVIOS where codigo=") + QString::number(f.codigo);
        EXPECT_EQ(valor(QStringLiteral("select codigoDNA") + w), QLatin1String(f.letra)) << f.codigo;
        // Compared as a number, so that the way an engine writes a float as text (20 or 20.0)
        // makes no difference.
        EXPECT_DOUBLE_EQ(valor(QStringLiteral("select maxpeso") + w).toDouble(), f.maxpeso) << f.codigo;
        EXPECT_EQ(valor(QStringLiteral("select hasta") + w), QLatin1String(f.hasta)) << f.codigo;
    }
    EXPECT_EQ(valor(QStringLiteral("select texto from TIPO_ENVIOS where codigo=10")),
              QStringLiteral("ENCOMIENDAS NO EXPRESAS SIN INFORMACIÓN"));
    EXPECT_EQ(valor(QStringLiteral("select desde from TIPO_ENVIOS where codigo=11")), QStringLiteral("20180424"));
    EXPECT_EQ(valor(QStringLiteral("select texto from TIPO_ENVIOS where codigo=3")), QStringLiteral("ENVIOS ENTRE U$S 50 Y U$S 200"));
    // In SQL a comparison with null is not true, so a type without a lower weight or a start date
    // would drop out of a query that filters by range.
    EXPECT_EQ(entero(QStringLiteral("select count(*) from TIPO_ENVIOS where minpeso is null or desde is null")), 0);

    // every column that the records read or write is there
    const QStringList conocimientos = {QStringLiteral("padre"), QStringLiteral("monedaflete"), QStringLiteral("valorflete"),
                                       QStringLiteral("noexpresa"), QStringLiteral("mailconsig"), QStringLiteral("obsequio"),
                                       QStringLiteral("pagoConfirmado"), QStringLiteral("MailAgente"), QStringLiteral("TipoDocRemitente"),
                                       QStringLiteral("DocumentoRemitente"), QStringLiteral("fechaNacimientoCons"),
                                       QStringLiteral("validoFecha"), QStringLiteral("cantEncomiendas"), QStringLiteral("observacion"),
                                       QStringLiteral("sust_peli"), QStringLiteral("dnamaster"), QStringLiteral("opera")};
    for (const QString& c : conocimientos)
        EXPECT_TRUE(hay_columna(QStringLiteral("CONOCIMIENTOS"), c)) << c.toStdString();
    EXPECT_TRUE(hay_columna(QStringLiteral("CONFIGURACION"), QStringLiteral("dirExpoExcel")));
    EXPECT_TRUE(hay_columna(QStringLiteral("CLIENTES"), QStringLiteral("validoCedula")));
    EXPECT_TRUE(hay_columna(QStringLiteral("ERRORES"), QStringLiteral("tipo_err")));
    EXPECT_TRUE(hay_columna(QStringLiteral("CONOC_MERCADERIAS"), QStringLiteral("cantidad")));
    // These are checked as tables: "*" resolves whenever the table exists, whatever its columns
    // are.
    for (const char* t : {"PENDIENTES", "SUSTITUCIONES", "TIPOS_MERCADERIAS", "EMISORES_TARJETAS", "TIPOS_TARJETAS", "CONOC_PAGOS",
                          "CONOC_ASOC", "tuExportasCabezal", "tuExportasLineas", "CONOC_IMAGENES", "CONOC_VUCE",
                          "ADEUDOS_DNA"})
        EXPECT_TRUE(hay_columna(QLatin1String(t), QStringLiteral("*"))) << t;

    // the settings row took the steps' defaults
    EXPECT_EQ(entero(QStringLiteral("select count(*) from CONFIGURACION")), 1);
    EXPECT_EQ(entero(QStringLiteral("select sustituir_especiales from CONFIGURACION")), 1);
    EXPECT_EQ(valor(QStringLiteral("select car_especiales from CONFIGURACION")), QStringLiteral("-"));
    EXPECT_EQ(entero(QStringLiteral("select count(*) from VALIDACIONES")), 4);

    // reference rows
    EXPECT_EQ(valor(QStringLiteral("select nombre from TIPO_DOC_EMP where codigo=2")), QStringLiteral("CEDULA DE IDENTIDAD"));
    EXPECT_EQ(valor(QStringLiteral("select nombre from TIPO_DOC_EMP where codigo=4")), QStringLiteral("RUT"));
    EXPECT_EQ(valor(QStringLiteral("select nombre from PAISES where codigo=858")), QStringLiteral("URUGUAY"));
    EXPECT_EQ(valor(QStringLiteral("select codigo_pais from PAISES where codigo=840")), QStringLiteral("US"));
    EXPECT_EQ(valor(QStringLiteral("select nombre from PAISES where codigo=724")), QStringLiteral("ESPAÑA"));
    // A lower bound and not an exact count, so countries can be added to the list without touching
    // the test.
    EXPECT_GT(entero(QStringLiteral("select count(*) from PAISES")), 240);
    // The place '000' of a country carries the numeric code of that country: 858 here is the same
    // code under which PAISES holds URUGUAY above.
    EXPECT_EQ(entero(QStringLiteral("select CodPais from LUGARES where pais='UY' and lugar='000'")), 858);
    EXPECT_EQ(valor(QStringLiteral("select nombre from LUGARES where pais='UY' and lugar='MVD'")), QStringLiteral("MONTEVIDEO"));
    EXPECT_EQ(valor(QStringLiteral("select lugar from REF_LUGAR where codigo='UY NVP'")), QStringLiteral("UY NVP"));
    EXPECT_EQ(valor(QStringLiteral("select desde from ADUANAS where codigo=2")), QStringLiteral("19990101"));
    EXPECT_EQ(valor(QStringLiteral("select codigo from COUOPERACIONES where nombre='ENDOSO'")), QStringLiteral("E"));
    // The count is taken over the visible rows and the maximum over all rows. With 20 visible
    // columns the highest position must be 20: a gap in the numbering, or a hidden row placed
    // beyond the last visible one, breaks the equality.
    EXPECT_EQ(entero(QStringLiteral("select count(*) from VISTASCONOC where visible=1")),
              entero(QStringLiteral("select max(posicion) from VISTASCONOC")));
    // every column the waybill list shows exists
    TQndQuery q(db.get());
    q.SQL << QStringLiteral("select campo from VISTASCONOC");
    q.Open();
    QStringList campos;
    for (; !q.Eof(); q.Next())
        campos << q.FieldByName(QStringLiteral("campo")).AsString();
    q.Close();
    // All the field names go into one select, so a single name that CONOCIMIENTOS lacks makes Open
    // throw. The rows it returns do not matter.
    q.SQL = QStringList{QStringLiteral("select ") + campos.join(QLatin1Char(',')) + QStringLiteral(" from CONOCIMIENTOS")};
    EXPECT_NO_THROW(q.Open());
}

// Inserts the same key twice into each table and expects the second insert to be refused. Just the
// key column is given, so this also needs the other columns of these tables to accept being left
// out.
TEST_P(Esquema, LasClavesNumeradasSonUnicas)
{
    preparo_base_nueva(db.get());
    const std::pair<const char*, const char*> claves[] = {
        {"NUMERACION", "numero"}, {"MANIFIESTOS", "id"}, {"CLIENTES", "codigo"}, {"CONOCIMIENTOS", "id"},
        {"tuExportasCabezal", "id"}, {"TIPO_ENVIOS", "codigo"}};
    for (const auto& [tabla, clave] : claves) {
        const QString ins = QStringLiteral("insert into %1 (%2) values (777)").arg(QLatin1String(tabla), QLatin1String(clave));
        // This first insert stands outside the try block: 777 has to be free in the table, and an
        // error here ends the test and is not taken for the expected refusal.
        ejecuto(ins);
        try {
            ejecuto(ins);
            // Reached when the repeated key was accepted. The failure is not fatal, so the
            // remaining tables are still tried.
            ADD_FAILURE() << tabla << " admite la clave repetida";
        } catch (const EDatabaseError& e) {
            // Checking the kind of error matters, because any other database error, such as a
            // missing column, would also land in this catch.
            EXPECT_TRUE(e.es_clave_duplicada()) << tabla << ": " << e.Message.toStdString();
        }
    }
}

TEST_P(Esquema, TextosTanLargosComoLosQueSeEscriben)
{
    preparo_base_nueva(db.get());
    // PostgreSQL refuses a text longer than the declared varchar, while SQLite does not enforce
    // that length. On PostgreSQL the inserts themselves are therefore the test, and the size read
    // back at the end shows that nothing was cut.
    const QString t250(250, QLatin1Char('x'));
    // QString::arg replaces each occurrence of %1, so one argument fills the four text columns.
    ejecuto(QStringLiteral("insert into CONOCIMIENTOS (id, NombreCons, DireccionConsig, mailconsig, Descripcion) values (1,'%1','%1','%1','%1')").arg(t250));
    ejecuto(QStringLiteral("insert into CLIENTES (codigo, nombre, direccion, mail) values (1,'%1','%1','%1')").arg(t250));
    EXPECT_EQ(valor(QStringLiteral("select mail from CLIENTES where codigo=1")).size(), 250);
}

TEST_P(Esquema, LaBaseNuevaArrancaEnUnSoloInicioSinMensaje)
{
    // Nothing is prepared beforehand: the database is empty, and the start itself has to notice
    // that and build the schema up to the last version.
    Tt t(parametros());
    ASSERT_EQ(arranco(t), 0);
    EXPECT_TRUE(t.base_nueva());
    // Building a new base does not count as applying a step. That is why no end of the program is
    // requested and no update message appears, unlike a start on an older base.
    EXPECT_EQ(t.paso_aplicado(), 0);
    EXPECT_FALSE(t.terminacion_pedida());
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(version(), version_ultima);
    EXPECT_EQ(entero(QStringLiteral("select count(*) from TIPO_ENVIOS where codigo in (9,10,11)")), 3);
    EXPECT_EQ(g::base_datos->Alias, alias.toUpper());
}

// One start advances an existing office by one version: from 20 it goes to 21, tells the user and
// asks the program to end. The next step is left to the next start.
TEST_P(Esquema, CadaInicioAplicaUnPasoDeLaVersionGuardada)
{
    base_en_version(20);
    Tt t(parametros());
    ASSERT_EQ(arranco(t), 0);
    EXPECT_FALSE(t.base_nueva());
    EXPECT_EQ(t.paso_aplicado(), 21);
    EXPECT_TRUE(t.terminacion_pedida());
    EXPECT_EQ(version(), 21);
    EXPECT_EQ(Mensajes::textos(), QStringList{QStringLiteral("Se ha Actualizado el sistema. Actualizacion: 21")});
    EXPECT_TRUE(hay_columna(QStringLiteral("CONFIGURACION"), QStringLiteral("Addr_firmador_externo")));
    // PENDIENTES is in a finished base, so its absence here shows that the start stopped after
    // step 21 and did not run on through the later ones.
    EXPECT_FALSE(hay_columna(QStringLiteral("PENDIENTES"), QStringLiteral("*")));
}

TEST_P(Esquema, ElPaso42IndexaLasFilasDeCadaGuiaPorSuGuia)
{
    base_en_version(41);
    ejecuto("insert into CONOC_MERCADERIAS (idCono, orden, descripcion) values (7, 1, 'ROPA')");
    // Same waybill and same line number as the row before. A unique index on these columns could
    // not be built over such data, so the step has to create a plain one.
    ejecuto("insert into CONOC_MERCADERIAS (idCono, orden, descripcion) values (7, 1, 'REPETIDA')");
    Tt t(parametros());
    ASSERT_EQ(arranco(t), 0);
    EXPECT_EQ(t.paso_aplicado(), 42);
    EXPECT_EQ(version(), 42);
    // rows already stored, even with a repeated line, stay as they were
    EXPECT_EQ(entero("select count(*) from CONOC_MERCADERIAS where idCono=7"), 2);
    for (const char* indice : {"conoc_mercaderiasx01", "conoc_pagosx01", "conoc_imagenesx01", "conoc_vucex01", "conocimientosx03", "conocimientosx04"}) {
        // Each engine keeps its indexes in a catalogue of its own. PostgreSQL stores unquoted
        // names in lower case and SQLite keeps them as written, so both sides are lowered before
        // comparing.
        const QString sql = es_postgres()
            ? QStringLiteral("select count(*) from pg_indexes where lower(indexname)='%1'").arg(QLatin1String(indice))
            : QStringLiteral("select count(*) from sqlite_master where type='index' and lower(name)='%1'").arg(QLatin1String(indice));
        EXPECT_EQ(entero(sql), 1) << indice;
    }
    if (!es_postgres()) {
        // a waybill's goods are found through the index, not by reading them all
        TQndQuery q(db.get());
        // SQLite describes its access path in the detail column, naming the index when it uses
        // one. The assertion stops the test if the query did not open, as there would be no row to
        // read below.
        ASSERT_TRUE(abro_consulta(q, {"explain query plan select * from CONOC_MERCADERIAS where idCono=7 order by idCono, Orden"}));
        EXPECT_TRUE(q.FieldByName("detail").AsString().contains(QStringLiteral("CONOC_MERCADERIASX01")))
            << q.FieldByName("detail").AsString().toStdString();
    }
}

TEST_P(Esquema, ElPaso43CreaLosNumerosDnaAdeudados)
{
    base_en_version(42);
    // Absent before the start, so finding its columns afterwards is proof that step 43 made the
    // table.
    EXPECT_FALSE(hay_columna(QStringLiteral("ADEUDOS_DNA"), QStringLiteral("*")));
    Tt t(parametros());
    ASSERT_EQ(arranco(t), 0);
    EXPECT_EQ(t.paso_aplicado(), 43);
    EXPECT_EQ(version(), 43);
    for (const char* c : {"tipo", "documento", "orden", "idtransaccion", "numero", "referencia", "fecha", "hora"})
        EXPECT_TRUE(hay_columna(QStringLiteral("ADEUDOS_DNA"), QLatin1String(c))) << c;
    ejecuto("insert into ADEUDOS_DNA (tipo, documento, orden, idtransaccion, numero, referencia, fecha, hora) "
            "values ('G', 7, 0, 'AB120000000057', '123456', 'G-7', '20260101', '10:00:00')");
    EXPECT_EQ(valor("select numero from ADEUDOS_DNA where tipo='G' and documento=7 and orden=0"), "123456");
}

// Step 44: an office of before may hold two rows of one document (two
// stations wrote them at once): one stays, the one with the number, the
// other is kept as released; then one row per document, and the rules.
TEST_P(Esquema, ElPaso44DejaUnaFilaPorDocumentoYCreaLasReglas)
{
    // Version 43 has the table without the key on the document, which is what lets the repeated
    // rows below be stored at all.
    base_en_version(43);
    // The waybill the debt refers to. It is stored before the rules exist and is the row that the
    // delete at the end tries to remove.
    ejecuto("insert into CONOCIMIENTOS (id, manifiesto, numero, numerodna) values (7, 1, 'G-7', 0)");
    // Two rows share the document G/7/0: the earlier one, ending in 57, has no number and the
    // later one, ending in 58, has 123456. The third belongs to another document. After the step
    // ADEUDOS_DNA holds two rows, G/7 with 123456 and D/3, while the one ending in 57 is found in
    // ADEUDOS_DNA_LIBERADOS.
    for (const char* fila : {"('G', 7, 0, 'AB120000000057', '', 'G-7', '20260101', '10:00:00')",
                             "('G', 7, 0, 'AB120000000058', '123456', 'G-7', '20260102', '10:00:00')",
                             "('D', 3, 0, 'AB120000000059', '', 'DEX 3', '20260102', '10:00:00')"})
        ejecuto(QStringLiteral("insert into ADEUDOS_DNA (tipo, documento, orden, idtransaccion, numero, referencia, "
                               "fecha, hora) values %1")
                    .arg(QLatin1String(fila)));
    Tt t(parametros());
    ASSERT_EQ(arranco(t), 0);
    EXPECT_EQ(t.paso_aplicado(), 44);
    EXPECT_EQ(version(), 44);
    EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA where tipo='G' and documento=7"), 1);
    EXPECT_EQ(valor("select numero from ADEUDOS_DNA where tipo='G' and documento=7"), "123456");
    EXPECT_EQ(valor("select idtransaccion from ADEUDOS_DNA_LIBERADOS where tipo='G' and documento=7"), "AB120000000057");
    EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA"), 2);
    // The transaction differs from that of the stored row, so the refusal can just come from the
    // document: type, document and order are now unique together.
    EXPECT_ANY_THROW(ejecuto("insert into ADEUDOS_DNA (tipo, documento, orden, idtransaccion) values ('D', 3, 0, 'X')"));
    try {
        // a connection of the program opened after the start tells the
        // document (one opened before reads the file's fixed text)
        auto despues = otra_conexion();
        TQndQuery q(despues.get());
        q.SQL << "delete from CONOCIMIENTOS where id=7";
        q.ExecSQL();
        ADD_FAILURE() << "se borro una guia que debe su numero";
    } catch (const EDatabaseError& e) {
        // Tells a refusal by a data rule from other database errors, which would also end up in
        // this catch.
        EXPECT_TRUE(e.es_regla_de_datos());
        EXPECT_TRUE(e.Message.startsWith("No se puede eliminar la guia G-7: tiene un numero DNA pendiente (Dna: 123456"))
            << e.Message.toStdString();
    }
}

TEST_P(Esquema, ElPaso41CompletaLosNombresDeBusquedaDeLosClientesGuardados)
{
    base_en_version(40);
    // Rows 1 and 3 share a name, which must be allowed: both need the search name and both must be
    // found. Row 2 has lower case and accents, and 'José Pérez' has to become JOSE PEREZ.
    ejecuto(QString::fromUtf8("insert into CLIENTES (codigo, nombre, numero) values (1, 'MARÍA ÑÚÑEZ', '1')"));
    ejecuto(QString::fromUtf8("insert into CLIENTES (codigo, nombre, numero) values (2, 'José Pérez', '2')"));
    ejecuto(QString::fromUtf8("insert into CLIENTES (codigo, nombre, numero) values (3, 'MARÍA ÑÚÑEZ', '3')"));
    // A null name still has to get a search name that is not null, as the count further down
    // covers all the rows, this one and the empty name included.
    ejecuto("insert into CLIENTES (codigo, nombre, numero) values (4, NULL, '4')");
    ejecuto("insert into CLIENTES (codigo, nombre, numero) values (5, '', '5')");
    // A client without a code. An update that picks its row by codigo would miss it, since a
    // comparison with null is not true, so this row shows that the step reaches such clients too.
    ejecuto(QString::fromUtf8("insert into CLIENTES (codigo, nombre, numero) values (NULL, 'ÁNGEL SIN CÓDIGO', '6')"));
    Tt t(parametros());
    ASSERT_EQ(arranco(t), 0);
    EXPECT_EQ(t.paso_aplicado(), 41);
    EXPECT_EQ(version(), 41);
    auto busqueda = [&](int codigo) {
        return valor(QStringLiteral("select nombre_busqueda from CLIENTES where codigo=%1").arg(codigo));
    };
    EXPECT_EQ(busqueda(1), "MARIA NUNEZ");
    EXPECT_EQ(busqueda(2), "JOSE PEREZ");
    EXPECT_EQ(busqueda(3), "MARIA NUNEZ");
    EXPECT_EQ(entero("select count(*) from CLIENTES where nombre_busqueda is null"), 0);
    EXPECT_EQ(valor("select nombre_busqueda from CLIENTES where codigo is null"), QString("ANGEL SIN CODIGO"));
    EXPECT_EQ(valor("select nombre from CLIENTES where codigo=1"), QString::fromUtf8("MARÍA ÑÚÑEZ")); // the name itself unchanged
    const QString indice = es_postgres()
        ? QStringLiteral("select count(*) from pg_indexes where lower(indexname)='clientesx01'")
        : QStringLiteral("select count(*) from sqlite_master where type='index' and name='CLIENTESX01'");
    EXPECT_EQ(entero(indice), 1);

    __cliente c(db.get());
    QList<int> codigos;
    // Typing "maria" in lower case and without accents finds both MARÍA ÑÚÑEZ rows, which shows
    // that the filled column serves the search that the client list runs.
    for (const TFilaCliente& f : c.leo_lista("maria", QString(), 0))
        codigos << f.codigo;
    EXPECT_EQ(codigos, QList<int>({1, 3}));
}

TEST_P(Esquema, TrasUnPasoElProgramaTerminaCuandoCorreElBucleDeEventos)
{
    base_en_version(30);
    Tt t(parametros());
    ASSERT_EQ(arranco(t), 0);
    EXPECT_EQ(version(), 31);
    // the quit was queued, so start-up went on to the end; the loop ends at once
    // (the timer only keeps a broken build from hanging the test run, and ends
    // with the test: a stray exit in a later test would end every loop of it)
    QTimer tope;
    tope.setSingleShot(true);
    // Any code other than 0 would do: when the time runs out, exec returns 99 and the expectation
    // below fails, so a timeout cannot pass for a normal end.
    QObject::connect(&tope, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    tope.start(60000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_P(Esquema, SinPasoDesdeLaUltimaVersionOPosterior)
{
    // Covers the exact last version and one that a later program would have left. In both the
    // start applies no step and, above all, does not lower the stored number. A higher schema
    // number alone does not stop a start; the floor in PROGRAMA_MINIMO does that.
    for (const int v : {version_ultima, version_ultima + 5}) {
        preparo_base_nueva(db.get());
        ejecuto(QStringLiteral("update CONFIG01 set ult_act=%1 where 1=1").arg(v));
        Mensajes::limpio();
        Tt t(parametros());
        ASSERT_EQ(arranco(t), 0);
        EXPECT_EQ(t.paso_aplicado(), 0);
        EXPECT_FALSE(t.terminacion_pedida());
        EXPECT_TRUE(Mensajes::textos().isEmpty());
        EXPECT_EQ(version(), v);
    }
}

TEST_P(Esquema, UnConfig01VacioRecibeLaVersion13YElPaso14)
{
    base_en_version(13);
    // The table stays but loses its row. The start has to write version 13 itself and then apply
    // step 14, both in the same run, and leave one row and not two.
    ejecuto(QStringLiteral("delete from CONFIG01"));
    Tt t(parametros());
    ASSERT_EQ(arranco(t), 0);
    EXPECT_EQ(t.paso_aplicado(), 14);
    EXPECT_EQ(version(), 14);
    EXPECT_EQ(entero(QStringLiteral("select count(*) from CONFIG01")), 1);
    EXPECT_EQ(entero(QStringLiteral("select count(*) from VALIDACIONES where campo='PAIS'")), 1);
}

TEST_P(Esquema, UnaSentenciaQueFallaSeOmiteYLaVersionSeGraba)
{
    base_en_version(13);
    // Step 14 adds this same column, and both engines refuse to add a column that exists. That
    // makes one statement of the step fail while the others can still run.
    ejecuto(QStringLiteral("alter table CONFIGURACION add cliente_msg_imp integer"));
    Tt t(parametros());
    ASSERT_EQ(arranco(t), 0);
    EXPECT_EQ(version(), 14);
    // Fatal on purpose: the next line calls first(), which must not be used on an empty list.
    ASSERT_EQ(omitidas.size(), 1);
    EXPECT_TRUE(omitidas.first().contains(QLatin1String("ALTER TABLE CONFIGURACION ADD cliente_msg_imp INTEGER")));
    // the statements after it ran
    EXPECT_TRUE(hay_columna(QStringLiteral("CONFIGURACION"), QStringLiteral("LUGAR_GUIA")));
    EXPECT_EQ(valor(QStringLiteral("select codigoDNA from TIPO_ENVIOS where codigo=7")), QStringLiteral("F"));
    EXPECT_EQ(valor(QStringLiteral("select FINAL from SUSTITUCIONES where ORIGINAL='&'")), QStringLiteral("&amp;"));
}

TEST_P(Esquema, ElPaso23GuardaLasFilasAunqueLaTablaTengaLasColumnasDePeso)
{
    // an office upgraded start by start: the shipment-type class added the
    // weight band at an earlier start
    base_en_version(22);
    // With both weight columns already there, a step that tried to add them again would fail on
    // those statements. The rows for types 9 and 10 have to be stored all the same.
    ejecuto(QStringLiteral("alter table TIPO_ENVIOS add minpeso float"));
    ejecuto(QStringLiteral("alter table TIPO_ENVIOS add maxpeso float"));
    ejecuto(QStringLiteral("update TIPO_ENVIOS set maxpeso=999999, minpeso=0 where 1=1"));
    Tt t(parametros());
    ASSERT_EQ(arranco(t), 0);
    EXPECT_EQ(version(), 23);
    EXPECT_EQ(valor(QStringLiteral("select codigoDNA from TIPO_ENVIOS where codigo=9")), QStringLiteral("H"));
    EXPECT_EQ(valor(QStringLiteral("select codigoDNA from TIPO_ENVIOS where codigo=10")), QStringLiteral("R"));
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("select maximo from TIPO_ENVIOS where codigo=9")).toDouble(), 100);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("select maxpeso from TIPO_ENVIOS where codigo=10")).toDouble(), 999999);
}

TEST_P(Esquema, ElPaso29ConservaLasFechasDeIngreso)
{
    base_en_version(28);
    // The steps do not create this table, so the test makes it by hand with the columns it needs.
    // fechaIngresado is there already and row 1 has a date in it, which must survive the step.
    ejecuto(QStringLiteral("create table DS000001 (id integer, numerado varchar(8), fechaIngresado varchar(8))"));
    ejecuto(QStringLiteral("insert into DS000001 (id, numerado, fechaIngresado) values (1, '20230105', '20230105')"));
    ejecuto(QStringLiteral("insert into DS000001 (id) values (2)"));
    Tt t(parametros());
    ASSERT_EQ(arranco(t), 0);
    EXPECT_EQ(version(), 29);
    EXPECT_EQ(valor(QStringLiteral("select fechaIngresado from DS000001 where id=1")), QStringLiteral("20230105"));
    // The step writes '0' into the rows without a date; the declarations'
    // own upgrade, later in the same start, gives them what it gives a
    // column it adds: today for a declaration never numbered.
    EXPECT_EQ(valor(QStringLiteral("select fechaIngresado from DS000001 where id=2")),
              QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
}

// The counterpart of the test before: the same step on an office that has no declarations table
// yet.
TEST_P(Esquema, ElPaso29SinLaTablaDeDeclaracionesSoloGrabaLaVersion)
{
    base_en_version(28);
    Tt t(parametros());
    ASSERT_EQ(arranco(t), 0);
    EXPECT_EQ(version(), 29);
    // quietly: no statement of a table that is not there is tried
    EXPECT_TRUE(omitidas.isEmpty()) << omitidas.join(QLatin1Char('\n')).toStdString();
}

TEST_P(Esquema, ElPaso32FijaLaVigenciaDeLosTipos)
{
    base_en_version(31);
    Tt t(parametros());
    ASSERT_EQ(arranco(t), 0);
    EXPECT_EQ(version(), 32);
    for (int c = 1; c <= 10; ++c) {
        const QString hasta = valor(QStringLiteral("select hasta from TIPO_ENVIOS where codigo=%1").arg(c));
        // Types 6 and 7 close on 20180423 and the other eight stay open until 20400101. For the
        // ten of them the start date is the same, 20000101.
        EXPECT_EQ(hasta, (c == 6 || c == 7) ? QStringLiteral("20180423") : QStringLiteral("20400101")) << c;
        EXPECT_EQ(valor(QStringLiteral("select desde from TIPO_ENVIOS where codigo=%1").arg(c)), QStringLiteral("20000101")) << c;
    }
    // One cent above 200, the upper end that the text of type 3 names, so an amount of 200.00 and
    // one of 200.01 fall into different types.
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("select minimo from TIPO_ENVIOS where codigo=4")).toDouble(), 200.01);
    EXPECT_EQ(valor(QStringLiteral("select desde from TIPO_ENVIOS where codigo=12")), QStringLiteral("20180424"));
}

TEST_P(Esquema, ElPaso20BorraSoloLasGuiasPendientes)
{
    base_en_version(19);
    // Manifest 0 and manifest -1 both mark a waybill as pending, so rows 1 and 2 go. Row 3 belongs
    // to manifest 5 and must stay.
    ejecuto(QStringLiteral("insert into CONOCIMIENTOS (id, manifiesto) values (1, 0)"));
    ejecuto(QStringLiteral("insert into CONOCIMIENTOS (id, manifiesto) values (2, -1)"));
    ejecuto(QStringLiteral("insert into CONOCIMIENTOS (id, manifiesto) values (3, 5)"));
    Tt t(parametros());
    ASSERT_EQ(arranco(t), 0);
    EXPECT_EQ(valor(QStringLiteral("select id from CONOCIMIENTOS")), QStringLiteral("3"));
    EXPECT_EQ(entero(QStringLiteral("select count(*) from CONOCIMIENTOS")), 1);
}

TEST_P(Esquema, UnaBaseDeOtraOficinaSinConfig01NoSeTomaPorNueva)
{
    base_en_version(16);
    // Without CONFIG01 the version is unknown, but the other tables show that an office already
    // works here. Building a new base over them would put its data at risk, so the start must not
    // report a new one.
    ejecuto(QStringLiteral("drop table CONFIG01"));
    ejecuto(QStringLiteral("insert into CLIENTES (codigo, nombre) values (1, 'CLIENTE')"));
    const int tipos = entero(QStringLiteral("select count(*) from TIPO_ENVIOS"));
    Tt t(parametros());
    ASSERT_EQ(arranco(t), 0);
    EXPECT_FALSE(t.base_nueva());
    // the office's tables and rows stay as they were
    EXPECT_EQ(entero(QStringLiteral("select count(*) from TIPO_ENVIOS")), tipos);
    EXPECT_EQ(valor(QStringLiteral("select nombre from CLIENTES where codigo=1")), QStringLiteral("CLIENTE"));
    // CONFIG01 again at version 13 and one step
    EXPECT_EQ(version(), 14);
}

TEST_P(Esquema, UnConfig01SinVersionTerminaElInicio)
{
    // the one-column table an older settings record used to create
    ejecuto(QStringLiteral("create table config01 (ult_online integer)"));
    ejecuto(QStringLiteral("insert into config01 (ult_online) values (3)"));
    Tt t(parametros());
    // Starts end with a distinct code: 0 goes on, 1 means no connection, 2 that the version could
    // not be read or updated, and 4 that the office needs a later program.
    EXPECT_EQ(arranco(t), 2);
    ASSERT_EQ(Mensajes::textos().size(), 1);
    EXPECT_TRUE(Mensajes::textos().first().startsWith(QLatin1String("No se pudo leer o actualizar la version")));
}

// A database a newer program made takes no older one: its start says which
// version the office needs and ends before it writes anything (no schema
// step, no rule, nothing to send). A start of a program of the floor's
// version or later goes on, and keeps the floor its rules bring.
TEST_P(Esquema, UnaBaseQuePideUnaVersionPosteriorNoArranca)
{
    // One version behind, so that a schema step is waiting. If the refused start wrote anything of
    // the schema, the version would move and the check below would show it.
    base_en_version(version_ultima - 1);
    // Takes the version of the running program and raises its second part by one, so the floor
    // lies above this program whatever its version is.
    TVersionPrograma posterior = TVersionPrograma::del_programa();
    ++posterior.partes[1];
    ejecuto(QStringLiteral("delete from PROGRAMA_MINIMO"));
    ejecuto(QStringLiteral("insert into PROGRAMA_MINIMO (version) values ('%1')").arg(posterior.texto()));
    // The trigger is removed so that its return can be watched: it must still be missing after the
    // refused start and be back after the accepted one. PostgreSQL names the table in the
    // statement; SQLite can name the schema instead.
    ejecuto(es_postgres() ? QStringLiteral("drop trigger KV_CONOCIMIENTOS_BD on CONOCIMIENTOS")
                          : QStringLiteral("drop trigger main.KV_CONOCIMIENTOS_BD"));
    const QString regla = es_postgres() ? QStringLiteral("select count(*) from pg_trigger where tgname='kv_conocimientos_bd'")
                                        : QStringLiteral("select count(*) from sqlite_master where name='KV_CONOCIMIENTOS_BD'");
    {
        // The inner block destroys the form before the checks, so nothing of the refused start is
        // still alive when the database is read and the second start runs.
        Tt t(parametros());
        EXPECT_EQ(arranco(t), 4);
        EXPECT_EQ(t.paso_aplicado(), 0);
    }
    EXPECT_EQ(Mensajes::textos(),
              QStringList{QStringLiteral("La base de datos %1 necesita Korvanda %2 o posterior, y este programa es la "
                                         "versión %3. Para no enviar a DNA nada que después no podría guardar, este "
                                         "programa no trabaja con ella: instale en este puesto Korvanda %2 o posterior.")
                              .arg(alias.toUpper(), posterior.texto(), TVersionPrograma::del_programa().texto())});
    EXPECT_EQ(version(), version_ultima - 1);
    EXPECT_EQ(entero(regla), 0);
    // the office installs the version it needs
    ejecuto(QStringLiteral("delete from PROGRAMA_MINIMO"));
    Mensajes::limpio();
    {
        Tt t(parametros());
        EXPECT_EQ(arranco(t), 0);
    }
    EXPECT_EQ(version(), version_ultima);
    EXPECT_EQ(entero(regla), 1);
    // The table is indexed from 0 and rule versions count from 1, hence the subtraction: rules
    // version 1 has its program at index 0.
    EXPECT_EQ(valor(QStringLiteral("select version from PROGRAMA_MINIMO")), kProgramaDeReglas[kVersionReglas - 1].texto());
    EXPECT_EQ(entero(QStringLiteral("select version from REGLAS_DNA")), kVersionReglas);
}

TEST_P(Esquema, ElMotorDelRegistroEligeLaCapaDeAcceso)
{
    preparo_base_nueva(db.get());
    // An empty value, FDC and BDE lead to the same layer, and an unknown value falls to ADO. The
    // comparison minds the case: "fdc" is not FDC, so it ends up with the unknown ones.
    const std::pair<const char*, TDBAccess> casos[] = {{"", TDBAccess::BDFireDac},  {"FDC", TDBAccess::BDFireDac},
                                                       {"BDE", TDBAccess::BDFireDac}, {"ADO", TDBAccess::BDAdo},
                                                       {"SQL", TDBAccess::BDSqlConn}, {"fdc", TDBAccess::BDAdo},
                                                       {"OTRO", TDBAccess::BDAdo}};
    for (const auto& [dbd, tipo] : casos) {
        grabo_valor_programa(QStringLiteral("DBD"), QLatin1String(dbd));
        Tt t(parametros());
        ASSERT_EQ(arranco(t), 0) << dbd;
        EXPECT_EQ(g::parametros_bd.Tipo, tipo) << dbd;
        EXPECT_EQ(g::parametros_bd.Username, QStringLiteral("sysdba"));
    }
    // An empty value is not just read as FDC but also stored as such by the start, so the setting
    // is explicit from then on.
    grabo_valor_programa(QStringLiteral("DBD"), QString());
    Tt t(parametros());
    arranco(t);
    EXPECT_EQ(leo_valor_programa(QStringLiteral("DBD")), QStringLiteral("FDC"));
}

// ---------------------------------------------------------------- command line and failed connections

TEST(AliasDeLineaDeComandos, Reglas)
{
    // The switch is matched in any case and the alias is trimmed and put in upper case. The last
    // switch wins, even a bare /ALIAS, which empties the name set before it. Text from a bar on is
    // cut, so A|B gives A. /ALIASX is a different switch, so the default name stays.
    const struct {
        QStringList parametros;
        const char* alias;
    } casos[] = {
        {{}, "DBKORVANDA"},
        {{QStringLiteral("/alias=demo")}, "DEMO"},
        {{QStringLiteral("/ALIAS=A"), QStringLiteral("/ALIAS=B")}, "B"},
        {{QStringLiteral("/ALIAS")}, ""},
        {{QStringLiteral("/ALIAS=A"), QStringLiteral("/ALIAS")}, ""},
        {{QStringLiteral("/OTRO=X"), QStringLiteral("-v")}, "DBKORVANDA"},
        {{QStringLiteral("/ALIAS= base1 ")}, "BASE1"},
        {{QStringLiteral("/ALIAS=A|B")}, "A"},
        {{QStringLiteral("/ALIASX=A")}, "DBKORVANDA"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(doy_alias(c.parametros), QLatin1String(c.alias)) << c.parametros.join(QLatin1Char(' ')).toStdString();
}

// Starts that cannot reach a database. No engine is needed, so this is a plain fixture without
// parameters.
class ConexionFallida : public ::testing::Test {
protected:
    void SetUp() override { Mensajes::limpio(); }
    void TearDown() override { destruyo_objetos_globales(); }
    // Each failure has to look the same from outside: code 1, one single message with the alias in
    // upper case, and no query object left in Cons_Act.
    void espero_fallo(const QStringList& parametros, const QString& alias)
    {
        Tt t(parametros);
        EXPECT_EQ(t.FormCreate(), 1);
        EXPECT_EQ(Mensajes::textos(), QStringList{QStringLiteral("No se Conecto a base de datos - Alias: ") + alias});
        EXPECT_EQ(t.Cons_Act, nullptr);
    }
};

TEST_F(ConexionFallida, AliasSinIgualNoPreguntaAlControlador)
{
    // A bare switch gives an empty alias, so the expected message ends right after its label.
    espero_fallo({QStringLiteral("/ALIAS")}, QString());
}

TEST_F(ConexionFallida, OrigenNoRegistrado)
{
    espero_fallo({QStringLiteral("/ALIAS=NO_EXISTE_ESTE_ORIGEN")}, QStringLiteral("NO_EXISTE_ESTE_ORIGEN"));
}

TEST_F(ConexionFallida, ArchivoDeBaseCorrupto)
{
    const QString archivo = carpeta_prueba() + QStringLiteral("/corrupta.db");
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // An SQLite file begins with a fixed text header, and 8192 bytes of 0x5A do not match it.
    // SQLite does not read the file when it opens it, so the error comes with the first access,
    // and the start has to treat that as a failed connection too.
    f.write(QByteArray(8192, '\x5a'));
    // Closed before the start so that the bytes are in the file when the driver reads it, and not
    // in a buffer.
    f.close();
    registro_origen(QStringLiteral("CORRUPTA"), {QStringLiteral("Driver=SQLite3"), QStringLiteral("Database=") + archivo});
    espero_fallo({QStringLiteral("/alias=corrupta")}, QStringLiteral("CORRUPTA"));
}

// A closed port on the local machine refuses at once, so the test needs no network and does not
// wait for a timeout.
TEST_F(ConexionFallida, ServidorInalcanzable)
{
    // a port of 127.0.0.1 where nothing listens
    registro_origen(QStringLiteral("SIN_SERVIDOR"), {QStringLiteral("Driver=PostgreSQL Unicode"), QStringLiteral("Servername=127.0.0.1"),
                                                     QStringLiteral("Port=9"), QStringLiteral("Database=korvanda"),
                                                     QStringLiteral("Username=postgres")});
    espero_fallo({QStringLiteral("/ALIAS=sin_servidor")}, QStringLiteral("SIN_SERVIDOR"));
}

TEST(Inicio, LaFiguraDeTemporada)
{
    // The season runs across the new year, from 20 December to 6 January, both days included. The
    // cases sit on each side of both edges and on the change of year, where a test by a single
    // month would go wrong.
    const struct {
        QDate dia;
        bool visible;
    } casos[] = {{QDate(2024, 12, 19), false}, {QDate(2024, 12, 20), true}, {QDate(2024, 12, 31), true},
                 {QDate(2025, 1, 1), true},    {QDate(2025, 1, 6), true},    {QDate(2025, 1, 7), false},
                 {QDate(2025, 7, 15), false}};
    for (const auto& c : casos) {
        EXPECT_EQ(Tinicio::es_temporada(c.dia), c.visible) << c.dia.toString(Qt::ISODate).toStdString();
        Tinicio inicio(nullptr, c.dia);
        // The window is not shown here, so isVisible would be false in every case. isVisibleTo
        // tells whether the figure would appear once its window does.
        EXPECT_EQ(inicio.fiesta->isVisibleTo(&inicio), c.visible);
    }
    Tinicio inicio;
    EXPECT_EQ(inicio.size(), QSize(624, 293));
    EXPECT_EQ(inicio.Label1->text(), QStringLiteral("Cargando Programa..."));
}

} // namespace

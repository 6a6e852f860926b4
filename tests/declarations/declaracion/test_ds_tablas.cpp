// The declaration tables: made on a new office in its first start, upgraded
// from any earlier state in one start, and left alone by the next.

#include "ds_comun.h"

#include <QComboBox>

namespace korvanda::prueba {

// Drives the start-up of the declaration tables from several database states and checks what it
// leaves: columns, seed rows, filled values, unique keys and the step number in configds.ult_act.
// The fixture starts nothing itself; a test puts the database in its state with SQL, with an
// earlier arranco() or with both, then calls arranco() and reads the result back. What passes from
// one start to the next is held in the database, since the objects of the earlier start are gone
// by then.
class TablasDs : public DeclaracionesTest {};

namespace {

// Today in the eight-digit text form the date columns hold, so that 4 March 2026 reads 20260304
// and can be compared as text.
const QString hoy()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

} // namespace

TEST_P(TablasDs, UnaBaseNuevaQuedaCompletaEnElPrimerArranqueYElSegundoNoRepiteNada)
{
    {
        // The inner block destroys the first start's objects before the second start, which
        // therefore has to work from what the database holds.
        auto o = arranco();
        // a declaration with lines is stored in the first start already
        lleno_declaracion(*o->cabezal, QStringLiteral("DS-1"));
        ASSERT_TRUE(o->cabezal->Salvo()) << Mensajes::textos().join(QStringLiteral("\n")).toStdString();
        // Ids begin at 1 in an empty table; the reload further down relies on this value.
        EXPECT_EQ(o->cabezal->Id, 1);
    }
    auto o = arranco();
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join(QStringLiteral("\n")).toStdString();

    // Each entry pairs a table with its columns in one comma-separated string. The loop asks for
    // presence by name, so types, column order and extra columns are not checked here.
    const struct {
        const char* tabla;
        const char* columnas;
    } esquema[] = {
        {"configds", "ult_act,ruc,nombre,nro_envio,nro_mensaje,cap_trans,cap_consig,fchmanif"},
        {"ds000001", "id,Numero,NombreDcl,AnoEnv,NroEnv,CodAdu,TpoTmt,Transportista,TpoRgC,DepDes,ManDes,FechaManDes,DS,estado,"
                     "numerado,MatTractor,MatSemi,MatZorra,CLIENTE,tipo_manif,tipo_transp,depo_manif,empresa_destinataria,"
                     "fechaingresado,idtransaccion,tipomodificacion,usuario,viaTransporte"},
        {"ds000002", "id,NroLin,PuerEmb,PuerDes,MARCAS,Descripcion,TpoBul,CntBul,PesBru,DTDCons,NdCons,NbCons,tiporeg,ESTADO,"
                     "YMDDPARARA,valor,moneda,paisdestino,puertodescarga"},
        {"ds000003", "codigo,nombre,TIPO,ASOCIA"},
        {"ds000004", "ID,LINEA,ORDEN,TIPO_TRANSPORTE,TIPO_MANIF,NUMERO_MANIF,COD_RECINTO,ARRIBO,NUMERO_CONOC,NUMERO_LINEA,COD_DEPO,"
                     "ANO_MOV,NRO_STOCK,CANT_BULTOS,BRUTO,TIPO_REG,TIPO,ESTADO"},
        {"ds000005", "ID,Orden,Numero,Tamano,TIPO_REG,ESTADO"},
        {"ds000006", "ID,LINEA,LINEA_ASOC,ORDEN,LINEA_CONTENEDOR,CANT_BULTOS,PESO_BRUTO,TIPO_REG,ESTADO,contenedor"},
        {"ds000007", "ID,ID_Contenedor,orden,precinto,tipo_reg,estado,precintoA"},
        {"ds000010", "id_ds,linea_ds,orden,conoc,linea,bultos,estado,numerado,operacion"},
        {"ds000011", "id_ds,linea_ds,orden,coddocumento,numdocumnento,imagen,tiporeg"},
        {"ds000012", "iD_dS,orden,CODIGOERROR,DESCRIPCION,AYUDA,TIPO_ERROR,VIAJE"},
        {"ds000013", "codigo,nombre,tipo"},
        {"CARGA022", "codigo,nombre,frio,Largo,Tara"},
    };
    for (const auto& t : esquema)
        for (const QString& c : QString::fromLatin1(t.columnas).split(QLatin1Char(',')))
            EXPECT_TRUE(hay_columna(QLatin1String(t.tabla), c)) << t.tabla << "." << c.toStdString();

    // After two starts the step is 5 and configds still has a single row, so the second start
    // neither moved the step on nor inserted another row.
    EXPECT_EQ(entero(QStringLiteral("select ult_act from configds")), 5);
    EXPECT_EQ(cuenta(QStringLiteral("configds")), 1);
    const struct {
        const char* codigo;
        int asocia;
    } tipos[] = {{"D", 1}, {"R", 1}, {"T", 1}, {"A", 1}, {"S", 0}, {"G", 0}, {"Z", 0}, {"V", 0}};
    // Eight rows in total, plus exactly one row for each of the eight codes, rules out both
    // missing and extra types.
    EXPECT_EQ(cuenta(QStringLiteral("ds000003")), 8);
    for (const auto& t : tipos) {
        const QString donde = QStringLiteral("codigo='") + QLatin1String(t.codigo) + QLatin1Char('\'');
        EXPECT_EQ(cuenta(QStringLiteral("ds000003"), donde), 1) << t.codigo;
        EXPECT_EQ(entero(QStringLiteral("select asocia from ds000003 where ") + donde), t.asocia) << t.codigo;
    }
    EXPECT_EQ(cuenta(QStringLiteral("ds000013")), 2);
    EXPECT_EQ(valor(QStringLiteral("select nombre from ds000013 where codigo='M'")), QStringLiteral("MODIFICACION DE MANIFIESTO DE SALIDA"));
    EXPECT_EQ(valor(QStringLiteral("select tipo from ds000013 where codigo='E'")), QStringLiteral("R"));
    EXPECT_EQ(cuenta(QStringLiteral("CARGA022")), 2);
    EXPECT_EQ(o->contenedores->doy_codigo(QStringLiteral("20 PIES")), QStringLiteral("22G1"));
    EXPECT_EQ(o->contenedores->doy_codigo(QStringLiteral("40 PIES")), QStringLiteral("42G1"));

    // the declaration of the first start is there whole
    ASSERT_TRUE(o->cabezal->Cargo(1));
    // These are the two lines and two containers that lleno_declaracion gave it, read back by
    // other objects than those that saved them.
    EXPECT_EQ(o->cabezal->lineas->Count(), 2);
    EXPECT_EQ(o->cabezal->contenedores->Count(), 2);
    EXPECT_EQ(entero(QStringLiteral("select tipo_manif from ds000001 where id=1")), 1);
}

TEST_P(TablasDs, TablasHechasAManoEnLaVersion3LleganALa5EnUnArranque)
{
    // The seven-column shape, without the fchmanif that a new base has. The insert below names no
    // columns, so its values must keep this order.
    ejecuto(QStringLiteral("create table configds (ult_act integer,ruc varchar(12), nombre varchar(100), nro_envio integer, "
                           "nro_mensaje integer,cap_trans varchar(200),cap_consig varchar(200))"));
    // Step 3 is the state the upgrade begins from; a single arranco() has to take it all the way
    // to 5.
    ejecuto(QStringLiteral("insert into configds values (3,'','',1,1,'','')"));
    TQndQuery q(db.get());
    // The program's own builders supply these tables, each as a list of text pieces that newlines
    // join into one statement.
    for (const QStringList& s : {crear_ds000001(), crear_ds000002(q), crear_ds000004(q), crear_ds000005(), crear_ds000006(q), crear_ds000007()})
        ejecuto(s.join(QLatin1Char('\n')));
    ejecuto(QStringLiteral("ALTER TABLE ds000001 ADD CLIENTE VARCHAR(200)"));
    ejecuto(QStringLiteral("ALTER TABLE ds000002 ADD YMDDPARARA VARCHAR(10)"));
    // an old ds000003 without its association column
    ejecuto(QStringLiteral("create table ds000003 (codigo varchar(1), nombre varchar(30), TIPO VARCHAR(1))"));
    ejecuto(QStringLiteral("insert into ds000003 values ('D','TRASLADO','S')"));
    ejecuto(QStringLiteral("insert into ds000003 values ('S','D.S.E.','E')"));
    // Three cases for filling the entry date: 20240115 is copied, a missing numbering date gives
    // today, and 18991230 counts as no date and gives an empty value.
    ejecuto(QStringLiteral("insert into ds000001 (id, numero, numerado) values (1, 'N1', '20240115')"));
    ejecuto(QStringLiteral("insert into ds000001 (id, numero) values (2, 'N2')"));
    ejecuto(QStringLiteral("insert into ds000001 (id, numero, numerado) values (3, 'N3', '18991230')"));
    // Two containers, at places 0 and 1. The ds000006 row below points to LINEA_CONTENEDOR 1, so
    // it must take BBBU2222222; counting places from 1 would pick AAAU1111111.
    ejecuto(QStringLiteral("insert into ds000005 values (1, 0, 'AAAU1111111', '22G1', 'A', 0)"));
    ejecuto(QStringLiteral("insert into ds000005 values (1, 1, 'BBBU2222222', '22G1', 'A', 0)"));
    ejecuto(QStringLiteral("insert into ds000006 (ID,LINEA,LINEA_ASOC,ORDEN,LINEA_CONTENEDOR,CANT_BULTOS,PESO_BRUTO,TIPO_REG,ESTADO) "
                           "values (1, 0, 0, 0, 1, 3, 40, 'A', 0)"));
    // precintoA is not given here; the start has to fill it from precinto.
    ejecuto(QStringLiteral("insert into ds000007 (ID,ID_Contenedor,orden,precinto,tipo_reg,estado) values (1, 0, 0, 'PREC1', 'A', 0)"));

    auto o = arranco();
    EXPECT_EQ(entero(QStringLiteral("select ult_act from configds")), 5);
    for (const char* c : {"tipo_manif", "tipo_transp", "depo_manif", "empresa_destinataria", "idtransaccion", "usuario", "viaTransporte"})
        EXPECT_TRUE(hay_columna(QStringLiteral("ds000001"), QLatin1String(c))) << c;
    EXPECT_TRUE(hay_columna(QStringLiteral("ds000002"), QStringLiteral("valor")));
    EXPECT_TRUE(hay_columna(QStringLiteral("ds000002"), QStringLiteral("paisdestino")));
    EXPECT_TRUE(hay_columna(QStringLiteral("ds000010"), QStringLiteral("conoc")));
    EXPECT_TRUE(hay_columna(QStringLiteral("ds000011"), QStringLiteral("numdocumnento")));
    // container taken from the declaration's container in that place
    EXPECT_EQ(valor(QStringLiteral("select contenedor from ds000006 where id=1")), QStringLiteral("BBBU2222222"));
    EXPECT_EQ(valor(QStringLiteral("select precintoA from ds000007 where id=1")), QStringLiteral("PREC1"));
    // entry dates: copied from the numbering, today, or none
    EXPECT_EQ(valor(QStringLiteral("select fechaingresado from ds000001 where id=1")), QStringLiteral("20240115"));
    EXPECT_EQ(valor(QStringLiteral("select fechaingresado from ds000001 where id=2")), hoy());
    EXPECT_EQ(valor(QStringLiteral("select fechaingresado from ds000001 where id=3")), QString());
    // the association column, 0 for the types whose lines carry none
    EXPECT_EQ(entero(QStringLiteral("select asocia from ds000003 where codigo='D'")), 1);
    EXPECT_EQ(entero(QStringLiteral("select asocia from ds000003 where codigo='S'")), 0);
    // A new base has eight types; here R and T stay missing, because an upgrade does not complete
    // the whole set.
    EXPECT_EQ(cuenta(QStringLiteral("ds000003")), 6); // D and S kept; A, G, Z and V added
    // and the declaration loads and saves in this same start
    ASSERT_TRUE(o->cabezal->Cargo(1));
    ASSERT_TRUE(o->cabezal->Salvo()) << Mensajes::textos().join(QStringLiteral("\n")).toStdString();
}

TEST_P(TablasDs, LasFilasConFechaCeroDelPasoDelEsquemaTomanSuFecha)
{
    // Creates the tables and brings ult_act to 5 before the rows go in, so the date fill of the
    // second start cannot depend on the step being below 5.
    arranco();
    // what the main schema's step leaves in rows that had no date
    ejecuto(QStringLiteral("insert into ds000001 (id, numerado, fechaingresado) values (10, '20250301', '0')"));
    ejecuto(QStringLiteral("insert into ds000001 (id, fechaingresado) values (11, '0')"));
    ejecuto(QStringLiteral("insert into ds000001 (id, numerado, fechaingresado) values (12, '18991230', '0')"));
    // This row has an entry date of its own, which wins: 20250101 stays although numerado says
    // 20250302.
    ejecuto(QStringLiteral("insert into ds000001 (id, numerado, fechaingresado) values (13, '20250302', '20250101')"));
    arranco();
    EXPECT_EQ(valor(QStringLiteral("select fechaingresado from ds000001 where id=10")), QStringLiteral("20250301"));
    EXPECT_EQ(valor(QStringLiteral("select fechaingresado from ds000001 where id=11")), hoy());
    EXPECT_EQ(valor(QStringLiteral("select fechaingresado from ds000001 where id=12")), QString());
    EXPECT_EQ(valor(QStringLiteral("select fechaingresado from ds000001 where id=13")), QStringLiteral("20250101"));
}

TEST_P(TablasDs, LasClavesRechazanUnIdRepetidoAunqueUnArranqueViejoDejaraElIndiceParcial)
{
    arranco();
    // an older start's probe left an index over no row under the key's name
    ejecuto(QStringLiteral("drop index ds000001px"));
    // With its WHERE clause this index covers just the rows with id 0, so two rows with id 5 would
    // both be accepted. It carries the key's name, as unquoted names ignore case, so a start that
    // looked for the name alone would leave it in place.
    ejecuto(QStringLiteral("CREATE UNIQUE INDEX ds000001PX ON ds000001 (ID) where id=0"));
    arranco();
    ejecuto(QStringLiteral("insert into ds000001 (id) values (5)"));
    EXPECT_ANY_THROW(ejecuto(QStringLiteral("insert into ds000001 (id) values (5)")));
    ejecuto(QStringLiteral("insert into ds000006 (id, linea, linea_asoc, orden) values (1, 0, 0, 0)"));
    // The four values are repeated together. The index of ds000006 was not altered above, so this
    // checks the one that the start itself made.
    EXPECT_ANY_THROW(ejecuto(QStringLiteral("insert into ds000006 (id, linea, linea_asoc, orden) values (1, 0, 0, 0)")));
}

TEST_P(TablasDs, UnConfigdsVacioRecibeSuFila)
{
    arranco();
    // The step number goes with the row, so the next start meets finished tables without a
    // recorded version.
    ejecuto(QStringLiteral("delete from configds where 1=1"));
    arranco();
    EXPECT_EQ(cuenta(QStringLiteral("configds")), 1);
    EXPECT_EQ(entero(QStringLiteral("select ult_act from configds")), 5);
    EXPECT_EQ(entero(QStringLiteral("select nro_mensaje from configds")), 1);
}

TEST_P(TablasDs, LaVersion6DaUnPasoMas)
{
    arranco();
    ejecuto(QStringLiteral("update configds set ult_act=6 where 1=1"));
    // A base at 6 moves on to 7, while one at 5 stays at 5 over a second start, as the first test
    // shows.
    arranco();
    EXPECT_EQ(entero(QStringLiteral("select ult_act from configds")), 7);
}

TEST_P(TablasDs, CambioTipoDeDatoPasaLaColumnaADobleConSusValores)
{
    auto o = arranco();
    // A scratch table, so the change of type does not touch the declaration tables.
    ejecuto(QStringLiteral("create table prueba_tipo (id integer, cant integer)"));
    ejecuto(QStringLiteral("insert into prueba_tipo values (1, 7)"));
    // The column comes first and the table second; both are strings, so swapping them would still
    // compile.
    o->cabezal->cambio_tipo_de_dato(QStringLiteral("cant"), QStringLiteral("prueba_tipo"));
    // Adding a half tells the types apart: 7 becomes 7.5 in a double column, where an integer
    // column may round it. It also shows that the old 7 was carried over.
    ejecuto(QStringLiteral("update prueba_tipo set cant=cant+0.5 where id=1"));
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("select cant from prueba_tipo")).toDouble(), 7.5);
    // The change must not leave a cant1 column behind.
    EXPECT_FALSE(hay_columna(QStringLiteral("prueba_tipo"), QStringLiteral("cant1")));
}

KORVANDA_MOTORES(TablasDs);

} // namespace korvanda::prueba

// The declaration record: stored whole or not at all, loaded back with every
// list, its containers removed, its send list, numbering and new records.

#include "ds_comun.h"
#include "ListViewEx.h"

#include <QComboBox>
#include <QTreeWidget>

namespace korvanda::prueba {

class CabezalDs : public DeclaracionesTest {
protected:
    void SetUp() override
    {
        DeclaracionesTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        o = arranco();
        c = o->cabezal.get();
    }
    void TearDown() override
    {
        o.reset();
        DeclaracionesTest::TearDown();
    }
    QString errores_mostrados() const { return Mensajes::textos().join(QStringLiteral("\n")); }

    std::unique_ptr<ObjetosDs> o;
    __ds_cabezal* c = nullptr;
};

TEST_P(CabezalDs, IdaYVueltaConTodasLasListas)
{
    lleno_declaracion(*c, QStringLiteral("DS-'1' & Ñandú"));
    c->Cliente = QStringLiteral("O'Neill & Cía. Ltda.");
    c->MatTractor = QStringLiteral("SBA 1234");
    c->empresa_destinataria = QStringLiteral("Destino S.A.");
    c->viaTransporte = 3;
    c->tipomodificacion = QStringLiteral("M");
    c->FechaManDes = QStringLiteral("20250102");
    c->lineas->GetItem(0)->ncm = QStringLiteral("8471.30");
    c->lineas->GetItem(0)->valor = 1234.5;
    c->lineas->GetItem(0)->moneda = 2;
    c->lineas->GetItem(0)->PaisDestino = 76;
    c->lineas->GetItem(0)->PuerDescarga = QStringLiteral("BRSSZ");
    ASSERT_TRUE(c->Salvo()) << errores_mostrados().toStdString();
    const int id = c->Id;

    c->Inicializar();
    ASSERT_TRUE(c->Cargo(id));
    EXPECT_EQ(c->numero, QStringLiteral("DS-'1' & Ñandú"));
    EXPECT_EQ(c->Cliente, QStringLiteral("O'Neill & Cía. Ltda."));
    EXPECT_EQ(c->MatTractor, QStringLiteral("SBA 1234"));
    EXPECT_EQ(c->empresa_destinataria, QStringLiteral("Destino S.A."));
    EXPECT_EQ(c->viaTransporte, 3);
    EXPECT_EQ(c->tipomodificacion, QStringLiteral("M"));
    EXPECT_EQ(c->tipo_manif, 1);
    EXPECT_FALSE(c->numerado.isValid());
    EXPECT_EQ(valor(QStringLiteral("select numerado from ds000001 where id=%1").arg(id)), QStringLiteral("18991230"));
    EXPECT_EQ(c->fechaIngresado, QDate::currentDate());
    ASSERT_EQ(c->lineas->Count(), 2);
    const __ds_linea* l0 = c->lineas->GetItem(0);
    EXPECT_EQ(l0->Descripcion, QStringLiteral("LINEA 1"));
    EXPECT_EQ(l0->ncm, QStringLiteral("8471.30"));
    EXPECT_DOUBLE_EQ(l0->valor, 1234.5);
    EXPECT_EQ(l0->moneda, 2);
    EXPECT_EQ(l0->PaisDestino, 76);
    EXPECT_EQ(l0->PuerDescarga, QStringLiteral("BRSSZ"));
    EXPECT_DOUBLE_EQ(l0->PesBru, 125.5);
    const __ds_linea* l1 = c->lineas->GetItem(1);
    ASSERT_EQ(l1->asociaciones->Count(), 1);
    const __ds_asociacion* a = l1->asociaciones->GetItem(0);
    EXPECT_EQ(a->numero_conoc, QStringLiteral("LINEA 2-C"));
    EXPECT_DOUBLE_EQ(a->bruto, 60.25);
    ASSERT_EQ(a->contenedores->Count(), 2);
    EXPECT_EQ(a->contenedores->GetItem(0)->numero, QStringLiteral("TGHU7654321"));
    EXPECT_EQ(a->contenedores->GetItem(1)->numero, QStringLiteral("MSCU1234565"));
    ASSERT_EQ(c->contenedores->Count(), 2);
    EXPECT_EQ(c->contenedores->GetItem(0)->Tamano, QStringLiteral("22G1"));
    ASSERT_EQ(c->contenedores->GetItem(0)->precintos->Count(), 2);
    EXPECT_EQ(c->contenedores->GetItem(0)->precintos->GetItem(1)->precinto, QStringLiteral("P2"));
    ASSERT_EQ(c->asociaciones_dst->Count(), 1);
    EXPECT_EQ(c->asociaciones_dst->GetItem(0)->conocimiento, 33);
    EXPECT_EQ(c->asociaciones_dst->GetItem(0)->orden, 1);
    EXPECT_TRUE(c->asociaciones_dst->GetItem(0)->numerado);
    EXPECT_DOUBLE_EQ(c->asociaciones_dst->GetItem(0)->bultos, 4.5);
    ASSERT_EQ(c->documentos->Count(), 1);
    EXPECT_EQ(c->documentos->GetItem(0)->NumeroDocumento, QStringLiteral("A-0001"));
    EXPECT_EQ(c->documentos->GetItem(0)->NumeroImagen, 7);
    EXPECT_DOUBLE_EQ(c->doy_total_bultos(), 20);
    EXPECT_DOUBLE_EQ(c->doy_total_peso(), 251);
    EXPECT_EQ(c->doy_desc_contenedores(1), QStringLiteral("TGHU7654321/ MSCU1234565"));
}

TEST_P(CabezalDs, QuitarLaLineaDelMedioRenumeraLaLineaYSusHijos)
{
    c->Inicializar();
    agrego_contenedor(*c, QStringLiteral("AAAU1111111"));
    agrego_contenedor(*c, QStringLiteral("CCCU3333333"));
    agrego_linea(*c, QStringLiteral("UNO"), {{QStringLiteral("AAAU1111111")}});
    agrego_linea(*c, QStringLiteral("DOS"), {{QStringLiteral("AAAU1111111")}});
    agrego_linea(*c, QStringLiteral("TRES"), {{}, {QStringLiteral("CCCU3333333")}});
    ASSERT_TRUE(c->Salvo());
    const int id = c->Id;
    c->lineas->Delete(1);
    ASSERT_TRUE(c->Salvo());
    EXPECT_EQ(cuenta(QStringLiteral("ds000002"), QStringLiteral("id=%1").arg(id)), 2);
    EXPECT_EQ(valor(QStringLiteral("select descripcion from ds000002 where id=%1 and nrolin=1").arg(id)), QStringLiteral("TRES"));
    EXPECT_EQ(cuenta(QStringLiteral("ds000004"), QStringLiteral("id=%1 and linea=1").arg(id)), 2);
    EXPECT_EQ(cuenta(QStringLiteral("ds000004"), QStringLiteral("id=%1 and linea=2").arg(id)), 0);
    EXPECT_EQ(valor(QStringLiteral("select contenedor from ds000006 where id=%1 and linea=1 and linea_asoc=1 and orden=0").arg(id)),
              QStringLiteral("CCCU3333333"));
    EXPECT_EQ(cuenta(QStringLiteral("ds000006"), QStringLiteral("id=%1 and linea=2").arg(id)), 0);
}

TEST_P(CabezalDs, UnPrecintoDe15CaracteresSeGuardaCon12)
{
    c->Inicializar();
    agrego_contenedor(*c, QStringLiteral("AAAU1111111"), {QStringLiteral("123456789012345")});
    ASSERT_TRUE(c->Salvo());
    EXPECT_EQ(valor(QStringLiteral("select precintoA from ds000007 where id=%1").arg(c->Id)), QStringLiteral("123456789012"));
}

TEST_P(CabezalDs, LosDocumentosSeNumeranEnLaListaEntera)
{
    c->Inicializar();
    for (int linea : {0, 0, 1}) {
        __ds_documento* d = c->documentos->add();
        d->linea = linea;
        d->CodigoDocumento = QStringLiteral("FAC");
    }
    ASSERT_TRUE(c->Salvo());
    EXPECT_EQ(valor(QStringLiteral("select orden from ds000011 where id_ds=%1 and linea_ds=1").arg(c->Id)), QStringLiteral("2"));
    EXPECT_EQ(cuenta(QStringLiteral("ds000011"), QStringLiteral("id_ds=%1 and linea_ds=0 and orden in (0,1)").arg(c->Id)), 2);
}

TEST_P(CabezalDs, LosTextosLargosSeCortanYLosNombresNo)
{
    c->Inicializar();
    const QString largo_cliente = QString(250, QLatin1Char('C'));
    const QString largo_transp = QStringLiteral("Transportes Ñandú & O'Brien de la República Oriental");
    c->Cliente = largo_cliente;
    c->Transportista = largo_transp;
    c->NombreDcl = QString(45, QLatin1Char('D'));
    c->empresa_destinataria = QString(130, QLatin1Char('E'));
    c->MatTractor = QString(40, QLatin1Char('M'));
    __ds_linea* l = agrego_linea(*c, QString(100, QChar(0x00E1)));
    l->Marcas = QStringLiteral("S/M & 'cía'");
    ASSERT_TRUE(c->Salvo()) << errores_mostrados().toStdString();
    const int id = c->Id;
    c->Inicializar();
    ASSERT_TRUE(c->Cargo(id));
    EXPECT_EQ(c->Cliente, largo_cliente);
    EXPECT_EQ(c->Transportista, largo_transp);
    EXPECT_EQ(c->NombreDcl, QString(45, QLatin1Char('D')));
    EXPECT_EQ(c->empresa_destinataria, QString(130, QLatin1Char('E')));
    EXPECT_EQ(c->MatTractor, QString(25, QLatin1Char('M')));
    EXPECT_EQ(c->lineas->GetItem(0)->Descripcion, QString(85, QChar(0x00E1)));
    EXPECT_EQ(c->lineas->GetItem(0)->Marcas, QStringLiteral("S/M & 'cía'"));
    // the send list finds the declarant by the whole name
    QTreeWidget lista;
    c->cargo_lista_envios(&lista, QString(45, QLatin1Char('D')));
    EXPECT_EQ(lista.topLevelItemCount(), 1);
}

TEST_P(CabezalDs, UnaGrabacionQueFallaAMitadNoCambiaNada)
{
    lleno_declaracion(*c, QStringLiteral("ORIGINAL"));
    ASSERT_TRUE(c->Salvo());
    const int id = c->Id;
    c->numero = QStringLiteral("CAMBIADA");
    c->lineas->Delete(0);
    // its documents change too: a save writes a list only when it changed
    c->documentos->add()->CodigoDocumento = QStringLiteral("FAC");
    ejecuto(QStringLiteral("drop table ds000011"));
    EXPECT_FALSE(c->Salvo());
    EXPECT_TRUE(errores_mostrados().contains(QStringLiteral("Error al intentar salvar la declaración"))) << errores_mostrados().toStdString();
    EXPECT_EQ(valor(QStringLiteral("select numero from ds000001 where id=%1").arg(id)), QStringLiteral("ORIGINAL"));
    EXPECT_EQ(cuenta(QStringLiteral("ds000002"), QStringLiteral("id=%1").arg(id)), 2);
    EXPECT_EQ(cuenta(QStringLiteral("ds000004"), QStringLiteral("id=%1").arg(id)), 2);
    EXPECT_EQ(cuenta(QStringLiteral("ds000006"), QStringLiteral("id=%1").arg(id)), 3);
    EXPECT_EQ(cuenta(QStringLiteral("ds000007"), QStringLiteral("id=%1").arg(id)), 2);

    // a new one that fails leaves no row and stays new
    lleno_declaracion(*c, QStringLiteral("NUEVA"));
    EXPECT_FALSE(c->Salvo());
    EXPECT_EQ(c->Id, 0);
    EXPECT_EQ(cuenta(QStringLiteral("ds000001")), 1);
}

TEST_P(CabezalDs, ElIdNuevoEsElMayorMasUno)
{
    c->Inicializar();
    ASSERT_TRUE(c->Salvo());
    EXPECT_EQ(c->Id, 1);
    ejecuto(QStringLiteral("insert into ds000001 (id) values (2)"));
    ejecuto(QStringLiteral("insert into ds000001 (id) values (7)"));
    c->Inicializar();
    ASSERT_TRUE(c->Salvo());
    EXPECT_EQ(c->Id, 8);
    EXPECT_ANY_THROW(ejecuto(QStringLiteral("insert into ds000001 (id) values (8)")));
}

TEST_P(CabezalDs, UnaDeclaracionEliminadaNoDejaNadaALaSiguiente)
{
    lleno_declaracion(*c, QStringLiteral("BORRAR"));
    ASSERT_TRUE(c->Salvo());
    const int id = c->Id;
    o->errores->agrego_error(id, QStringLiteral("E101"), QStringLiteral("Error"), QString(), QStringLiteral("E"));
    o->errores->salvo();
    ASSERT_TRUE(c->eliminar());
    for (const char* t : {"ds000001", "ds000002", "ds000004", "ds000005", "ds000006", "ds000007"})
        EXPECT_EQ(cuenta(QLatin1String(t), QStringLiteral("id=%1").arg(id)), 0) << t;
    for (const char* t : {"ds000010", "ds000011", "ds000012"})
        EXPECT_EQ(cuenta(QLatin1String(t), QStringLiteral("id_ds=%1").arg(id)), 0) << t;
    // the next declaration inherits nothing, and never gets the key of the
    // one deleted, on either engine
    c->Inicializar();
    ASSERT_TRUE(c->Salvo());
    EXPECT_GT(c->Id, id);
    ASSERT_TRUE(c->Cargo(c->Id));
    EXPECT_EQ(c->documentos->Count(), 0);
    EXPECT_EQ(c->asociaciones_dst->Count(), 0);
}

TEST_P(CabezalDs, EliminarQueFallaNoBorraNada)
{
    lleno_declaracion(*c, QStringLiteral("QUEDA"));
    ASSERT_TRUE(c->Salvo());
    ejecuto(QStringLiteral("drop table ds000012"));
    EXPECT_FALSE(c->eliminar());
    EXPECT_TRUE(errores_mostrados().contains(QStringLiteral("Error al intentar eliminar la declaración")));
    EXPECT_EQ(cuenta(QStringLiteral("ds000001")), 1);
    EXPECT_EQ(cuenta(QStringLiteral("ds000002")), 2);
}

// Numbered (ds 5) or not: the X entries of the association and the
// declaration's X are marked or removed, Y stays.
TEST_P(CabezalDs, EliminarContenedorMarcaOQuitaSegunLaNumeracion)
{
    for (int nro_ds : {5, 0}) {
        c->Inicializar();
        c->ds = nro_ds;
        agrego_contenedor(*c, QStringLiteral("X"));
        agrego_contenedor(*c, QStringLiteral("Y"));
        agrego_linea(*c, QStringLiteral("L"), {{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("X")}});
        c->eliminar_contenedor(QStringLiteral("X"));
        const __ds_contenedores_asoc* cs = c->lineas->GetItem(0)->asociaciones->GetItem(0)->contenedores.get();
        if (nro_ds) {
            ASSERT_EQ(cs->Count(), 3);
            EXPECT_EQ(cs->GetItem(0)->tipo_reg, QStringLiteral("B"));
            EXPECT_EQ(cs->GetItem(1)->tipo_reg, QStringLiteral("A"));
            EXPECT_EQ(cs->GetItem(2)->tipo_reg, QStringLiteral("B"));
            ASSERT_EQ(c->contenedores->Count(), 2);
            EXPECT_EQ(c->contenedores->doy_item(QStringLiteral("X"))->tipo_reg, QStringLiteral("B"));
        } else {
            ASSERT_EQ(cs->Count(), 1);
            EXPECT_EQ(cs->GetItem(0)->numero, QStringLiteral("Y"));
            ASSERT_EQ(c->contenedores->Count(), 1);
            EXPECT_EQ(c->contenedores->GetItem(0)->Numero, QStringLiteral("Y"));
        }
    }
}

TEST_P(CabezalDs, DesasociarQuitaSoloElPrimeroYCargoQuitaLosQueNoSonDeLaDeclaracion)
{
    c->Inicializar();
    agrego_contenedor(*c, QStringLiteral("X"));
    agrego_contenedor(*c, QStringLiteral("Y"));
    agrego_linea(*c, QStringLiteral("L"), {{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("X")}});
    c->desasociar_contenedor(QStringLiteral("X"));
    const __ds_contenedores_asoc* cs = c->lineas->GetItem(0)->asociaciones->GetItem(0)->contenedores.get();
    ASSERT_EQ(cs->Count(), 2);
    EXPECT_EQ(cs->GetItem(0)->numero, QStringLiteral("Y"));
    EXPECT_EQ(c->contenedores->Count(), 2);

    c->lineas->GetItem(0)->asociaciones->GetItem(0)->contenedores->add()->numero = QStringLiteral("Z");
    ASSERT_TRUE(c->Salvo());
    ASSERT_TRUE(c->Cargo(c->Id));
    const __ds_contenedores_asoc* cargados = c->lineas->GetItem(0)->asociaciones->GetItem(0)->contenedores.get();
    ASSERT_EQ(cargados->Count(), 2);
    EXPECT_FALSE(cargados->existe(QStringLiteral("Z")));
    ASSERT_TRUE(c->Salvo());
    EXPECT_EQ(cuenta(QStringLiteral("ds000006"), QStringLiteral("contenedor='Z'")), 0);
}

TEST_P(CabezalDs, LaListaDeEnvios)
{
    const struct {
        const char* numero;
        int ds;
        const char* tporgc;
        int estado;
        const char* tipo_envio;
    } casos[] = {
        {"N1", 0, "M", 0, "Alta"},         {"N2", 77, "", 4, "Sin Operacion"}, {"N3", 12, "M", 1, "Modificacion"},
        {"N4", 13, "B", 0, "Baja"},        {"N5", 14, "A", 3, nullptr},        {"N6", 0, "A", -1, nullptr},
    };
    for (const auto& k : casos) {
        c->Inicializar();
        c->numero = QLatin1String(k.numero);
        c->NombreDcl = QStringLiteral("DECL");
        c->TpoTmt = QStringLiteral("R");
        c->ds = k.ds;
        c->TpoRgC = QLatin1String(k.tporgc);
        c->estado = k.estado;
        c->idtransaccion = QStringLiteral("T-") + QLatin1String(k.numero);
        ASSERT_TRUE(c->Salvo());
    }
    c->Inicializar();
    c->NombreDcl = QStringLiteral("OTRO");
    ASSERT_TRUE(c->Salvo());

    QTreeWidget lista;
    agrego_fila(&lista, QStringLiteral("vieja"));
    c->cargo_lista_envios(&lista, QStringLiteral("DECL"));
    ASSERT_EQ(lista.topLevelItemCount(), 4);
    int fila = 0;
    for (const auto& k : casos) {
        if (!k.tipo_envio)
            continue;
        const QTreeWidgetItem* it = lista.topLevelItem(fila++);
        EXPECT_EQ(it->text(0), QLatin1String(k.numero));
        EXPECT_EQ(it->text(1), QStringLiteral("REEMBARCO"));
        EXPECT_EQ(it->text(2), QString::number(k.ds).rightJustified(8, QLatin1Char(' ')));
        EXPECT_EQ(it->text(3), QLatin1String(k.tipo_envio)) << k.numero;
        EXPECT_EQ(it->text(4), QStringLiteral("T-") + QLatin1String(k.numero));
        EXPECT_EQ(imagen_fila(it), c->doy_id_por_numero(QLatin1String(k.numero)));
    }
    EXPECT_EQ(lista.topLevelItem(1)->text(2), QStringLiteral("      77"));

    c->limpioListaDeEnvios();
    // the four of states 0 and 4 (one of them another declarant's) join the one already off
    EXPECT_EQ(cuenta(QStringLiteral("ds000001"), QStringLiteral("estado=-1")), 5);
}

TEST_P(CabezalDs, ExisteNumeroIgnoraLaPropia)
{
    c->Inicializar();
    c->numero = QStringLiteral("REP");
    ASSERT_TRUE(c->Salvo());
    EXPECT_TRUE(c->existe_numero(QStringLiteral("REP"), 0));
    EXPECT_FALSE(c->existe_numero(QStringLiteral("REP"), c->Id));
    EXPECT_TRUE(c->existe_numero(QStringLiteral("REP"), c->Id + 1));
    EXPECT_FALSE(c->existe_numero(QStringLiteral("OTRA"), 0));
    EXPECT_EQ(c->doy_id_por_numero(QStringLiteral("REP")), c->Id);
    EXPECT_EQ(c->doy_id_por_numero(QStringLiteral("OTRA")), 0);
}

TEST_P(CabezalDs, NumerarYLuegoGrabarConservaElNumero)
{
    lleno_declaracion(*c, QStringLiteral("NUM"));
    c->AnoEnv = 2025;
    c->NroEnv = 40;
    c->idtransaccion = QStringLiteral("TX-9");
    ASSERT_TRUE(c->Salvo());
    c->numerar_ds(c->Id, 4321, QStringLiteral("operador"), QDate(2025, 3, 4));
    EXPECT_EQ(c->ds, 4321);
    EXPECT_EQ(c->estado, 3);
    EXPECT_EQ(cuenta(QStringLiteral("ds000002"), QStringLiteral("id=%1 and tiporeg='A'").arg(c->Id)), 0);
    ASSERT_TRUE(c->Salvo());
    EXPECT_EQ(entero(QStringLiteral("select ds from ds000001 where id=%1").arg(c->Id)), 4321);
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(c->Id)), 3);
    EXPECT_EQ(valor(QStringLiteral("select numerado from ds000001 where id=%1").arg(c->Id)), QStringLiteral("20250304"));
    EXPECT_EQ(valor(QStringLiteral("select usuario from ds000001 where id=%1").arg(c->Id)), QStringLiteral("operador"));
    EXPECT_EQ(valor(QStringLiteral("select idtransaccion from ds000001 where id=%1").arg(c->Id)), QString());
    EXPECT_EQ(c->doy_codigo_ds_por_nro_ano(4321, 2025), c->Id);
    EXPECT_EQ(c->doy_codigo_ds(40, 2025), c->Id);
    EXPECT_EQ(c->doy_codigo_ds(0, 2025), 0);
    QString nro, tipo;
    int nro_ds = 0, est = 0;
    c->doy_carpeta_estado(c->Id, nro, nro_ds, tipo, est);
    EXPECT_EQ(nro, QStringLiteral("NUM"));
    EXPECT_EQ(nro_ds, 4321);
    EXPECT_EQ(est, 3);
}

TEST_P(CabezalDs, InicializarDespuesDeUnaNumeradaEmpiezaDeCero)
{
    lleno_declaracion(*c, QStringLiteral("VIEJA"));
    c->MatSemi = QStringLiteral("SEMI");
    c->viaTransporte = 4;
    c->tipo_transp = 2;
    c->tipomodificacion = QStringLiteral("E");
    ASSERT_TRUE(c->Salvo());
    c->numerar_ds(c->Id, 99, QStringLiteral("op"), QDate(2025, 1, 2));
    c->errores->add()->cod_error = QStringLiteral("E1");
    c->Inicializar();
    EXPECT_EQ(c->Id, 0);
    EXPECT_FALSE(c->numerado.isValid());
    EXPECT_TRUE(c->MatSemi.isEmpty());
    EXPECT_EQ(c->viaTransporte, 0);
    EXPECT_EQ(c->tipo_transp, 0);
    EXPECT_TRUE(c->tipomodificacion.isEmpty());
    EXPECT_EQ(c->errores->Count(), 0);
    EXPECT_EQ(c->lineas->Count(), 0);
    EXPECT_EQ(c->NombreDcl, QStringLiteral(" "));
    EXPECT_EQ(c->fechaIngresado, QDate::currentDate());
    ASSERT_TRUE(c->Salvo());
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(c->Id)), 0);
    EXPECT_EQ(valor(QStringLiteral("select numerado from ds000001 where id=%1").arg(c->Id)), QStringLiteral("18991230"));
    EXPECT_EQ(entero(QStringLiteral("select ds from ds000001 where id=%1").arg(c->Id)), 0);
}

TEST_P(CabezalDs, EstadosYTipoDeRegistro)
{
    lleno_declaracion(*c, QStringLiteral("EST"));
    ASSERT_TRUE(c->Salvo());
    c->Cambio_Estado(c->Id, 4);
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(c->Id)), 4);
    c->seteo_estado(c->Id, -1);
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(c->Id)), -1);
    c->guardoIdTransaccion(QStringLiteral("TX'1"));
    EXPECT_EQ(valor(QStringLiteral("select idtransaccion from ds000001 where id=%1").arg(c->Id)), QStringLiteral("TX'1"));
    c->SetTipoReg(QStringLiteral("B"));
    EXPECT_EQ(c->TpoRgC, QStringLiteral("B"));
    EXPECT_EQ(c->lineas->GetItem(1)->asociaciones->GetItem(0)->contenedores->GetItem(1)->tipo_reg, QStringLiteral("B"));
    EXPECT_EQ(c->contenedores->GetItem(0)->precintos->GetItem(0)->tipo_reg, QStringLiteral("B"));
    EXPECT_TRUE(c->lineas->GetItem(1)->todosLosContenedoresDeBaja());
    EXPECT_EQ(__ds_cabezal::texto_de_la_operacion(QStringLiteral("M")), QStringLiteral("Modificacion"));
    EXPECT_EQ(__ds_cabezal::texto_de_la_operacion(QString()), QStringLiteral("Sin Operacion"));
}

TEST_P(CabezalDs, LimpiarTipoRegsSoloEnUnaNumerada)
{
    lleno_declaracion(*c, QStringLiteral("LIM"));
    ASSERT_TRUE(c->Salvo());
    c->limpiarTipoRegs();
    EXPECT_EQ(cuenta(QStringLiteral("ds000002"), QStringLiteral("tiporeg='A'")), 2);
    c->ds = 5;
    c->limpiarTipoRegs();
    EXPECT_EQ(cuenta(QStringLiteral("ds000002"), QStringLiteral("tiporeg='A'")), 0);
    for (const char* t : {"ds000004", "ds000005", "ds000006", "ds000007"})
        EXPECT_EQ(cuenta(QLatin1String(t), QStringLiteral("tipo_reg='A'")), 0) << t;
}

TEST_P(CabezalDs, ListasYComboDeLasNoLlamadas)
{
    lleno_declaracion(*c, QStringLiteral("DST"));
    c->TpoTmt = QStringLiteral("Z");
    c->ManDes = QStringLiteral("M1");
    c->FechaManDes = QStringLiteral("20250105");
    c->Cliente = QStringLiteral("BETA");
    ASSERT_TRUE(c->Salvo());
    c->numerar_ds(c->Id, 8, QStringLiteral("ana"), QDate(2025, 1, 6));
    QStringList ids;
    c->cargo_lista_dst_numeradas(ids);
    EXPECT_EQ(ids, QStringList{QString::number(c->Id)});
    c->cargo_lista_vuvuz_numeradas_segun_manif(ids, QStringLiteral("M1"), QStringLiteral("20250105"));
    EXPECT_EQ(ids, QStringList{QString::number(c->Id)});
    c->cargo_lista_vuvuz_numeradas_segun_manif(ids, QStringLiteral("M2"), QStringLiteral("20250105"));
    EXPECT_TRUE(ids.isEmpty());
    EXPECT_EQ(c->doy_linea_asociada_segun_contenedor(QStringLiteral("TGHU7654321"), c->Id), 1);
    EXPECT_EQ(c->doy_linea_asociada_segun_contenedor(QStringLiteral("NADA"), c->Id), 0);

    QComboBox clientes, usuarios;
    c->cargo_combo_clientes(&clientes);
    ASSERT_EQ(clientes.count(), 1);
    EXPECT_EQ(clientes.itemText(0), QStringLiteral("BETA"));
    c->cargo_combo_usuarios(&usuarios);
    ASSERT_EQ(usuarios.count(), 1);
    EXPECT_EQ(usuarios.itemText(0), QStringLiteral("ana"));

    // pending D.S.T. associations of the declarant
    QTreeWidget asos;
    c->cargo_lista_envios_asos(&asos, QStringLiteral("DESPACHANTE"));
    ASSERT_EQ(asos.topLevelItemCount(), 1);
    const QTreeWidgetItem* it = asos.topLevelItem(0);
    EXPECT_EQ(it->text(0), QStringLiteral("DST"));
    EXPECT_EQ(it->text(1), QStringLiteral("     8"));
    EXPECT_EQ(it->text(2), QStringLiteral("  0"));
    EXPECT_EQ(it->text(3), QStringLiteral(" 1"));
    EXPECT_EQ(it->text(4), QStringLiteral("  33"));
    EXPECT_EQ(it->text(5), QStringLiteral("   2"));
    EXPECT_EQ(it->text(6), QStringLiteral("          4,500"));
    EXPECT_EQ(it->text(7), QStringLiteral("Alta"));
    EXPECT_EQ(imagen_fila(it), c->Id);
}

TEST_P(CabezalDs, CasillaEnCargasLeeLaConfiguracion)
{
    ejecuto(QStringLiteral("create table Configuracion (lugar varchar(10))"));
    EXPECT_EQ(c->casilla_en_cargas(), QString());
    ejecuto(QStringLiteral("insert into Configuracion values ('CAS1')"));
    EXPECT_EQ(c->casilla_en_cargas(), QStringLiteral("CAS1"));
}

KORVANDA_MOTORES(CabezalDs);

} // namespace korvanda::prueba

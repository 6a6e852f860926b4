// The settings window and the about box: what "Aceptar" stores (and
// "Cancelar" does not), the certificate list and its import, the column
// layout of the waybill list, and the main window's commands that open them.

#include "AlmacenCertificados.h"
#include "ayuda_combos.h"
#include "FabricaCertificados.h"
#include "Controles.h"
#include "configuracion.h"
#include "HttpsClientX.h"
#include "PageBuffer.h"
#include "UtilSoapDNA.h"
#include "cou_tipo_envio.h"
#include "cou_vistas.h"
#include "test_principal_comun.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

const QString kClave = QStringLiteral("Clave-1234");

class Configuracion : public PrincipalPrueba {
protected:
    void SetUp() override
    {
        PrincipalPrueba::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QDir(TAlmacenCertificados::carpeta_por_defecto()).removeRecursively();
    }
    void TearDown() override
    {
        v.reset();
        PrincipalPrueba::TearDown();
    }

    Tconfiguracion& abro_config()
    {
        v = std::make_unique<Tconfiguracion>(*g::configuracion, *g::tipos_envio, *g::cou_vistas);
        muestro(*v);
        return *v;
    }

    // The tab whose caption is `titulo`, chosen with the mouse.
    void pestana(const QString& titulo)
    {
        QTabBar* barra = v->PageControl1->tabBar();
        for (int i = 0; i < barra->count(); ++i)
            if (barra->tabText(i) == titulo && barra->isTabVisible(i)) {
                QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(i).center());
                ASSERT_EQ(v->PageControl1->currentIndex(), i);
                return;
            }
        FAIL() << "no hay pestaña " << titulo.toStdString();
    }
    static void escribo(QLineEdit* e, const QString& texto)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, texto);
    }
    // An item of a drop-down list, chosen with the keyboard.
    static void elijo(QComboBox* c, int indice)
    {
        c->setFocus();
        QTest::keyClick(c, Qt::Key_Home);
        for (int i = 0; i < indice; ++i)
            QTest::keyClick(c, Qt::Key_Down);
        ASSERT_EQ(c->currentIndex(), indice);
    }
    // Ticks or unticks a row of a check-box list: the row clicked, then Space.
    static void marco(QTreeWidget* lista, const QString& caption, bool marcado)
    {
        QTreeWidgetItem* it = fila_con(lista, caption);
        ASSERT_NE(it, nullptr) << caption.toStdString();
        clic_fila(lista, it);
        if ((it->checkState(0) == Qt::Checked) != marcado)
            QTest::keyClick(lista->viewport(), Qt::Key_Space);
        ASSERT_EQ(it->checkState(0) == Qt::Checked, marcado) << caption.toStdString();
    }
    // A button clicked; a check box on its box, which is at its left end
    // however wide the layout makes it.
    static void clic(QAbstractButton* b)
    {
        if (qobject_cast<QCheckBox*>(b))
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
        else
            QTest::mouseClick(b, Qt::LeftButton);
    }

    QString cfg(const char* columna) { return valor(QStringLiteral("select %1 from CONFIGURACION").arg(QLatin1String(columna))); }
    QString verificar() { return leo_ini(QString(), QStringLiteral("UPDATE"), QStringLiteral("VERIFICAR")); }

    // A certificate with its key in a .p12 made now.
    QString p12(const QString& nombre, const QString& serie)
    {
        return fabrica.pfx(fabrica.emito(QStringLiteral("/C=UY/O=Empresa/serialNumber=RUC211234560019/CN=") + nombre, serie),
                           kClave);
    }
    // Through the window's "Importar..." button: the file, then its password.
    void importo(const QString& archivo, const QString& clave = kClave)
    {
        Mensajes::proximo_texto(archivo);
        Mensajes::proximo_texto(clave);
        clic(v->btnImportarCert);
    }

    std::unique_ptr<Tconfiguracion> v;
    FabricaCertificados fabrica;
};

TEST_P(Configuracion, AceptarGuardaLosDatosDelDeclarante)
{
    abro_config();
    escribo(v->rucdeclarante, "211234560019");
    escribo(v->casilla, "KV0042");
    escribo(v->declarante, "courier del este s.a.");
    escribo(v->prefijo, "CDE-");
    clic(v->agregar_prefijo);
    clic(v->quitar_espacios);
    elijo(v->tipo_mensajeria, 1);
    elijo(v->agrupa, 4);
    escribo(v->email, "aduana@courierdeleste.com.uy");
    pestana("Envios a DNA");
    escribo(v->txtUsuario, "usuario.dna");
    // the customs password is typed unseen
    EXPECT_EQ(v->txtPasswd->echoMode(), QLineEdit::Password);
    escribo(v->txtPasswd, "s3creta'");
    clic(v->salvar_resp);
    pestana("Importacion Datos");
    clic(v->embarque_igual_manif);
    // the replacement character left empty
    v->car_especial->clear();
    clic(v->BitBtn1);

    EXPECT_EQ(v->result(), QDialog::Accepted);
    EXPECT_EQ(cfg("garante"), "211234560019");
    EXPECT_EQ(cfg("lugar"), "KV0042");
    EXPECT_EQ(cfg("declarante"), "COURIER DEL ESTE S.A.");
    EXPECT_EQ(cfg("prefijo"), "CDE-");
    EXPECT_EQ(cfg("agrega_prefijo"), "1");
    EXPECT_EQ(cfg("quitar_espacios"), "1");
    EXPECT_EQ(cfg("tipo_envio_dna"), "1");
    EXPECT_EQ(cfg("cantEnvios"), "4");
    EXPECT_EQ(cfg("email"), "aduana@courierdeleste.com.uy");
    EXPECT_EQ(cfg("userdna"), "usuario.dna");
    EXPECT_EQ(cfg("passdna"), "s3creta'");
    EXPECT_EQ(cfg("salvar_resp"), "1");
    EXPECT_EQ(cfg("lugar_guia"), "1");
    EXPECT_EQ(cfg("car_especiales"), "-");
    EXPECT_EQ(v->car_especial->text(), "-");
    // the hidden tab's combos are never filled
    EXPECT_EQ(cfg("cliente_msg_imp"), "0");
    EXPECT_EQ(cfg("cliente_msg_exp"), "0");
    // the record the program reads from holds the same
    EXPECT_EQ(g::configuracion->casilla, "KV0042");
    EXPECT_EQ(g::configuracion->cantEnvios, 4);
}

TEST_P(Configuracion, AbreConLoGuardadoYLasCarpetasVanAlIni)
{
    ejecuto("update CONFIGURACION set lugar='KV0001', garante='210000000011', declarante='EMPRESA', prefijo='X',"
            " agrega_prefijo=1, quitar_espacios=0, tipo_envio_dna=1, cantEnvios=2, email='a@b.uy', userdna='u',"
            " passdna='p', salvar_resp=1, sustituir_especiales=1, car_especiales='#', lugar_guia=1 where 1=1");
    grabo_ini(QString(), "VAN", "ENTRADA", "/srv/van/entrada");
    grabo_ini(QString(), "VAN", "DIREXPOEXCEL", "/srv/listados");
    g::configuracion->cargo();
    abro_config();

    EXPECT_EQ(v->casilla->text(), "KV0001");
    EXPECT_EQ(v->rucdeclarante->text(), "210000000011");
    EXPECT_EQ(v->declarante->text(), "EMPRESA");
    EXPECT_TRUE(v->agregar_prefijo->isChecked());
    EXPECT_FALSE(v->quitar_espacios->isChecked());
    EXPECT_EQ(v->tipo_mensajeria->currentText(), "Via WebServices");
    EXPECT_EQ(v->agrupa->currentText(), "100 Guias");
    EXPECT_TRUE(v->salvar_resp->isChecked());
    EXPECT_TRUE(v->embarque_igual_manif->isChecked());
    EXPECT_EQ(v->dir_in->text(), "/srv/van/entrada");
    EXPECT_EQ(v->txtDirExpoExcel->text(), "/srv/listados");
    EXPECT_EQ(v->car_especial->text(), "#");
    EXPECT_FALSE(v->car_especial->isHidden());
    // the replacement character is there only while its box is ticked
    v->sust_especiales->setChecked(false);
    EXPECT_TRUE(v->car_especial->isHidden());
    // the messaging tab exists, filled, but is not shown
    EXPECT_FALSE(v->PageControl1->isTabVisible(v->pestana_mensajeria()));
    EXPECT_GT(v->lista_import->topLevelItemCount(), 0);
    EXPECT_GT(v->lista_export->topLevelItemCount(), 0);

    // a folder picked is stored in the INI cache, not in the table
    pestana("Envios a DNA");
    Mensajes::proximo_texto("/srv/van/salida");
    clic(v->SpeedButton2);
    clic(v->BitBtn1);
    EXPECT_EQ(leo_ini(QString(), "VAN", "SALIDA"), "/srv/van/salida");
    EXPECT_EQ(leo_ini(QString(), "VAN", "ENTRADA"), "/srv/van/entrada");
}

TEST_P(Configuracion, SelectoresDeCarpeta)
{
    abro_config();
    struct Caso {
        QAbstractButton* boton;
        QLineEdit* edit;
    };
    const Caso casos[] = {{v->SpeedButton1, v->dir_in},     {v->SpeedButton2, v->dir_out},
                          {v->SpeedButton3, v->dir_temp},   {v->SpeedButton6, v->dir_resp},
                          {v->btnDirExpoExcel, v->txtDirExpoExcel}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.boton->objectName().toStdString());
        c.edit->setText("/antes");
        Mensajes::limpio();
        Mensajes::proximo_texto("/home/oficina/elegida");
        clic(c.boton);
        EXPECT_EQ(c.edit->text(), "/home/oficina/elegida");
        ASSERT_EQ(Mensajes::mostrados().size(), 1);
        EXPECT_EQ(Mensajes::mostrados()[0].tipo, Mensajes::Tipo::Carpeta);
        EXPECT_EQ(Mensajes::mostrados()[0].texto, "Seleccione Directorio");
        // cancelled: the edit keeps its folder
        clic(c.boton);
        EXPECT_EQ(c.edit->text(), "/home/oficina/elegida");
    }
}

TEST_P(Configuracion, ValidacionesDesdeLasMarcas)
{
    ejecuto("update VALIDACIONES set validar=1 where campo='MASTER'");
    g::configuracion->cargo();
    abro_config();
    pestana("Importacion Datos");
    const QStringList campos = textos_columna(v->validaciones);
    ASSERT_TRUE(campos.contains("PAIS"));
    EXPECT_EQ(fila_con(v->validaciones, "MASTER")->checkState(0), Qt::Checked);
    marco(v->validaciones, "PAIS", true);
    marco(v->validaciones, "MASTER", false);
    clic(v->BitBtn1);

    for (const QString& c : campos)
        EXPECT_EQ(entero("select validar from VALIDACIONES where campo='" + c + "'"), c == "PAIS" ? 1 : 0) << c.toStdString();
    EXPECT_EQ(entero("select count(*) from VALIDACIONES"), campos.size());
    EXPECT_TRUE(g::configuracion->valido("pais"));
    EXPECT_FALSE(g::configuracion->valido("master"));
}

TEST_P(Configuracion, AplicaClienteDeLasDosListasOcultas)
{
    ejecuto("update TIPO_ENVIOS set aplica_cliente=0 where 1=1");
    ejecuto("update TIPO_ENVIOS set aplica_cliente=1 where codigo=2");
    abro_config();
    QTreeWidgetItem* dos = nullptr;
    for (int i = 0; i < v->lista_import->topLevelItemCount(); ++i)
        if (imagen_fila(v->lista_import->topLevelItem(i)) == 2)
            dos = v->lista_import->topLevelItem(i);
    ASSERT_NE(dos, nullptr);
    EXPECT_EQ(dos->checkState(0), Qt::Checked);
    // the tab is not shown: its lists are ticked as the program would
    dos->setCheckState(0, Qt::Unchecked);
    fila_con(v->lista_import, "DOCUMENTOS")->setCheckState(0, Qt::Checked);
    fila_con(v->lista_export, "ENVIOS HASTA U$S 1000")->setCheckState(0, Qt::Checked);
    clic(v->BitBtn1);

    EXPECT_EQ(entero("select aplica_cliente from TIPO_ENVIOS where codigo=1"), 1);
    EXPECT_EQ(entero("select aplica_cliente from TIPO_ENVIOS where codigo=2"), 0);
    EXPECT_EQ(entero("select aplica_cliente from TIPO_ENVIOS where codigo=6"), 1);
    EXPECT_EQ(entero("select aplica_cliente from TIPO_ENVIOS where codigo=5"), 0);
    EXPECT_EQ(entero("select count(*) from TIPO_ENVIOS where aplica_cliente=1"), 2);
}

TEST_P(Configuracion, AvisarNuevasVersiones)
{
    struct Caso {
        const char* guardado;
        bool marcado;
    };
    for (const Caso& c : {Caso{"SI", true}, Caso{"si", false}, Caso{"NO", false}, Caso{"", false}}) {
        SCOPED_TRACE(c.guardado);
        grabo_ini(QString(), "UPDATE", "VERIFICAR", QLatin1String(c.guardado));
        abro_config();
        EXPECT_EQ(v->avisar->isChecked(), c.marcado);
        clic(v->avisar);
        clic(v->BitBtn1);
        EXPECT_EQ(verificar(), c.marcado ? "NO" : "SI");
    }
}

TEST_P(Configuracion, ImportaUnP12YLoLista)
{
    abro_config();
    EXPECT_EQ(v->certificados->count(), 0);
    importo(p12("COURIER DEL ESTE SA", "0A1B"));
    EXPECT_EQ(textos(*v->certificados), QStringList{"COURIER DEL ESTE SA"});
    // the import says what it stored, and the list shows it chosen
    const QString hasta = TAlmacenCertificados().certificados().value(0).certificado
        ? ssl::valido_hasta(TAlmacenCertificados().certificados().value(0).certificado.get()).toString("dd/MM/yyyy")
        : QString();
    ASSERT_FALSE(hasta.isEmpty());
    ASSERT_EQ(Mensajes::mostrados().last().tipo, Mensajes::Tipo::Informacion);
    EXPECT_EQ(Mensajes::mostrados().last().texto,
              QString::fromUtf8("Certificado importado: COURIER DEL ESTE SA\nVálido hasta el ") + hasta);
    EXPECT_EQ(v->certificados->currentText(), "COURIER DEL ESTE SA");

    // a second one joins the list, sorted, and is the one chosen
    importo(p12("ADUANERA SRL", "0A1C"));
    EXPECT_EQ(textos(*v->certificados), (QStringList{"ADUANERA SRL", "COURIER DEL ESTE SA"}));
    EXPECT_EQ(v->certificados->currentText(), "ADUANERA SRL");
    EXPECT_TRUE(Mensajes::mostrados().last().texto.startsWith("Certificado importado: ADUANERA SRL\n"));

    // a wrong password: the reason is shown, the list stays as it was
    Mensajes::limpio();
    importo(p12("TERCERA SA", "0A1D"), "otra");
    EXPECT_EQ(textos(*v->certificados), (QStringList{"ADUANERA SRL", "COURIER DEL ESTE SA"}));
    ASSERT_FALSE(Mensajes::mostrados().isEmpty());
    EXPECT_EQ(Mensajes::mostrados().last().tipo, Mensajes::Tipo::Error);

    // no file chosen: nothing asked
    Mensajes::limpio();
    clic(v->btnImportarCert);
    ASSERT_EQ(Mensajes::mostrados().size(), 1);
    EXPECT_EQ(Mensajes::mostrados()[0].tipo, Mensajes::Tipo::Archivo);
}

// The office's RUC takes digits only, as it is typed; a number whose check
// digit does not hold is pointed out naming the field, from whatever tab
// "Aceptar" is pressed on: "No" goes back to it, nothing stored; the clerk
// may keep it.
TEST_P(Configuracion, ElRucSoloTomaDigitosYSuDigitoVerificadorSeSenala)
{
    abro_config();
    escribo(v->rucdeclarante, "21AB34");
    EXPECT_EQ(v->rucdeclarante->text(), "2134");
    EXPECT_EQ(aviso_de_formato(v->rucdeclarante), QString::fromUtf8("\"Ruc\" lleva solo dígitos: un RUT tiene 12."));
    // pasted as a letter or a spreadsheet gives it: the blanks go, letters are told
    v->rucdeclarante->clear();
    QGuiApplication::clipboard()->setText("2112 3456 0019");
    QTest::keyClick(v->rucdeclarante, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(v->rucdeclarante->text(), "211234560019");
    v->rucdeclarante->selectAll();
    QGuiApplication::clipboard()->setText("RUT 2112 3456 0019");
    QTest::keyClick(v->rucdeclarante, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(v->rucdeclarante->text(), "211234560019");
    EXPECT_EQ(aviso_de_formato(v->rucdeclarante),
              QString::fromUtf8("No se pegó \"RUT 2112 3456 0019\". \"Ruc\" lleva solo dígitos: un RUT tiene 12."));
    escribo(v->rucdeclarante, "211234560018");
    pestana("Envios a DNA");
    Mensajes::limpio();
    clic(v->BitBtn1);
    const QString pregunta = "El RUT 211234560018 de \"Ruc\" no es válido: su dígito verificador no corresponde.\n"
                             "¿Lo deja así? (No: para corregirlo)";
    EXPECT_EQ(Mensajes::textos(), QStringList{pregunta});
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->PageControl1->tabText(v->PageControl1->currentIndex()), "Declarante");
    EXPECT_EQ(QApplication::focusWidget(), v->rucdeclarante);
    EXPECT_NE(cfg("garante"), "211234560018");

    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    clic(v->BitBtn1);
    EXPECT_EQ(Mensajes::textos(), QStringList{pregunta});
    EXPECT_EQ(v->result(), QDialog::Accepted);
    EXPECT_EQ(cfg("garante"), "211234560018");
}

TEST_P(Configuracion, CertificadoBajoElNuevoRuc)
{
    ejecuto("update CONFIGURACION set garante='210000000011' where 1=1");
    g::configuracion->cargo();
    const QString archivo = p12("COURIER DEL ESTE SA", "0B01");
    ASSERT_TRUE(TAlmacenCertificados().importo_pfx(archivo, kClave));
    grabo_valor_programa("CERT210000000011", "COURIER DEL ESTE SA");
    abro_config();
    EXPECT_EQ(v->certificados->currentText(), "COURIER DEL ESTE SA");

    escribo(v->rucdeclarante, "219999990016");
    clic(v->BitBtn1);
    EXPECT_EQ(leo_valor_programa("CERT219999990016"), "COURIER DEL ESTE SA");
    EXPECT_EQ(leo_valor_programa("CERT210000000011"), "COURIER DEL ESTE SA");
    EXPECT_EQ(cfg("garante"), "219999990016");
}

TEST_P(Configuracion, CertificadoQueYaNoEstaQuedaSinElegir)
{
    ejecuto("update CONFIGURACION set garante='210000000011' where 1=1");
    g::configuracion->cargo();
    ASSERT_TRUE(TAlmacenCertificados().importo_pfx(p12("OTRA EMPRESA SA", "0C01"), kClave));
    // expiring within the hour: still imported, no longer listed
    const TEmitido vencido = fabrica.emito("/C=UY/CN=VENCIDO SA", "0C02", QDateTime::currentDateTimeUtc().addDays(-60),
                                           QDateTime::currentDateTimeUtc().addSecs(3600));
    ASSERT_TRUE(TAlmacenCertificados().importo_pfx(fabrica.pfx(vencido, kClave), kClave));
    for (const char* nombre : {"BORRADO SA", "VENCIDO SA"}) {
        SCOPED_TRACE(nombre);
        grabo_valor_programa("CERT210000000011", QLatin1String(nombre));
        abro_config();
        EXPECT_EQ(textos(*v->certificados), QStringList{"OTRA EMPRESA SA"});
        EXPECT_EQ(v->certificados->currentIndex(), -1);
        clic(v->BitBtn1);
        EXPECT_EQ(leo_valor_programa("CERT210000000011"), "");
    }
}

TEST_P(Configuracion, SubirYBajarPosicion)
{
    abro_config();
    pestana("Vistas");
    const QStringList antes = textos_columna(v->vista);
    ASSERT_GE(antes.size(), 3);
    // nothing selected: nothing moves
    clic(v->SpeedButton4);
    clic(v->SpeedButton5);
    EXPECT_EQ(textos_columna(v->vista), antes);
    // the first row up and the last row down change nothing
    clic_fila(v->vista, v->vista->topLevelItem(0));
    clic(v->SpeedButton4);
    EXPECT_EQ(textos_columna(v->vista), antes);
    clic_fila(v->vista, v->vista->topLevelItem(antes.size() - 1));
    clic(v->SpeedButton5);
    EXPECT_EQ(textos_columna(v->vista), antes);

    // the row moves with its tick, its id and the selection
    marco(v->vista, antes[2], false);
    const int id = imagen_fila(fila_con(v->vista, antes[2]));
    clic(v->SpeedButton4);
    clic(v->SpeedButton4);
    QStringList esperado = antes;
    esperado.move(2, 0);
    EXPECT_EQ(textos_columna(v->vista), esperado);
    QTreeWidgetItem* primera = v->vista->topLevelItem(0);
    EXPECT_EQ(imagen_fila(primera), id);
    EXPECT_EQ(primera->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(primera->isSelected());
    EXPECT_EQ(v->vista->selectedItems().size(), 1);
    clic(v->SpeedButton5);
    esperado.move(0, 1);
    EXPECT_EQ(textos_columna(v->vista), esperado);
    EXPECT_TRUE(v->vista->topLevelItem(1)->isSelected());
}

TEST_P(Configuracion, CancelarNoGuardaNada)
{
    grabo_ini(QString(), "UPDATE", "VERIFICAR", "SI");
    grabo_valor_programa("CERT", "");
    const auto foto = [&] {
        QStringList r;
        for (const char* c : {"lugar", "garante", "declarante", "prefijo", "agrega_prefijo", "car_especiales", "email",
                              "userdna", "tipo_envio_dna", "cantEnvios", "lugar_guia"})
            r << cfg(c);
        r << valor("select count(*) from VALIDACIONES where validar=1")
          << valor("select count(*) from TIPO_ENVIOS where aplica_cliente=1") << verificar()
          << leo_ini(QString(), "VAN", "ENTRADA") << leo_valor_programa("CERT") << leo_valor_programa("CERT211");
        // by id: opening the window puts the definitions in order
        QStringList posiciones;
        for (int i = 0; i < g::cou_vistas->count(); ++i) {
            const __cou_vista* d = g::cou_vistas->getitem(i);
            posiciones << QStringLiteral("%1:%2:%3").arg(d->id).arg(d->posicion).arg(d->visible);
        }
        posiciones.sort();
        return r + posiciones;
    };
    const QStringList antes = foto();
    abro_config();
    importo(p12("COURIER DEL ESTE SA", "0D01"));
    elijo(v->certificados, 0);
    escribo(v->rucdeclarante, "211");
    escribo(v->casilla, "OTRA");
    clic(v->agregar_prefijo);
    clic(v->avisar);
    elijo(v->agrupa, 3);
    v->car_especial->clear();
    pestana("Envios a DNA");
    Mensajes::proximo_texto("/otra/entrada");
    clic(v->SpeedButton1);
    pestana("Importacion Datos");
    marco(v->validaciones, "PAIS", true);
    pestana("Vistas");
    marco(v->vista, v->vista->topLevelItem(0)->text(0), false);
    fila_con(v->lista_import, "DOCUMENTOS")->setCheckState(0, Qt::Checked);
    clic(v->BitBtn2);

    EXPECT_EQ(v->result(), QDialog::Rejected);
    EXPECT_EQ(foto(), antes);
    EXPECT_EQ(g::configuracion->casilla, "");
    EXPECT_EQ(g::configuracion->cantEnvios, 0);
    EXPECT_FALSE(g::configuracion->valido("PAIS"));
    EXPECT_TRUE(g::cou_vistas->getitem_por_id(imagen_fila(v->vista->topLevelItem(0)))->visible);
}

// A save the database refuses half-way stores nothing: the window stays
// open with what was typed, and the record and the INI cache keep what they had.
TEST_P(Configuracion, GuardadoFallidoNoDejaNadaAMedias)
{
    grabo_ini(QString(), "VAN", "ENTRADA", "/srv/entrada");
    g::configuracion->cargo();
    abro_config();
    escribo(v->casilla, "NUEVA");
    pestana("Envios a DNA");
    escribo(v->dir_in, "/otra/entrada");
    pestana("Importacion Datos");
    marco(v->validaciones, "PAIS", true);
    // the send types' table goes away after the settings row has been written
    ejecuto("drop table TIPO_ENVIOS");
    clic(v->BitBtn1);

    EXPECT_TRUE(v->isVisible());
    EXPECT_NE(v->result(), QDialog::Accepted);
    ASSERT_FALSE(Mensajes::mostrados().isEmpty());
    EXPECT_EQ(Mensajes::mostrados().last().tipo, Mensajes::Tipo::ErrorSistema);
    EXPECT_EQ(cfg("lugar"), "");
    EXPECT_EQ(entero("select validar from VALIDACIONES where campo='PAIS'"), 0);
    EXPECT_EQ(leo_ini(QString(), "VAN", "ENTRADA"), "/srv/entrada");
    EXPECT_EQ(g::configuracion->casilla, "");
    EXPECT_EQ(g::configuracion->dir_in, "/srv/entrada");
    EXPECT_FALSE(g::configuracion->valido("PAIS"));
    EXPECT_EQ(v->casilla->text(), "NUEVA");
}

// The templates go into the program's templates folder, over https; every
// click says what was fetched, or why nothing was and what to do, and names
// what the service offered that the program does not use; the button is
// enabled again either way.
TEST_P(Configuracion, ActualizarHtmls)
{
    const QString carpeta = carpeta_plantillas();
    QDir(carpeta).removeRecursively();
    const CertificadosPrueba cert = creo_certificados(carpeta_vacia("html_certificados"));
    ASSERT_TRUE(cert.ok()) << cert.error.toStdString();
    grabo_valor_programa("CA_FILE", cert.ca);
    ServidorPrueba s(ServidorPrueba::Modo::Https);
    s.certificado(cert.cert, cert.clave);
    ASSERT_TRUE(s.inicio()) << s.error().toStdString();
    const QString cerrado = "127.0.0.1:" + QString::number(puerto_cerrado());
    const QString lista = "/ws/htmlxprog.exe?programa=Korvanda";
    const QString pagina = "/ws/htmlxprog.exe/html?programa=Korvanda&html=";
    const QString donde = QDir::toNativeSeparators(carpeta);
    const QString ajenos = "No se descargaron, porque el programa no usa archivos con esos nombres:\n";
    const QString mientras = "Mientras tanto se imprime con las plantillas que haya en " + donde
                             + " o, si no hay, con las que trae el programa.";
    const QString no_se = "No se pudieron descargar las plantillas HTML.\n";
    const QString reintente = "Intente de nuevo mas tarde; si se repite, avise al soporte del programa.\n";
    const struct {
        const char* caso;
        QString host;
        int estado_lista;
        QByteArray nombres;
        QList<std::pair<QString, int>> paginas; // name, status
        Mensajes::Tipo tipo;
        QString texto;
        QStringList escritas;
    } casos[] = {
        {"responde", s.host(), 200, "Cou.Guia.html\r\nCou.Manifiesto.html\r\n", {{"Cou.Guia.html", 200}, {"Cou.Manifiesto.html", 200}},
         Mensajes::Tipo::Informacion, "Se descargaron 2 plantillas HTML en " + donde + ":\nCou.Guia.html\nCou.Manifiesto.html",
         {"Cou.Guia.html", "Cou.Manifiesto.html"}},
        {"responde en parte", s.host(), 200, "DS.Lineas.html\nDS.Cabezal.html\n", {{"DS.Lineas.html", 200}, {"DS.Cabezal.html", 500}},
         Mensajes::Tipo::Informacion,
         "Se descargó 1 plantilla HTML en " + donde + ":\nDS.Lineas.html\n\nNo se pudieron descargar:\nDS.Cabezal.html (El servidor " + s.host()
             + " fallo al atender el pedido (respuesta HTTP 500))",
         {"DS.Lineas.html"}},
        {"rechaza cada plantilla", s.host(), 200, "Cou.Partida.html\n", {{"Cou.Partida.html", 403}}, Mensajes::Tipo::Error,
         "No se descargó ninguna plantilla HTML.\nNo se pudieron descargar:\nCou.Partida.html (El servidor " + s.host()
             + " rechazo el pedido (respuesta HTTP 403))\nVuelva a "
         "intentarlo más tarde; si sigue igual, consulte al proveedor del programa.\n" + mientras,
         {}},
        {"rechaza la lista", s.host(), 503, "Cou.Guia.html", {}, Mensajes::Tipo::Error,
         no_se + "El servidor " + s.host() + " fallo al atender el pedido (respuesta HTTP 503).\nEl problema esta en el "
             "servidor, no en este equipo. " + reintente + mientras, {}},
        {"sin plantillas", s.host(), 200, "", {}, Mensajes::Tipo::Informacion,
         "El servicio no ofrece plantillas HTML para este programa: no se descargó nada.\n" + mientras, {}},
        {"solo nombres que no usa", s.host(), 200, ".bashrc\nordenes.sh\nx\x1b]0;x\x07.html\n", {}, Mensajes::Tipo::Error,
         "El servicio no ofrece ninguna plantilla HTML que el programa use: no se descargó nada.\n" + ajenos
             + ".bashrc\nordenes.sh\nx<U+001B>]0;x<U+0007>.html\nConsulte al proveedor del programa.\n" + mientras,
         {}},
        {"conocidas y ajenas", s.host(), 200, "Cou.Guia.html\n../Cou.Guia.html\n", {{"Cou.Guia.html", 200}},
         Mensajes::Tipo::Informacion,
         "Se descargó 1 plantilla HTML en " + donde + ":\nCou.Guia.html\n\n" + ajenos + "../Cou.Guia.html", {"Cou.Guia.html"}},
        {"cerrado", cerrado, 200, "", {}, Mensajes::Tipo::Error,
         no_se + "No hay conexion con el servidor " + cerrado + " (el servidor rechazo la conexion: no se pudo conectar con "
             "127.0.0.1, puerto " + cerrado.section(':', 1) + ").\nVerifique que este equipo tenga conexion a internet. Si la "
             "tiene, el servicio no esta disponible ahora: " + reintente + mientras, {}},
    };
    abro_config();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QDir(carpeta).removeRecursively();
        grabo_valor_programa("HOST_SERVICIOS", c.host);
        s.respuesta(lista, c.estado_lista, c.nombres);
        for (const auto& [nombre, estado] : c.paginas)
            s.respuesta(pagina + nombre, estado, "<html>" + nombre.toLatin1() + "</html>");
        Mensajes::limpio();
        clic(v->btnActHTML);
        EXPECT_TRUE(v->btnActHTML->isEnabled());
        ASSERT_EQ(Mensajes::mostrados().size(), 1);
        EXPECT_EQ(Mensajes::mostrados().at(0).tipo, c.tipo);
        EXPECT_EQ(Mensajes::mostrados().at(0).texto, c.texto) << Mensajes::mostrados().at(0).texto.toStdString();
        EXPECT_EQ(QDir(carpeta).entryList(QDir::Files), c.escritas);
    }
    grabo_valor_programa("CA_FILE", "");
}

TEST_P(Configuracion, TecladoEnterAceptaEscapeCancela)
{
    abro_config();
    escribo(v->casilla, "TECLADO");
    QTest::keyClick(v->casilla, Qt::Key_Escape);
    EXPECT_EQ(v->result(), QDialog::Rejected);
    EXPECT_EQ(cfg("lugar"), "");

    abro_config();
    escribo(v->casilla, "TECLADO");
    QTest::keyClick(v->casilla, Qt::Key_Return);
    EXPECT_EQ(v->result(), QDialog::Accepted);
    EXPECT_EQ(cfg("lugar"), "TECLADO");

    // every activation starts on the first tab
    abro_config();
    v->PageControl1->setCurrentIndex(3);
    v->hide();
    muestro(*v);
    EXPECT_EQ(v->PageControl1->currentIndex(), 0);
    // reading order: RUC, mailbox, declarant, prefix
    v->activateWindow();
    v->rucdeclarante->setFocus();
    QWidget* orden[] = {v->casilla,  v->declarante,      v->prefijo, v->agregar_prefijo, v->quitar_espacios,
                        v->certificados, v->btnImportarCert, v->tipo_mensajeria, v->agrupa, v->email, v->avisar,
                        v->btnActHTML};
    for (QWidget* w : orden) {
        QTest::keyClick(v->focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(v->focusWidget(), w) << w->objectName().toStdString();
    }
}

// From the main window: F4, a column unticked and another moved up; the
// waybill list takes the new layout at once and the table on closing.
TEST_P(Configuracion, VistasDesdeLaVentanaPrincipal)
{
    manifiesto(1, 0, "2026-0001", "20260301");
    guia({.id = 10, .manifiesto = 1, .numero = "1Z999", .master = "M1"});
    abro();
    clic_manifiesto("2026-0001");
    ASSERT_EQ(p->conocimientos->topLevelItemCount(), 1);
    // what the user did on the header before: a width, and a column moved
    p->conocimientos->header()->resizeSection(0, 199);
    p->conocimientos->header()->moveSection(2, 0);
    QStringList mostradas;
    {
        RespondoVentana r("Tconfiguracion", [&](QDialog* d) {
            auto* c = static_cast<Tconfiguracion*>(d);
            QTabBar* barra = c->PageControl1->tabBar();
            QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(3).center());
            QTreeWidget* l = c->vista;
            const QStringList antes = textos_columna(l);
            ASSERT_EQ(antes.mid(0, 4), (QStringList{"Guia", "Master", "Consignatario", "Documento"}));
            marco(l, "Master", false);
            clic_fila(l, fila_con(l, "Documento"));
            clic(c->SpeedButton4);
            for (int i = 0; i < l->topLevelItemCount(); ++i)
                if (l->topLevelItem(i)->checkState(0) == Qt::Checked)
                    mostradas << l->topLevelItem(i)->text(0);
            clic(c->BitBtn1);
        });
        p->activateWindow();
        QTest::keyClick(p.get(), Qt::Key_F4);
    }
    ASSERT_EQ(mostradas.mid(0, 3), (QStringList{"Guia", "Documento", "Consignatario"}));
    // the list's columns at once, and the manifest's waybills again
    QStringList encabezados;
    for (int i = 0; i < p->conocimientos->columnCount(); ++i)
        encabezados << p->conocimientos->headerItem()->text(i);
    EXPECT_EQ(encabezados, mostradas);
    // shown in the order just chosen, the width the user gave kept
    for (int i = 0; i < p->conocimientos->columnCount(); ++i)
        EXPECT_EQ(p->conocimientos->header()->visualIndex(i), i) << encabezados[i].toStdString();
    EXPECT_EQ(p->conocimientos->columnWidth(0), 199);
    ASSERT_EQ(p->conocimientos->topLevelItemCount(), 1);
    EXPECT_EQ(p->conocimientos->topLevelItem(0)->text(1), "1234567");
    // nothing in the table until the main window closes
    EXPECT_EQ(entero("select posicion from VISTASCONOC where nombre='Master'"), 2);

    EXPECT_TRUE(p->close());
    for (int i = 0; i < mostradas.size(); ++i)
        EXPECT_EQ(valor(QStringLiteral("select nombre from VISTASCONOC where posicion=%1").arg(i + 1)), mostradas[i]);
    EXPECT_EQ(entero("select count(*) from VISTASCONOC where posicion>0"), mostradas.size());
    EXPECT_EQ(entero("select posicion from VISTASCONOC where nombre='Master'"), 0);
    EXPECT_EQ(entero("select visible from VISTASCONOC where nombre='Master'"), 0);
}

TEST_P(Configuracion, CancelarDesdeLaVentanaPrincipalNoCambiaLaLista)
{
    abro();
    const int columnas = p->conocimientos->columnCount();
    {
        RespondoVentana r("Tconfiguracion", [&](QDialog* d) {
            auto* c = static_cast<Tconfiguracion*>(d);
            c->vista->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
            clic(c->BitBtn2);
        });
        p->findChild<QAction*>("Configuracion1")->trigger();
    }
    EXPECT_EQ(p->conocimientos->columnCount(), columnas);
}

TEST_P(Configuracion, AcercaDe)
{
    abro();
    QAction* item = p->comando(nullptr, {"Acerca de...", "Acerca de..."});
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    QString version;
    QString titulo;
    {
        RespondoVentana r("Tacerca_korvanda", [&](QDialog* d) {
            auto* a = static_cast<Tacerca_korvanda*>(d);
            version = a->Label5->text();
            titulo = a->windowTitle();
            QTest::keyClick(a, Qt::Key_Return);
            EXPECT_FALSE(a->isVisible());
        });
        item->trigger();
    }
    EXPECT_EQ(version, "Version " + doy_version(4));
    EXPECT_EQ(titulo, "Acerca de Korvanda");
}

KORVANDA_MOTORES(Configuracion);

// The file chooser of the message module, answered from the text queue.
TEST(ElijoArchivo, DesdeLaColaYCancelado)
{
    Mensajes::limpio();
    QString archivo = "/inicio";
    Mensajes::proximo_texto("/tmp/planilla.xlsx");
    EXPECT_TRUE(Mensajes::elijo_archivo("Abrir Planilla", "Planillas (*.xlsx)", archivo));
    EXPECT_EQ(archivo, "/tmp/planilla.xlsx");
    EXPECT_FALSE(Mensajes::elijo_archivo("Abrir Planilla", "Planillas (*.xlsx)", archivo));
    EXPECT_EQ(archivo, "/tmp/planilla.xlsx");
    ASSERT_EQ(Mensajes::mostrados().size(), 2);
    EXPECT_EQ(Mensajes::mostrados()[0].tipo, Mensajes::Tipo::Archivo);
    EXPECT_EQ(Mensajes::mostrados()[0].texto, "Abrir Planilla");
}

// The boxes a clerk reads on the screen are in Spanish, titles and buttons,
// and each is wide enough for its whole title in the window manager's bar:
// the certificate's password and the box that confirms the import.
TEST_P(Configuracion, CajasEnCastellanoConElTituloEntero)
{
    abro_config();
    struct EnPantalla {
        EnPantalla() { Mensajes::automatico(false); }
        ~EnPantalla() { Mensajes::automatico(true); }
    };
    auto titulo_entero = [](QDialog* d) {
        QFont letra = d->font();
        letra.setBold(true);
        // the title in bold, the window's icon and its three buttons
        EXPECT_GE(d->width(), QFontMetrics(letra).horizontalAdvance(d->windowTitle()) + 3 * 24 + 24)
            << d->windowTitle().toStdString();
    };
    auto botones = [](QDialog* d) {
        QStringList r;
        for (const QAbstractButton* b : d->findChildren<QAbstractButton*>())
            if (b->isVisible())
                r << sin_atajo(b->text());
        r.sort();
        return r;
    };
    Mensajes::proximo_texto(p12("COURIER DEL ESTE SA", "0A2B"));
    RespondoVentana clave("pido_texto", [&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Importar Certificado");
        titulo_entero(d);
        EXPECT_EQ(botones(d), QStringList({"Aceptar", "Cancelar"}));
        auto* e = d->findChild<QLineEdit*>();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        QTest::keyClicks(e, kClave);
        QTest::keyClick(e, Qt::Key_Return);
    });
    RespondoVentana aviso("caja_mensaje", [&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Información"));
        titulo_entero(d);
        EXPECT_EQ(botones(d), QStringList({"Aceptar"}));
        QTest::keyClick(d, Qt::Key_Return);
    });
    {
        const EnPantalla en_pantalla;
        clic(v->btnImportarCert);
    }
    EXPECT_EQ(textos(*v->certificados), QStringList{"COURIER DEL ESTE SA"});

    // the confirmation and the error, asked directly
    const EnPantalla en_pantalla;
    RespondoVentana pregunta("caja_mensaje", [&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Confirmación"));
        titulo_entero(d);
        // a yes/no question answers yes or no, in the platform's order
        EXPECT_EQ(botones(d), QStringList({"No", QString::fromUtf8("Sí")}));
        QTest::keyClick(d, Qt::Key_N, Qt::AltModifier);
    });
    EXPECT_FALSE(Mensajes::confirmacion("¿Quiere detener el proceso?"));
    RespondoVentana error("caja_mensaje", [&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Error");
        titulo_entero(d);
        EXPECT_EQ(botones(d), QStringList({"Aceptar"}));
    });
    Mensajes::error("x");
}

// A new office starts on "Via WebServices"; choosing "Via VAN" says, right
// there, that this route is not available here, and the choice an office
// already stored is what the window shows.
TEST_P(Configuracion, ViaVanAvisadaDondeSeElige)
{
    EXPECT_EQ(cfg("tipo_envio_dna"), "1");
    abro_config();
    EXPECT_EQ(v->tipo_mensajeria->currentText(), "Via WebServices");
    EXPECT_TRUE(v->aviso_van->isHidden());
    pestana("Declarante");
    elijo(v->tipo_mensajeria, 0);
    EXPECT_TRUE(v->aviso_van->isVisible());
    EXPECT_TRUE(v->aviso_van->text().contains(QString::fromUtf8("\"Via VAN\" no está disponible"))) << v->aviso_van->text().toStdString();
    elijo(v->tipo_mensajeria, 1);
    EXPECT_TRUE(v->aviso_van->isHidden());
    elijo(v->tipo_mensajeria, 0);
    clic(v->BitBtn1);
    EXPECT_EQ(cfg("tipo_envio_dna"), "0");

    // an office on the VAN finds its choice and the notice
    v.reset();
    g::configuracion->cargo();
    abro_config();
    EXPECT_EQ(v->tipo_mensajeria->currentText(), "Via VAN");
    EXPECT_FALSE(v->aviso_van->isHidden());
}

} // namespace

namespace {

const QByteArray respuesta_relay = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Respuesta><Respuestas><Respuesta>"
                                   "<Tipo>A</Tipo><Codigo>2472</Codigo></Respuesta></Respuestas></Respuesta>\r\n";

} // namespace

// The relay's host and its authorities typed in the window reach the next
// send of the program's own relay client, created before: no restart.
TEST_P(Configuracion, HostYAutoridadesDelRelayValenDesdeElProximoEnvio)
{
    const CertificadosPrueba cert = creo_certificados(carpeta_vacia("relay"));
    ASSERT_TRUE(cert.ok()) << cert.error.toStdString();
    ServidorPrueba relay(ServidorPrueba::Modo::Https);
    relay.certificado(cert.cert, cert.clave);
    relay.respuesta("/soap/ascourier.exe", 200, respuesta_relay, {{"Content-Type", "text/xml"}});
    ASSERT_TRUE(relay.inicio()) << relay.error().toStdString();
    const QString cerrado = QStringLiteral("127.0.0.1:%1").arg(puerto_cerrado());
    grabo_valor_programa("HOST_RELAY", cerrado);
    grabo_valor_programa("CA_FILE", "");
    delete g::SoapDNA;
    g::SoapDNA = new TSoapDNA();
    EXPECT_EQ(g::SoapDNA->RequestSoapDna("COURIER", {"<DAE/>"}, "u", "c", false), "");

    abro_config();
    pestana("Envios a DNA");
    EXPECT_EQ(v->txtHostRelay->text(), cerrado);
    EXPECT_TRUE(v->txtArchivoCA->text().isEmpty());
    escribo(v->txtHostRelay, relay.host());
    Mensajes::proximo_texto(cert.ca);
    clic(v->btnArchivoCA);
    EXPECT_EQ(v->txtArchivoCA->text(), cert.ca);
    clic(v->BitBtn1);
    ASSERT_EQ(v->result(), QDialog::Accepted) << Mensajes::textos().join("|").toStdString();
    EXPECT_EQ(leo_valor_programa("HOST_RELAY"), relay.host());
    EXPECT_EQ(leo_valor_programa("CA_FILE"), cert.ca);

    EXPECT_TRUE(g::SoapDNA->RequestSoapDna("COURIER", {"<DAE/>"}, "u", "c", false).contains("2472"));
    EXPECT_EQ(g::SoapDNA->httpRes, 200);
    EXPECT_EQ(relay.peticiones().size(), 1);

    // the authorities taken away again: the relay's certificate is refused
    v.reset();
    abro_config();
    pestana("Envios a DNA");
    v->txtArchivoCA->clear();
    clic(v->BitBtn1);
    ASSERT_EQ(v->result(), QDialog::Accepted);
    EXPECT_EQ(g::SoapDNA->RequestSoapDna("COURIER", {"<DAE/>"}, "u", "c", false), "");
    EXPECT_EQ(g::SoapDNA->pag->UltimaFalla(), TFallaHttp::Tls);
    EXPECT_EQ(relay.peticiones().size(), 1);
}

// What cannot serve as the relay's authorities, or as its host, is refused on
// its tab with the focus on it; nothing is stored.
TEST_P(Configuracion, ArchivoDeAutoridadesQueNoEsCertificadoSeRechaza)
{
    grabo_valor_programa("HOST_RELAY", "relay.ejemplo.com.uy");
    grabo_valor_programa("CA_FILE", "");
    const QString carpeta = carpeta_vacia("autoridades");
    auto escribo_archivo = [&](const QString& nombre, const QByteArray& contenido) {
        QFile f(carpeta + "/" + nombre);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenido);
        return f.fileName();
    };
    struct Caso {
        const char* nombre;
        QString host;
        QString ca;
        const char* mensaje; // part of it
        const char* campo;
    };
    const Caso casos[] = {
        {"texto cualquiera", "relay.ejemplo.com.uy", escribo_archivo("texto.pem", "no soy un certificado\n"),
         "no contiene certificados", "txtArchivoCA"},
        {"clave privada sola", "relay.ejemplo.com.uy",
         escribo_archivo("clave.pem", "-----BEGIN PRIVATE KEY-----\nMIIB\n-----END PRIVATE KEY-----\n"),
         "no contiene certificados", "txtArchivoCA"},
        {"archivo que no existe", "relay.ejemplo.com.uy", carpeta + "/no-existe.pem", "No se puede leer el archivo",
         "txtArchivoCA"},
        {"una URL como host", "https://relay.ejemplo.com.uy/soap", QString(), "El host del relay", "txtHostRelay"},
        {"un usuario delante del host", "x@otro.invalid", QString(), "lleva un usuario antes del servidor", "txtHostRelay"},
        {"un host de megas", QString(1 << 20, QLatin1Char('a')), QString(), "caracteres, y un nombre de servidor",
         "txtHostRelay"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Mensajes::limpio();
        abro_config();
        pestana("Declarante");
        v->txtHostRelay->setText(c.host);
        v->txtArchivoCA->setText(c.ca);
        escribo(v->casilla, "ZZ99");
        clic(v->BitBtn1);
        ASSERT_EQ(Mensajes::textos().size(), 1);
        EXPECT_TRUE(Mensajes::textos().first().contains(QLatin1String(c.mensaje))) << Mensajes::textos().first().toStdString();
        EXPECT_TRUE(v->isVisible());
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), c.campo);
        EXPECT_EQ(v->PageControl1->tabText(v->PageControl1->currentIndex()), QStringLiteral("Envios a DNA"));
        EXPECT_EQ(leo_valor_programa("HOST_RELAY"), "relay.ejemplo.com.uy");
        EXPECT_EQ(leo_valor_programa("CA_FILE"), "");
        EXPECT_NE(cfg("lugar"), "ZZ99");
        v.reset();
    }
}

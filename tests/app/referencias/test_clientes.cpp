// The client window, the client list (search, new, change, delete, parcel
// count, export, picker) and the parcel-count window, on both engines with
// the real widgets; the parcel-count service is the test server.

#include "ayuda_ventanas_clientes.h"

#include "ArchivosSalida.h"
#include "ListViewEx.h"
#include "Registro.h"
#include "abridores.h"
#include "ayuda_combos.h"
#include "cliente.h"
#include "cou_cliente.h"
#include "frmCantidadDeEncomiendas.h"
#include "frmClientes.h"
#include "ob_tipodoc.h"

#include <QAction>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

const QString ano_actual = QDate::currentDate().toString(QStringLiteral("yyyy"));

class Clientes : public VentanasClientes {
protected:
    // The client window as a command opens it: new (id 0) or loaded.
    std::unique_ptr<Tcliente> abro_cliente_nuevo()
    {
        g::cliente->id = 0;
        auto v = std::make_unique<Tcliente>(*g::cliente, *g::tipo_doc);
        activo(*v);
        return v;
    }

    static void escribo(QLineEdit* e, const QString& texto)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        tecleo(e, texto);
    }

    // Chooses a document type by typing its first letters, as the user does.
    static void elijo_tipo(QComboBox* c, const QString& nombre)
    {
        c->view()->keyboardSearch(QString()); // a new search, not the last one continued
        c->setFocus();
        QTest::keyClicks(c, nombre);
        ASSERT_EQ(c->currentText(), nombre);
    }

    void lleno(Tcliente& v, const QString& nombre, const QString& direccion, const QString& tipo, const QString& numero)
    {
        escribo(v.edtNombre, nombre);
        escribo(v.edtDireccion, direccion);
        elijo_tipo(v.cmbTipoDoc, tipo);
        escribo(v.edtNumero, numero);
    }

    int clientes() { return entero(QStringLiteral("select count(*) from CLIENTES")); }
};
KORVANDA_MOTORES(Clientes);

// ------------------------------------------------------------ the client window

TEST_P(Clientes, NuevoConNumeroYTipoExistentesSeRechaza)
{
    cliente(1, QStringLiteral("ANA PEREZ"), QStringLiteral("1.234.567-2"), 2);
    auto v = abro_cliente_nuevo();
    lleno(*v, QStringLiteral("Otra Ana"), QStringLiteral("Rambla 5"), QStringLiteral("CEDULA DE IDENTIDAD"),
          QStringLiteral("1.234.567-2"));
    QTest::mouseClick(v->btnAceptar, Qt::LeftButton);
    EXPECT_EQ(Mensajes::textos(), QStringList{QStringLiteral("El cliente ya existe")});
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), v->edtNombre);
    EXPECT_EQ(clientes(), 1);

    // the same number under another type is another client (no RUT: the
    // clerk is told so, and keeps it)
    Mensajes::limpio();
    elijo_tipo(v->cmbTipoDoc, QStringLiteral("RUT"));
    Mensajes::proxima_respuesta(true);
    QTest::mouseClick(v->btnAceptar, Qt::LeftButton);
    EXPECT_EQ(Mensajes::textos(), QStringList{"El RUT 1.234.567-2 de \"Numero\" no es válido: no tiene los 12 dígitos de un "
                                              "RUT.\n¿Lo deja así? (No: para corregirlo)"});
    EXPECT_EQ(v->result(), QDialog::Accepted);
    EXPECT_EQ(clientes(), 2);
    EXPECT_NE(g::cliente->id, 0);
    EXPECT_EQ(valor(QStringLiteral("select nombre from CLIENTES where codigo=%1").arg(g::cliente->id)), "OTRA ANA");
    EXPECT_EQ(valor(QStringLiteral("select tipodoc from CLIENTES where codigo=%1").arg(g::cliente->id)), "4");
}

// The number takes what its type takes as it is typed: a RUT digits only,
// an identity card digits with its points and dash, an internal code
// anything. A number typed whose check digit does not hold is pointed out
// naming the field: "No" goes back to it and stores nothing, the clerk may
// keep it; a number that holds is stored without a word.
TEST_P(Clientes, ElNumeroTomaLoQueSuTipoYSuDigitoVerificadorSeSenala)
{
    struct Caso {
        const char* tipo;
        const char* escrito;
        const char* queda;
        const char* pregunta; // "" when the number holds
    };
    const Caso casos[] = {
        {"RUT", "21ABC", "21", "El RUT 21 de \"Numero\" no es válido: no tiene los 12 dígitos de un RUT."},
        {"RUT", "211234560018", "211234560018",
         "El RUT 211234560018 de \"Numero\" no es válido: su dígito verificador no corresponde."},
        {"RUT", "2112-3456.0019", "211234560019", ""},
        {"CEDULA DE IDENTIDAD", "1.234.567-8", "1.234.567-8",
         "La cédula 1.234.567-8 de \"Numero\" no es válida: su dígito verificador no corresponde."},
        {"CEDULA DE IDENTIDAD", "C1.234.567-2", "1.234.567-2", ""},
        {"CODIGO INTERNO", "abc-12", "ABC-12", ""},
    };
    int guardados = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + " " + c.escrito);
        auto v = abro_cliente_nuevo();
        lleno(*v, QStringLiteral("Cliente %1").arg(guardados), QStringLiteral("Calle 1"), QString::fromUtf8(c.tipo),
              QString::fromUtf8(c.escrito));
        EXPECT_EQ(v->edtNumero->text(), c.queda);
        const QString pregunta = QString::fromUtf8(c.pregunta);
        Mensajes::limpio();
        QTest::mouseClick(v->btnAceptar, Qt::LeftButton);
        if (!pregunta.isEmpty()) {
            ASSERT_EQ(Mensajes::textos().size(), 1);
            EXPECT_TRUE(Mensajes::textos()[0].startsWith(pregunta)) << Mensajes::textos()[0].toStdString();
            EXPECT_TRUE(v->isVisible());
            EXPECT_EQ(QApplication::focusWidget(), v->edtNumero);
            EXPECT_EQ(clientes(), guardados);
            Mensajes::proxima_respuesta(true);
            QTest::mouseClick(v->btnAceptar, Qt::LeftButton);
        }
        EXPECT_EQ(v->result(), QDialog::Accepted) << Mensajes::textos().join('|').toStdString();
        EXPECT_EQ(clientes(), ++guardados);
        EXPECT_EQ(valor(QStringLiteral("select numero from CLIENTES where codigo=%1").arg(g::cliente->id)), c.queda);
    }
}

TEST_P(Clientes, ExistenteCambiadoAlNumeroDeOtroSeGuarda)
{
    cliente(1, QStringLiteral("ANA PEREZ"), QStringLiteral("11111111"), 2);
    cliente(2, QStringLiteral("LUIS GOMEZ"), QStringLiteral("22222222"), 2, QStringLiteral("AV ITALIA 1"), QStringLiteral("099 123"),
            QStringLiteral("19800215"));
    ASSERT_TRUE(g::cliente->cargo(2));
    Tcliente v(*g::cliente, *g::tipo_doc);
    v.cargo_form();
    activo(v);
    EXPECT_EQ(v.edtNombre->text(), "LUIS GOMEZ");
    EXPECT_EQ(v.cmbTipoDoc->currentText(), "CEDULA DE IDENTIDAD");
    EXPECT_EQ(v.telefono->text(), "099 123");
    EXPECT_EQ(v.txtFechaNacimiento->text(), "15/02/1980");
    escribo(v.edtNumero, QStringLiteral("11111111"));
    QTest::mouseClick(v.btnAceptar, Qt::LeftButton);
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join('|').toStdString();
    EXPECT_EQ(v.result(), QDialog::Accepted);
    EXPECT_EQ(g::cliente->id, 2);
    EXPECT_EQ(entero(QStringLiteral("select count(*) from CLIENTES where numero='11111111' and tipodoc=2")), 2);
    EXPECT_EQ(valor(QStringLiteral("select fechaNacimiento from CLIENTES where codigo=2")), "19800215");
}

// With the window open, another station stores in the client: "Aceptar"
// writes what the clerk changed and nothing of the window's copy over it; a
// change of what the clerk changed, or a client deleted meanwhile, is
// refused with a message that names it, nothing is stored and the window
// stays open with what was typed.
TEST_P(Clientes, OtroPuestoGuardaConLaVentanaAbierta)
{
    const TCasoOtroPuesto casos[] = {
        {"otro puesto cambia el telefono", "update CLIENTES set telefono='091 000' where codigo=2", "",
         {"telefono=091 000", "direccion=RAMBLA 9", "nombre=LUIS GOMEZ"}},
        {"los dos la direccion", "update CLIENTES set direccion='OTRA 1' where codigo=2",
         "Dirección (era «AV ITALIA 1», ahora «OTRA 1»)", {"direccion=OTRA 1", "telefono=099 123"}},
        {"otro puesto lo elimina", "delete from CLIENTES where codigo=2", "No se guardó nada.", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ejecuto(QStringLiteral("delete from CLIENTES"));
        cliente(2, QStringLiteral("LUIS GOMEZ"), QStringLiteral("22222222"), 2, QStringLiteral("AV ITALIA 1"), QStringLiteral("099 123"));
        ASSERT_TRUE(g::cliente->cargo(2));
        Tcliente v(*g::cliente, *g::tipo_doc);
        v.cargo_form();
        activo(v);
        otro_puesto(c.otro);
        escribo(v.edtDireccion, QStringLiteral("RAMBLA 9"));
        Mensajes::limpio();
        QTest::mouseClick(v.btnAceptar, Qt::LeftButton);
        if (!*c.nombrado) {
            EXPECT_EQ(v.result(), QDialog::Accepted) << Mensajes::textos().join('|').toStdString();
        } else {
            EXPECT_TRUE(v.isVisible());
            EXPECT_EQ(Mensajes::textos().size(), 1) << Mensajes::textos().join('|').toStdString();
            compruebo_rechazo_ajeno(QStringLiteral("el cliente LUIS GOMEZ"), QString::fromUtf8(c.nombrado));
            EXPECT_EQ(v.edtDireccion->text(), "RAMBLA 9");
            EXPECT_EQ(g::cliente->id, 2);
        }
        compruebo_columnas(QStringLiteral("CLIENTES"), QStringLiteral("codigo=2"), c.despues);
        if (QString(c.caso) == "otro puesto lo elimina") {
            EXPECT_EQ(clientes(), 0);
        }
    }
}

// Refused over another station's change, the clerk reloads instead of
// retyping: the field only the clerk changed keeps what was typed, the one
// only the other station changed shows what it stored, and where both
// changed it the window shows what is stored and a message gives both. The
// next "Aceptar" stores on top of the other station's change.
TEST_P(Clientes, RecargarConservaLoPropioYMuestraLoDeAmbos)
{
    cliente(2, QStringLiteral("LUIS GOMEZ"), QStringLiteral("22222222"), 2, QStringLiteral("AV ITALIA 1"), QStringLiteral("099 123"));
    ASSERT_TRUE(g::cliente->cargo(2));
    Tcliente v(*g::cliente, *g::tipo_doc);
    v.cargo_form();
    activo(v);
    otro_puesto(QStringLiteral("update CLIENTES set direccion='OTRA 1', telefono='091 000' where codigo=2"));
    escribo(v.edtDireccion, QStringLiteral("RAMBLA 9"));
    escribo(v.txtCorreo, QStringLiteral("luis@correo.uy"));
    Mensajes::limpio();
    Mensajes::proximo_boton("Recargar");
    QTest::mouseClick(v.btnAceptar, Qt::LeftButton);
    ASSERT_TRUE(v.isVisible());
    compruebo_rechazo_ajeno(QStringLiteral("el cliente LUIS GOMEZ"), QString::fromUtf8("Dirección (era «AV ITALIA 1», ahora «OTRA 1»)"));
    ASSERT_EQ(Mensajes::mostrados().size(), 2) << Mensajes::textos().join('|').toStdString();
    EXPECT_EQ(Mensajes::mostrados().first().botones, QStringList({"Recargar", "Seguir editando"}));
    // each value on a line of its own, whose spaces no wrapping breaks at
    EXPECT_EQ(QString(Mensajes::textos().at(1)).replace(QChar(0xA0), ' '),
              QString::fromUtf8("Otro puesto también cambió lo que usted cambió; se muestra lo que guardó el otro puesto.\n"
                                "Direccion:\n"
                                "    usted escribió: «RAMBLA 9»\n"
                                "    el otro puesto guardó: «OTRA 1»"));
    EXPECT_EQ(v.edtDireccion->text(), "OTRA 1");
    EXPECT_EQ(v.telefono->text(), "091 000");
    EXPECT_EQ(v.txtCorreo->text(), "luis@correo.uy");
    Mensajes::limpio();
    QTest::mouseClick(v.btnAceptar, Qt::LeftButton);
    EXPECT_EQ(v.result(), QDialog::Accepted) << Mensajes::textos().join('|').toStdString();
    compruebo_columnas(QStringLiteral("CLIENTES"), QStringLiteral("codigo=2"),
                       {"direccion=OTRA 1", "telefono=091 000", "mail=luis@correo.uy", "nombre=LUIS GOMEZ"});
}

TEST_P(Clientes, NuevoPreseleccionaTipo4YFechaInvertida)
{
    auto v = abro_cliente_nuevo();
    EXPECT_EQ(v->cmbTipoDoc->currentText(), "RUT");
    EXPECT_EQ(textos(*v->cmbTipoDoc), QStringList({"CEDULA DE IDENTIDAD", "CODIGO INTERNO", "RUT"}));
    EXPECT_EQ(QApplication::focusWidget(), v->edtNombre);
    escribo(v->edtNombre, QStringLiteral("Importadora Ñandú S.A."));
    escribo(v->edtDireccion, QStringLiteral("Colonia 1234"));
    escribo(v->edtNumero, QStringLiteral("211234560019"));
    escribo(v->txtCorreo, QStringLiteral("Compras@Nandu.com.uy"));
    v->txtFechaNacimiento->setFocus();
    v->txtFechaNacimiento->setCursorPosition(0);
    QTest::keyClicks(v->txtFechaNacimiento, QStringLiteral("03071999"));
    // Enter accepts
    QTest::keyClick(v->txtFechaNacimiento, Qt::Key_Return);
    EXPECT_EQ(v->result(), QDialog::Accepted);
    const int id = g::cliente->id;
    ASSERT_NE(id, 0);
    EXPECT_EQ(valor(QStringLiteral("select nombre from CLIENTES where codigo=%1").arg(id)), "IMPORTADORA ÑANDÚ S.A.");
    EXPECT_EQ(valor(QStringLiteral("select mail from CLIENTES where codigo=%1").arg(id)), "compras@nandu.com.uy");
    EXPECT_EQ(valor(QStringLiteral("select fechaNacimiento from CLIENTES where codigo=%1").arg(id)), "19990703");
    EXPECT_EQ(valor(QStringLiteral("select tipodoc from CLIENTES where codigo=%1").arg(id)), "4");
}

TEST_P(Clientes, Tipo0ConNumeroVacioProponeElSiguienteInterno)
{
    cliente(1, QStringLiteral("A"), QStringLiteral("7"), 0);
    cliente(2, QStringLiteral("B"), QStringLiteral("12"), 0);
    cliente(3, QStringLiteral("C"), QStringLiteral("X99"), 0);
    cliente(4, QStringLiteral("D"), QStringLiteral("500"), 2);
    auto v = abro_cliente_nuevo();
    elijo_tipo(v->cmbTipoDoc, QStringLiteral("CODIGO INTERNO"));
    EXPECT_EQ(v->edtNumero->text(), "13");
    // a number already typed is kept
    escribo(v->edtNumero, QStringLiteral("77"));
    elijo_tipo(v->cmbTipoDoc, QStringLiteral("RUT"));
    elijo_tipo(v->cmbTipoDoc, QStringLiteral("CODIGO INTERNO"));
    EXPECT_EQ(v->edtNumero->text(), "77");
    // a loaded client is never renumbered
    v->close();
    ASSERT_TRUE(g::cliente->cargo(4));
    Tcliente w(*g::cliente, *g::tipo_doc);
    w.cargo_form();
    activo(w);
    w.edtNumero->clear();
    elijo_tipo(w.cmbTipoDoc, QStringLiteral("CODIGO INTERNO"));
    EXPECT_EQ(w.edtNumero->text(), "");
}

TEST_P(Clientes, CamposObligatoriosEnOrden)
{
    struct Caso {
        const char* nombre;
        const char* direccion;
        const char* numero;
        const char* nacimiento;
        const char* mensaje;
        const char* foco;
    };
    const Caso casos[] = {
        {"", "CALLE 1", "123", "", "Debe Indicar Nombre del Cliente", "edtNombre"},
        {"   ", "", "", "", "Debe Indicar Nombre del Cliente", "edtNombre"},
        // a name that would show as something else: a terminal's sequence,
        // the rest reversed
        {"ANA\x1b[2J", "CALLE 1", "123", "",
         "El nombre del cliente tiene un caracter de control, invisible o de direccion del texto (ESC (U+001B)) en la posicion 4, que "
         "no se acepta en un nombre",
         "edtNombre"},
        {"ANA\xe2\x80\xaeZEREP", "CALLE 1", "123", "",
         "El nombre del cliente tiene un caracter de control, invisible o de direccion del texto (U+202E) en la posicion 4, que no se "
         "acepta en un nombre",
         "edtNombre"},
        // one that looks like another name: a zero-width space typed inside
        {"ANA\xe2\x80\x8bPEREZ", "CALLE 1", "123", "",
         "El nombre del cliente tiene un caracter de control, invisible o de direccion del texto (U+200B) en la posicion 4, que no se "
         "acepta en un nombre",
         "edtNombre"},
        {"ANA", "", "123", "", "Debe Indicar Direccion del Cliente", "edtDireccion"},
        {"ANA", "CALLE 1", "", "", "Debe Indicar Numero del Cliente", "edtNumero"},
        // half typed or impossible: never stored as a broken date
        {"ANA", "CALLE 1", "123", "0102", "Fecha de Nacimiento Incorrecta", "txtFechaNacimiento"},
        {"ANA", "CALLE 1", "123", "31021990", "Fecha de Nacimiento Incorrecta", "txtFechaNacimiento"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensaje);
        Mensajes::limpio();
        auto v = abro_cliente_nuevo();
        v->edtNombre->setText(QString::fromUtf8(c.nombre));
        v->edtDireccion->setText(QString::fromUtf8(c.direccion));
        v->edtNumero->setText(QString::fromUtf8(c.numero));
        v->txtFechaNacimiento->setFocus();
        v->txtFechaNacimiento->setCursorPosition(0);
        QTest::keyClicks(v->txtFechaNacimiento, QString::fromUtf8(c.nacimiento));
        QTest::mouseClick(v->btnAceptar, Qt::LeftButton);
        EXPECT_EQ(Mensajes::textos(), QStringList{QString::fromUtf8(c.mensaje)});
        EXPECT_TRUE(v->isVisible());
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), c.foco);
        EXPECT_EQ(clientes(), 0);
    }
}

TEST_P(Clientes, TecladoDeLaVentanaDelCliente)
{
    auto v = abro_cliente_nuevo();
    EXPECT_EQ(recorrido_tab(8), QStringList({"edtDireccion", "cmbTipoDoc", "edtNumero", "telefono", "txtCorreo",
                                             "txtFechaNacimiento", "btnAceptar", "btnCancelar"}));
    // each Alt letter goes to its own field
    const std::pair<Qt::Key, QWidget*> letras[] = {{Qt::Key_N, v->edtNombre},   {Qt::Key_D, v->edtDireccion},
                                                   {Qt::Key_T, v->cmbTipoDoc},  {Qt::Key_U, v->edtNumero},
                                                   {Qt::Key_L, v->telefono},    {Qt::Key_E, v->txtCorreo},
                                                   {Qt::Key_F, v->txtFechaNacimiento}};
    for (const auto& [tecla, campo] : letras) {
        v->btnCancelar->setFocus();
        QTest::keyClick(v.get(), tecla, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), campo) << campo->objectName().toStdString();
    }
    // a RUT takes digits only: the letters typed are refused
    escribo(v->edtNumero, QStringLiteral("abc1234567890xyz"));
    EXPECT_EQ(v->edtNumero->text(), "1234567890");
    // Escape asks before what was typed is lost; "No" leaves it there
    v->edtNombre->setFocus();
    Mensajes::limpio();
    QTest::keyClick(v->edtNombre, Qt::Key_Escape);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->edtNumero->text(), "1234567890");
    Mensajes::proximo_boton("Descartar");
    QTest::keyClick(v->edtNombre, Qt::Key_Escape);
    EXPECT_EQ(Mensajes::textos(), QStringList(2, "La ventana \"Clientes\" tiene cambios sin guardar.\n¿Guardarlos antes de cerrarla?"));
    EXPECT_EQ(v->result(), QDialog::Rejected);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(clientes(), 0);
}

TEST_P(Clientes, ModificarYEliminarUnClienteElegido)
{
    cliente(1, QStringLiteral("ANA PEREZ"), QStringLiteral("11111111"), 2);
    cliente(2, QStringLiteral("LUIS GOMEZ"), QStringLiteral("22222222"), 2);
    bool ok = false;
    {
        RespondoVentana r(QStringLiteral("Tcliente"), [](QDialog* d) {
            auto* nombre = d->findChild<QLineEdit*>(QStringLiteral("edtNombre"));
            EXPECT_EQ(nombre->text(), "LUIS GOMEZ");
            nombre->selectAll();
            QTest::keyClicks(nombre, QStringLiteral("luis gomez sosa"));
            QTest::keyClick(nombre, Qt::Key_Return);
        });
        ok = modifico_cliente(nullptr, *g::cliente, 2);
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(valor(QStringLiteral("select nombre from CLIENTES where codigo=2")), "LUIS GOMEZ SOSA");
    // a client deleted meanwhile opens nothing
    EXPECT_FALSE(modifico_cliente(nullptr, *g::cliente, 99));

    Mensajes::proxima_respuesta(false);
    EXPECT_FALSE(elimino_cliente(*g::cliente, 1, QStringLiteral("ANA PEREZ (11111111)")));
    EXPECT_EQ(Mensajes::textos(), QStringList{QStringLiteral("Seguro desea eliminar al Cliente \"ANA PEREZ (11111111)\"?")});
    EXPECT_EQ(clientes(), 2);
    Mensajes::proxima_respuesta(true);
    EXPECT_TRUE(elimino_cliente(*g::cliente, 1, QStringLiteral("ANA PEREZ (11111111)")));
    EXPECT_EQ(clientes(), 1);
    EXPECT_EQ(entero(QStringLiteral("select count(*) from CLIENTES where codigo=1")), 0);
}

// ------------------------------------------------------------ the client list

class ListaClientes : public Clientes {
protected:
    void SetUp() override
    {
        Clientes::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        cliente(1, QStringLiteral("JOSÉ D'ALESSANDRO"), QStringLiteral("1.234.567-8"), 2, QStringLiteral("ESPAÑA 1"),
                QStringLiteral("2900 1234"), QStringLiteral("19700102"));
        cliente(2, QStringLiteral("ANA PEREZ"), QStringLiteral("22222222"), 2);
        cliente(3, QStringLiteral("ANA PEREZ"), QStringLiteral("11111111"), 2);
        cliente(4, QStringLiteral("ZAFIRO SRL"), QStringLiteral("211234560019"), 4);
        cliente(5, QStringLiteral("MARÍA O'NEILL"), QStringLiteral("3.333.333-3"), 2);
        v = std::make_unique<TfrmClientes>(*g::cliente, *g::tipo_doc);
        activo(*v);
    }
    void TearDown() override
    {
        v.reset();
        Clientes::TearDown();
    }
    void busco(const QString& nombre, const QString& documento = QString(), const QString& tipo = QString())
    {
        v->txtNombre->setText(nombre);
        v->txtDocumento->setText(documento);
        v->cmbTipoDoc->setCurrentIndex(v->cmbTipoDoc->findText(tipo));
        QTest::mouseClick(v->btnBuscar, Qt::LeftButton);
    }
    std::unique_ptr<TfrmClientes> v;
};
KORVANDA_MOTORES(ListaClientes);

TEST_P(ListaClientes, BusquedaVaciaListaATodosPorNombreYNumero)
{
    EXPECT_EQ(v->lista->topLevelItemCount(), 0);
    busco(QString());
    EXPECT_EQ(textos_columna(v->lista), QStringList({"ANA PEREZ", "ANA PEREZ", "JOSÉ D'ALESSANDRO", "MARÍA O'NEILL", "ZAFIRO SRL"}));
    EXPECT_EQ(textos_columna(v->lista, 2), QStringList({"11111111", "22222222", "1.234.567-8", "3.333.333-3", "211234560019"}));
    QTreeWidgetItem* jose = fila_con(v->lista, "JOSÉ D'ALESSANDRO");
    ASSERT_NE(jose, nullptr);
    EXPECT_EQ(imagen_fila(jose), 1);
    EXPECT_EQ(jose->text(1), "CEDULA DE IDENTIDAD");
    EXPECT_EQ(jose->text(3), "ESPAÑA 1");
    EXPECT_EQ(jose->text(4), "2900 1234");
    EXPECT_EQ(jose->text(5), "02/01/1970");
    EXPECT_EQ(jose->text(6), "");
    EXPECT_EQ(v->lista->headerItem()->text(6), "Envios");
}

TEST_P(ListaClientes, AcentosApostrofesDocumentoYTipo)
{
    struct Caso {
        const char* nombre;
        const char* documento;
        const char* tipo;
        QStringList esperado;
    };
    const Caso casos[] = {
        {"josé d'a", "", "", {"JOSÉ D'ALESSANDRO"}},
        {"  o'neill ", "", "", {"MARÍA O'NEILL"}},
        {"MARÍA", "", "", {"MARÍA O'NEILL"}},
        {"maria", "", "", {"MARÍA O'NEILL"}},
        {"Jose D'", "", "", {"JOSÉ D'ALESSANDRO"}},
        {"", "567-8", "", {"JOSÉ D'ALESSANDRO"}},
        {"ana", "2222", "", {"ANA PEREZ"}},
        {"", "", "RUT", {"ZAFIRO SRL"}},
        {"", "1", "CEDULA DE IDENTIDAD", {"ANA PEREZ", "JOSÉ D'ALESSANDRO"}},
        {"' or '1'='1", "", "", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        busco(QString::fromUtf8(c.nombre), QString::fromUtf8(c.documento), QString::fromUtf8(c.tipo));
        EXPECT_EQ(textos_columna(v->lista), c.esperado);
    }
    EXPECT_TRUE(Mensajes::textos().isEmpty());
}

TEST_P(ListaClientes, EnterBuscaDesdeLosCamposYEligeLaFila)
{
    v->txtNombre->setFocus();
    QTest::keyClicks(v->txtNombre, QStringLiteral("ana"));
    QTest::keyClick(v->txtNombre, Qt::Key_Return);
    EXPECT_EQ(textos_columna(v->lista), QStringList({"ANA PEREZ", "ANA PEREZ"}));
    EXPECT_TRUE(v->isVisible());
    v->txtDocumento->setFocus();
    QTest::keyClicks(v->txtDocumento, QStringLiteral("2222"));
    QTest::keyClick(v->txtDocumento, Qt::Key_Enter);
    EXPECT_EQ(textos_columna(v->lista, 2), QStringList({"22222222"}));
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(recorrido_tab(5), QStringList({"cmbTipoDoc", "btnBuscar", "lista", "btnExcel", "btnWeb"}));

    // the search chooses nothing for the user: Enter waits for a choice
    EXPECT_EQ(v->cliente_elegido(), 0);
    v->lista->setFocus();
    QTest::keyClick(v->lista, Qt::Key_Return);
    EXPECT_TRUE(v->isVisible());
    EXPECT_NE(v->result(), QDialog::Accepted);
    QTest::keyClick(v->lista, Qt::Key_Space);
    QTest::keyClick(v->lista, Qt::Key_Return);
    EXPECT_EQ(v->result(), QDialog::Accepted);
    EXPECT_EQ(v->cliente_elegido(), 2);
}

TEST_P(ListaClientes, DobleClicCierraComoSelectorConElCliente)
{
    int elegido = -1;
    {
        RespondoVentana r(QStringLiteral("TfrmClientes"), [](QDialog* d) {
            auto* l = d->findChild<QLineEdit*>(QStringLiteral("txtNombre"));
            QTest::keyClicks(l, QStringLiteral("zafiro"));
            QTest::keyClick(l, Qt::Key_Return);
            auto* lista = d->findChild<QTreeWidget*>(QStringLiteral("lista"));
            QTreeWidgetItem* f = fila_con(lista, "ZAFIRO SRL");
            ASSERT_NE(f, nullptr);
            clic_fila(lista, f);
            QTest::mouseDClick(lista->viewport(), Qt::LeftButton, {}, QPoint(20, lista->visualItemRect(f).center().y()));
        });
        elegido = elijo_cliente(nullptr);
    }
    EXPECT_EQ(elegido, 4);
    // closed without a row chosen
    {
        RespondoVentana r(QStringLiteral("TfrmClientes"), [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
        elegido = elijo_cliente(nullptr);
    }
    EXPECT_EQ(elegido, 0);
}

TEST_P(ListaClientes, ModificarRefrescaYEliminarPreguntaPrimero)
{
    busco(QStringLiteral("ana"));
    v->lista->setCurrentItem(v->lista->topLevelItem(1)); // 22222222, code 2
    {
        RespondoVentana r(QStringLiteral("Tcliente"), [](QDialog* d) {
            auto* nombre = d->findChild<QLineEdit*>(QStringLiteral("edtNombre"));
            EXPECT_EQ(nombre->text(), "ANA PEREZ");
            nombre->selectAll();
            tecleo(nombre, QStringLiteral("ana pérez de león"));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnAceptar")), Qt::LeftButton);
        });
        v->Modificar1->trigger();
    }
    EXPECT_EQ(textos_columna(v->lista), QStringList({"ANA PEREZ", "ANA PÉREZ DE LEÓN"}));
    EXPECT_EQ(valor(QStringLiteral("select nombre from CLIENTES where codigo=2")), "ANA PÉREZ DE LEÓN");

    // "No" keeps the client
    v->lista->setCurrentItem(v->lista->topLevelItem(0));
    Mensajes::proxima_respuesta(false);
    v->Eliminar1->trigger();
    EXPECT_EQ(Mensajes::textos(), QStringList{QStringLiteral("Seguro desea eliminar al Cliente: ANA PEREZ?")});
    EXPECT_EQ(clientes(), 5);
    Mensajes::proxima_respuesta(true);
    v->Eliminar1->trigger();
    EXPECT_EQ(clientes(), 4);
    EXPECT_EQ(entero(QStringLiteral("select count(*) from CLIENTES where codigo=3")), 0);
    EXPECT_EQ(textos_columna(v->lista), QStringList({"ANA PÉREZ DE LEÓN"}));
}

// A client made from the list's "Nuevo" is listed and chosen, whatever the
// search showed: the clerk sees what was made and can act on it at once. A
// cancelled "Nuevo" leaves the list as it was.
TEST_P(ListaClientes, NuevoDesdeLaListaQuedaListadoYElegido)
{
    busco(QStringLiteral("ZAFIRO"));
    g::cliente->id = 2;
    {
        RespondoVentana r(QStringLiteral("Tcliente"), [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
        v->Nuevo1->trigger();
    }
    EXPECT_EQ(textos_columna(v->lista), QStringList({"ZAFIRO SRL"}));
    {
        RespondoVentana r(QStringLiteral("Tcliente"), [](QDialog* d) {
            EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("edtNombre"))->text(), "");
            QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("edtNombre")), QStringLiteral("ana perez"));
            QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("edtDireccion")), QStringLiteral("x"));
            QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("edtNumero")), QStringLiteral("211111110015"));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnAceptar")), Qt::LeftButton);
        });
        v->Nuevo1->trigger();
    }
    EXPECT_EQ(clientes(), 6);
    const int nuevo = entero(QStringLiteral("select codigo from CLIENTES where numero='211111110015' and tipodoc=4"));
    EXPECT_EQ(textos_columna(v->lista), QStringList({"ANA PEREZ", "ANA PEREZ", "ANA PEREZ"}));
    ASSERT_EQ(v->lista->selectedItems().size(), 1);
    EXPECT_EQ(imagen_fila(v->lista->selectedItems().first()), nuevo);
    EXPECT_EQ(v->lista->selectedItems().first()->text(2), "211111110015");
}

TEST_P(ListaClientes, ExportarAPlanillaYPagina)
{
    qputenv("TEMP", QFile::encodeName(carpeta_vacia(QStringLiteral("temp"))));
    grabo_valor_cfg(QStringLiteral("PLANILLA"), QStringLiteral("TIPO"), QStringLiteral("0"));
    limpio_archivos_abiertos();
    busco(QStringLiteral("o'neill"));
    QTest::mouseClick(v->btnExcel, Qt::LeftButton);
    QTest::mouseClick(v->btnWeb, Qt::LeftButton);
    qunsetenv("TEMP");
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join('|').toStdString();
    const QStringList abiertos = archivos_abiertos();
    ASSERT_EQ(abiertos.size(), 2);
    EXPECT_TRUE(abiertos.at(0).endsWith(QLatin1String(".xlsx")));
    QFile pagina(abiertos.at(1));
    ASSERT_TRUE(pagina.open(QIODevice::ReadOnly));
    const QString html = QString::fromLatin1(pagina.readAll());
    EXPECT_TRUE(html.contains(QLatin1String("Listado de Clientes")));
    EXPECT_TRUE(html.contains(QLatin1String("O'NEILL")));
    EXPECT_TRUE(html.contains(QLatin1String("Nacimiento")));
}

// ------------------------------------------------------------ parcel counts

class Encomiendas : public ListaClientes {
protected:
    void SetUp() override
    {
        ListaClientes::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(s.inicio()) << s.error().toStdString();
        grabo_valor_programa(QStringLiteral("HOST_SERVICIOS"), s.host());
    }
    QJsonObject consulta(int i) const { return s.peticiones().at(i).toObject()[QStringLiteral("consulta")].toObject(); }
    ServidorPrueba s;
};
KORVANDA_MOTORES(Encomiendas);

TEST_P(Encomiendas, ConsultarDesdeLaListaEnviaElNumeroComoSeVe)
{
    s.respuesta(QStringLiteral("/ws/CntEncomiendas.exe"), 200, "7\r\n");
    busco(QStringLiteral("josé"));
    v->lista->setCurrentItem(v->lista->topLevelItem(0));
    v->ConsultarEncomiendas1->trigger();
    EXPECT_EQ(v->lista->topLevelItem(0)->text(6), "7");
    ASSERT_EQ(s.peticiones().size(), 1);
    EXPECT_EQ(consulta(0)["cedula"].toString(), "1.234.567-8");
    EXPECT_EQ(consulta(0)["ano"].toString(), ano_actual);

    s.respuesta(QStringLiteral("/ws/CntEncomiendas.exe"), 500, "7");
    Mensajes::limpio();
    v->ConsultarEncomiendas1->trigger();
    EXPECT_EQ(v->lista->topLevelItem(0)->text(6), "No se pudo verificar");
    // why, and what to do: in a message and in the cell's tooltip
    ASSERT_EQ(Mensajes::textos().size(), 1);
    EXPECT_TRUE(Mensajes::textos()[0].startsWith("No se pudo consultar la cantidad de encomiendas.\nEl servidor " + s.host()
                                                 + " fallo al atender el pedido (respuesta HTTP 500)."))
        << Mensajes::textos()[0].toStdString();
    EXPECT_TRUE(v->lista->topLevelItem(0)->toolTip(6).contains("Intente de nuevo mas tarde"));
}

TEST_P(Encomiendas, VentanaDeCantidadesQuitaPuntosYGuionesYSigueTrasUnaFalla)
{
    // the first row fails, the second answers no number, the third counts
    s.respuesta(QStringLiteral("/ws/CntEncomiendas.exe?cedula=12345678&ano=") + ano_actual, 500, "");
    s.respuesta(QStringLiteral("/ws/CntEncomiendas.exe?cedula=33333333&ano=") + ano_actual, 200, "sin datos");
    s.respuesta(QStringLiteral("/ws/CntEncomiendas.exe?cedula=12345678000&ano=") + ano_actual, 200, "12");
    cliente(6, QStringLiteral("PEDRO D'ARCY"), QStringLiteral("1.234.567.800-0"), 2);
    TfrmCantidadDeEncomiendas w(*g::cliente);
    activo(w);
    // nothing without a name
    QTest::mouseClick(w.btnBuscar, Qt::LeftButton);
    EXPECT_EQ(w.lista->topLevelItemCount(), 0);
    QTest::mouseClick(w.btnActualizar, Qt::LeftButton);
    EXPECT_EQ(s.peticiones().size(), 0);
    w.txtNombre->setFocus();
    QTest::keyClicks(w.txtNombre, QStringLiteral(" '"));
    QTest::keyClick(w.txtNombre, Qt::Key_Return);
    EXPECT_EQ(textos_columna(w.lista), QStringList({"JOSÉ D'ALESSANDRO", "MARÍA O'NEILL", "PEDRO D'ARCY"}));
    EXPECT_EQ(w.lista->columnCount(), 6);

    QList<int> barra;
    QObject::connect(w.barra, &QProgressBar::valueChanged, [&barra](int v) { barra << v; });
    QTest::mouseClick(w.btnActualizar, Qt::LeftButton);
    EXPECT_EQ(textos_columna(w.lista, 5), QStringList({"No se pudo verificar", "No se pudo verificar", "12"}));
    // one message for the whole list, naming how many and why
    ASSERT_FALSE(Mensajes::textos().isEmpty());
    EXPECT_TRUE(Mensajes::textos().last().startsWith("No se pudo verificar la cantidad de encomiendas de 2 de 3 clientes.\nEl servidor "))
        << Mensajes::textos().last().toStdString();
    EXPECT_TRUE(w.lista->topLevelItem(0)->toolTip(5).contains("(respuesta HTTP 500)"));
    EXPECT_TRUE(w.lista->topLevelItem(1)->toolTip(5).contains("respondio algo que no se puede leer (no es una cantidad)"));
    ASSERT_EQ(s.peticiones().size(), 3);
    EXPECT_EQ(consulta(0)["cedula"].toString(), "12345678");
    EXPECT_EQ(consulta(1)["cedula"].toString(), "33333333");
    EXPECT_EQ(consulta(2)["cedula"].toString(), "12345678000");
    EXPECT_EQ(consulta(2)["ano"].toString(), ano_actual);
    EXPECT_EQ(barra, QList<int>({33, 66, 100, 0}));
    for (QPushButton* b : {w.btnBuscar, w.btnActualizar, w.btnExcel, w.btnWeb})
        EXPECT_TRUE(b->isEnabled());
}

TEST_P(Encomiendas, UnSoloClienteLlegaAl100)
{
    s.respuesta(QStringLiteral("/ws/CntEncomiendas.exe"), 200, "3");
    TfrmCantidadDeEncomiendas w(*g::cliente);
    activo(w);
    w.txtNombre->setText(QStringLiteral("zafiro"));
    QTest::mouseClick(w.btnBuscar, Qt::LeftButton);
    ASSERT_EQ(w.lista->topLevelItemCount(), 1);
    QList<int> barra;
    bool botones_durante = true;
    QObject::connect(w.barra, &QProgressBar::valueChanged, [&](int v) {
        barra << v;
        if (v == 100)
            botones_durante = w.btnActualizar->isEnabled() || w.btnBuscar->isEnabled() || w.btnExcel->isEnabled() || w.btnWeb->isEnabled();
    });
    QTest::mouseClick(w.btnActualizar, Qt::LeftButton);
    EXPECT_EQ(barra, QList<int>({100, 0}));
    EXPECT_FALSE(botones_durante);
    EXPECT_EQ(w.lista->topLevelItem(0)->text(5), "3");
}

TEST_P(Encomiendas, DocumentoConBlancosYAmpersandLlegaCodificado)
{
    s.respuesta(QStringLiteral("/ws/CntEncomiendas.exe"), 200, "1");
    cliente(7, QStringLiteral("RARO"), QStringLiteral("AB 1&2=3"), 0);
    busco(QStringLiteral("raro"));
    v->lista->setCurrentItem(v->lista->topLevelItem(0));
    v->ConsultarEncomiendas1->trigger();
    ASSERT_EQ(s.peticiones().size(), 1);
    const QJsonObject p = s.ultima_peticion();
    EXPECT_EQ(p["ruta"].toString(), "/ws/CntEncomiendas.exe?cedula=AB%201%262%3D3&ano=" + ano_actual);
    EXPECT_EQ(p["consulta"].toObject()["cedula"].toString(), "AB 1&2=3");
    EXPECT_EQ(v->lista->topLevelItem(0)->text(6), "1");
}

TEST(DocumentoEncomiendas, SinPuntosNiGuiones)
{
    EXPECT_EQ(documento_para_encomiendas(QStringLiteral("1.234.567-8")), "12345678");
    EXPECT_EQ(documento_para_encomiendas(QStringLiteral("-.-")), "");
    EXPECT_EQ(documento_para_encomiendas(QStringLiteral("AB 12")), "AB 12");
}

// ------------------------------------------------------------ the opener table

// What a window of a lower layer does: it knows the table and the record only.
bool pido_cliente_desde_abajo(QWidget* padre, __cliente& c)
{
    return abridores().abro_cliente && abridores().abro_cliente(padre, c);
}

TEST_P(Clientes, UnaCapaInferiorAbreElClienteYRecibeElGuardado)
{
    ASSERT_TRUE(abridores().abro_cliente) << "the program fills the table at start-up";
    __cliente propio(g::base_datos);
    propio.id = 0;
    bool ok = false;
    {
        RespondoVentana r(QStringLiteral("Tcliente"), [](QDialog* d) {
            QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("edtNombre")), QStringLiteral("exportadora sur"));
            QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("edtDireccion")), QStringLiteral("ruta 5 km 20"));
            QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("edtNumero")), QStringLiteral("212222220011"));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnAceptar")), Qt::LeftButton);
        });
        ok = pido_cliente_desde_abajo(nullptr, propio);
    }
    ASSERT_TRUE(ok);
    ASSERT_NE(propio.id, 0);
    EXPECT_EQ(propio.nombre, "EXPORTADORA SUR");
    EXPECT_EQ(propio.nro_doc, "212222220011");
    __cliente leido(g::base_datos);
    ASSERT_TRUE(leido.cargo(propio.id));
    EXPECT_EQ(leido.direccion, "RUTA 5 KM 20");
    EXPECT_EQ(leido.tipo_doc, 4);

    // a loaded client comes back changed; a cancel changes nothing
    {
        RespondoVentana r(QStringLiteral("Tcliente"), [](QDialog* d) {
            auto* tel = d->findChild<QLineEdit*>(QStringLiteral("telefono"));
            QTest::keyClicks(tel, QStringLiteral("4362 0000"));
            QTest::keyClick(tel, Qt::Key_Return);
        });
        ok = pido_cliente_desde_abajo(nullptr, leido);
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(valor(QStringLiteral("select telefono from CLIENTES where codigo=%1").arg(propio.id)), "4362 0000");
    {
        RespondoVentana r(QStringLiteral("Tcliente"), [](QDialog* d) {
            QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("telefono")), QStringLiteral("9"));
            QTest::keyClick(d, Qt::Key_Escape);
        });
        ok = pido_cliente_desde_abajo(nullptr, leido);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(valor(QStringLiteral("select telefono from CLIENTES where codigo=%1").arg(propio.id)), "4362 0000");
    EXPECT_EQ(clientes(), 1);
}

} // namespace

// The small pieces every window built in code uses: masks of the original
// forms in Qt's letters, the text such a masked edit reports, edits that
// change letter case as the user types, and the Alt letters of menus.

#include "Controles.h"
#include "Mensajes.h"
#include "Ventanas.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QScreen>
#include <QGuiApplication>
#include <QClipboard>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QIntValidator>
#include <QTimer>
#include <QToolTip>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace korvanda;

namespace {

TEST(Controles, MascarasTraducidas)
{
    struct Caso {
        const char* original;
        const char* qt;
    };
    const Caso casos[] = {
        {"!99/99/9999;1;_", "00/00/0000;_"}, // optional digits, blank "_"
        {"000-000;0;_", "999-999;_"},        // required digits
        {"!90:00;1; ", "09:99; "},
        {"AAA", "AAA"},
    };
    for (const Caso& k : casos)
        EXPECT_EQ(mascara_qt(QString::fromLatin1(k.original)), QString::fromLatin1(k.qt)) << k.original;
}

TEST(Controles, TextoComoLoDaLaMascaraOriginal)
{
    QLineEdit e;
    e.setInputMask(mascara_qt(QStringLiteral("!99/99/9999;1;_")));
    EXPECT_EQ(e.text(), QStringLiteral("//"));
    EXPECT_EQ(texto_con_mascara(&e), QStringLiteral("  /  /    "));
    e.setText(QStringLiteral("15/03/1990"));
    EXPECT_EQ(texto_con_mascara(&e), QStringLiteral("15/03/1990"));
    e.setText(QStringLiteral("1503"));
    EXPECT_EQ(texto_con_mascara(&e), QStringLiteral("15/03/    "));
    QLineEdit sin;
    sin.setText(QStringLiteral(" libre "));
    EXPECT_EQ(texto_con_mascara(&sin), QStringLiteral(" libre "));
}

TEST(Controles, MayusculasYMinusculasAlEscribir)
{
    QLineEdit may;
    QLineEdit min;
    mayusculas(&may);
    minusculas(&min);
    QTest::keyClicks(&may, QStringLiteral("abc"));
    QTest::keyClick(&may, Qt::Key_Left);
    QTest::keyClicks(&may, QStringLiteral("x"));
    EXPECT_EQ(may.text(), QStringLiteral("ABXC"));
    EXPECT_EQ(may.cursorPosition(), 3);
    QTest::keyClicks(&min, QStringLiteral("Ana@Mail.COM"));
    EXPECT_EQ(min.text(), QStringLiteral("ana@mail.com"));
    // text set by the program is left as it is
    may.setText(QStringLiteral("sin cambio"));
    EXPECT_EQ(may.text(), QStringLiteral("sin cambio"));
}

// Each menu's items get letters of their own, word starts first; a letter
// already given stays, and only letters a keyboard types with Alt are used.
TEST(Controles, LetrasDeAtajoPorMenu)
{
    struct Caso {
        QStringList captions;
        QStringList esperados;
    };
    const Caso casos[] = {
        {{"Nuevo", "Nueva repetitiva", "Modificar", "Eliminar"}, {"&Nuevo", "Nueva &repetitiva", "&Modificar", "&Eliminar"}},
        {{"Nueva", "Nuevo"}, {"&Nueva", "N&uevo"}},                    // no word start left: the next free letter
        {{"Salir", "&Configuracion", "Cambio"}, {"&Salir", "&Configuracion", "C&ambio"}},   // a given letter stays
        {{"Érase", "DEX según mercadería"}, {"É&rase", "&DEX según mercadería"}},           // never an accented letter
        {{"A", "a"}, {"&A", "a"}},                                       // nothing left: no letter rather than a repeat
    };
    for (const Caso& c : casos) {
        QMenu menu;
        for (const QString& t : c.captions)
            menu.addAction(t);
        menu.addSeparator();
        pongo_atajos(&menu);
        QStringList puestos;
        for (QAction* a : menu.actions())
            if (!a->isSeparator())
                puestos << a->text();
        EXPECT_EQ(puestos, c.esperados) << c.captions.join('|').toStdString();
    }
    EXPECT_EQ(sin_atajo("Te&xto && mas"), "Texto & mas");
    EXPECT_EQ(letra_atajo("Te&xto && mas"), "x");
    EXPECT_EQ(letra_atajo("A && B"), "");

    // the bar and the menus under it, each level on its own
    QMenuBar barra;
    QMenu* archivo = barra.addMenu("Archivo");
    archivo->addMenu("Clientes")->addAction("Nuevo");
    archivo->addAction("Nuevo");
    barra.addMenu("Acerca de...");
    pongo_atajos(&barra);
    EXPECT_EQ(barra.actions().at(0)->text(), "&Archivo");
    EXPECT_EQ(barra.actions().at(1)->text(), "Acerca &de...");
    EXPECT_EQ(archivo->actions().at(0)->text(), "&Clientes");
    EXPECT_EQ(archivo->actions().at(0)->menu()->actions().at(0)->text(), "&Nuevo");
    EXPECT_EQ(archivo->actions().at(1)->text(), "&Nuevo");
}

// A dialog of fields and buttons keeps the size of its contents (a window
// manager then draws no resize handle under its buttons); one with a list can
// still be made larger, and a message box is left to size itself.
TEST(Controles, TamanoJustoDeLosDialogosSinListas)
{
    pongo_tamano_justo();
    QDialog campos;
    auto* v = new QVBoxLayout(&campos);
    v->addWidget(new QLineEdit(&campos));
    auto* lista_desplegable = new QComboBox(&campos); // its popup list is no list of the dialog
    lista_desplegable->setEditable(true);
    v->addWidget(lista_desplegable);
    v->addWidget(new QPushButton("Aceptar", &campos));
    campos.show();
    QDialog con_lista;
    auto* w = new QVBoxLayout(&con_lista);
    w->addWidget(new QTreeWidget(&con_lista));
    w->addWidget(new QPushButton("Aceptar", &con_lista));
    con_lista.show();
    QMessageBox caja(QMessageBox::Information, "t", "texto");
    caja.show();
    const QLayout::SizeConstraint de_la_caja = caja.layout()->sizeConstraint();
    quito_tamano_justo();
    // and once taken off, a new dialog of fields is left as it is
    QDialog despues;
    auto* x = new QVBoxLayout(&despues);
    x->addWidget(new QLineEdit(&despues));
    despues.show();

    EXPECT_EQ(campos.layout()->sizeConstraint(), QLayout::SetFixedSize);
    EXPECT_EQ(campos.minimumSize(), campos.maximumSize());
    EXPECT_NE(con_lista.layout()->sizeConstraint(), QLayout::SetFixedSize);
    EXPECT_NE(con_lista.minimumSize(), con_lista.maximumSize());
    EXPECT_NE(de_la_caja, QLayout::SetFixedSize);
    EXPECT_NE(despues.layout()->sizeConstraint(), QLayout::SetFixedSize);
}

// A window sized for a bigger desk opens within the screen, its title bar
// included; one that grows while open is brought back inside; one that fits
// is left where and as it is.
TEST(Controles, VentanaQueNoCabeSeAchicaYEntraEnLaPantalla)
{
    const QRect libre = QGuiApplication::primaryScreen()->availableGeometry();
    pongo_tamano_justo();
    QDialog grande;
    auto* v = new QVBoxLayout(&grande);
    v->addWidget(new QTreeWidget(&grande));
    grande.resize(libre.width() + 300, libre.height() + 200);
    grande.show();
    QWidget chica;
    chica.resize(300, 200);
    chica.move(libre.topLeft() + QPoint(40, 60));
    chica.show();
    quito_tamano_justo();
    // the window's own area whole on the screen, room left for its frame
    EXPECT_LT(grande.width(), libre.width());
    EXPECT_LT(grande.height(), libre.height());
    EXPECT_TRUE(libre.contains(grande.geometry())) << grande.geometry().y() << "+" << grande.geometry().height();
    EXPECT_EQ(chica.size(), QSize(300, 200));
    EXPECT_EQ(chica.pos(), libre.topLeft() + QPoint(40, 60));

    // grown downwards from near the bottom while open
    chica.move(libre.left() + 10, libre.bottom() - 250);
    chica.resize(300, 400);
    cabe_en_pantalla(&chica);
    EXPECT_EQ(chica.size(), QSize(300, 400));
    EXPECT_TRUE(libre.contains(chica.geometry())) << chica.geometry().y() << "+" << chica.geometry().height();
}

} // namespace

// An editable list of names offers, as letters are typed, the names holding
// them whatever their accents or case, and puts the chosen one back whole and
// as written.
TEST(Controles, NombreEscritoSeCompletaSinAcentos)
{
    QDialog d;
    auto* combo = new QComboBox(&d);
    combo->setEditable(true);
    busqueda_sin_acentos(combo);
    combo->addItems({QString::fromUtf8("MARÍA ÑÚÑEZ"), QString::fromUtf8("JUAN PÉREZ"), QStringLiteral("ANA NUNES")});
    d.show();
    ASSERT_TRUE(prueba::activa(&d));
    combo->setFocus();
    combo->clearEditText();
    QTest::keyClicks(combo->lineEdit(), "nun");
    QCompleter* c = combo->completer();
    ASSERT_NE(c, nullptr);
    QStringList ofrecidos;
    for (int i = 0; c->setCurrentRow(i); ++i)
        ofrecidos << c->currentCompletion();
    EXPECT_EQ(ofrecidos, QStringList({QString::fromUtf8("MARÍA ÑÚÑEZ"), QStringLiteral("ANA NUNES")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return c->popup()->isVisible(); }, prueba::kEsperaMaxima));
    QTest::keyClick(c->popup(), Qt::Key_Down);
    QTest::keyClick(c->popup(), Qt::Key_Return);
    EXPECT_EQ(combo->currentText(), QString::fromUtf8("MARÍA ÑÚÑEZ"));
}

// A window that guards typed work: opened and left as it came, Escape and
// its close button close it at once; once anything the clerk can change is
// changed (a text, a choice, a tick, a row of a list, a text area), both ask,
// and "No" leaves the window open with the work in it. A field marked
// "sin_cambios" (a search) is no work; what the window shows after it is
// marked saved is the new start.
TEST(Controles, LoEscritoNoSePierdeConEscapeNiConLaCruz)
{
    QDialog v;
    v.setWindowTitle("Ficha");
    auto* capa = new QVBoxLayout(&v);
    auto* nombre = new QLineEdit(&v);
    auto* tipo = new QComboBox(&v);
    tipo->addItems({"RUT", "CI"});
    auto* marca = new QCheckBox("Activo", &v);
    auto* notas = new QPlainTextEdit(&v);
    auto* lista = new QTreeWidget(&v);
    auto* buscar = new QLineEdit(&v);
    buscar->setProperty("sin_cambios", true);
    for (QWidget* w : std::initializer_list<QWidget*>{nombre, tipo, marca, notas, lista, buscar})
        capa->addWidget(w);
    nombre->setText("cargado antes de abrir");
    cuido_cambios(&v, nullptr);
    const QString pregunta = "La ventana \"Ficha\" tiene cambios sin guardar.\n¿Guardarlos antes de cerrarla?";
    const QList<std::pair<const char*, std::function<void()>>> cambios = {
        {"texto", [&] { QTest::keyClicks(nombre, "x"); }},
        {"eleccion", [&] { tipo->setCurrentIndex(1 - tipo->currentIndex()); }},
        {"tilde", [&] { marca->click(); }},
        {"notas", [&] { notas->appendPlainText("nota"); }},
        {"fila", [&] { new QTreeWidgetItem(lista, {"linea"}); }},
    };
    for (bool cruz : {false, true}) {
        for (const auto& [que, cambio] : cambios) {
            SCOPED_TRACE(std::string(que) + (cruz ? " cruz" : " escape"));
            auto cierro = [&] {
                if (cruz)
                    v.close();
                else
                    QTest::keyClick(&v, Qt::Key_Escape);
            };
            v.show();
            QTest::keyClicks(buscar, "busqueda");
            EXPECT_FALSE(hay_cambios(&v));
            Mensajes::limpio();
            cierro();
            EXPECT_FALSE(v.isVisible()) << "nothing typed: closed at once";
            EXPECT_TRUE(Mensajes::textos().isEmpty());

            v.show();
            cambio();
            EXPECT_TRUE(hay_cambios(&v));
            cierro();
            EXPECT_TRUE(v.isVisible()) << "No: the work stays";
            Mensajes::proximo_boton("Descartar");
            cierro();
            EXPECT_FALSE(v.isVisible());
            EXPECT_EQ(Mensajes::textos(), QStringList(2, pregunta));
        }
    }
    // stored without closing: what it shows now is the start
    v.show();
    QTest::keyClicks(nombre, "y");
    marco_sin_cambios(&v);
    EXPECT_FALSE(hay_cambios(&v));
    Mensajes::limpio();
    QTest::keyClick(&v, Qt::Key_Escape);
    EXPECT_FALSE(v.isVisible());
    EXPECT_TRUE(Mensajes::textos().isEmpty());
    // a window that guards nothing has nothing to lose
    QDialog otra;
    EXPECT_FALSE(hay_cambios(&otra));
}

// The guard's question offers the window's own save, throwing the work away
// and going on editing; Enter and Escape answer the last, so that the key
// that closes the question never loses the work. "Guardar" stores through the
// window's own button and closes only when that stored. The window keeps the
// picture of what it loaded while it stays open: minimised and restored, or
// hidden and shown again, Escape still asks.
TEST(Controles, GuardaOfreceGuardarDescartarOSeguirYRecuerdaLoCargado)
{
    QDialog v;
    v.setWindowTitle("Ficha");
    auto* capa = new QVBoxLayout(&v);
    auto* nombre = new QLineEdit(&v);
    auto* guardar = new QPushButton("Aceptar", &v);
    capa->addWidget(nombre);
    capa->addWidget(guardar);
    int guardados = 0;
    QObject::connect(guardar, &QPushButton::clicked, &v, [&] {
        if (nombre->text().contains("mal"))
            return Mensajes::error("Nombre no valido");
        ++guardados;
        v.accept();
    });
    cuido_cambios(&v, guardar);
    const QString pregunta = "La ventana \"Ficha\" tiene cambios sin guardar.\n¿Guardarlos antes de cerrarla?";

    // on screen: the buttons, Enter and Escape
    v.show();
    QTest::keyClicks(nombre, "Ana");
    {
        struct EnPantalla {
            EnPantalla() { Mensajes::automatico(false); }
            ~EnPantalla() { Mensajes::automatico(true); }
        } en_pantalla;
        for (Qt::Key tecla : {Qt::Key_Return, Qt::Key_Escape}) {
            prueba::RespondoVentana r("caja_mensaje", [&](QDialog* d) {
                auto* caja = qobject_cast<QMessageBox*>(d);
                ASSERT_TRUE(caja);
                QStringList botones;
                for (QAbstractButton* b : caja->buttons())
                    botones << b->text();
                botones.sort();
                EXPECT_EQ(botones, QStringList({"Descartar", "Guardar", "Seguir editando"}));
                ASSERT_TRUE(caja->defaultButton());
                EXPECT_EQ(caja->defaultButton()->text(), "Seguir editando");
                ASSERT_TRUE(caja->escapeButton());
                EXPECT_EQ(caja->escapeButton()->text(), "Seguir editando");
                QTest::keyClick(caja, tecla);
            });
            Mensajes::limpio();
            QTest::keyClick(nombre, Qt::Key_Escape);
            EXPECT_TRUE(v.isVisible()) << "the key answered Seguir editando";
            ASSERT_EQ(Mensajes::mostrados().size(), 1);
            EXPECT_EQ(Mensajes::mostrados().first().texto, pregunta);
            EXPECT_EQ(Mensajes::mostrados().first().botones, QStringList({"Guardar", "Descartar", "Seguir editando"}));
        }
    }
    EXPECT_EQ(nombre->text(), "Ana");

    // minimised and restored, hidden and shown: the work is still work
    const QList<std::pair<const char*, std::function<void()>>> vueltas = {
        {"minimizada", [&] { v.showMinimized(); QApplication::processEvents(); v.showNormal(); }},
        {"oculta", [&] { v.hide(); v.show(); }},
    };
    for (const auto& [que, vuelta] : vueltas) {
        SCOPED_TRACE(que);
        vuelta();
        Mensajes::limpio();
        QTest::keyClick(nombre, Qt::Key_Escape);
        EXPECT_TRUE(v.isVisible());
        EXPECT_EQ(Mensajes::textos(), QStringList{pregunta});
    }

    // "Guardar" over a refused save: the window stays with the work
    nombre->setText("mal");
    Mensajes::limpio();
    Mensajes::proximo_boton("Guardar");
    v.close();
    EXPECT_TRUE(v.isVisible());
    EXPECT_EQ(Mensajes::textos(), QStringList({pregunta, "Nombre no valido"}));
    EXPECT_EQ(guardados, 0);
    // and over one that stores: stored once and closed
    nombre->setText("Ana Sosa");
    Mensajes::proximo_boton("Guardar");
    QTest::keyClick(nombre, Qt::Key_Escape);
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(v.result(), QDialog::Accepted);
    EXPECT_EQ(guardados, 1);

    // opened again with another record: that is the new start
    nombre->setText("Otro");
    v.show();
    Mensajes::limpio();
    QTest::keyClick(nombre, Qt::Key_Escape);
    EXPECT_FALSE(v.isVisible());
    EXPECT_TRUE(Mensajes::textos().isEmpty());
}

// Where the clerk and another station both changed a field, the reload's
// message gives the field's name on a line and each value on a line of its
// own whose spaces no wrapping breaks at; a value too long for a line ends in
// "…", one of several lines reads as one. On screen the box is as wide as its
// longest line: no value is cut in two.
TEST(Controles, RecargaDaCadaValorEnteroEnSuLinea)
{
    QDialog v;
    auto* capa = new QVBoxLayout(&v);
    auto* direccion = new QLineEdit(&v);
    auto* nota = new QPlainTextEdit(&v);
    capa->addWidget(etiqueta(&v, "&Direccion:", direccion));
    capa->addWidget(direccion);
    capa->addWidget(etiqueta(&v, "&Nota:", nota));
    capa->addWidget(nota);
    const QString larga = QString("PALABRA ").repeated(12).trimmed(); // 95 characters
    QString guardada_direccion = "AV ITALIA 1", guardada_nota = "VER";
    recargo_con(&v, [&] {
        direccion->setText(guardada_direccion);
        nota->setPlainText(guardada_nota);
        return true;
    });
    direccion->setText(guardada_direccion);
    nota->setPlainText(guardada_nota);
    v.show();
    QTest::keyClicks(direccion, " ESQ RAMBLA");
    nota->setPlainText(larga);
    guardada_direccion = "OTRA CALLE 1";
    guardada_nota = "LINEA UNO\nLINEA DOS";

    struct EnPantalla {
        EnPantalla() { Mensajes::automatico(false); }
        ~EnPantalla() { Mensajes::automatico(true); }
    } en_pantalla;
    Mensajes::limpio();
    prueba::RespondoVentana caja("caja_mensaje", [](QDialog* d) {
        const auto* texto = d->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(texto, nullptr);
        for (const QString& linea : texto->text().split('\n'))
            if (linea.startsWith(QChar(0xA0)))
                EXPECT_LE(texto->fontMetrics().horizontalAdvance(linea), texto->contentsRect().width())
                    << linea.toStdString();
        d->accept();
    });
    ASSERT_TRUE(recargo_conservando(&v));
    EXPECT_TRUE(caja.abrio());
    EXPECT_EQ(direccion->text(), "OTRA CALLE 1");
    ASSERT_EQ(Mensajes::textos().size(), 1);
    const QString aviso = Mensajes::textos().first();
    const QStringList lineas = aviso.split('\n');
    ASSERT_EQ(lineas.size(), 7) << aviso.toStdString();
    for (int i : {2, 3, 5, 6})
        EXPECT_FALSE(lineas.at(i).contains(' ')) << "a line no wrapping breaks: " << lineas.at(i).toStdString();
    auto entera = [](QString linea) { return linea.replace(' ', QChar(0xA0)); };
    const QString corta = larga.left(59).trimmed() + QChar(0x2026);
    // the fields in the window's order or the other: each with its two lines
    const QStringList esperadas = {
        QString("Direccion:"),
        entera("    usted escribió: «AV ITALIA 1 ESQ RAMBLA»"),
        entera("    el otro puesto guardó: «OTRA CALLE 1»"),
        QString("Nota:"),
        entera("    usted escribió: «" + corta + "»"),
        entera("    el otro puesto guardó: «LINEA UNO LINEA DOS»"),
    };
    EXPECT_EQ(lineas.first(),
              "Otro puesto también cambió lo que usted cambió; se muestra lo que guardó el otro puesto.");
    const qsizetype d = lineas.indexOf("Direccion:");
    const qsizetype o = lineas.indexOf("Nota:");
    ASSERT_GE(d, 1);
    ASSERT_GE(o, 1);
    EXPECT_EQ(lineas.mid(d, 3), esperadas.mid(0, 3));
    EXPECT_EQ(lineas.mid(o, 3), esperadas.mid(3, 3));
}

// A tax-number field refuses what its kind does not take as it is typed; a
// number stored before with letters can still be mended key by key; a field
// changed to another kind takes that kind's.
// No way of typing puts a letter into a RUT: a selection typed over or
// pasted over is refused like a key. And one left from a stored text and
// typed around is refused at the save, with no question that could keep it;
// a number of the wrong length is asked about, naming that check.
TEST(Controles, RutSinLetrasComoSeaQueSeEscriba)
{
    QDialog v;
    auto* capa = new QVBoxLayout(&v);
    auto* ruc = new QLineEdit(&v);
    capa->addWidget(ruc);
    campo_fiscal(ruc, "&Ruc", TNumeroFiscal::Rut);
    v.show();
    const QList<std::pair<const char*, std::function<void()>>> maneras = {
        {"todo elegido y una letra", [&] { ruc->selectAll(); QTest::keyClick(ruc, 'X'); }},
        {"todo elegido y pegado", [&] { ruc->selectAll(); ruc->insert("ABC"); }},
        {"parte elegida y una letra", [&] { ruc->setSelection(2, 3); QTest::keyClick(ruc, 'X'); }},
        {"letra al final", [&] { ruc->end(false); QTest::keyClick(ruc, 'X'); }},
    };
    for (const auto& [como, escribo] : maneras) {
        SCOPED_TRACE(como);
        ruc->setText("213456789012");
        escribo();
        EXPECT_EQ(ruc->text(), "213456789012");
    }

    // a stored text with letters, mended only in part
    ruc->setText("21ABC");
    ruc->end(false);
    QTest::keyClick(ruc, Qt::Key_Backspace);
    QTest::keyClick(ruc, '3');
    ASSERT_EQ(ruc->text(), "21AB");
    Mensajes::limpio();
    Mensajes::proxima_respuesta(true); // were it a question, "Sí" would keep it
    EXPECT_FALSE(reviso_numeros_fiscales(&v));
    ASSERT_EQ(Mensajes::mostrados().size(), 1);
    EXPECT_EQ(Mensajes::mostrados().first().tipo, Mensajes::Tipo::Error);
    EXPECT_EQ(Mensajes::textos(), QStringList{"El RUT 21AB de \"Ruc\" no es válido: un RUT no lleva letras."});
    EXPECT_EQ(v.focusWidget(), ruc);

    // digits only but short: a question naming the check
    ruc->selectAll();
    QTest::keyClicks(ruc, "2134");
    Mensajes::limpio();
    EXPECT_FALSE(reviso_numeros_fiscales(&v));
    EXPECT_EQ(Mensajes::textos(),
              QStringList{"El RUT 2134 de \"Ruc\" no es válido: no tiene los 12 dígitos de un RUT.\n¿Lo deja así? (No: para corregirlo)"});
}

TEST(Controles, CampoFiscalRechazaLetrasYDejaCorregirLoGuardado)
{
    QLineEdit e;
    campo_fiscal(&e, "Ruc", TNumeroFiscal::Rut);
    QTest::keyClicks(&e, "21AB34.-5678901234");
    EXPECT_EQ(e.text(), "213456789012");
    e.clear();
    e.setText("21ABC"); // as it was stored
    e.setCursorPosition(5);
    QTest::keyClick(&e, Qt::Key_Backspace);
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), "21A");
    QTest::keyClick(&e, 'X');
    EXPECT_EQ(e.text(), "21A") << "a letter is not taken";
    QTest::keyClick(&e, Qt::Key_Backspace);
    QTest::keyClicks(&e, "3");
    EXPECT_EQ(e.text(), "213");

    campo_fiscal(&e, "Numero", TNumeroFiscal::Cedula);
    e.clear();
    QTest::keyClicks(&e, "C1.234.567-2");
    EXPECT_EQ(e.text(), "1.234.567-2");
    campo_fiscal(&e, "Numero", TNumeroFiscal::Libre);
    QTest::keyClicks(&e, "AB");
    EXPECT_EQ(e.text(), "1.234.567-2AB");
}

namespace {
// What the clipboard holds, pasted into `e` as the clerk pastes: Ctrl+V.
void pego(QLineEdit* e, const QString& texto)
{
    QGuiApplication::clipboard()->setText(texto);
    e->setFocus();
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
}
} // namespace

// Every field that takes a number of set form (a RUT, an identity card, a
// masked RUT, a whole number, a masked date) takes a pasted number without
// its blanks and line end, and refuses, saying so beside it, a paste or a
// key with a character it does not take: nothing is dropped without a word.
TEST(Controles, NumeroPegadoSinBlancosYLoQueNoTomaSeDice)
{
    QDialog v;
    auto* capa = new QVBoxLayout(&v);
    auto campo = [&] {
        auto* e = new QLineEdit(&v);
        capa->addWidget(e);
        return e;
    };
    QLineEdit* rut = campo();
    campo_fiscal(rut, "&Ruc", TNumeroFiscal::Rut);
    QLineEdit* cedula = campo();
    campo_fiscal(cedula, "Numero", TNumeroFiscal::Cedula);
    QLineEdit* rut_mascara = campo();
    pongo_mascara(rut_mascara, mascara_qt("000000000000;1;_"), QString());
    campo_fiscal(rut_mascara, "R.U.C.", TNumeroFiscal::Rut);
    QLineEdit* entero = campo();
    entero->setValidator(new QIntValidator(0, 999999, entero));
    campo_con_formato(entero, [](QChar c) { return c.isDigit(); }, "El DUA lleva solo dígitos, hasta seis.");
    QLineEdit* fecha = campo();
    campo_fecha(fecha, "!99/99/9999;1;_");
    QLineEdit* libre = campo();
    campo_fiscal(libre, "Documento", TNumeroFiscal::Rut);
    campo_fiscal(libre, "Documento", TNumeroFiscal::Libre);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));

    const QString de_rut = QString::fromUtf8("\"Ruc\" lleva solo dígitos: un RUT tiene 12.");
    const QString de_fecha = QString::fromUtf8("La fecha se escribe con dígitos: día, mes y año (por ejemplo 05/03/2024).");
    const struct Caso {
        const char* caso;
        QLineEdit* e;
        const char* pegado;
        const char* queda;  // the field's text() afterwards
        QString aviso;      // what the field says; empty: nothing
    } casos[] = {
        {"RUT con blancos", rut, "2112 3456 0019", "211234560019", {}},
        {"RUT de una planilla", rut, "211234560019\n", "211234560019", {}},
        {"RUT con letras", rut, "2112 ABCD 0019", "", QString::fromUtf8("No se pegó \"2112 ABCD 0019\". ") + de_rut},
        {"RUT de 13 digitos", rut, "2112345600191", "", de_rut},
        {"cedula con puntos y blancos", cedula, "1.234. 567-2", "1.234.567-2", {}},
        {"cedula con letra", cedula, "C1.234.567-2", "",
         QString::fromUtf8("No se pegó \"C1.234.567-2\". \"Numero\" lleva los dígitos de la cédula, con sus puntos y su "
                           "guion si los tiene.")},
        {"RUT con mascara y blancos", rut_mascara, "2112 3456 0019", "211234560019", {}},
        {"RUT con mascara y letras", rut_mascara, "21AB", "",
         QString::fromUtf8("No se pegó \"21AB\". \"R.U.C.\" lleva solo dígitos: un RUT tiene 12.")},
        {"entero con blancos", entero, "12 345", "12345", {}},
        {"entero con letras", entero, "12a", "", QString::fromUtf8("No se pegó \"12a\". El DUA lleva solo dígitos, hasta seis.")},
        {"fecha con blancos", fecha, "05 03 2024", "05/03/2024", {}},
        {"fecha con guiones", fecha, "05-03-2024", "05/03/2024", {}},
        {"fecha con letras", fecha, "5 de marzo", "//", QString::fromUtf8("No se pegó \"5 de marzo\". ") + de_fecha},
        {"documento libre", libre, "AB 12", "AB 12", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        c.e->clear();
        c.e->setProperty("korvanda_aviso_formato", QVariant());
        QToolTip::hideText();
        pego(c.e, QString::fromUtf8(c.pegado));
        EXPECT_EQ(c.e->text(), QString::fromUtf8(c.queda));
        EXPECT_EQ(aviso_de_formato(c.e), c.aviso);
        if (!c.aviso.isEmpty()) {
            EXPECT_TRUE(QToolTip::isVisible());
            EXPECT_EQ(QToolTip::text(), c.aviso);
        }
    }

    // a key refused says the same, by the validator or by the mask
    const struct Tecla {
        QLineEdit* e;
        QString aviso;
    } teclas[] = {{rut, de_rut}, {rut_mascara, QString::fromUtf8("\"R.U.C.\" lleva solo dígitos: un RUT tiene 12.")},
                  {fecha, de_fecha}};
    for (const Tecla& t : teclas) {
        SCOPED_TRACE(t.e->objectName().toStdString());
        t.e->clear();
        t.e->setProperty("korvanda_aviso_formato", QVariant());
        t.e->setFocus();
        t.e->home(false);
        QTest::keyClick(t.e, Qt::Key_X);
        EXPECT_EQ(aviso_de_formato(t.e), t.aviso);
    }

    // Shift+Insert and the field's own menu paste the same way
    rut->clear();
    QGuiApplication::clipboard()->setText("2112 3456 0019");
    QTest::keyClick(rut, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(rut->text(), "211234560019");
    rut->clear();
    QGuiApplication::clipboard()->setText("2112 3456 0018");
    bool pegado_del_menu = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        const QString atajo = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        for (QAction* a : menu->actions())
            if (a->text().endsWith('\t' + atajo)) {
                a->trigger();
                pegado_del_menu = true;
            }
        menu->close();
    });
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(4, 4), rut->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(rut, &menu);
    EXPECT_TRUE(pegado_del_menu);
    EXPECT_EQ(rut->text(), "211234560018");
}

// A click into a masked field past what is written puts the caret after the
// last character written (at the start of an empty one): what is typed then
// fills the field from there, never from where the mouse landed. A click
// among what is written leaves the caret there.
TEST(Controles, ClicEnUnCampoConMascaraEscribeDesdeLoEscrito)
{
    QDialog v;
    auto* capa = new QVBoxLayout(&v);
    auto* fecha = new QLineEdit(&v);
    campo_fecha(fecha, "!99/99/9999;1;_");
    auto* ruc = new QLineEdit(&v);
    pongo_mascara(ruc, mascara_qt("000000000000;1;_"), QString());
    capa->addWidget(fecha);
    capa->addWidget(ruc);
    fecha->setMinimumWidth(200);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    auto clic_en = [](QLineEdit* e, int x) { QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(x, e->height() / 2)); };

    clic_en(fecha, fecha->width() - 10);
    EXPECT_EQ(fecha->cursorPosition(), 0);
    QTest::keyClicks(fecha, "05032024");
    EXPECT_EQ(fecha->displayText(), "05/03/2024");

    fecha->clear();
    fecha->setFocus();
    QTest::keyClicks(fecha, "0503");
    clic_en(fecha, fecha->width() - 10);
    EXPECT_EQ(fecha->cursorPosition(), 6) << "after the month and its slash, where the year goes";
    QTest::keyClicks(fecha, "2024");
    EXPECT_EQ(fecha->displayText(), "05/03/2024");
    // among what is written the caret stays where the mouse put it
    clic_en(fecha, 2);
    EXPECT_EQ(fecha->cursorPosition(), 0);

    clic_en(ruc, ruc->width() / 2);
    EXPECT_EQ(ruc->cursorPosition(), 0);
    QTest::keyClicks(ruc, "211234560019");
    EXPECT_EQ(ruc->text(), "211234560019");
}

// A name cut by a narrow list column or a narrow closed list, in any window,
// reads whole when pointed at; one that fits shows nothing.
TEST(Controles, TextoRecortadoSeLeeEnteroAlSenalarlo)
{
    pongo_tamano_justo();
    const QString nombre = "AEROPUERTO INTERNACIONAL DE CARRASCO";
    QDialog v;
    auto* capa = new QVBoxLayout(&v);
    auto* lista = new QTreeWidget(&v);
    lista->setHeaderLabels({"Deposito", "Stock"});
    lista->setColumnWidth(0, 60);
    lista->addTopLevelItem(new QTreeWidgetItem(QStringList{nombre, "1"}));
    auto* combo = new QComboBox(&v);
    combo->addItems({nombre, "PUERTO"});
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(6);
    combo->setFixedWidth(120);
    capa->addWidget(lista);
    capa->addWidget(combo);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    auto senalo = [](QWidget* w, const QPoint& p) {
        // the tooltip before goes first (it hides after a moment)
        QToolTip::hideText();
        for (int i = 0; i < 500 && QToolTip::isVisible(); ++i)
            QTest::qWait(10);
        QHelpEvent ayuda(QEvent::ToolTip, p, w->mapToGlobal(p));
        QApplication::sendEvent(w, &ayuda);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QModelIndex cortada = lista->model()->index(0, 0);
    const QModelIndex entera = lista->model()->index(0, 1);
    EXPECT_TRUE(senalo(lista->viewport(), lista->visualRect(cortada).center()).contains(nombre));
    EXPECT_EQ(senalo(lista->viewport(), lista->visualRect(entera).center()), QString());
    EXPECT_EQ(senalo(combo, combo->rect().center()), nombre);
    combo->setCurrentIndex(1);
    EXPECT_EQ(senalo(combo, combo->rect().center()), QString());
    quito_tamano_justo();
}

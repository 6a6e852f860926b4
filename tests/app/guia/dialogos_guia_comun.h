/*
 * Prepares a database with catalogue and client rows for tests of the waybill's dialogs and lets
 * them work the widgets as a user would. SetUp inserts the rows after the window fixture has made
 * its database, so a dialog opened by a test finds its lists filled. The static helpers then
 * choose items, type and click through Qt events, and the last message shown can be read back.
 * Texts with quotes, long names, an empty description and an expired entry are there on purpose,
 * as cases a dialog has to cope with.
 */
#pragma once
// The waybill's small dialogs on a new office's database with realistic
// catalogues: goods types, card types and issuers (one issuer without a
// description), customs document types, many customs offices (one out of
// date) and a few clients.

#include "Ventanas.h"
#include "Mensajes.h"
#include "cou_configuracion.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace korvanda::prueba {

class PruebaDialogosGuia : public PruebaVentanas {
protected:
    void SetUp() override
    {
        PruebaVentanas::SetUp();
        // A skip or a fatal failure in the base SetUp just returns from that function, so it has
        // to be asked for here. Without the check the inserts below would run with no database
        // ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const auto& [c, d] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"1", "ALIMENTOS"},
                 {"2", "ROPA, CALZADO Y ACCESORIOS DE VESTIR PARA USO PERSONAL"},
                 {"3", "EQUIPOS ELECTRONICOS Y SUS PARTES"},
                 {"10", "LIBROS"},
                 {"21", "MEDICAMENTOS Y PRODUCTOS FARMACEUTICOS CON RECETA"}})
            ejecuto(QStringLiteral("insert into TIPOS_MERCADERIAS (codigo,fechaIni,fechaFin,descripcion) values ('%1','20200101','20991231','%2')")
                        .arg(QLatin1String(c), QLatin1String(d)));
        for (const auto& [c, d] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"C", "TARJETA DE CREDITO"}, {"D", "TARJETA DE DEBITO"}, {"O", "OTRA"}})
            ejecuto(QStringLiteral("insert into TIPOS_TARJETAS (codigo,descripcion) values ('%1','%2')")
                        .arg(QLatin1String(c), QLatin1String(d)));
        for (const auto& [c, d] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"AMER", "AMERICAN EXPRESS"}, {"DINE", "DINERS CLUB"}, {"MAST", "MASTERCARD"}, {"OTRO", ""}, {"VISA", "VISA"}})
            ejecuto(QStringLiteral("insert into EMISORES_TARJETAS (codigo,fechaIni,fechaFin,descripcion) values ('%1','20200101','20991231','%2')")
                        .arg(QLatin1String(c), QLatin1String(d)));
        for (const auto& [c, d] : std::initializer_list<std::pair<int, const char*>>{
                 {1, "DUA"}, {5, "TRANSITO"}, {19, "CONOCIMIENTO DE EMBARQUE"}, {34, "DECLARACION SIMPLIFICADA"}, {99, "OTROS DOCUMENTOS"}})
            ejecuto(QStringLiteral("insert into DOCDNA (codigo,nombre) values (%1,'%2')").arg(c).arg(QLatin1String(d)));
        for (const auto& [c, d] : std::initializer_list<std::pair<int, const char*>>{
                 {3, "COLONIA"}, {4, "RIVERA"}, {5, "CHUY"}, {6, "FRAY BENTOS"}, {7, "PAYSANDU"}, {8, "SALTO"},
                 {9, "RIO BRANCO"}, {10, "ARTIGAS"}, {11, "CARMELO"}, {12, "BELLA UNION"}, {13, "ACEGUA"},
                 {15, "PUNTA DEL ESTE"}, {16, "ZONA FRANCA FLORIDA"}, {17, "AEROPUERTO DE LAGUNA DEL SAUCE"}})
            ejecuto(QStringLiteral("insert into ADUANAS (codigo,nombre,desde,hasta) values (%1,'%2','19990101','20401231')")
                        .arg(c).arg(QLatin1String(d)));
        // Its validity ended on 20101231 while the others run to 20401231, so a list filtered by
        // today's date leaves this one out.
        ejecuto(QStringLiteral("insert into ADUANAS (codigo,nombre,desde,hasta) values (40,'PASO DE LOS TOROS','19990101','20101231')"));
        // The apostrophe in the third name is why names go through literal(): the statement puts
        // no quotes of its own around %2.
        for (const auto& [c, n, d] : std::initializer_list<std::tuple<int, const char*, const char*>>{
                 {1, "RODRIGUEZ MARIA", "1234567-2"}, {2, "IMPORTADORA DEL ESTE S.A.", "210000000019"}, {3, "O'NEILL PATRICIA", "4567890-1"}})
            ejecuto(QStringLiteral("insert into CLIENTES (codigo,nombre,numero,tipodoc) values (%1,%2,'%3',2)")
                        .arg(c)
                        .arg(literal(QString::fromUtf8(n)))
                        .arg(QLatin1String(d)));
        // no office remembered from another test
        grabo_ini(QString(), QStringLiteral("CONFIGURACION"), QStringLiteral("ADUANA_DUA"), QString());
    }

    // Doubles each quote and wraps the text, as SQL expects: O'NEILL becomes 'O''NEILL'.
    static QString literal(const QString& t)
    {
        QString r = t;
        r.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + r + QLatin1Char('\'');
    }

    // The item of that text chosen as the user chooses it.
    static void elijo(QComboBox* combo, const QString& texto)
    {
        // findText looks for the whole text, minding case, and gives -1 if there is none. The
        // assertion then leaves this helper but not the test that called it.
        const int i = combo->findText(texto);
        ASSERT_GE(i, 0) << texto.toStdString();
        // currentIndexChanged is emitted when the index really changes, so choosing the item
        // already selected triggers nothing.
        combo->setCurrentIndex(i);
    }

    // What the user types, key by key (accents too).
    static void tecleo(QWidget* w, const QString& texto)
    {
        for (QChar c : texto) {
            if (c.unicode() < 128) {
                QTest::keyClick(w, char(c.unicode()));
            } else {
                // keyClick takes a plain char, which cannot carry an accented letter. Such a
                // letter is sent as an unknown key with its text, and the field inserts the text.
                QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
    }
    // The same, replacing what the field held.
    static void escribo(QLineEdit* e, const QString& texto)
    {
        // Works through key events and not setText, so validators, the length limit and textEdited
        // act as they do for a user. On an empty field the Delete key changes nothing.
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        tecleo(e, texto);
    }

    static void clic(QWidget* boton) { QTest::mouseClick(boton, Qt::LeftButton); }

    static QString ultimo_mensaje()
    {
        const QStringList t = Mensajes::textos();
        // last() must not be called on an empty list, so no message at all gives an empty text.
        return t.isEmpty() ? QString() : t.last();
    }
};

} // namespace korvanda::prueba

// The lists of the export-declaration windows: the send list in its modes,
// the bag-assignment list, the open window's list, the consignee combo and
// the goods-type listing; on SQLite and PostgreSQL.

#include "ListViewEx.h"
#include "dex_prueba.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// Each test stores its declarations through the global dex and then has that same object fill a
// list, so dex's fields are working space: after a listing they no longer hold what the test last
// stored.
class DexListas : public DexPrueba {
protected:
    // a stored declaration; returns its code
    int guardo(const QString& nombre, const QString& oper, int numero, int est, const QString& canal, bool con_saca, int rem = 0)
    {
        // This has to come first: the assignments below replace what it leaves in dex, so the
        // arguments are what gets stored.
        declaracion(rem);
        dex->Nombre = nombre;
        dex->NumeroGuia = QStringLiteral("G-") + nombre;
        dex->Operacion = oper;
        // The year goes with the number: 15 is stored with 2024, while 0 is stored with year 0,
        // which is how the tests write a declaration not yet numbered.
        dex->DeclaracionAno = numero > 0 ? 2024 : 0;
        dex->DeclaracionNumero = numero;
        dex->estado = est;
        dex->Canal = canal;
        if (con_saca)
            dex->Sacas.add()->idSaca = QStringLiteral("S-") + nombre;
        // The bag is added before this call so that it is stored along with its declaration, and
        // the code is read after it, once the record exists.
        dex->salvo();
        return dex->codigo;
    }
    static QStringList filas(const QTreeWidget& l, int columna = 0)
    {
        // The rows are taken in the order shown, so comparing this list checks the sorting as well
        // as which rows are there.
        QStringList r;
        for (int i = 0; i < l.topLevelItemCount(); ++i)
            r << l.topLevelItem(i)->text(columna);
        return r;
    }
};
KORVANDA_MOTORES(DexListas);

TEST_P(DexListas, LaListaDeEnvios)
{
    const int rem = remitente(QStringLiteral("EXPORTADORA"), QStringLiteral("1"));
    // Each of these eight rows differs from the others in operation, number, state, channel or
    // bags, so that every mode below has rows to take and rows to leave out. Their codes rise in
    // this order, and the lists come out newest first.
    guardo(QStringLiteral("alta"), QStringLiteral("A"), 0, 0, QString(), false, rem);
    const int baja = guardo(QStringLiteral("baja"), QStringLiteral("B"), 15, 0, QString(), true, rem);
    guardo(QStringLiteral("nada"), QString(), 0, 0, QString(), false);
    guardo(QStringLiteral("libera"), QStringLiteral("L"), 0, 0, QString(), false);
    const int numerada = guardo(QStringLiteral("numerada"), QString(), 20, 0, QString(), false);
    guardo(QStringLiteral("liberada"), QString(), 21, 9, QString(), true);
    guardo(QStringLiteral("con canal"), QString(), 22, 0, QStringLiteral("VERDE"), false);
    guardo(QStringLiteral("a mano"), QString(), 23, 1, QString(), false);

    TListViewEx l;
    // Mode 1 takes the pending A and B operations. "libera" stays out although its operation is
    // not empty, and so does "nada", which has none.
    dex->cargo_listaDNA(&l, 1, 0);
    EXPECT_EQ(filas(l), QStringList({"baja", "alta"}));
    EXPECT_EQ(filas(l, 3), QStringList({"Baja", "Alta"}));
    EXPECT_EQ(filas(l, 2), QStringList({"EXPORTADORA", "EXPORTADORA"}));
    EXPECT_EQ(filas(l, 1), QStringList({"15", "0"}));
    EXPECT_EQ(filas(l, 4), QStringList({"", ""}));
    EXPECT_EQ(id_fila(l.topLevelItem(0)), baja);
    // The row carries a Reg with the declaration's key data, so a caller can act on a row without
    // reading its text.
    const Reg r = dato_fila(l.topLevelItem(0)).value<Reg>();
    EXPECT_EQ(r.codigo, baja);
    EXPECT_EQ(r.Numero, 15);
    EXPECT_EQ(r.Ano, 2024);
    EXPECT_EQ(r.Guia, QStringLiteral("G-baja"));
    // the global holds the last one listed
    EXPECT_EQ(dex->Nombre, QStringLiteral("alta"));

    // The same list is filled again and the rows of mode 1 do not pile up. Mode 2 wants a number:
    // "alta" and "libera" have 0, "con canal" already has a channel and "a mano" has state 1, so
    // three rows are left.
    dex->cargo_listaDNA(&l, 2, 0);
    EXPECT_EQ(filas(l), QStringList({"liberada", "numerada", "baja"}));
    EXPECT_EQ(filas(l, 3), QStringList({"Liberacion", "Liberacion", "Baja"}));
    // a release of a declaration without bags is marked
    EXPECT_EQ(imagen_fila(l.topLevelItem(0)), 0);
    EXPECT_EQ(imagen_fila(l.topLevelItem(1)), 1);
    EXPECT_EQ(id_fila(l.topLevelItem(1)), numerada);

    // With 1 as the last argument the list holds just the row stored with state 1, the one that
    // both fillings with 0 left out.
    dex->cargo_listaDNA(&l, 1, 1);
    EXPECT_EQ(filas(l), QStringList({"a mano"}));

    dex->cargo_lista_para_asociar(&l);
    EXPECT_EQ(filas(l), QStringList({"a mano", "numerada"}));
    EXPECT_EQ(filas(l, 3), QStringList({"G-a mano", "G-numerada"}));
    EXPECT_EQ(dato_fila(l.topLevelItem(1)).value<Reg>().codigo, numerada);
    // The stored number is 20, but this list's Reg does not bring it; only the code identifies the
    // declaration here.
    EXPECT_EQ(dato_fila(l.topLevelItem(1)).value<Reg>().Numero, 0);

    // The A and B operations are emptied and L is kept, so "libera" is the one row left with an
    // operation.
    dex->limpio_listaDNA();
    EXPECT_EQ(textos(QStringLiteral("select nombre from DEX00001 where operacion<>'' order by codigo")), QStringList({"libera"}));
    EXPECT_EQ(valor(QStringLiteral("select operacion from DEX00001 where codigo=%1").arg(baja)), QString());
}

TEST_P(DexListas, LaListaDeApertura)
{
    const int rem = remitente(QStringLiteral("EXPORTADORA"), QStringLiteral("1"));
    const int a = guardo(QStringLiteral("sin numero"), QStringLiteral("A"), 0, 0, QString(), false, rem);
    guardo(QStringLiteral("numerada"), QString(), 20, 0, QString(), false);
    guardo(QStringLiteral("liberada"), QString(), 21, 9, QStringLiteral("ROJO"), false);
    // The date is changed in the table after storing, to put this row outside a range of today
    // alone but inside one that starts in 2000.
    ejecuto(QStringLiteral("update DEX00001 set fechacreado='20200101' where nombre='liberada'"));
    const QString hoy = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));

    TListViewEx l;
    dex->cargo_lista(&l, QStringLiteral("20000101"), hoy, 0, QString());
    EXPECT_EQ(filas(l), QStringList({"liberada", "numerada", "sin numero"}));
    // Both ends of the range count: from today to today still finds what was stored today.
    dex->cargo_lista(&l, hoy, hoy, 0, QString());
    EXPECT_EQ(filas(l), QStringList({"numerada", "sin numero"}));
    // The fourth argument picks the stage: 0 takes all, 1 those without a number, 2 the numbered
    // one, 3 the released one. "liberada" has both state 9 and a channel, so these checks do not
    // tell which of them decides.
    dex->cargo_lista(&l, QStringLiteral("20000101"), hoy, 1, QString());
    ASSERT_EQ(filas(l), QStringList({"sin numero"}));
    EXPECT_EQ(filas(l, 1), QStringList({"0"}));
    EXPECT_EQ(filas(l, 2), QStringList({"EXPORTADORA"}));
    EXPECT_EQ(filas(l, 3), QStringList({"G-sin numero"}));
    EXPECT_EQ(id_fila(l.topLevelItem(0)), a);
    dex->cargo_lista(&l, QStringLiteral("20000101"), hoy, 2, QString());
    EXPECT_EQ(filas(l), QStringList({"numerada"}));
    dex->cargo_lista(&l, QStringLiteral("20000101"), hoy, 3, QString());
    EXPECT_EQ(filas(l), QStringList({"liberada"}));
    EXPECT_EQ(filas(l, 4), QStringList({"ROJO"}));
    const Reg r = dato_fila(l.topLevelItem(0)).value<Reg>();
    EXPECT_EQ(r.Numero, 21);
    EXPECT_EQ(r.canal, QStringLiteral("ROJO"));
    // The text is looked for anywhere, not just at the start: "merad" is in the middle of
    // "numerada".
    dex->cargo_lista(&l, QStringLiteral("20000101"), hoy, 0, QStringLiteral("merad"));
    EXPECT_EQ(filas(l), QStringList({"numerada"}));
}

TEST_P(DexListas, LosDestinatariosDeUnRemitente)
{
    const int rem = remitente(QStringLiteral("EXPORTADORA"), QStringLiteral("1"));
    // ZETA is stored twice, and before ALFA, to show that the combo lists each name once and
    // sorted.
    for (const char* d : {"ZETA", "ALFA", "ZETA"}) {
        declaracion(rem);
        dex->DestinatarioNombre = QLatin1String(d);
        dex->DestinatarioDireccion = QStringLiteral("CALLE ") + QLatin1String(d);
        dex->salvo();
    }
    // Another sender's consignee, which must not reach the combo of rem.
    declaracion(rem + 1);
    dex->DestinatarioNombre = QStringLiteral("DE OTRO");
    dex->salvo();

    QComboBox combo;
    combo.setEditable(true);
    // A name typed by the user and not stored yet: the filling must not lose it, so it goes after
    // the stored ones and stays current.
    combo.setEditText(QStringLiteral("NUEVO"));
    dex->cargo_lista_destinatarios(rem, &combo);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("ALFA"));
    EXPECT_EQ(combo.itemText(1), QStringLiteral("ZETA"));
    EXPECT_EQ(combo.itemText(2), QStringLiteral("NUEVO"));
    EXPECT_EQ(combo.currentIndex(), 2);

    // With a stored name chosen, the typed one is dropped on the next filling: three entries
    // become two, and ZETA is not added again.
    combo.setCurrentIndex(1);
    dex->cargo_lista_destinatarios(rem, &combo);
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.currentText(), QStringLiteral("ZETA"));

    QLineEdit dir, tel;
    // A mark to tell a field that was written from one left alone: a known name replaces it, an
    // unknown one leaves it as it was.
    dir.setText(QStringLiteral("sin cambio"));
    dex->cargo_datos_destinatario(QStringLiteral("ALFA"), &dir, &tel);
    EXPECT_EQ(dir.text(), QStringLiteral("CALLE ALFA"));
    EXPECT_EQ(tel.text(), QStringLiteral("551133334444"));
    dir.setText(QStringLiteral("sin cambio"));
    dex->cargo_datos_destinatario(QStringLiteral("NADIE"), &dir, &tel);
    EXPECT_EQ(dir.text(), QStringLiteral("sin cambio"));
}

} // namespace

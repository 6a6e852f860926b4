/*
 * Checks the party record against real tables: storing and loading, exact and accent-free
 * searches, the combo and list it fills, the next internal code, and saves that fail. Rows come
 * either from nuevo, which goes through the object, or from plain inserts when a test needs values
 * set column by column. Results are often read back with a second object or straight from the
 * table, so that values still held in memory cannot hide a failed write. Two tests replace
 * CLIENTES with a stricter table to make a save fail at a chosen step.
 */
#include "BaseDePrueba.h"
#include "ListViewEx.h"
#include "ayuda_registros.h"
#include "cou_cliente.h"
#include "ob_tipodoc.h"
#include "tablas_prueba.h"

#include <QTreeWidget>

using namespace korvanda;
using namespace korvanda::prueba;

class ClienteTest : public PruebaRegistros {
protected:
    // stores a new party through the object and returns its code
    int nuevo(__cliente& c, const QString& nombre, int tipo, const QString& numero)
    {
        // Clears what the object held, its code included, so that salvo stores a new party instead
        // of updating the one loaded or saved before.
        c.inicializo();
        c.nombre = nombre;
        c.tipo_doc = tipo;
        c.nro_doc = numero;
        c.salvo();
        return c.id;
    }
};
KORVANDA_MOTORES(ClienteTest);

TEST_P(ClienteTest, CreaIclientesConIndiceYTelefonoUnaSolaVez)
{
    {
        // Building the object is what creates iclientes. The inner block destroys it, so the
        // second object below has to cope with a table, index and column that already exist.
        __cliente c(db.get());
    }
    ejecuto("insert into iclientes (codigo, nombre, telefono, tipoDocumentoDGI) values (1, 'ACME', '555', 2)");
    EXPECT_THROW(ejecuto("insert into iclientes (codigo) values (1)"), EDatabaseError); // the unique index
    __cliente otro(db.get()); // finds everything in place
    EXPECT_EQ(otro.DoyCodigo("ACME"), 1);
    // 0 stands for a name that was not found.
    EXPECT_EQ(otro.DoyCodigo("NADIE"), 0);
    EXPECT_EQ(entero("select count(*) from iclientes"), 1);
}

TEST_P(ClienteTest, SalvaNuevoYCargaTodosLosCampos)
{
    __cliente c(db.get());
    c.inicializo();
    c.nombre = "O'HARA, SCARLETT";
    // 50 characters more than the 250 that are expected back, so the save has to cut the text and
    // not fail on it.
    c.direccion = QString(300, 'd');
    c.nro_doc = "12345672";
    c.tipo_doc = 2;
    c.telefono = "099 123";
    c.correo = "s@tara.uy";
    c.fechaNacimiento = "19600102";
    c.validoCedula = true;
    c.salvo();
    ASSERT_GT(c.id, 0);
    const int id = c.id;

    // A second object starts without the values just saved, so each field it shows came from the
    // database.
    __cliente l(db.get());
    ASSERT_TRUE(l.cargo(id));
    EXPECT_EQ(l.nombre, "O'HARA, SCARLETT");
    EXPECT_EQ(l.direccion, QString(250, 'd'));
    EXPECT_EQ(l.nro_doc, "12345672");
    EXPECT_EQ(l.tipo_doc, 2);
    EXPECT_EQ(l.telefono, "099 123");
    EXPECT_EQ(l.correo, "s@tara.uy");
    EXPECT_EQ(l.fechaNacimiento, "19600102");
    EXPECT_TRUE(l.validoCedula);

    EXPECT_TRUE(l.cargo_nombre("O'HARA, SCARLETT"));
    EXPECT_EQ(l.id, id);
    EXPECT_EQ(l.DoyNombrePorCodigo(id), "O'HARA, SCARLETT");
    EXPECT_TRUE(l.existe_cliente_doc("12345672", 2));
    // The number alone is not enough: the same digits under another document type are a different
    // party.
    EXPECT_FALSE(l.existe_cliente_doc("12345672", 4));

    // the exact look-up stays exact
    EXPECT_FALSE(l.cargo_nombre("o'hara, scarlett"));

    l.elimino(id);
    EXPECT_FALSE(l.cargo(id));
}

TEST_P(ClienteTest, NuevoTrasInicializoNoArrastraElAnterior)
{
    __cliente c(db.get());
    c.inicializo();
    c.nombre = "PRIMERO";
    c.correo = "p@x.uy";
    c.fechaNacimiento = "19800101";
    c.validoCedula = true;
    c.salvo();
    // The same object is used again, and nuevo sets neither mail, birth date nor the validated
    // mark, so anything left over from PRIMERO would end up in this row.
    const int id2 = nuevo(c, "SEGUNDO", 4, "210000000019");
    EXPECT_EQ(valor("select mail from CLIENTES where codigo=" + QString::number(id2)), "");
    EXPECT_EQ(valor("select fechaNacimiento from CLIENTES where codigo=" + QString::number(id2)), "");
    EXPECT_EQ(entero("select validoCedula from CLIENTES where codigo=" + QString::number(id2)), 0);
}

TEST_P(ClienteTest, TextosMasLargosQueSuColumnaSeCortan)
{
    __cliente c(db.get());
    // 407 characters, with an apostrophe near the start so that cutting and quoting are tried
    // together.
    const QString nombre = "O'HARA " + QString(400, 'N');
    const QString numero(400, '9');
    const int id = nuevo(c, nombre, 2, numero);
    __cliente l(db.get());
    ASSERT_TRUE(l.cargo(id));
    EXPECT_LT(l.nombre.size(), nombre.size());
    // Checks for a shorter prefix and not a fixed length, so the test does not depend on how wide
    // the columns are.
    EXPECT_TRUE(nombre.startsWith(l.nombre)) << l.nombre.toStdString();
    EXPECT_LT(l.nro_doc.size(), numero.size());
    EXPECT_TRUE(numero.startsWith(l.nro_doc));
    // the party is found again under the name as stored
    EXPECT_TRUE(l.cargo_nombre(l.nombre));
}

TEST_P(ClienteTest, SinCodigoNuevoNoSeGuardaNadaYSeAvisa)
{
    // A key row that cannot be inserted (here a name that may not be null)
    // leaves no code to reserve; the party at code 0 must stay untouched.
    ejecuto("drop table CLIENTES");
    ejecuto("create table CLIENTES (codigo integer, nombre varchar(100) not null, direccion varchar(250), numero varchar(30),"
            " tipodoc integer, telefono varchar(50), mail varchar(200), fechaNacimiento varchar(8), validoCedula int)");
    // The object's id is 0 until a code is reserved, so a save that went on to its update
    // regardless would overwrite this very row.
    ejecuto("insert into CLIENTES (codigo, nombre, numero) values (0, 'CERO', '0')");
    __cliente c(db.get());
    c.inicializo();
    c.nombre = "PERDIDO";
    EXPECT_THROW(c.salvo(), EDatabaseError);
    EXPECT_EQ(c.id, 0);
    EXPECT_EQ(valor("select nombre from CLIENTES where codigo=0"), "CERO");
    // No half-made row may stay behind either: the count is still the single party inserted by
    // hand.
    EXPECT_EQ(entero("select count(*) from CLIENTES"), 1);
}

TEST_P(ClienteTest, CargasQueNoEncuentranDejanElObjeto)
{
    __cliente c(db.get());
    nuevo(c, "ANA", 2, "111");
    ASSERT_TRUE(c.cargo_numero(2, "111"));
    // An empty number or name counts as not found, even though the object already holds a party.
    EXPECT_FALSE(c.cargo_numero(2, ""));
    EXPECT_FALSE(c.cargo_por_numero(2, ""));
    EXPECT_FALSE(c.cargo_nombre(""));
    EXPECT_FALSE(c.cargo_por_numero(4, "111"));
    EXPECT_FALSE(c.cargo("NADIE"));
    // The failed look-ups all ran on the same loaded object, so if one of them had cleared it, the
    // name would be gone here.
    EXPECT_EQ(c.nombre, "ANA");
    EXPECT_EQ(c.nro_doc, "111");
}

TEST_P(ClienteTest, ComboNombreYNumeroSinNombresVacios)
{
    ejecuto("insert into CLIENTES (codigo, nombre, numero) values (1, 'ZOE', '12')");
    ejecuto("insert into CLIENTES (codigo, nombre, numero) values (2, '', '99')");
    ejecuto("insert into CLIENTES (codigo, nombre, numero) values (3, 'ANA', NULL)");
    // A missing number does not leave the party out, it shows as "ANA ()"; a name that is empty or
    // null does.
    ejecuto("insert into CLIENTES (codigo, nombre, numero) values (4, NULL, '98')");
    ejecuto("insert into CLIENTES (codigo, nombre, numero) values (5, 'O''NEIL', '7')");
    __cliente c(db.get());
    QComboBox combo;
    // An old entry, there to show that filling the combo replaces its contents.
    combo.addItem("viejo");
    c.cargo_combo(&combo);
    EXPECT_EQ(textos(combo), QStringList({"ANA ()", "O'NEIL (7)", "ZOE (12)"}));
    // The codes follow the entries as sorted by name, not the order of insertion, so a chosen
    // entry leads to the right party.
    EXPECT_EQ(objetos(combo), QList<int>({3, 5, 1}));
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST_P(ClienteTest, CedulaValidadaSoloEnTipo2)
{
    ejecuto("insert into CLIENTES (codigo, nombre, numero, tipodoc, validoCedula) values (1, 'A', '1234567', 2, 0)");
    ejecuto("insert into CLIENTES (codigo, nombre, numero, tipodoc, validoCedula) values (2, 'B', '1234567', 4, 0)");
    ejecuto("insert into CLIENTES (codigo, nombre, numero, tipodoc, validoCedula) values (3, 'C', '7654321', 2, 0)");
    __cliente c(db.get());
    // Takes a number without a type, though two parties share 1234567: the one of type 2 is marked
    // and the one of type 4 is left alone.
    c.seteoValidarCedula("1234567");
    EXPECT_EQ(entero("select validoCedula from CLIENTES where codigo=1"), 1);
    EXPECT_EQ(entero("select validoCedula from CLIENTES where codigo=2"), 0);
    EXPECT_EQ(entero("select validoCedula from CLIENTES where codigo=3"), 0);
    // loaded as validated only for the value 1
    ejecuto("update CLIENTES set validoCedula=2 where codigo=3");
    ASSERT_TRUE(c.cargo(3));
    EXPECT_FALSE(c.validoCedula);
}

TEST_P(ClienteTest, ListaBuscaSinDistinguirMayusculas)
{
    ejecuto("insert into TIPO_DOC_EMP (codigo, nombre) values (2, 'CEDULA')");
    ejecuto("insert into TIPO_DOC_EMP (codigo, nombre) values (4, 'RUT')");
    ejecuto("insert into CLIENTES (codigo, nombre, numero, tipodoc, direccion, telefono, fechaNacimiento)"
            " values (7, 'Juan O''Hara', '3123456', 2, 'Calle 1', '555', '19750320')");
    ejecuto("insert into CLIENTES (codigo, nombre, numero, tipodoc) values (8, 'ACME SA', '211234560012', 4)");
    ejecuto("insert into CLIENTES (codigo, nombre, numero, tipodoc, fechaNacimiento) values (9, 'ana', 'ab99', 2, 'x')");
    __tipo_doc tipos(db.get());
    // The list shows the type's name, so the global has to point at the types loaded here. This
    // object is declared after tipos and is therefore destroyed before it.
    GlobalDePrueba<__tipo_doc> gt(g::tipo_doc, &tipos);
    __cliente c(db.get());
    QTreeWidget lista;
    lista.setColumnCount(7);

    auto nombres = [&] {
        QStringList r;
        for (int i = 0; i < lista.topLevelItemCount(); ++i)
            r << lista.topLevelItem(i)->text(0);
        return r;
    };
    struct Caso {
        QString nombre, documento;
        int tipo;
        QStringList esperado;
    };
    // The texts match anywhere inside the name or number: "12" is found within 211234560012 and
    // within 3123456. An empty text or type 0 does not filter, and the filters combine, so "a"
    // with type 4 leaves ACME SA. "ana" sorts after "Juan O'Hara" because capitals come before
    // small letters.
    const Caso casos[] = {
        {"", "", 0, {"ACME SA", "Juan O'Hara", "ana"}},
        {"o'hara", "", 0, {"Juan O'Hara"}},
        {"A", "", 0, {"ACME SA", "Juan O'Hara", "ana"}},
        {"a", "", 4, {"ACME SA"}},
        {"", "12", 0, {"ACME SA", "Juan O'Hara"}},
        {"", "AB9", 0, {"ana"}},
        {"zz", "", 0, {}},
    };
    for (const Caso& k : casos) {
        c.cargo_listview(&lista, k.nombre, k.documento, k.tipo);
        EXPECT_EQ(nombres(), k.esperado) << k.nombre.toStdString() << "/" << k.documento.toStdString();
    }

    c.cargo_listview(&lista, "hara", "", 0);
    ASSERT_EQ(lista.topLevelItemCount(), 1);
    const QTreeWidgetItem* it = lista.topLevelItem(0);
    EXPECT_EQ(it->text(1), "CEDULA");
    EXPECT_EQ(it->text(2), "3123456");
    EXPECT_EQ(it->text(3), "Calle 1");
    EXPECT_EQ(it->text(4), "555");
    // Stored as 19750320 and shown as day, month and year.
    EXPECT_EQ(it->text(5), "20/03/1975");
    EXPECT_EQ(it->text(6), "");
    // The row's image number carries the party's code, 7, which is how a row leads back to its
    // record.
    EXPECT_EQ(imagen_fila(it), 7);

    c.cargo_listview(&lista, "ana", "", 0);
    ASSERT_EQ(lista.topLevelItemCount(), 1);
    EXPECT_EQ(lista.topLevelItem(0)->text(5), ""); // no valid date
}

TEST_P(ClienteTest, NombreBuscadoSinAcentosNiMayusculas)
{
    __cliente c(db.get());
    const int maria = nuevo(c, QString::fromUtf8("MARÍA ÑÚÑEZ"), 2, "1");
    const int jose = nuevo(c, QString::fromUtf8("josé müller"), 2, "2");
    nuevo(c, "MARIO ROSSI", 2, "3");
    // The name itself keeps its accents and case; just the separate search column holds the plain
    // form.
    EXPECT_EQ(valor(QStringLiteral("select nombre from CLIENTES where codigo=%1").arg(maria)), QString::fromUtf8("MARÍA ÑÚÑEZ"));

    // The empty document and type 0 leave the name as the one filter, and the codes come back in
    // the order of the list.
    auto codigos = [&](const QString& nombre) {
        QList<int> r;
        for (const TFilaCliente& f : c.leo_lista(nombre, QString(), 0))
            r << f.codigo;
        return r;
    };
    // Both sides are reduced to plain capitals before comparing, so "nunez" finds ÑÚÑEZ and "ñuñ"
    // does too. A part of the name is enough, as "Müll" shows.
    const std::pair<QString, QList<int>> casos[] = {
        {"maria", {maria}},
        {"MARIA", {maria}},
        {QString::fromUtf8("María"), {maria}},
        {QString::fromUtf8("MARÍA ÑÚÑEZ"), {maria}},
        {"nunez", {maria}},
        {QString::fromUtf8("ñuñ"), {maria}},
        {"JOSE MULLER", {jose}},
        {QString::fromUtf8("Müll"), {jose}},
        {"zz", {}},
    };
    for (const auto& [nombre, esperado] : casos)
        EXPECT_EQ(codigos(nombre), esperado) << nombre.toStdString();

    // a new name replaces the searched one with it
    ASSERT_TRUE(c.cargo(jose));
    c.nombre = QString::fromUtf8("ÁNGEL GÓMEZ");
    c.salvo();
    // Searching the new name and then the old one shows that saving rewrote the search column;
    // with a stale one, "muller" would still find this party.
    EXPECT_EQ(codigos("angel gomez"), QList<int>{jose});
    EXPECT_EQ(codigos("muller"), QList<int>{});

    // a row stored without the searched name (another program, a script) is
    // completed before the search and found too
    ejecuto(QString::fromUtf8("insert into CLIENTES (codigo, nombre, numero) values (90, 'MARÍA PAZ', '9')"));
    EXPECT_EQ(codigos("maria p"), QList<int>{90});
    EXPECT_EQ(valor("select nombre_busqueda from CLIENTES where codigo=90"), "MARIA PAZ");
}

TEST_P(ClienteTest, CodigoInternoSiguienteDelTipo0)
{
    __cliente c(db.get());
    // With no parties at all the numbering starts at 1.
    EXPECT_EQ(c.doy_proximo_cod_interno(), 1);
    ejecuto("insert into CLIENTES (codigo, nombre, numero, tipodoc) values (1, 'A', '7', 0)");
    ejecuto("insert into CLIENTES (codigo, nombre, numero, tipodoc) values (2, 'B', '12', 0)");
    ejecuto("insert into CLIENTES (codigo, nombre, numero, tipodoc) values (3, 'C', 'X99', 0)");
    ejecuto("insert into CLIENTES (codigo, nombre, numero, tipodoc) values (4, 'D', '', 0)");
    ejecuto("insert into CLIENTES (codigo, nombre, numero, tipodoc) values (5, 'E', '500', 2)");
    ejecuto("insert into CLIENTES (codigo, nombre, numero, tipodoc) values (6, 'F', '99999999999999', 0)");
    ejecuto("insert into CLIENTES (codigo, nombre, numero, tipodoc) values (7, 'G', NULL, 0)");
    // Only 7 and 12 count, so the next is 12 + 1. X99, the empty text and NULL are not numbers,
    // 500 belongs to type 2, and 99999999999999 does not fit in an int.
    EXPECT_EQ(c.doy_proximo_cod_interno(), 13);
    // the proposed number becomes the party's own, and the next one follows it
    const int id = nuevo(c, "INTERNO", 0, QString::number(c.doy_proximo_cod_interno()));
    ASSERT_TRUE(c.cargo(id));
    EXPECT_EQ(c.nro_doc, "13");
    // Asking does not reserve a number: it moves on to 14 because the party holding 13 has been
    // stored.
    EXPECT_EQ(c.doy_proximo_cod_interno(), 14);
}

TEST_P(ClienteTest, UnNuevoQueNoSePuedeGuardarNoDejaSuCodigo)
{
    // the update after the key is reserved fails: the empty key row goes too
    ejecuto("drop table CLIENTES");
    // The check refuses the value 1 alone, so the empty key row gets in and the update that sets
    // validoCedula to 1 is the step that fails.
    ejecuto("create table CLIENTES (codigo integer, nombre varchar(100), direccion varchar(250), numero varchar(30),"
            " tipodoc integer, telefono varchar(50), mail varchar(200), fechaNacimiento varchar(8),"
            " validoCedula int check (validoCedula <> 1))");
    ejecuto("create unique index CLIENTESPX on CLIENTES (codigo)");
    __cliente c(db.get());
    c.inicializo();
    c.nombre = "RECHAZADO";
    c.validoCedula = true;
    EXPECT_THROW(c.salvo(), EDatabaseError);
    // The id goes back to 0 along with the row, so the object does not point at a party that was
    // never stored.
    EXPECT_EQ(c.id, 0);
    EXPECT_EQ(entero("select count(*) from CLIENTES"), 0);
    // an existing party that fails keeps its row as it was
    ejecuto("insert into CLIENTES (codigo, nombre) values (5, 'QUEDA')");
    // This party was loaded and not new, so undoing the failed save must leave its row in place,
    // not delete it as it does with a freshly reserved key.
    ASSERT_TRUE(c.cargo(5));
    c.nombre = "CAMBIO";
    c.validoCedula = true;
    EXPECT_THROW(c.salvo(), EDatabaseError);
    EXPECT_EQ(valor("select nombre from CLIENTES where codigo=5"), "QUEDA");
}

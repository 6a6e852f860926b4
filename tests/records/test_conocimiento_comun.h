/*
 * Gives a waybill test a fresh database, a record bound to it and a way to fill that record. The
 * fixture's SetUp runs the base set-up, replaces three country rows and then builds the record. A
 * test calls lleno to fill it, saves it with salvo, and can count the stored child rows with
 * cuenta. lleno draws its awkward texts from raro and its customs number from numero_dna_de, so it
 * can be used for several waybills of one manifest.
 */
#pragma once
// What the waybill tests share: a database with the waybill tables and a
// record on it, and a waybill filled in every field and list.

#include "BaseDePrueba.h"
#include "Mensajes.h"
#include "cou_conocimiento.h"
#include "tablas_prueba.h"

namespace korvanda::prueba {

class PruebaConocimiento : public PruebaBaseNueva {
protected:
    void SetUp() override
    {
        PruebaBaseNueva::SetUp();
        // A skip or a fatal failure in the base SetUp ends that function but not this one, so both
        // have to be asked about before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // the tariff-line tests look countries up by these names
        ejecuto(QStringLiteral("delete from PAISES where codigo in (840, 858, 156)"));
        ejecuto(QStringLiteral("insert into PAISES (codigo, nombre) values (840, 'ESTADOS UNIDOS')"));
        ejecuto(QStringLiteral("insert into PAISES (codigo, nombre) values (858, 'URUGUAY')"));
        ejecuto(QStringLiteral("insert into PAISES (codigo, nombre) values (156, 'CHINA')"));
        c = std::make_unique<__conocimiento>(db.get(), true);
    }
    void TearDown() override
    {
        // The record was built on the raw pointer from db, so it is destroyed before the base
        // class takes its turn at cleaning up.
        c.reset();
        PruebaBaseNueva::TearDown();
    }

    int cuenta(const QString& tabla, int id)
    {
        // The tariff lines name their key column idConoc while the other child tables use idCono.
        // The comparison minds case, so the table has to be given in capitals, as tablas_hijas
        // spells it.
        const QString clave = tabla == QLatin1String("PARTIDAS_ARANC") ? QStringLiteral("idConoc") : QStringLiteral("idCono");
        return entero(QStringLiteral("select count(*) from ") + tabla + QStringLiteral(" where ") + clave
                      + QStringLiteral("=") + QString::number(id));
    }

    std::unique_ptr<__conocimiento> c;
};

inline const QStringList& tablas_hijas()
{
    // Built on the first call and shared from then on, which makes the returned reference valid
    // for the rest of the run.
    static const QStringList t{QStringLiteral("PARTIDAS_ARANC"), QStringLiteral("CONOC_MERCADERIAS"),
                               QStringLiteral("CONOC_PAGOS"),    QStringLiteral("CONOC_ASOC"),
                               QStringLiteral("CONOC_IMAGENES"), QStringLiteral("CONOC_VUCE")};
    return t;
}

// A text with what breaks careless SQL and codecs: an apostrophe, an
// ampersand, accents and a character outside Latin-1.
inline QString raro(const QString& base)
{
    // The suffix adds 19 characters, and the result has to fit its column to come back whole:
    // "Remitente" grows from 9 to 28.
    return base + QStringLiteral(" O'Hara & Peña ñú €");
}

// The customs number lleno gives waybill `numero`: one of its own, as customs
// numbers each waybill of a manifest apart (the database refuses a number
// another waybill of the manifest holds).
inline int numero_dna_de(const QString& numero)
{
    // Taking the remainder at each step keeps n below 100000, so n * 31 plus one character stays
    // far inside an int. "X" has code 88 and gives 4799, "Y" gives 4800, and the result lies
    // between 4711 and 104710.
    int n = 0;
    for (const QChar ch : numero)
        n = (n * 31 + ch.unicode()) % 100000;
    return 4711 + n;
}

// Fills every stored field and `filas` rows in each child list.
inline void lleno(__conocimiento& c, int manifiesto, const QString& numero, int filas)
{
    // Must come first: lleno sets no id itself, and a record that was already saved is filled
    // again to become the next waybill, as the cambio_operacion test does to get ids 1 and 2.
    c.inicializo();
    c.manifiesto = manifiesto;
    c.numero = numero;
    c.NombreCons = raro(QStringLiteral("Consignatario"));
    c.CodDocCons = 2;
    c.NumeroCons = QStringLiteral("1234567-8");
    c.DireccionConsig = raro(QStringLiteral("Av. 18 de Julio 1234"));
    c.TelefonoCons = QStringLiteral("099 123 456");
    c.CorreoCons = QStringLiteral("o'hara@ejemplo.com.uy");
    // A leap day, valid because 1980 is a leap year, written as year, month and day in eight
    // characters.
    c.fechaNacimientoCons = QStringLiteral("19800229");
    c.validoFecha = 1;
    c.Numerado = true;
    c.estado = 9;
    c.NumeroDNA = numero_dna_de(numero);
    c.Pais = 840;
    c.embarque = QStringLiteral("US MIA");
    c.descarga = QStringLiteral("UY MVD");
    c.master = QStringLiteral("123-4567 8901");
    c.operacion = QStringLiteral("P");
    c.tipo_registro = QStringLiteral("M");
    c.NombreRemitente = raro(QStringLiteral("Remitente"));
    c.DirRemitente = raro(QStringLiteral("1 Main St"));
    c.TelRemitente = QStringLiteral("+1 305 555 0100");
    c.TipoDocRemitente = 4;
    c.DocumentoRemitente = QStringLiteral("210000000012");
    c.observacion = raro(QStringLiteral("Frágil"));
    c.MailAgente = QStringLiteral("agente@ejemplo.com");
    c.opera = 1;
    c.PesoBruto = 12.345;
    c.TipoBulto = QStringLiteral("BOX");
    c.Bultos = 3.0;
    c.Descripcion = raro(QStringLiteral("Repuestos <varios>"));
    c.TipoEnvio = 4;
    c.MonedaFOB = 840;
    c.ValorFOB = 199.99;
    c.MonedaFlete = 858;
    c.ValorFlete = 25.5;
    c.sust_peli = QStringLiteral("UN1234");
    c.dnamaster = 77;
    c.noexpresa = true;
    c.obsequio = true;
    c.pagoConfirmado = true;
    for (int i = 0; i < filas; ++i) {
        auto* p = c.partidas->add();
        // The row number is padded to two digits: row 0 gives 8471.30.00 and row 1 gives
        // 8471.30.01.
        p->partida = QStringLiteral("8471.30.%1").arg(i, 2, 10, QLatin1Char('0'));
        // Even rows take 840 and odd rows 156, both among the countries SetUp inserts.
        p->pais_origen = i % 2 ? 156 : 840;
        p->operacion = QStringLiteral("A");
        p->numerado = i % 2;
        p->estado = 9;

        auto* m = c.mercaderias->add();
        m->tipoDeMercaderia = QString::number(i + 1);
        m->descripcion = raro(QStringLiteral("Mercadería %1").arg(i));
        m->moneda = 840;
        m->uc = 3;
        // 10.25, 20.5, 30.75: quarters are exact in binary, so a stored amount can be compared
        // without rounding noise.
        m->valor = 10.25 * (i + 1);
        m->cantidad = i + 2;
        m->tipo_registro = QStringLiteral("A");
        m->estado = 9;
        m->numerado = i % 2;

        auto* g = c.pagos->add();
        g->formaDePago = QStringLiteral("C");
        g->emisor = QStringLiteral("VISA");
        g->tarjeta = QStringLiteral("%1").arg(1000 + i);
        g->tipo_registro = QStringLiteral("B");
        g->estado = 3;
        g->numerado = true;

        auto* a = c.Asoc->add();
        a->tipo_doc = 34;
        a->cantidad = 1.5 + i;
        a->numero_doc = QStringLiteral("D'%1&ñ").arg(i);
        a->aduana = 1;
        a->ano_prese = 2024;
        a->nume_serie = i;
        a->estado = 9;
        a->numerado = false;
        a->operacion = QStringLiteral("A");

        auto* im = c.imagenes->add();
        // Starts at 10 so that an image's own sequence cannot be mistaken for its position in the
        // list.
        im->secuencial = 10 + i;
        im->numero = 500 + i;
        im->tipo_registro = QStringLiteral("A");
        im->estado = 9;
        im->numerado = false;

        auto* v = c.vuces->add();
        v->codigo = QStringLiteral("V%1").arg(i);
        v->numero = raro(QStringLiteral("VUCE-%1").arg(i));
        v->linea = i + 1;
        v->cantidad = 2.5 * (i + 1);
        v->valor = 100.125 + i;
        v->peso = 0.75 * (i + 1);
        v->tipo_registro = QStringLiteral("M");
        v->estado = 3;
        v->numerado = true;
    }
}

} // namespace korvanda::prueba

// The main window's print-out of a manifest ("Impresion" icon) and its
// workbooks ("Excel Reducida", "Excel Completa"): a file named after the
// manifest in the office's folder, opened.

#include "Unit1.h"
#include "impresion_manifiesto.h"

#include "Funciones_Generales.h"
#include "PageBuffer.h"
#include "PlanillaCalculo.h"
#include "QndQuery.h"
#include "cou_conoc_listas.h"
#include "cou_configuracion.h"
#include "cou_conocimiento.h"
#include "cou_manifiesto.h"
#include "cou_tipo_envio.h"
#include "cou_transportistas.h"
#include "ob_recintos.h"
#include "ob_tipodoc.h"
#include "ob_tipotransp.h"
#include "obj_Bultos.h"
#include "obj_Monedas.h"
#include "obj_Paises.h"

#include <QDir>
#include <QHash>
#include <cmath>

namespace korvanda {

using PlanillaCalculo::TCelda;
using PlanillaCalculo::TCeldas;

namespace {

// Values are escaped here, so a name holding "&" or "<" shows as typed and can't break the page's
// markup. Blocks that are already HTML must go through SetBloque instead, or their tags would show
// as text.
void fijo(TPageBuffer& b, const QString& nombre, const QString& valor)
{
    b.SetVarVal(nombre, escapo_html(valor));
}

// A text, or a number (a double) written as the number it is.
void celda(TCeldas& c, int fila, int col, const QVariant& valor, int color = 0, double ancho = 0, const QString& formato = {})
{
    // The defaults mean plain: colour 0, width 0 and no format. The captions give the widths and
    // the data rows of the full workbook pass 0.
    TCelda* x = c.Add();
    x->Linea = fila;
    x->Columna = col;
    // Only a QVariant that holds a double becomes a number in the sheet. An int would fall to the
    // other branch and be stored as text, so callers must convert whole numbers to double first,
    // as numero_o_blanco does.
    if (valor.typeId() == QMetaType::Double)
        x->Valor = valor.toDouble();
    else
        x->Contenido = valor.toString();
    x->TextoColor = color;
    x->AnchoColumna = ancho;
    x->formato = formato;
}

const int rojo = 255;

// A count of pieces: whole, as counted ("1 PIEZAS", never "1,000"); a
// fraction (a part of a lot) with the two decimals of the waybill's rows.
QString cantidad_para_mostrar(double x)
{
    // 3.0 equals its floor and gets no decimals; 2.5 has the floor 2 and gets two.
    return numero_para_mostrar(x, x == std::floor(x) ? 0 : 2);
}

// The manifest's number, for the name of its files.
QString numero_de_manifiesto(int id)
{
    // Reads the number straight from the table and leaves g::manifiesto as it was, since the
    // workbooks never load it. An id with no row gives an empty text, which only leaves a gap in
    // the document's name.
    TQndQuery q(g::base_datos);
    abro_consulta(q, {QStringLiteral("select numero_manif from MANIFIESTOS where id=") + QString::number(id)});
    return q.Eof() ? QString() : q.FieldByName(QStringLiteral("numero_manif")).AsString().trimmed();
}

// A customs number: the number, or blank when there is none yet.
QVariant numero_o_blanco(int n)
{
    // The double makes celda store a number; the empty text leaves the cell blank where a 0 would
    // look like a real customs number. So 0 and negatives give a blank, and 15 gives 15.0.
    return n > 0 ? QVariant(double(n)) : QVariant(QString());
}

} // namespace

// Fills pagina and returns true only for a complete page; after a false, what pagina holds must
// not be used. It loads the shared g::manifiesto and g::conocimiento: the manifest stays loaded
// for the caller, while the waybill object is left with the last one read.
bool armo_pagina_manifiesto(int id_manif, const QString& carpeta, QString& pagina)
{
    __manifiesto& m = *g::manifiesto;
    if (!m.cargo(id_manif))
        return false;
    // The three templates must stand together in this folder: one for the page, one repeated for
    // each waybill and one repeated for each tariff item of a waybill.
    const QString dir = QDir(carpeta).absolutePath() + QLatin1Char('/');
    // one ceiling for the whole page: its blocks count as they are made
    const TTopePagina tope;
    TPageBuffer pag(tope), bloque_guia(tope), bloque_partida(tope);
    // the first that cannot be had has said why: one message, no page
    if (!pag.SourceFromFile(dir + QStringLiteral("Cou.Manifiesto.html"))
        || !bloque_guia.SourceFromFile(dir + QStringLiteral("Cou.Guia.html"))
        || !bloque_partida.SourceFromFile(dir + QStringLiteral("Cou.Partida.html")))
        return false;

    bool ok = false;
    // The recinto is kept as text but looked up by number. " 12 " is trimmed and gives 12; an
    // empty or non-numeric text leaves ok false, and the name is printed blank rather than looked
    // up as 0.
    const int recinto = m.recinto.trimmed().toInt(&ok);
    fijo(pag, QStringLiteral("manif"), m.numero_manif);
    fijo(pag, QStringLiteral("recinto"), ok && g::recintos ? g::recintos->doy_nombre(recinto) : QString());
    // A date that was never set is invalid, and Qt writes an invalid date as an empty text.
    fijo(pag, QStringLiteral("fecha_manif"), m.arribo.toString(QStringLiteral("dd/MM/yyyy")));
    fijo(pag, QStringLiteral("tipo"), m.tipo_manif != 0 ? QStringLiteral("EXPORT") : QStringLiteral("IMPORT"));
    fijo(pag, QStringLiteral("transporte"), g::tipo_transporte ? g::tipo_transporte->doy_nombre(m.tipo_transp) : QString());
    fijo(pag, QStringLiteral("transportista"), g::transportista ? g::transportista->doy_nombre(m.RUCTransp) : QString());
    fijo(pag, QStringLiteral("RUCtransportista"), m.RUCTransp);
    fijo(pag, QStringLiteral("origen"), m.partida);
    fijo(pag, QStringLiteral("destino"), m.destino);
    fijo(pag, QStringLiteral("observacion"), m.observacion);

    QList<int> ids;
    {
        // All ids are gathered first, and the braces end this query before the loop begins, so it
        // is not still open while the waybills are loaded one by one. The order by Numero is the
        // order they have on the page.
        TQndQuery q(g::base_datos);
        abro_consulta(q, {QStringLiteral("Select id from CONOCIMIENTOS"), QStringLiteral("Where Manifiesto=") + QString::number(id_manif),
                          QStringLiteral("Order By Numero")});
        for (; !q.Eof(); q.Next())
            ids << q.FieldByName(QStringLiteral("id")).AsInteger();
    }
    const QString declarante = g::configuracion ? g::configuracion->declarante : QString();
    // This is the shared waybill object, not a copy: each cargo in the loop replaces what it held,
    // so everything needed from a waybill must be in its block before the next turn.
    __conocimiento& c = *g::conocimiento;
    QStringList guias;
    for (int id : ids) {
        // A waybill that can't be loaded, for instance one deleted since the ids were read, is
        // left out and the rest of the page goes on.
        if (!c.cargo(id))
            continue;
        // One buffer serves every waybill, so the values of the one before are reset first;
        // otherwise a variable not set this time could show the previous waybill's data.
        bloque_guia.ResetVarVals();
        fijo(bloque_guia, QStringLiteral("GUIA"), c.numero);
        fijo(bloque_guia, QStringLiteral("master"), c.master);
        fijo(bloque_guia, QStringLiteral("agente"), declarante);
        fijo(bloque_guia, QStringLiteral("embarque"), c.embarque);
        fijo(bloque_guia, QStringLiteral("destino"), c.descarga);
        fijo(bloque_guia, QStringLiteral("procedencia"), g::paises ? g::paises->doy_nombre(c.Pais) : QString());
        fijo(bloque_guia, QStringLiteral("Consignatario"), c.NombreCons);
        // what was never chosen or typed is left blank, never a default's name or a 0
        fijo(bloque_guia, QStringLiteral("tipo_doc"),
             g::tipo_doc && c.CodDocCons > 0 && !c.NumeroCons.trimmed().isEmpty() ? g::tipo_doc->doy_nombre(c.CodDocCons)
                                                                                  : QString());
        // The document's number is printed even when its type is left blank above; the type needs
        // both a code over 0 and a number.
        fijo(bloque_guia, QStringLiteral("docum"), c.NumeroCons);
        fijo(bloque_guia, QStringLiteral("dir_consig"), c.DireccionConsig);
        fijo(bloque_guia, QStringLiteral("tel_consig"), c.TelefonoCons);
        fijo(bloque_guia, QStringLiteral("remitente"), c.NombreRemitente);
        fijo(bloque_guia, QStringLiteral("dir_remit"), c.DirRemitente);
        fijo(bloque_guia, QStringLiteral("tel_remit"), c.TelRemitente);
        fijo(bloque_guia, QStringLiteral("tipo_bulto"),
             g::bultos && !c.TipoBulto.trimmed().isEmpty() ? g::bultos->doy_nombre(c.TipoBulto) : QString());
        // as the main window's rows show them: kilos with three decimals,
        // amounts with two; the pieces counted
        fijo(bloque_guia, QStringLiteral("cantidad"), cantidad_para_mostrar(c.Bultos));
        // Unlike the pieces, weight and amount keep their decimals when whole, so a weight of 2 is
        // asked for with three and a value of 2 with two.
        fijo(bloque_guia, QStringLiteral("bruto"), numero_para_mostrar(c.PesoBruto, 3));
        fijo(bloque_guia, QStringLiteral("fob"), numero_para_mostrar(c.ValorFOB, 2));
        fijo(bloque_guia, QStringLiteral("cod_peli"), c.sust_peli);
        fijo(bloque_guia, QStringLiteral("desc"), c.Descripcion);
        fijo(bloque_guia, QStringLiteral("moneda"), g::monedas ? g::monedas->doy_nombre(c.MonedaFOB) : QString());
        fijo(bloque_guia, QStringLiteral("tipo_envio"), g::tipos_envio ? g::tipos_envio->doy_nombre(c.TipoEnvio) : QString());
        fijo(bloque_guia, QStringLiteral("numdna"), c.NumeroDNA > 0 ? QString::number(c.NumeroDNA) : QString());
        QStringList partidas;
        // The inner level works like the outer one: reset, fill, then keep the finished text in
        // the list. A waybill with no items joins to an empty text, which still has to be set so
        // that the block is replaced by nothing.
        for (int i = 0; i < c.partidas->Count(); ++i) {
            const __item_partidas* p = c.partidas->getitem(i);
            bloque_partida.ResetVarVals();
            fijo(bloque_partida, QStringLiteral("partida"), p->partida);
            fijo(bloque_partida, QStringLiteral("origen_partida"), g::paises ? g::paises->doy_nombre(p->pais_origen) : QString());
            partidas << bloque_partida.Content();
        }
        // a block of the page, never escaped
        bloque_guia.SetBloque(QStringLiteral("partidas_aran"), partidas.join(QStringLiteral("\r\n")));
        guias << bloque_guia.Content();
        // Checked after each waybill, so a manifest too large for the ceiling stops here and
        // doesn't go on loading the remaining waybills.
        if (tope.excedido())
            return false; // said, naming the template
    }
    // The waybills go in last, already complete with their items, because the page is built from
    // the inside out.
    pag.SetBloque(QStringLiteral("guias"), guias.join(QStringLiteral("\r\n")));
    pagina = pag.Content();
    // The final Content() can itself pass the ceiling, which the check in the loop can't see, so
    // it is asked again here. An empty page is refused too.
    return !tope.excedido() && !pagina_vacia(pagina, pag.Origen());
}

void lleno_planilla_reducida(int id_manif, TCeldas& celdas)
{
    TQndQuery q(g::base_datos);
    abro_consulta(q, {QStringLiteral("select * from conocimientos where manifiesto=") + QString::number(id_manif),
                      QStringLiteral("order by numero")});
    // The rows are copied out of the query first and the cells are made from the copy.
    QList<std::pair<QString, int>> filas;
    for (; !q.Eof(); q.Next())
        filas.append({q.FieldByName(QStringLiteral("numero")).AsString(), q.FieldByName(QStringLiteral("numerodna")).AsInteger()});
    const int n = int(filas.size());
    // Rows and columns count from 0: the captions take row 0, so the first waybill goes to row 1
    // and the second to row 2.
    celda(celdas, 0, 0, QStringLiteral("Numero Guia"), rojo, 20);
    celda(celdas, 0, 1, QStringLiteral("DNA"), rojo, 10, QStringLiteral("0"));
    // the rows right under the captions
    int fila = 1;
    for (const auto& [numero, dna] : filas) {
        // "@" is the spreadsheet's text format: a waybill number such as "00123" keeps its leading
        // zeros and is not turned into 123.
        celda(celdas, fila, 0, numero, 0, 20, QStringLiteral("@"));
        celda(celdas, fila, 1, numero_o_blanco(dna), 0, 10, QStringLiteral("0"));
        ++fila;
    }
    (void)n;
}

void lleno_planilla_completa(int id_manif, TCeldas& celdas)
{
    TQndQuery q(g::base_datos);
    // a waybill whose country is not listed keeps its row
    abro_consulta(q, {QStringLiteral("select c.*, p.nombre as nombre_pais from conocimientos c left join paises p on c.pais=p.codigo"),
                      QStringLiteral("where c.manifiesto=") + QString::number(id_manif), QStringLiteral("order by c.numero")});
    // The position in this list is the column. The widths, the keys of formatos and the values of
    // each row below follow the same order, so a column added or moved here must be changed in all
    // of them.
    const QStringList titulos = {QStringLiteral("Numero Guia"),   QStringLiteral("DNA"),
                                 QStringLiteral("Nombre Consignatario"), QStringLiteral("Direccion Consignatario"),
                                 QStringLiteral("Nombre Remitente"), QStringLiteral("Pais"),
                                 QStringLiteral("Embarque"),      QStringLiteral("Descarga"),
                                 QStringLiteral("Peso Bruto"),    QStringLiteral("Bultos"),
                                 QStringLiteral("Tipo Bulto"),    QStringLiteral("Descripcion"),
                                 QStringLiteral("Valor FOB"),     QStringLiteral("Tipo de Envío"),
                                 QStringLiteral("Observaciones"), QStringLiteral("Master")};
    // Read with the index of each caption, so it needs as many entries as titulos; a shorter array
    // would be read past its end.
    const double anchos[] = {20, 10, 20, 20, 20, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // the stored numbers, shown with the decimals the main window shows them
    // with (the weight with three): a format rounds only what is seen
    const QString kilos = QStringLiteral("#,##0.000");
    const QString dos = QStringLiteral("#,##0.00");
    // Counted from 0, column 8 is the gross weight, 9 the pieces and 12 the FOB value. For other
    // columns value() returns an empty text, meaning no format. A stored 1234.5 shows as 1,234.500
    // under kilos and 1,234.50 under dos.
    const QHash<int, QString> formatos{{8, kilos}, {9, dos}, {12, dos}};
    for (int i = 0; i < titulos.size(); ++i)
        celda(celdas, 0, i, titulos.at(i), i < 2 ? rojo : 0, anchos[i], formatos.value(i));
    // Holds the query by reference, so it reads from whichever row the query stands on at the time
    // of the call.
    auto campo = [&q](const char* n) { return q.FieldByName(QLatin1String(n)); };
    int fila = 1;
    // The sheet row moves on together with the query, so the two can't drift apart.
    for (; !q.Eof(); q.Next(), ++fila) {
        // the names whole: the columns' width decides what shows of them
        const QVariantList valores = {
            campo("numero").AsString(),
            numero_o_blanco(campo("numerodna").AsInteger()),
            campo("nombrecons").AsString(),
            campo("direccionconsig").AsString(),
            campo("nombreremitente").AsString(),
            campo("nombre_pais").AsString(),
            campo("embarque").AsString(),
            campo("descarga").AsString(),
            campo("pesobruto").AsFloat(),
            campo("bultos").AsFloat(),
            campo("tipobulto").AsString(),
            campo("descripcion").AsString(),
            campo("valorfob").AsFloat(),
            g::tipos_envio ? g::tipos_envio->doy_nombre(campo("tipoenvio").AsInteger()) : QString(),
            campo("observacion").AsString(),
            campo("master").AsString(),
        };
        // Here the type of each QVariant decides the cell: the AsFloat values go in as numbers,
        // the rest as text. Column 0 is forced to text format to keep the waybill number as
        // written.
        for (int i = 0; i < valores.size(); ++i)
            celda(celdas, fila, i, valores.at(i), 0, 0, i == 0 ? QStringLiteral("@") : formatos.value(i));
    }
}

void TPrincipal::ImprimirManif(int id_manif)
{
    QString pagina;
    try {
        // The wait cursor lives only inside the try block, so it is gone before an error is shown
        // or the page is opened.
        TCursorEspera espera(cursor_espera());
        // A false return ends the command with no further message from here.
        if (!armo_pagina_manifiesto(id_manif, carpeta_plantillas(), pagina))
            return;
    } catch (const std::exception& e) {
        error_de_sistema(QStringLiteral("Principal"), QStringLiteral("Impresion del manifiesto"), &e, QString());
        return;
    }
    TPageBuffer salida;
    // The page is already filled in; the template's path goes along as its origin, the same file
    // armo_pagina_manifiesto started from.
    salida.SourceFromString(pagina, QDir(carpeta_plantillas()).filePath(QStringLiteral("Cou.Manifiesto.html")));
    // Relies on armo_pagina_manifiesto having left this manifest loaded in g::manifiesto; loading
    // another one in between would put the wrong number in the title.
    salida.Documento = QStringLiteral("Manifiesto ") + g::manifiesto->numero_manif.trimmed();
    salida.ViewContent(QStringLiteral(".HTML"));
}

void TPrincipal::genero_planilla_excel(int id_manif)
{
    TCeldas celdas;
    try {
        lleno_planilla_reducida(id_manif, celdas);
        // The name is read inside the try as well, since it needs its own query, which can fail
        // like the first.
        celdas.Documento = QStringLiteral("Manifiesto %1 reducida").arg(numero_de_manifiesto(id_manif));
    } catch (const std::exception& e) {
        error_de_sistema(QStringLiteral("Principal"), QStringLiteral("Planilla del manifiesto"), &e, QString());
        return;
    }
    // Reached only when both the cells and the name are ready, so a database error never leaves a
    // half-filled workbook.
    celdas.CreoPlanillaXLS();
}

void TPrincipal::genero_planilla_excel_completa(int id_manif)
{
    TCeldas celdas;
    try {
        lleno_planilla_completa(id_manif, celdas);
        // The ending "completa" keeps this workbook's name apart from the "reducida" one of the
        // same manifest.
        celdas.Documento = QStringLiteral("Manifiesto %1 completa").arg(numero_de_manifiesto(id_manif));
    } catch (const std::exception& e) {
        error_de_sistema(QStringLiteral("Principal"), QStringLiteral("Planilla completa del manifiesto"), &e, QString());
        return;
    }
    celdas.CreoPlanillaXLS();
}

} // namespace korvanda

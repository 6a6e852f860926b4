#pragma once
// What the declaration tests share: the subsystem's objects created in their
// start-up order on the test database, and a declaration with every list.

#include "BaseDePrueba.h"
#include "Mensajes.h"
#include "ds_cabezal.h"
#include "ds_catalogos.h"
#include "ds_listas.h"
#include "ds_tablas.h"

#include <QDate>
#include <memory>

namespace korvanda::prueba {

// The seven objects of the declarations, as start-up creates them.
struct ObjetosDs {
    explicit ObjetosDs(DBConn* db)
        : tipos(std::make_unique<__ds_tipos_operacion>(db)),
          cabezal(std::make_unique<__ds_cabezal>(db)),
          declarantes(std::make_unique<__ds_declarantes>(db)),
          modificaciones(std::make_unique<TTipo_Modificacion_DS>(db)),
          errores(std::make_unique<__dss_errores>(db)),
          config(std::make_unique<__config_ds>(db)),
          contenedores(std::make_unique<TTipo_contenedor>(db))
    {
    }
    std::unique_ptr<__ds_tipos_operacion> tipos;
    std::unique_ptr<__ds_cabezal> cabezal;
    std::unique_ptr<__ds_declarantes> declarantes;
    std::unique_ptr<TTipo_Modificacion_DS> modificaciones;
    std::unique_ptr<__dss_errores> errores;
    std::unique_ptr<__config_ds> config;
    std::unique_ptr<TTipo_contenedor> contenedores;
};

class DeclaracionesTest : public BaseDePrueba {
protected:
    // A start of the program's declaration objects on the test database.
    std::unique_ptr<ObjetosDs> arranco() { return std::make_unique<ObjetosDs>(db.get()); }

    int cuenta(const QString& tabla, const QString& donde = {})
    {
        return entero(QStringLiteral("select count(*) from ") + tabla + (donde.isEmpty() ? QString() : QStringLiteral(" where ") + donde));
    }

    bool hay_columna(const QString& tabla, const QString& columna)
    {
        TQndQuery q(db.get());
        return pruebo_consulta(q, {QStringLiteral("select ") + columna + QStringLiteral(" from ") + tabla, QStringLiteral("where 1=0")});
    }

    // A container of the declaration with its seals.
    static void agrego_contenedor(__ds_cabezal& c, const QString& numero, const QStringList& precintos = {})
    {
        __ds_contenedor* k = c.contenedores->Add();
        k->Numero = numero;
        k->Tamano = QStringLiteral("22G1");
        k->tipo_reg = QStringLiteral("A");
        for (const QString& p : precintos) {
            __ds_precinto* s = k->precintos->add();
            s->precinto = p;
            s->tipo_reg = QStringLiteral("A");
        }
    }

    // A line with one association per entry of `contenedores`, each carrying
    // those container numbers.
    static __ds_linea* agrego_linea(__ds_cabezal& c, const QString& descripcion, const QList<QStringList>& contenedores = {})
    {
        __ds_linea* l = c.lineas->Add();
        l->Descripcion = descripcion;
        l->PuerEmb = QStringLiteral("UYMVD");
        l->CntBul = 10;
        l->PesBru = 125.5;
        l->TipoReg = QStringLiteral("A");
        for (const QStringList& nums : contenedores) {
            __ds_asociacion* a = l->asociaciones->add();
            a->numero_conoc = descripcion + QStringLiteral("-C");
            a->cant_bultos = 5;
            a->bruto = 60.25;
            a->tipo_reg = QStringLiteral("A");
            for (const QString& n : nums) {
                __ds_contenedor_asoc* k = a->contenedores->add();
                k->numero = n;
                k->cant_bultos = 2;
                k->peso_bruto = 30;
                k->tipo_reg = QStringLiteral("A");
            }
        }
        return l;
    }

    // A new declaration with two lines, two containers, a D.S.T. association
    // and a document.
    static void lleno_declaracion(__ds_cabezal& c, const QString& numero)
    {
        c.Inicializar();
        c.numero = numero;
        c.NombreDcl = QStringLiteral("DESPACHANTE");
        c.TpoTmt = QStringLiteral("D");
        c.Transportista = QStringLiteral("TRANSPORTES DEL ESTE");
        c.Cliente = QStringLiteral("CLIENTE UNO");
        agrego_contenedor(c, QStringLiteral("MSCU1234565"), {QStringLiteral("P1"), QStringLiteral("P2")});
        agrego_contenedor(c, QStringLiteral("TGHU7654321"));
        agrego_linea(c, QStringLiteral("LINEA 1"), {{QStringLiteral("MSCU1234565")}});
        agrego_linea(c, QStringLiteral("LINEA 2"), {{QStringLiteral("TGHU7654321"), QStringLiteral("MSCU1234565")}});
        __ds_asociacion_dst* d = c.asociaciones_dst->add();
        d->linea_ds = 0;
        d->orden = 1;
        d->conocimiento = 33;
        d->linea = 2;
        d->bultos = 4.5;
        d->numerado = true;
        d->tipo_reg = QStringLiteral("A");
        __ds_documento* doc = c.documentos->add();
        doc->linea = 1;
        doc->CodigoDocumento = QStringLiteral("FAC");
        doc->NumeroDocumento = QStringLiteral("A-0001");
        doc->NumeroImagen = 7;
        doc->TipoReg = QStringLiteral("A");
    }
};

} // namespace korvanda::prueba

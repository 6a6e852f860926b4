#pragma once
// What the tests that send simplified declarations share: the declarant the
// send window is set to, and a declaration with every list as the
// declaration window leaves it.

#include "ds_cabezal.h"
#include "ds_listas.h"

#include <QString>

namespace korvanda::prueba {

inline const QString kDeclarante = QStringLiteral("DESPACHANTE DE PRUEBA");

// A declaration of kDeclarante in memory, ready to send (its carrier
// "TRANSPORTES DEL ESTE" stored apart).
inline void lleno_simplificada(__ds_cabezal& d, const QString& numero, int nro_ds = 0, const QString& tporgc = "A")
{
    d.Inicializar();
    d.numero = numero;
    d.NombreDcl = kDeclarante;
    d.ds = nro_ds;
    d.AnoEnv = nro_ds ? 2024 : 0;
    d.NroEnv = nro_ds ? 40 : 0;
    d.CodAdu = 2;
    d.TpoTmt = "D";
    d.TpoRgC = tporgc;
    d.Transportista = "TRANSPORTES DEL ESTE";
    d.DepDest = "12";
    d.ManDes = "M-1";
    __ds_contenedor* k = d.contenedores->Add();
    k->Numero = "MSCU1234565";
    k->Tamano = "22G1";
    k->tipo_reg = tporgc;
    __ds_precinto* p = k->precintos->add();
    p->precinto = "AB-123456";
    p->tipo_reg = tporgc;
    __ds_linea* l = d.lineas->Add();
    l->PuerEmb = "UYMVD";
    l->Descripcion = QString::fromUtf8("Ñandú de peluche");
    l->TpoBul = "PK";
    l->CntBul = 12.5;
    l->PesBru = 250.75;
    l->DTDCons = 4;
    l->NDCons = "210000000029";
    l->NbCons = "LA CASA";
    l->TipoReg = tporgc;
    __ds_asociacion* a = l->asociaciones->add();
    a->tipo = 0;
    a->numero_manif = "2024/55";
    a->numero_conoc = "BL-77";
    a->numero_linea = 3;
    a->cant_bultos = 12.5;
    a->bruto = 250.75;
    a->tipo_reg = tporgc;
    __ds_contenedor_asoc* ka = a->contenedores->add();
    ka->numero = "MSCU1234565";
    ka->tipo_reg = tporgc;
    __ds_documento* doc = d.documentos->add();
    doc->linea = 0;
    doc->CodigoDocumento = "FAC";
    doc->NumeroDocumento = "A-0001";
    doc->TipoReg = tporgc;
}

} // namespace korvanda::prueba

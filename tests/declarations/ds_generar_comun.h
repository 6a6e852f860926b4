#pragma once
// What the tests of the windows that build a declaration from the maker's
// services share: a new office with customs offices, premises and transport
// types, and a real HTTP server on 127.0.0.1 standing for the maker's host.

#include "ServidorPrueba.h"
#include "Ventanas.h"
#include "cou_configuracion.h"
#include "ds_cabezal.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <map>

namespace korvanda::prueba {

// ---- answers of the maker's services

// The answer of one movement: every element the reader needs, changed or
// left out case by case.
struct RespuestaStock {
    QMap<QString, QString> v{{"TOTAL_BULTO", "10"}, {"USADOS", "4"},     {"ESTADO", "ACT"},
                             {"DESCRIPCION", "NEUMATICOS"}, {"TIPO_BULTO", "CT"}, {"PESO", "500"},
                             {"DEPOSITO", "12"},   {"MOVIMIENTO", "345"}, {"ANO_MOV", "2023"}};
    QString extra;

    RespuestaStock& con(const char* e, const char* valor)
    {
        v[QString::fromLatin1(e)] = QString::fromUtf8(valor);
        return *this;
    }
    RespuestaStock& sin(const char* e)
    {
        v.remove(QString::fromLatin1(e));
        return *this;
    }
    RespuestaStock& mas(const QString& xml)
    {
        extra += xml;
        return *this;
    }
    QByteArray xml() const
    {
        QString t = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MOVSTOCK>");
        for (auto i = v.cbegin(); i != v.cend(); ++i)
            t += QStringLiteral("<%1>%2</%1>").arg(i.key(), i.value());
        return (t + extra + QStringLiteral("</MOVSTOCK>")).toUtf8();
    }
};

// A manifest-line answer; an element whose value is "-" is left out.
struct RespuestaManifiesto {
    std::map<QString, QString> v{
        {"CGMICEst", "ING"},     {"CGFchNum", "20240316"},     {"CGTpoTrans", "1"},     {"CGTpoMic", "1"},       {"CGNroMic", " 2024001 "},
        {"RGDepId", "12"},       {"CGFchArr", "20240315"}, {"CGConEst", "ING"},    {"CGPtoEmbar", "BR SSZ"},
        {"CGDestFMer", "AR BUE"}, {"CGNroConDNA", "BL77 "}, {"CGLinTotBul", "20"},  {"CGLinBulUsa", "5"},
        {"CGLinEst", "ING"},     {"CGDesc", "REPUESTOS DE MAQUINARIA"}, {"CGLinTipBul", "PK"},
        {"CGLinPesBru", "400"},  {"CGNroLin", "1"},       {"CGConConsig", "-"},     {"CGCodDoc", "4"},
        {"CGRSocConsig", "-"}};
    bool origen = false;
    QString descarga_origen, destino_final;
    bool fila_manifiesto = true, conocimiento = true, linea = true;
    // containers of the manifest (number, size, seal 1, seal 2) and of the line
    QList<QStringList> contenedores;
    QStringList contenedores_linea;

    QString e(const char* nombre) const
    {
        const QString k = QString::fromLatin1(nombre);
        const auto i = v.find(k);
        if (i == v.end() || i->second == QLatin1String("-"))
            return {};
        return QStringLiteral("<%1>%2</%1>").arg(k, i->second);
    }
    QByteArray xml() const
    {
        QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CONOC>");
        if (fila_manifiesto) {
            s += QStringLiteral("<FILA_MANIFIESTO>") + e("CGMICEst") + e("CGFchNum") + e("CGTpoTrans") + e("CGTpoMic") + e("CGNroMic")
               + e("RGDepId") + e("CGFchArr");
            if (origen)
                s += QStringLiteral("<ORIGEN_DEST><DESCARGA>%1</DESCARGA><DESTINO_FINAL>%2</DESTINO_FINAL></ORIGEN_DEST>")
                         .arg(descarga_origen, destino_final);
            if (conocimiento) {
                s += QStringLiteral("<CONOCIMIENTO><FILA_CONOCIMIENTO>") + e("CGConEst") + e("CGPtoEmbar")
                   + e("CGDestFMer") + e("CGConConsig") + e("CGCodDoc") + e("CGRSocConsig") + e("CGNroConDNA");
                if (linea) {
                    s += QStringLiteral("<LINEA_CONOCIMIENTO><FILA_LINEA_CONOCIMIENTO>") + e("CGLinTotBul")
                       + e("CGLinBulUsa") + e("CGLinEst") + e("CGDesc") + e("CGLinTipBul") + e("CGLinPesBru")
                       + e("CGNroLin") + QStringLiteral("<LINEA_CONTENEDORES>");
                    for (const QString& n : contenedores_linea)
                        s += QStringLiteral("<FILA><CGNroConLin>%1</CGNroConLin></FILA>").arg(n);
                    s += QStringLiteral("</LINEA_CONTENEDORES></FILA_LINEA_CONOCIMIENTO></LINEA_CONOCIMIENTO>");
                }
                s += QStringLiteral("</FILA_CONOCIMIENTO></CONOCIMIENTO>");
            }
            s += QStringLiteral("</FILA_MANIFIESTO>");
        }
        if (!contenedores.isEmpty()) {
            s += QStringLiteral("<CONTENEDOR>");
            for (const QStringList& k : contenedores) {
                s += QStringLiteral("<FILA>");
                if (k.at(0) != QLatin1String("-"))
                    s += QStringLiteral("<CGNroConte>%1</CGNroConte>").arg(k.at(0));
                s += QStringLiteral("<CGCodTamId>%1</CGCodTamId>").arg(k.at(1));
                if (k.size() > 2)
                    s += QStringLiteral("<CGConPrec1>%1</CGConPrec1>").arg(k.at(2));
                if (k.size() > 3)
                    s += QStringLiteral("<CGConPrec2>%1</CGConPrec2>").arg(k.at(3));
                s += QStringLiteral("</FILA>");
            }
            s += QStringLiteral("</CONTENEDOR>");
        }
        return (s + QStringLiteral("</CONOC>")).toUtf8();
    }
};

// On top of any fixture of a new office: the customs offices, premises and
// transport types the generation windows read, and the maker's host on a
// test server.
template <class Base>
class ConServiciosDs : public Base {
protected:
    void preparo_servicios()
    {
        this->ejecuto("delete from ADUANAS where codigo in (1, 2, 14)");
        this->ejecuto("insert into ADUANAS values (1, 'MONTEVIDEO', '19990101', '20991231')");
        this->ejecuto("insert into ADUANAS values (2, 'CARRASCO', '19990101', '20991231')");
        this->ejecuto("insert into ADUANAS values (14, 'NUEVA PALMIRA', '19990101', '20991231')");
        this->ejecuto("delete from RECINTOS where codigo in (7, 12, 81, 140)");
        this->ejecuto("insert into RECINTOS values (12, 'TERMINAL CUENCA', 1, 'D')");
        this->ejecuto("insert into RECINTOS values (81, 'DEPOSITO SUR', 2, 'N')");
        this->ejecuto("insert into RECINTOS values (7, 'AEROPUERTO', 2, 'D')");
        this->ejecuto("insert into RECINTOS values (140, 'PUERTO PALMIRA', 14, 'D')");
        this->ejecuto("delete from TIPO_DOC where codigo in (1, 4)");
        this->ejecuto("insert into TIPO_DOC values (1, 'MARITIMO')");
        this->ejecuto("insert into TIPO_DOC values (4, 'TERRESTRE')");
        ASSERT_TRUE(servicios.inicio()) << servicios.error().toStdString();
        grabo_valor_programa(QStringLiteral("HOST_SERVICIOS"), servicios.host());
    }

    // The maker's host: canned answers by path and query.
    ServidorPrueba servicios;
};

// The generation windows' tests: a new office with all of it and an empty
// declaration.
class PruebaGenerarDs : public ConServiciosDs<PruebaVentanas> {
protected:
    void SetUp() override
    {
        PruebaVentanas::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        c().Inicializar();
        preparo_servicios();
    }

    static __ds_cabezal& c() { return *g::ds_cabezal; }
};

} // namespace korvanda::prueba

// The database's rules on a simplified declaration, on the program's own
// connection: what its message carries (its header and every list) stays as
// it was sent while it owes its answer, and its key while it owes or holds a
// number; its number is one declaration's in a year; one that owes nothing,
// or holds its number, is edited as ever.

#include "cou_reglas.h"
#include "ds_comun.h"
#include "tablas.h"

namespace korvanda::prueba {

class ReglasDs : public DeclaracionesTest {
protected:
    void SetUp() override
    {
        DeclaracionesTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // a new office's database, the declarations' objects started on it,
        // and the rules made on their tables as a start makes them
        preparo_base_nueva(db.get());
        o = arranco();
        c = o->cabezal.get();
        {
            TQndQuery q(db.get());
            aseguro_reglas_adeudos(q);
        }
        // DS-1 owes its answer, DS-2 is numbered, DS-3 owes nothing
        for (const char* numero : {"DS-1", "DS-2", "DS-3"}) {
            lleno_declaracion(*c, QString::fromLatin1(numero));
            ASSERT_TRUE(c->Salvo()) << Mensajes::textos().join(QStringLiteral("\n")).toStdString();
            ids << c->Id;
        }
        ejecuto(QStringLiteral("update ds000001 set idtransaccion='T-DS1', AnoEnv=2026 where id=%1").arg(ids[0]));
        debe(TTipoAdeudo::simplificada, ids[0], QStringLiteral("T-DS1"), QString(), QStringLiteral("DS-1"));
        c->AnoEnv = 2026;
        c->numerar_ds(ids[1], 4455, QStringLiteral("operador"), QDate(2026, 3, 4));
    }
    void TearDown() override
    {
        o.reset();
        DeclaracionesTest::TearDown();
    }
    // What the owed declaration's refusals say after what was refused.
    static QString por_que()
    {
        return QStringLiteral(": su mensaje de la transaccion T-DS1 espera la respuesta de DNA");
    }

    std::unique_ptr<ObjetosDs> o;
    __ds_cabezal* c = nullptr;
    QList<int> ids;
};
KORVANDA_MOTORES(ReglasDs);

// Every header field the message carries, and what its send and its answer
// write, refused while it owes, each named; the declaration that owes
// nothing, and the numbered one, take the same edits.
TEST_P(ReglasDs, LaCabeceraQueLlevoElMensajeNoCambiaMientrasDebe)
{
    const struct {
        const char* asignacion;
        const char* campo;
    } campos[] = {
        {"Numero='DS-9'", "el número interno"},
        {"NombreDcl='OTRO'", "el declarante"},
        {"CodAdu=14", "la aduana"},
        {"TpoTmt='T'", "el tipo de operación"},
        {"Transportista='OTRO'", "el transportista"},
        {"DepDes='0140'", "el depósito de destino"},
        {"ManDes='SAL999'", "el manifiesto de salida"},
        {"FechaManDes='20260102'", "la fecha del manifiesto de salida"},
        {"MatTractor='SBA 1'", "la matrícula del tractor"},
        {"MatSemi='SBA 2'", "la matrícula del semirremolque"},
        {"MatZorra='SBA 3'", "la matrícula de la zorra"},
        {"empresa_destinataria='OTRA'", "la empresa destinataria"},
        {"viaTransporte=4", "la vía de transporte"},
        {"tipomodificacion='E'", "el tipo de modificación"},
        {"idtransaccion='T-OTRA'", "la transaccion"},
        {"AnoEnv=2020", "el año de envío"},
        {"NroEnv=77", "el número de envío"},
        {"TpoRgC='M'", "el tipo de registro"},
        {"numerado='20260101'", "la fecha de numeración"},
        {"id=900", "la clave"},
    };
    for (const auto& k : campos) {
        SCOPED_TRACE(k.asignacion);
        const QString asignacion = QString::fromLatin1(k.asignacion);
        EXPECT_EQ(rechazo(QStringLiteral("update ds000001 set %1 where id=%2").arg(asignacion).arg(ids[0])),
                  QStringLiteral("No se puede cambiar %1 de la declaracion simplificada DS-1").arg(QString::fromUtf8(k.campo)) +
                      por_que() + QStringLiteral(". Espere la respuesta de DNA y intentelo de nuevo."));
        // the key of a numbered one neither (its internal number changed
        // above); anything else of it goes
        if (asignacion.startsWith(QLatin1String("id=")))
            EXPECT_EQ(rechazo(QStringLiteral("update ds000001 set id=901 where id=%1").arg(ids[1])),
                      QStringLiteral("No se puede cambiar la clave de la declaracion simplificada DS-9: esta numerada en "
                                     "DNA con el numero 4455."));
        else
            EXPECT_EQ(rechazo(QStringLiteral("update ds000001 set %1 where id=%2").arg(asignacion).arg(ids[1])), QString());
        EXPECT_EQ(rechazo(QStringLiteral("update ds000001 set %1 where id=%2").arg(asignacion).arg(ids[2])), QString());
    }
    compruebo_columnas(QStringLiteral("ds000001"), QStringLiteral("id=") + QString::number(ids[0]),
                       {QStringLiteral("Numero=DS-1"), QStringLiteral("ManDes="), QStringLiteral("idtransaccion=T-DS1"),
                        QStringLiteral("AnoEnv=2026")});
    // the office's own client is still the office's; the answer writes its part
    EXPECT_EQ(rechazo(QStringLiteral("update ds000001 set CLIENTE='OTRO', estado=2 where id=%1").arg(ids[0])), QString());
    c->numerar_ds(ids[0], 4456, QStringLiteral("operador"), QDate(2026, 3, 5));
    compruebo_columnas(QStringLiteral("ds000001"), QStringLiteral("id=") + QString::number(ids[0]),
                       {QStringLiteral("DS=4456"), QStringLiteral("idtransaccion=")});
}

// Every list the message carries (lines, their associations and containers,
// containers, seals, D.S.T. associations, documents): no row inserted,
// changed or deleted while the declaration owes, nor moved from or to a
// numbered one; the same rows of one that owes nothing change freely, and
// the declaration's own save of a numbered one goes through.
TEST_P(ReglasDs, LasListasQueLlevoElMensajeNoCambianMientrasDebe)
{
    const struct {
        const char* tabla;
        const char* clave;
        const char* que;
        const char* cambio;
    } listas[] = {
        {"ds000002", "id", "las lineas", "Descripcion='OTRA'"},
        {"ds000004", "ID", "las asociaciones de las lineas", "NUMERO_CONOC='OTRO'"},
        {"ds000005", "ID", "los contenedores", "Tamano='45G1'"},
        {"ds000006", "ID", "los contenedores de las asociaciones", "CANT_BULTOS=9"},
        {"ds000007", "ID", "los precintos", "precintoA='P9'"},
        {"ds000010", "id_ds", "las asociaciones D.S.T.", "bultos=9"},
        {"ds000011", "id_ds", "los documentos", "numdocumnento='B-2'"},
    };
    const QString debe = QString::number(ids[0]);
    const QString numerada = QString::number(ids[1]);
    const QString libre = QString::number(ids[2]);
    for (const auto& l : listas) {
        SCOPED_TRACE(l.tabla);
        const QString tabla = QString::fromLatin1(l.tabla);
        const QString clave = QString::fromLatin1(l.clave);
        const int filas = cuenta(tabla, clave + QStringLiteral("=") + debe);
        ASSERT_GT(filas, 0);
        const QString rechazo_debe = QStringLiteral("No se pueden cambiar %1 de la declaracion simplificada DS-1").arg(QLatin1String(l.que)) +
                                     por_que() +
                                     QStringLiteral(". Lo que su mensaje llevo a DNA queda como se envio hasta guardar su "
                                                    "respuesta. Espere la respuesta de DNA y guarde de nuevo.");
        for (const QString& sql :
             {QStringLiteral("update %1 set %2 where %3=%4").arg(tabla, QLatin1String(l.cambio), clave, debe),
              QStringLiteral("delete from %1 where %2=%3").arg(tabla, clave, debe),
              // another declaration's rows moved into it, a row added
              QStringLiteral("update %1 set %2=%3 where %2=%4").arg(tabla, clave, debe, libre),
              QStringLiteral("insert into %1 (%2) values (%3)").arg(tabla, clave, debe)})
            EXPECT_EQ(rechazo(sql), rechazo_debe) << sql.toStdString();
        EXPECT_EQ(cuenta(tabla, clave + QStringLiteral("=") + debe), filas);
        EXPECT_EQ(rechazo(QStringLiteral("update %1 set %2=%3 where %2=%4").arg(tabla, clave, libre, numerada)),
                  QStringLiteral("No se pueden pasar %1 de la declaracion simplificada DS-2 a la declaracion simplificada "
                                 "DS-3: la declaracion simplificada DS-2 esta numerada en DNA, que tiene sus filas como "
                                 "las recibio.")
                      .arg(QLatin1String(l.que)));
        // one that owes nothing, and the numbered one, in place
        for (const QString& doc : {libre, numerada})
            EXPECT_EQ(rechazo(QStringLiteral("update %1 set %2 where %3=%4").arg(tabla, QLatin1String(l.cambio), clave, doc)),
                      QString());
    }
    // the save of the numbered declaration with a line changed, as its window
    // stores it, and of the free one, goes through
    for (int id : {ids[1], ids[2]}) {
        ASSERT_TRUE(c->Cargo(id));
        c->lineas->GetItem(0)->Descripcion = QStringLiteral("NEUMATICOS");
        c->documentos->GetItem(0)->NumeroDocumento = QStringLiteral("C-3");
        EXPECT_TRUE(c->Salvo()) << Mensajes::textos().join(QStringLiteral("\n")).toStdString();
    }
    // and the owed one's save of a line is refused whole
    Mensajes::limpio();
    ASSERT_TRUE(c->Cargo(ids[0]));
    c->lineas->GetItem(0)->Descripcion = QStringLiteral("NEUMATICOS");
    EXPECT_FALSE(c->Salvo());
    EXPECT_TRUE(Mensajes::textos().join(QStringLiteral("\n")).contains(QStringLiteral("No se pueden cambiar las lineas de "
                                                                                      "la declaracion simplificada DS-1")));
    EXPECT_EQ(valor(QStringLiteral("select Descripcion from ds000002 where id=%1 order by NroLin").arg(ids[0])),
              QStringLiteral("LINEA 1"));
}

// A number customs gave is one declaration's in its year: another of the same
// year is refused, on a plain statement and on an answer; one of another year
// is not the same number.
TEST_P(ReglasDs, UnNumeroDeDnaDeOtraDeclaracionDelMismoAnoSeRechaza)
{
    const QString repetido = QString::fromUtf8("No se puede dar el número DNA 4455 del año 2026 a la declaración "
                                               "simplificada DS-3: ya lo tiene la declaración simplificada DS-2. Un número "
                                               "de DNA es de un solo documento: confirme con DNA a cuál de los dos "
                                               "corresponde.");
    EXPECT_EQ(rechazo(QStringLiteral("update ds000001 set DS=4455, AnoEnv=2026 where id=%1").arg(ids[2])), repetido);
    c->AnoEnv = 2026;
    EXPECT_ANY_THROW(c->numerar_ds(ids[2], 4455, QStringLiteral("operador"), QDate(2026, 3, 4)));
    EXPECT_EQ(entero(QStringLiteral("select count(*) from ds000001 where DS=4455")), 1);
    EXPECT_EQ(rechazo(QStringLiteral("update ds000001 set DS=4455, AnoEnv=2025 where id=%1").arg(ids[2])), QString());
}

} // namespace korvanda::prueba

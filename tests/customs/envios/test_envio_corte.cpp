// A message is on record before it leaves: the program killed at each step
// between the post and the last save, the database lost in the middle of an
// answer, another station at work meanwhile. Whatever stops, the numbers
// customs gave reach their waybills through "Mensajes en Proceso", on this
// station or another, and no waybill is registered twice.

#include "DBobj.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "EnvioDexDna.h"
#include "FrmEnProceso.h"
#include "envio_dna_aso.h"
#include "cou_conoc_listas.h"
#include "cou_numeracion.h"
#include "cou_transportistas.h"
#include "ds_envio.h"
#include "ds_envio_comun.h"
#include "ob_dex.h"
#include "seguimiento_comun.h"
#include "tablas.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QTest>
#include <QToolButton>
#include <QThread>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

const QString kCourier = QStringLiteral("/soap/ascourier.exe");
const QString kDex = QStringLiteral("/soap/asDex.exe");
const QString kManif = QStringLiteral("/soap/asManif.exe");
const QString kMs = QStringLiteral("/soap/asMS.exe");

EntradaDna dex_aceptada(const QString& guia, int numero, int anio)
{
    return {"A", "EP00", "Aceptado", "", {{"NUMEROGUIA", guia}, {"OPERACION", "A"},
                                          {"DECLARACIONNUMERO", QString::number(numero)},
                                          {"DECLARACIONANIO", QString::number(anio)}}};
}

EntradaDna aso_aceptada(int dna, const QString& numero)
{
    return {"A", "1450", "Asociacion registrada", "", {{"CONOCIMIENTONUMEROSECUENCIAL", QString::number(dna)},
                                                       {"DOCUMENTOCODIGO", "1"}, {"DOCUMENTONUMERO", numero},
                                                       {"DOCUMENTOANO", "2024"}, {"DOCUMENTOITEM", "1"}}};
}

class CorteEnvio : public PruebaSeguimiento {
protected:
    void SetUp() override
    {
        PruebaSeguimiento::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        preparo_certificado();
        preparo_relay();
        for (int i = 1; i <= 4; ++i)
            guias << guia(QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0')));
    }

    // In a child process that is another start of the program on the same
    // database (its own connection and objects): `cuerpo`, then its end.
    // Returns the child's pid.
    static pid_t en_otro_inicio(const std::function<void()>& cuerpo)
    {
        const pid_t hijo = fork();
        if (hijo != 0)
            return hijo;
        auto* conexion = new DBConn();
        TDBParameters p = g::parametros_bd;
        if (!conexion->Connect(p))
            _exit(90);
        // the parent's connection and objects are left alone, never freed
        g::base_datos = conexion;
        creo_objetos_globales();
        g::configuracion->cargo();
        Mensajes::limpio();
        Mensajes::proximo_texto(kClaveCert);
        cuerpo();
        _exit(0);
    }

    // The send window of the manifest sends every waybill, in another start
    // (en_otro_inicio) that dies (SIGKILL) at the `veces`-th time the send
    // reaches step `paso` (none: it ends by itself or is killed by the test).
    pid_t envio_en_hijo(const char* paso = nullptr, int veces = 1)
    {
        return en_otro_inicio([&] {
            if (paso)
                muero_en(paso, veces);
            Tenvio_dna w;
            if (!w.cargoform(id_manif))
                _exit(91);
            w.MarcarTodos1Click();
            w.enviowsClick();
        });
    }

    // `envio` in another start that dies (SIGKILL) at the `veces`-th time it
    // reaches step `paso`; checks that it died there.
    void muere_en(const char* paso, int veces, const std::function<void()>& envio)
    {
        EXPECT_EQ(espero(en_otro_inicio([&] {
                      muero_en(paso, veces);
                      envio();
                  })),
                  128 + SIGKILL);
    }

    // `envio` in another start killed by the test once its post reached the
    // relay (the relay answers nothing meanwhile: `colgar`), `llegados`
    // counting the posts (at most 60 s).
    void muere_esperando(const std::function<void()>& envio, const std::function<qsizetype()>& llegados)
    {
        const qsizetype antes = llegados();
        const pid_t hijo = en_otro_inicio(envio);
        QElapsedTimer reloj;
        reloj.start();
        while (llegados() == antes && reloj.elapsed() < 60000)
            QThread::msleep(20);
        EXPECT_GT(llegados(), antes);
        kill(hijo, SIGKILL);
        EXPECT_EQ(espero(hijo), 128 + SIGKILL);
    }

    // PostgreSQL ends every session of the station but the test's own the
    // `veces`-th time the send reaches `paso` (as a server lost would).
    void corto_la_base_en(const char* paso, int veces = 1)
    {
        corte_ = otra_conexion();
        auto llegadas = std::make_shared<int>(0);
        observador_de_pasos() = [this, paso, veces, llegadas](const char* llegado) {
            if (qstrcmp(llegado, paso) != 0 || ++*llegadas != veces)
                return;
            TQndQuery q(corte_.get());
            ejecuto_sentencia(q, {"select pg_terminate_backend(pid) from pg_stat_activity where "
                                  "datname=current_database() and pid<>pg_backend_pid()"});
        };
    }

    // A new start of this station, with the server back.
    void nuevo_inicio()
    {
        observador_de_pasos() = nullptr;
        corte_.reset();
        destruyo_objetos_globales();
        db = otra_conexion();
        g::base_datos = db.get();
        creo_objetos_globales();
    }

    // What this station's file of owed numbers holds.
    static QString archivo_de_adeudos()
    {
        QFile f(archivo_adeudos());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    }

    // "Procesar" in "Mensajes en Proceso" on the row of `transaccion`; what
    // the window said (the texts and answers it asks for given before).
    QStringList proceso_en_proceso(const QString& transaccion)
    {
        TFrmEnProceso w(*g::manifiesto, *g::conocimiento);
        w.cargo_form();
        QTreeWidgetItem* fila = fila_con(w.lista, transaccion);
        EXPECT_NE(fila, nullptr) << transaccion.toStdString() << ": " << textos_columna(w.lista).join(", ").toStdString();
        if (!fila)
            return {};
        clic_fila(w.lista, fila);
        QTest::mouseClick(w.procesar, Qt::LeftButton);
        QStringList r;
        for (const Mensajes::Mostrado& m : Mensajes::mostrados())
            r << m.texto;
        return r;
    }

    // A new export declaration DEX-<n> (waybill G-DEX-<n>) to send; its code.
    int declaracion(int n)
    {
        __DEX d(db.get());
        d.inicializo();
        d.Nombre = QStringLiteral("DEX-%1").arg(n);
        d.NumeroGuia = QStringLiteral("G-DEX-%1").arg(n);
        d.Operacion = "A";
        d.salvo();
        return d.codigo;
    }

    // The child's end: killed by the signal, or ended by itself.
    static int espero(pid_t hijo)
    {
        int estado = 0;
        while (waitpid(hijo, &estado, 0) < 0) {
        }
        return WIFSIGNALED(estado) ? 128 + WTERMSIG(estado) : WEXITSTATUS(estado);
    }

    // Waits until the relay received `n` posts and customs registered what
    // they carried (at most 60 s).
    bool espero_posts(int n)
    {
        QElapsedTimer reloj;
        reloj.start();
        while ((posts(kCourier).size() < n || relay->numeradas().size() < n) && reloj.elapsed() < 60000)
            QThread::msleep(20);
        return posts(kCourier).size() >= n && relay->numeradas().size() >= n;
    }

    // The transaction of the one message the relay registered.
    QString transaccion_registrada() const
    {
        const QJsonObject n = relay->numeradas();
        return n.keys().value(0);
    }

    // "Mensajes en Proceso" on a new start of this station: lists the
    // transaction and asks customs for it again. With `anotada`, customs'
    // answer came and is on record: the window stores it as it opens,
    // without asking customs, and the transaction is no longer listed.
    void reconsulto(const QString& transaccion, bool anotada = false)
    {
        Mensajes::limpio();
        Mensajes::proximo_texto(kClaveCert);
        TFrmEnProceso w(*g::manifiesto, *g::conocimiento);
        const int antes = posts(kCourier).size();
        w.cargo_form();
        muestro(w);
        QTreeWidgetItem* fila = fila_con(w.lista, transaccion);
        if (anotada) {
            EXPECT_EQ(fila, nullptr);
            EXPECT_EQ(posts(kCourier).size(), antes);
            EXPECT_EQ(Mensajes::textos().filter("Se guardo la respuesta de DNA a la transaccion " + transaccion).size(), 1)
                << Mensajes::textos().join(" | ").toStdString();
            EXPECT_EQ(entero("select count(*) from RESPUESTAS_DNA where aplicada=''"), 0);
            return;
        }
        ASSERT_NE(fila, nullptr) << textos_columna(w.lista).join(", ").toStdString();
        clic_fila(w.lista, fila);
        QTest::mouseClick(w.procesar, Qt::LeftButton);
    }

    // Each waybill holds the number customs registered for it, once, and
    // owes nothing; customs registered each one in one message only.
    void cada_guia_con_su_numero_una_vez()
    {
        const QJsonObject numeradas = relay->numeradas();
        QMap<QString, int> veces;
        QMap<QString, int> numero;
        for (const QString& t : numeradas.keys()) {
            const QJsonObject guias_t = numeradas.value(t).toObject();
            for (const QString& g : guias_t.keys()) {
                ++veces[g];
                numero[g] = guias_t.value(g).toInt();
            }
        }
        for (int id : guias) {
            const auto c = leo(id);
            EXPECT_EQ(veces.value(c->numero), 1) << c->numero.toStdString() << " registrada en DNA mas de una vez";
            EXPECT_EQ(c->NumeroDNA, numero.value(c->numero)) << c->numero.toStdString();
            EXPECT_TRUE(c->Numerado) << c->numero.toStdString();
            EXPECT_FALSE(doy_adeudo(TTipoAdeudo::guia, id)) << c->numero.toStdString();
        }
    }

    // Nothing of the answer stored: every waybill owes its number under the
    // message customs registered, none leaves again, and the re-query of a
    // new start stores what customs gave.
    void nada_guardado_se_reconsulta()
    {
        const QString transaccion = transaccion_registrada();
        ASSERT_FALSE(transaccion.isEmpty());
        for (int id : guias) {
            EXPECT_EQ(leo(id)->NumeroDNA, 0);
            EXPECT_EQ(doy_adeudo(TTipoAdeudo::guia, id)->idTransaccion, transaccion);
        }
        ninguna_se_envia_de_nuevo();

        relay->numera(kCourier);
        reconsulto(transaccion);
        cada_guia_con_su_numero_una_vez();
        EXPECT_EQ(entero("select count(*) from PENDIENTES"), 0);
    }

    // A new send window of this manifest: every waybill held back, none sent.
    void ninguna_se_envia_de_nuevo()
    {
        Mensajes::limpio();
        Tenvio_dna w;
        ASSERT_TRUE(w.cargoform(id_manif));
        for (int id : guias) {
            const auto c = leo(id);
            if (c->NumeroDNA > 0)
                continue;
            QTreeWidgetItem* fila = fila_con(w.lista, c->numero);
            ASSERT_NE(fila, nullptr) << c->numero.toStdString();
            EXPECT_TRUE(w.es_adeudada(fila)) << c->numero.toStdString();
            EXPECT_EQ(fila->checkState(0), Qt::Unchecked);
            EXPECT_TRUE(fila->text(4).startsWith("No se envia (")) << fila->text(4).toStdString();
        }
        const int antes = posts(kCourier).size();
        Mensajes::proximo_texto(kClaveCert);
        w.MarcarTodos1Click();
        w.enviowsClick();
        EXPECT_EQ(posts(kCourier).size(), antes);
    }

    // The database lost at the `veces`-th time the send reaches `paso`
    // (PostgreSQL ends the station's session), then a new start.
    void pierdo_la_base_en(const char* paso, int veces)
    {
        if (!es_postgres())
            GTEST_SKIP() << "un servidor que corta la conexion de la estacion es de PostgreSQL";
        relay->numera(kCourier);
        corto_la_base_en(paso, veces);
        {
            Mensajes::proximo_texto(kClaveCert);
            Tenvio_dna w;
            ASSERT_TRUE(w.cargoform(id_manif));
            w.MarcarTodos1Click();
            w.enviowsClick();
        }
        observador_de_pasos() = nullptr;
        const QString transaccion = transaccion_registrada();
        ASSERT_FALSE(transaccion.isEmpty());
        // one failure window at most, and what stays owed said plainly
        const QStringList dichos = Mensajes::textos();
        EXPECT_LE(dichos.filter("Formulario: ").size(), 1) << dichos.join(" | ").toStdString();
        EXPECT_EQ(dichos.filter("quedan pendientes").size(), 1) << dichos.join(" | ").toStdString();
        EXPECT_TRUE(dichos.filter("quedan pendientes").value(0).contains(transaccion)) << dichos.join(" | ").toStdString();
        // what the table could not take is in this station's file, with its number
        const QString archivo = archivo_de_adeudos();
        EXPECT_TRUE(archivo.contains(transaccion + "\t9000")) << archivo.toStdString();

        nuevo_inicio();
        EXPECT_TRUE(g::manifiesto->cargo(id_manif));
        // the answer was on record when the server went: it is stored from there
        reconsulto(transaccion, qstrcmp(paso, "entrada_guardada") == 0);
        EXPECT_FALSE(QFile::exists(archivo_adeudos()));
        cada_guia_con_su_numero_una_vez();
    }

    // Dies (SIGKILL) at the `veces`-th time it reaches `paso`, in the child.
    static void muero_en(const char* paso, int veces)
    {
        const std::string buscado = paso;
        auto cuenta = std::make_shared<int>(0);
        observador_de_pasos() = [buscado, veces, cuenta](const char* llegado) {
            if (buscado == llegado && ++*cuenta == veces)
                raise(SIGKILL);
        };
    }

    // Two new export declarations, numbered 501 and 502 by customs' answer.
    QList<int> dos_declaraciones()
    {
        const QList<int> r{declaracion(1), declaracion(2)};
        const int anio = QDate::currentDate().year();
        relay->respuesta(kDex, 200, respuesta_dna({dex_aceptada("G-DEX-1", 501, anio), dex_aceptada("G-DEX-2", 502, anio)}));
        return r;
    }

    // The export declarations send window sends every declaration.
    static void envio_declaraciones()
    {
        TFormEnvioDexDna w(*g::DEX);
        if (!w.cargo_form(1))
            _exit(91);
        w.MercarTodos1Click();
        w.btnWebClick();
    }

    // Two numbered waybills of the manifest, each with one association to
    // send, accepted by customs' answer.
    QList<int> dos_asociaciones()
    {
        QList<int> r;
        for (int i = 1; i <= 2; ++i) {
            const int id = guia(QStringLiteral("GA%1").arg(i), [&](__conocimiento& c) {
                c.NumeroDNA = 70 + i;
                c.Numerado = true;
                c.estado = 3;
                c.tipo_registro.clear();
            });
            auto c = leo(id);
            __asociacion* x = c->Asoc->add();
            x->tipo_doc = 1;
            x->numero_doc = QStringLiteral("DOC-%1").arg(i);
            x->aduana = 1;
            x->ano_prese = 2024;
            x->nume_serie = 1;
            x->operacion = "A";
            x->estado = 9;
            x->cantidad = 1;
            EXPECT_GT(c->salvo(), 0);
            r << id;
        }
        ejecuto("insert into NUMERACION (numero, fecha) values (56, '01/01/2024 10:00:00')");
        relay->respuesta(kManif, 200, respuesta_dna({aso_aceptada(71, "DOC-1"), aso_aceptada(72, "DOC-2")}));
        return r;
    }

    void envio_asociaciones() const
    {
        Tenvio_dna_aso w(*g::manifiesto, *g::conocimiento);
        w.cargoform(id_manif);
        w.MarcarTodos1Click();
        w.enviowsClick();
    }

    int peticiones_relay() const { return int(posts(kDex).size() + posts(kManif).size()); }

    // "Mensajes en Proceso" opened on a new start: what it said.
    QStringList abro_en_proceso()
    {
        Mensajes::limpio();
        TFrmEnProceso w(*g::manifiesto, *g::conocimiento);
        w.cargo_form();
        QStringList r;
        for (const Mensajes::Mostrado& m : Mensajes::mostrados())
            r << m.texto;
        return r;
    }

    // A declarations message killed at `paso`: each declaration has its
    // number or owes it, the answer is on record, and the next start stores
    // every number from it, once, without asking customs again.
    void declaraciones_muertas_en(const char* paso, int veces, int guardadas)
    {
        const QList<int> dex = dos_declaraciones();
        muere_en(paso, veces, [] { envio_declaraciones(); });
        ASSERT_EQ(posts(kDex).size(), 1);
        EXPECT_EQ(entero("select count(*) from RESPUESTAS_DNA where tipo='D' and aplicada=''"), 1);
        int numeradas = 0;
        for (int codigo : dex) {
            __DEX d(db.get());
            ASSERT_TRUE(d.cargo(codigo));
            EXPECT_NE(d.DeclaracionNumero > 0, doy_adeudo(TTipoAdeudo::dex, codigo).has_value()) << codigo;
            numeradas += d.DeclaracionNumero > 0;
        }
        EXPECT_EQ(numeradas, guardadas);

        const QStringList dichos = abro_en_proceso();
        EXPECT_EQ(dichos.filter("Se guardo la respuesta de DNA a la transaccion").size(), 1) << dichos.join(" | ").toStdString();
        for (int i = 0; i < dex.size(); ++i) {
            __DEX d(db.get());
            ASSERT_TRUE(d.cargo(dex.at(i)));
            EXPECT_EQ(d.DeclaracionNumero, 501 + i);
            EXPECT_EQ(d.DeclaracionAno, QDate::currentDate().year());
            EXPECT_FALSE(doy_adeudo(TTipoAdeudo::dex, dex.at(i)));
        }
        EXPECT_EQ(entero("select count(*) from RESPUESTAS_DNA where aplicada=''"), 0);
        EXPECT_EQ(entero("select count(*) from RESPUESTAS_DNA"), 1);
        // nothing is sent again
        Mensajes::limpio();
        Mensajes::proximo_texto(kClaveCert);
        envio_declaraciones();
        EXPECT_EQ(posts(kDex).size(), 1);
    }

    // The same for an associations message.
    void asociaciones_muertas_en(const char* paso, int veces, int guardadas)
    {
        const QList<int> ids = dos_asociaciones();
        muere_en(paso, veces, [this] { envio_asociaciones(); });
        ASSERT_EQ(posts(kManif).size(), 1);
        EXPECT_EQ(entero("select count(*) from RESPUESTAS_DNA where tipo='A' and aplicada=''"), 1);
        int aceptadas = 0;
        for (int id : ids) {
            const bool aceptada = leo(id)->Asoc->get_item(0)->numerado;
            EXPECT_NE(aceptada, doy_adeudo(TTipoAdeudo::asociacion, id).has_value()) << id;
            aceptadas += aceptada;
        }
        EXPECT_EQ(aceptadas, guardadas);

        const QStringList dichos = abro_en_proceso();
        EXPECT_EQ(dichos.filter("Se guardo la respuesta de DNA a la transaccion").size(), 1) << dichos.join(" | ").toStdString();
        for (int id : ids) {
            const auto c = leo(id);
            EXPECT_TRUE(c->Asoc->get_item(0)->numerado) << id;
            EXPECT_EQ(c->Asoc->get_item(0)->estado, 3) << id;
            EXPECT_EQ(c->Asoc->get_item(0)->operacion, "") << id;
            EXPECT_FALSE(doy_adeudo(TTipoAdeudo::asociacion, id)) << id;
        }
        EXPECT_EQ(entero("select count(*) from RESPUESTAS_DNA where aplicada=''"), 0);
        Mensajes::limpio();
        Mensajes::proximo_texto(kClaveCert);
        envio_asociaciones();
        EXPECT_EQ(posts(kManif).size(), 1);
    }

    // A simplified declaration of the send window's declarant, numbered 1234
    // by customs' answer; its id.
    int simplificada()
    {
        __configuracion& c = *g::configuracion;
        c.cargo();
        c.declarante = kDeclarante;
        c.salvo();
        grabo_ini(QString(), "DS", "DECLARANTEENVIO", QString());
        g::transportista->salvo("TRANSPORTES DEL ESTE", "215555550011", "TE");
        __ds_cabezal& d = *g::ds_cabezal;
        lleno_simplificada(d, "MS-1");
        EXPECT_TRUE(d.Salvo());
        relay->respuesta(kMs, 200, respuesta_dna({{"A", "2599", "Numerado", "", {{"NRO_DS", "1234"}}}}));
        return d.Id;
    }

    // The simplified declarations send window sends every declaration listed.
    static void envio_simplificadas()
    {
        Tdsenviows w(*g::ds_cabezal, *g::dss_errores);
        w.MarcarTodos1Click();
        w.BitBtn1Click();
    }

    // A simplified declaration's message killed at `paso`: nothing of the
    // answer stored (its storing is one transaction), the answer on record,
    // and the next start stores the number from it, once, without sending the
    // declaration again.
    void simplificada_muerta_en(const char* paso)
    {
        const int id = simplificada();
        muere_en(paso, 1, [] { envio_simplificadas(); });
        ASSERT_EQ(posts(kMs).size(), 1);
        EXPECT_EQ(entero("select count(*) from RESPUESTAS_DNA where tipo='S' and aplicada=''"), 1);
        EXPECT_EQ(entero(QStringLiteral("select ds from ds000001 where id=%1").arg(id)), 0);
        const auto a = doy_adeudo(TTipoAdeudo::simplificada, id);
        ASSERT_TRUE(a);

        const QStringList dichos = abro_en_proceso();
        EXPECT_EQ(dichos.filter("Se guardo la respuesta de DNA a la transaccion " + a->idTransaccion).size(), 1)
            << dichos.join(" | ").toStdString();
        EXPECT_EQ(entero(QStringLiteral("select ds from ds000001 where id=%1").arg(id)), 1234);
        EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(id)), 3);
        EXPECT_FALSE(doy_adeudo(TTipoAdeudo::simplificada, id));
        EXPECT_EQ(entero("select count(*) from RESPUESTAS_DNA where aplicada=''"), 0);
        // nothing is sent again
        Mensajes::limpio();
        Mensajes::proximo_texto(kClaveCert);
        envio_simplificadas();
        EXPECT_EQ(posts(kMs).size(), 1);
    }

    QList<int> guias;
    // the test's own connection that ends the station's (corto_la_base_en)
    std::unique_ptr<DBConn> corte_;
};
KORVANDA_MOTORES(CorteEnvio);

} // namespace

// Killed while the answer is awaited: customs registered the waybills; a new
// start holds them back and its re-query stores the numbers customs gave.
TEST_P(CorteEnvio, MuertoEsperandoLaRespuesta)
{
    relay->numera(kCourier, 900001, 0, true);
    const pid_t hijo = envio_en_hijo();
    ASSERT_TRUE(espero_posts(1));
    // the message was on record before it left
    EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA where numero=''"), 4);
    kill(hijo, SIGKILL);
    EXPECT_EQ(espero(hijo), 128 + SIGKILL);
    nada_guardado_se_reconsulta();
}

// Killed with customs' answer in hand, before the first waybill is stored:
// the same as while it was awaited.
TEST_P(CorteEnvio, MuertoConLaRespuestaRecibida)
{
    relay->numera(kCourier);
    EXPECT_EQ(espero(envio_en_hijo("respuesta_recibida")), 128 + SIGKILL);
    nada_guardado_se_reconsulta();
}

// Killed while the answer is being stored, after the second waybill: the
// two stored keep their numbers, the others owe theirs until the next start
// stores them from the answer on record, without asking customs.
TEST_P(CorteEnvio, MuertoGuardandoLaRespuesta)
{
    relay->numera(kCourier);
    EXPECT_EQ(espero(envio_en_hijo("entrada_guardada", 2)), 128 + SIGKILL);
    const QString transaccion = transaccion_registrada();
    int numeradas = 0;
    for (int id : guias) {
        const auto c = leo(id);
        const auto a = doy_adeudo(TTipoAdeudo::guia, id);
        // each waybill has its number, or owes it: never neither
        EXPECT_NE(c->NumeroDNA > 0, a.has_value()) << c->numero.toStdString();
        numeradas += c->NumeroDNA > 0;
    }
    EXPECT_EQ(numeradas, 2);
    ninguna_se_envia_de_nuevo();
    reconsulto(transaccion, true);
    cada_guia_con_su_numero_una_vez();
}

// Killed right after a refused save was undone, before anything else: the
// waybill still owes its number (recorded before the post), which the
// re-query stores once the save goes through.
TEST_P(CorteEnvio, MuertoTrasUnGuardadoRechazado)
{
    relay->numera(kCourier);
    rechazo_en("CONOCIMIENTOS", "update", "old.numero = 'G002'");
    EXPECT_EQ(espero(envio_en_hijo("guardado_rechazado")), 128 + SIGKILL);
    const QString transaccion = transaccion_registrada();
    const int g2 = guias.at(1);
    EXPECT_EQ(leo(g2)->NumeroDNA, 0);
    ASSERT_TRUE(doy_adeudo(TTipoAdeudo::guia, g2));
    ninguna_se_envia_de_nuevo();
    quito_rechazo("CONOCIMIENTOS", "update");
    reconsulto(transaccion, true);
    cada_guia_con_su_numero_una_vez();
}

// While its answer is on the way, another station cannot delete, move or
// renumber a waybill of the message; the answer then stores every number.
TEST_P(CorteEnvio, OtraEstacionNoTocaLasGuiasMientrasLaRespuestaViene)
{
    // the answer is held until the other station tried
    relay->numera(kCourier, 900001, kEsperaMaxima / 1000.0);
    auto otra = otra_conexion();
    QStringList rechazos;
    CuandoSuceda intento([&] { return !posts(kCourier).isEmpty(); },
                         [&] {
                             TQndQuery q(otra.get());
                             for (const QString& sql : {QStringLiteral("delete from CONOCIMIENTOS where id=%1"),
                                                        QStringLiteral("update CONOCIMIENTOS set manifiesto=0 where id=%1"),
                                                        QStringLiteral("update CONOCIMIENTOS set numero='G999' where id=%1")}) {
                                 try {
                                     ejecuto_sentencia(q, {sql.arg(guias.at(2))});
                                 } catch (const EDatabaseError& e) {
                                     rechazos << e.Message;
                                 }
                             }
                             relay->numera(kCourier);
                         },
                         "el post del envio en el relay");
    Mensajes::proximo_texto(kClaveCert);
    Tenvio_dna w;
    ASSERT_TRUE(w.cargoform(id_manif));
    w.MarcarTodos1Click();
    w.enviowsClick();
    ASSERT_EQ(rechazos.size(), 3);
    for (const QString& r : rechazos)
        EXPECT_TRUE(r.contains("la guia G003: tiene un numero DNA pendiente (respuesta pendiente, transaccion"))
            << r.toStdString();
    cada_guia_con_su_numero_una_vez();
    EXPECT_EQ(w.texto_estado(), "Proceso finalizado (4 guias): 4 numeradas");
}

// The database lost while the answer comes in: its server ends the
// station's connection right after the post, or after the first waybill is
// stored. The numbers not stored stay owed, in this station's file when the
// table cannot take them, and the user reads them once; nothing leaves this
// station until they are in the table; a new start moves them there and its
// re-query stores them, and nothing is registered twice.
TEST_P(CorteEnvio, LaBaseSePierdeAlLlegarLaRespuesta)
{
    pierdo_la_base_en("respuesta_recibida", 1);
}

TEST_P(CorteEnvio, LaBaseSePierdeEnMedioDeLaRespuesta)
{
    pierdo_la_base_en("entrada_guardada", 1);
}

// The same for an export declaration, a route of its own: killed while its
// answer is awaited, it stays owed, its send window holds it back, and the
// number customs gave is stored from "Mensajes en Proceso" once known.
TEST_P(CorteEnvio, UnaDeclaracionMuertaEsperandoQuedaPendienteYNoSeReenvia)
{
    const int codigo = declaracion(1);
    relay->colgar(kDex);
    muere_esperando([] { envio_declaraciones(); }, [this] { return posts(kDex).size(); });
    ASSERT_EQ(posts(kDex).size(), 1);
    const auto a = doy_adeudo(TTipoAdeudo::dex, codigo);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->numero, "");
    // every send window holds it back
    {
        Mensajes::limpio();
        TFormEnvioDexDna w(*g::DEX);
        Mensajes::proximo_texto(kClaveCert);
        ASSERT_TRUE(w.cargo_form(1));
        QTreeWidgetItem* fila = fila_con(w.Lista, "DEX-1");
        ASSERT_NE(fila, nullptr);
        EXPECT_TRUE(w.es_adeudada(fila));
        w.MercarTodos1Click();
        w.btnWebClick();
        EXPECT_EQ(posts(kDex).size(), 1);
    }
    // "Mensajes en Proceso" lists it; the number typed from customs' records
    // settles it, and no other is taken
    ejecuto_como_respuesta(TTipoAdeudo::dex, codigo,
                           QStringLiteral("update DEX00001 set declaracionnumero=311, declaracionano=%1 where codigo=%2")
                               .arg(QDate::currentDate().year())
                               .arg(codigo));
    Mensajes::limpio();
    proceso_en_proceso(a->idTransaccion);
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::dex, codigo));
}

// Export declarations and associations killed with customs' answer on
// record, before anything of it is stored, and while it is stored (after the
// first document): the next start stores every number and acceptance from
// the recorded answer, once, and nothing is sent again.
TEST_P(CorteEnvio, DeclaracionesMuertasConLaRespuestaAnotada)
{
    declaraciones_muertas_en("respuesta_anotada", 1, 0);
}

TEST_P(CorteEnvio, DeclaracionesMuertasGuardandoLaRespuesta)
{
    declaraciones_muertas_en("entrada_guardada", 1, 1);
}

TEST_P(CorteEnvio, AsociacionesMuertasConLaRespuestaAnotada)
{
    asociaciones_muertas_en("respuesta_anotada", 1, 0);
}

TEST_P(CorteEnvio, AsociacionesMuertasGuardandoLaRespuesta)
{
    asociaciones_muertas_en("entrada_guardada", 1, 1);
}

TEST_P(CorteEnvio, SimplificadaMuertaConLaRespuestaAnotada)
{
    simplificada_muerta_en("respuesta_anotada");
}

TEST_P(CorteEnvio, SimplificadaMuertaGuardandoLaRespuesta)
{
    simplificada_muerta_en("entrada_guardada");
}

// Killed while the answer is awaited: no answer on record. "Procesar" asks
// customs nothing, says that the answer did not arrive and that customs may
// have given a number or accepted the association, releases nothing, and
// records what the clerk learned from customs: a number only in its form, an
// acceptance only when confirmed, each kept with who recorded it.
TEST_P(CorteEnvio, SinRespuestaProcesarDiceLoQueNoSabeYGuardaLoQueElUsuarioRegistra)
{
    const QList<int> dex = dos_declaraciones();
    const QList<int> asos = dos_asociaciones();
    relay->colgar(kDex);
    relay->colgar(kManif);
    for (const auto& envio : std::initializer_list<std::function<void()>>{[] { envio_declaraciones(); },
                                                                         [this] { envio_asociaciones(); }})
        muere_esperando(envio, [this] { return peticiones_relay(); });
    ASSERT_EQ(posts(kDex).size(), 1);
    ASSERT_EQ(posts(kManif).size(), 1);
    EXPECT_EQ(entero("select count(*) from RESPUESTAS_DNA"), 0);
    const QString tx_dex = doy_adeudo(TTipoAdeudo::dex, dex.at(0))->idTransaccion;
    const QString tx_aso = doy_adeudo(TTipoAdeudo::asociacion, asos.at(0))->idTransaccion;
    const int anio = QDate::currentDate().year();

    // nothing typed, then a number out of form, then the numbers customs gave
    const struct {
        QStringList tecleados;
        int guardadas;
        const char* dicho;
    } casos[] = {
        {{"", ""}, 0, "no llego la respuesta de DNA: DNA pudo haberle dado un numero"},
        {{"311/24", "abc"}, 0, "no es un Nro Dex"},
        {{QStringLiteral("311/%1").arg(anio), QStringLiteral("312/%1").arg(anio)}, 2, nullptr},
    };
    for (const auto& c : casos) {
        Mensajes::limpio();
        for (const QString& t : c.tecleados)
            Mensajes::proximo_texto(t);
        const QStringList dichos = proceso_en_proceso(tx_dex);
        if (c.dicho)
            EXPECT_EQ(dichos.filter("Siguen pendientes").filter(QString::fromUtf8(c.dicho)).size(), 1)
                << dichos.join(" | ").toStdString();
        EXPECT_EQ(dichos.filter("DNA no dio su numero").size(), 0) << dichos.join(" | ").toStdString();
        EXPECT_EQ(dichos.filter("¿Liberar").size(), 0) << dichos.join(" | ").toStdString();
        int guardadas = 0;
        for (int codigo : dex)
            guardadas += !doy_adeudo(TTipoAdeudo::dex, codigo).has_value();
        EXPECT_EQ(guardadas, c.guardadas) << c.tecleados.join(",").toStdString();
    }
    for (int i = 0; i < dex.size(); ++i) {
        __DEX d(db.get());
        ASSERT_TRUE(d.cargo(dex.at(i)));
        EXPECT_EQ(d.DeclaracionNumero, 311 + i);
        EXPECT_EQ(d.DeclaracionAno, anio);
        EXPECT_EQ(valor("select motivo from ADEUDOS_DNA_LIBERADOS where tipo='D' and documento=" + QString::number(dex.at(i))),
                  QStringLiteral("numero %1/%2 ingresado por el usuario").arg(311 + i).arg(anio));
    }

    // an association: not "changed", not released; accepted only when the
    // clerk says customs accepted it
    Mensajes::limpio();
    QStringList dichos = proceso_en_proceso(tx_aso);
    EXPECT_EQ(dichos.filter("Siguen pendientes")
                  .filter("no llego la respuesta de DNA: DNA pudo haber aceptado la asociacion")
                  .size(),
              1)
        << dichos.join(" | ").toStdString();
    EXPECT_EQ(dichos.filter("cambio desde el envio").size(), 0) << dichos.join(" | ").toStdString();
    EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA_LIBERADOS where tipo='A'"), 0);
    for (int id : asos)
        EXPECT_TRUE(doy_adeudo(TTipoAdeudo::asociacion, id)) << id;
    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    Mensajes::proxima_respuesta(true);
    proceso_en_proceso(tx_aso);
    for (int id : asos) {
        EXPECT_FALSE(doy_adeudo(TTipoAdeudo::asociacion, id)) << id;
        EXPECT_TRUE(leo(id)->Asoc->get_item(0)->numerado) << id;
    }
    EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA_LIBERADOS where tipo='A' and usuario<>'' and "
                     "motivo='aceptacion de DNA registrada por el usuario'"),
              2);
    // nothing of either went again
    EXPECT_EQ(posts(kDex).size(), 1);
    EXPECT_EQ(posts(kManif).size(), 1);
}

// The database lost as a declarations answer arrives (its server ends the
// station's session): the answer cannot be put on record, so each number it
// brings goes to this station's file of owed numbers; a new start moves them
// into the table and "Procesar" stores them, once, without asking customs.
TEST_P(CorteEnvio, LaBaseSePierdeAlLlegarLaRespuestaDeDeclaraciones)
{
    if (!es_postgres())
        GTEST_SKIP() << "un servidor que corta la conexion de la estacion es de PostgreSQL";
    const QList<int> dex = dos_declaraciones();
    corto_la_base_en("respuesta_recibida");
    Mensajes::proximo_texto(kClaveCert);
    envio_declaraciones();
    observador_de_pasos() = nullptr;
    ASSERT_EQ(posts(kDex).size(), 1);
    const QString archivo = archivo_de_adeudos();
    const int anio = QDate::currentDate().year();
    EXPECT_TRUE(archivo.contains(QStringLiteral("\t501/%1\t").arg(anio))) << archivo.toStdString();
    EXPECT_TRUE(archivo.contains(QStringLiteral("\t502/%1\t").arg(anio))) << archivo.toStdString();

    nuevo_inicio();
    Mensajes::limpio();
    TFrmEnProceso w(*g::manifiesto, *g::conocimiento);
    w.cargo_form();
    ASSERT_EQ(w.lista->topLevelItemCount(), 1);
    clic_fila(w.lista, w.lista->topLevelItem(0));
    QTest::mouseClick(w.procesar, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(archivo_adeudos()));
    for (int i = 0; i < dex.size(); ++i) {
        __DEX d(db.get());
        ASSERT_TRUE(d.cargo(dex.at(i)));
        EXPECT_EQ(d.DeclaracionNumero, 501 + i);
        EXPECT_FALSE(doy_adeudo(TTipoAdeudo::dex, dex.at(i)));
    }
    Mensajes::limpio();
    Mensajes::proximo_texto(kClaveCert);
    envio_declaraciones();
    EXPECT_EQ(posts(kDex).size(), 1);
}

// Two stations with the same list: one window was opened before the other
// station sent its waybills. Its send posts nothing again (no waybill goes to
// customs as a modification nobody made): the waybills are named to the
// user in one message, and the list is read again.
TEST_P(CorteEnvio, UnaVentanaViejaNoEnviaLasGuiasQueOtraEstacionEnvio)
{
    relay->numera(kCourier);
    Tenvio_dna vieja;
    ASSERT_TRUE(vieja.cargoform(id_manif));
    vieja.MarcarTodos1Click();
    // the other station's send, whole
    EXPECT_EQ(espero(envio_en_hijo()), 0);
    ASSERT_EQ(posts(kCourier).size(), 1);
    cada_guia_con_su_numero_una_vez();

    Mensajes::limpio();
    Mensajes::proximo_texto(kClaveCert);
    vieja.enviowsClick();
    EXPECT_EQ(posts(kCourier).size(), 1);
    const QStringList dichos = Mensajes::textos();
    const QStringList cambiados = dichos.filter("No se enviaron ");
    ASSERT_EQ(cambiados.size(), 1) << dichos.join(" | ").toStdString();
    EXPECT_TRUE(cambiados.first().startsWith("No se enviaron G001, G002, G003, G004: desde que se listaron"))
        << cambiados.first().toStdString();
    EXPECT_TRUE(dichos.filter("Formulario: ").isEmpty()) << dichos.join(" | ").toStdString();
    // read again: nothing of it is left to send
    EXPECT_EQ(vieja.lista->topLevelItemCount(), 0);
    cada_guia_con_su_numero_una_vez();
}

// The same for an export declaration: numbered from another station after
// the window listed it, it is not sent again (with an empty operation).
TEST_P(CorteEnvio, UnaVentanaViejaNoEnviaLaDeclaracionQueOtraEstacionNumero)
{
    const int codigo = declaracion(2);
    relay->colgar(kDex);
    TFormEnvioDexDna vieja(*g::DEX);
    ASSERT_TRUE(vieja.cargo_form(1));
    ASSERT_NE(fila_con(vieja.Lista, "DEX-2"), nullptr);
    vieja.MercarTodos1Click();
    {
        auto otra = otra_conexion();
        TQndQuery q(otra.get());
        ejecuto_sentencia(q, {QStringLiteral("update DEX00001 set declaracionnumero=412, declaracionano=%1, operacion='' "
                                             "where codigo=%2")
                                  .arg(QDate::currentDate().year())
                                  .arg(codigo)});
    }
    Mensajes::limpio();
    Mensajes::proximo_texto(kClaveCert);
    vieja.btnWebClick();
    EXPECT_TRUE(posts(kDex).isEmpty());
    const QStringList dichos = Mensajes::textos();
    ASSERT_EQ(dichos.filter("No se enviaron DEX-2: ").size(), 1) << dichos.join(" | ").toStdString();
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::dex, codigo));
    EXPECT_EQ(entero(QStringLiteral("select declaracionnumero from DEX00001 where codigo=%1").arg(codigo)), 412);
}

// What a document owed is cleared in the very transaction that stores its
// number: a save refused leaves the record as it was (its number, its
// transaction), whatever the path that stores it.
TEST_P(CorteEnvio, UnGuardadoRechazadoNoBorraLoQueSeDebe)
{
    const int codigo = declaracion(3);
    const QString anio = QString::number(QDate::currentDate().year());
    struct Caso {
        const char* nombre;
        TTipoAdeudo tipo;
        int documento;
        QString numero;
        const char* tabla;
        std::function<bool(const TAdeudo&, QString&)> guardo;
    };
    __DEX dex(db.get());
    __conocimiento c(db.get(), false);
    const QList<Caso> casos{
        {"declaracion", TTipoAdeudo::dex, codigo, "311/" + anio, "DEX00001",
         [&](const TAdeudo& a, QString& motivo) { return guardo_numero_adeudado_dex(dex, a, motivo); }},
        {"guia", TTipoAdeudo::guia, guias.at(0), "900777", "CONOCIMIENTOS",
         [&](const TAdeudo& a, QString& motivo) { return guardo_otro_numero(c, a, 900778, motivo); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const QString referencia = caso.tipo == TTipoAdeudo::dex ? QStringLiteral("DEX-3") : QStringLiteral("G001");
        debe(caso.tipo, caso.documento, "AB120000000099", caso.numero, referencia);
        rechazo_en(caso.tabla, "update", "1=1");
        QString motivo;
        EXPECT_FALSE(caso.guardo(*doy_adeudo(caso.tipo, caso.documento), motivo));
        const auto a = doy_adeudo(caso.tipo, caso.documento);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->numero, caso.numero);
        EXPECT_EQ(a->idTransaccion, "AB120000000099");
        EXPECT_EQ(entero(QStringLiteral("select count(*) from ADEUDOS_DNA_LIBERADOS where documento=%1").arg(caso.documento)), 0);
        quito_rechazo(caso.tabla, "update");
    }
}

// A re-query whose answer gives other numbers: the owed waybill and the one
// already numbered are both asked about, naming both numbers. The number
// stored changes only when the user says so, and the old one is kept in
// ADEUDOS_DNA_LIBERADOS (who, when, the old and new number, the transaction).
TEST_P(CorteEnvio, UnaReconsultaConOtrosNumerosNoReemplazaSinPreguntar)
{
    relay->numera(kCourier);
    {
        Mensajes::proximo_texto(kClaveCert);
        Tenvio_dna w;
        ASSERT_TRUE(w.cargoform(id_manif));
        w.MarcarTodos1Click();
        w.enviowsClick();
    }
    const QString transaccion = transaccion_registrada();
    ASSERT_FALSE(transaccion.isEmpty());
    const int g1 = guias.at(0);
    const int g2 = guias.at(1);
    const int n1 = leo(g1)->NumeroDNA;
    ASSERT_GT(n1, 0);
    // the save of G002's number failed: it owes the number of the first answer
    auto g2_adeudada = [&] {
        ejecuto_como_respuesta(TTipoAdeudo::guia, g2,
                               QStringLiteral("update CONOCIMIENTOS set numerodna=0, numerado=0, estado=9 where id=%1").arg(g2));
        adeudo_guia(g2, transaccion, QString::number(n1 + 1), "G002");
        ASSERT_TRUE(g::manifiesto->agrego_en_proceso(id_manif, transaccion));
    };
    g2_adeudada();
    auto entrada = [](const QString& guia, int dna) {
        return EntradaDna{"A", "2472", "Conocimiento registrado", "",
                          {{"NUMEROGUIA", guia}, {"NUMEROGUIADNA", QString::number(dna)}, {"PREFIJOERROR", "G"}}};
    };
    relay->respuesta(kCourier, 200, respuesta_dna({entrada("G001", 903101), entrada("G002", 903102)}));
    auto proceso = [&](bool reemplazo) {
        Mensajes::limpio();
        Mensajes::proximo_texto(kClaveCert);
        // G002's question (it owes another number), then G001's
        Mensajes::proxima_respuesta(true);
        Mensajes::proxima_respuesta(reemplazo);
        proceso_en_proceso(transaccion);
    };

    proceso(false);
    QStringList dichos = Mensajes::textos();
    const QString pregunta = QStringLiteral("DNA responde ahora el numero 903101 para la guia G001 de la transaccion %1, "
                                            "que ya tiene guardado el numero %2.")
                                 .arg(transaccion)
                                 .arg(n1);
    EXPECT_EQ(dichos.filter(pregunta).size(), 1) << dichos.join(" | ").toStdString();
    EXPECT_EQ(dichos.filter("el numero 903102 que DNA responde ahora").size(), 1) << dichos.join(" | ").toStdString();
    EXPECT_EQ(leo(g1)->NumeroDNA, n1);
    EXPECT_EQ(leo(g2)->NumeroDNA, 903102);
    EXPECT_EQ(entero(QStringLiteral("select count(*) from ADEUDOS_DNA_LIBERADOS where documento=%1").arg(g1)), 0);
    // G001 keeps its number by the user's word, G002 holds its own: nothing
    // of the transaction is owed, and it is in process no more
    EXPECT_EQ(entero("select count(*) from PENDIENTES"), 0);

    g2_adeudada();
    proceso(true);
    EXPECT_EQ(leo(g1)->NumeroDNA, 903101);
    EXPECT_EQ(valor(QStringLiteral("select numero from ADEUDOS_DNA_LIBERADOS where tipo='G' and documento=%1").arg(g1)),
              QString::number(n1));
    EXPECT_EQ(valor(QStringLiteral("select idtransaccion from ADEUDOS_DNA_LIBERADOS where documento=%1").arg(g1)),
              transaccion);
    EXPECT_TRUE(valor(QStringLiteral("select motivo from ADEUDOS_DNA_LIBERADOS where documento=%1").arg(g1)).contains("903101"));
    EXPECT_FALSE(valor(QStringLiteral("select usuario from ADEUDOS_DNA_LIBERADOS where documento=%1").arg(g1)).isEmpty());
    EXPECT_FALSE(valor(QStringLiteral("select liberado from ADEUDOS_DNA_LIBERADOS where documento=%1").arg(g1)).isEmpty());
    // the change of number, with the transaction it answers
    EXPECT_EQ(valor(QStringLiteral("select anterior || '>' || nuevo || '|' || coalesce(idtransaccion, '') from "
                                   "CAMBIOS_NUMERO_DNA where tipo='G' and documento=%1 and nuevo='903101'")
                        .arg(g1)),
              QStringLiteral("%1>903101|%2").arg(n1).arg(transaccion));
}

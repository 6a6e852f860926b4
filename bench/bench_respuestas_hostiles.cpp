// Reading a hostile relay answer as a send window does, on its own thread:
// the answer read (leo_respuesta_dna) and read again for the reason told
// (TXmlDoc, as texto_sin_respuesta does). Markup in an encoding the measure of
// start tags cannot see (IBM037, UTF-7, 45,000 attributes), 250 nested
// elements of 250 prefixes each, 120 of them with 20,000 prefixed names, and
// 200,000 attributes: each is refused, in well under a second.
//
//   build/bench/bench_respuestas_hostiles
// prints the time of each answer's two readings.

#include "Codificacion.h"
#include "XmlDoc.h"
#include "XmlHostil.h"
#include "respuesta_envio.h"

#include <QByteArray>
#include <QString>
#include <benchmark/benchmark.h>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

void BM_RespuestaHostil(benchmark::State& estado, const QByteArray& cuerpo)
{
    const QString respuesta = texto_de_xml(cuerpo);
    for (auto _ : estado) {
        const TRespuestaLeida leida = leo_respuesta_dna(respuesta, 1);
        TXmlDoc motivo;
        if (leida.es_xml || motivo.cargo_texto(respuesta)) {
            estado.SkipWithError("la respuesta hostil se leyo");
            return;
        }
        benchmark::DoNotOptimize(motivo.error());
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_RespuestaHostil, ibm037_45000_atributos, declarado_en("IBM037", en_ebcdic, 45000))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RespuestaHostil, utf7_45000_atributos, declarado_en("UTF-7", en_utf7, 45000))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RespuestaHostil, espacios_250_por_250, espacios_anidados(250, 250))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RespuestaHostil, espacios_120_por_250_y_20000_nombres, espacios_anidados(120, 250, 20000))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RespuestaHostil, utf8_200000_atributos, declarado_en("UTF-8", igual, 200000))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();

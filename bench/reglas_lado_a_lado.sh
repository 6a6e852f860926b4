#!/bin/bash
# What the database's rules cost a clerk's saves: this tree's writes beside a
# build of the head before the rules, measured in one run (the two builds take
# turns, so the load of the machine weighs on both alike), printed at the end
# as one markdown table to paste into a closing note. Run it again after
# adding or changing a rule (a trigger) to see what that one costs.
#
#   bench/reglas_lado_a_lado.sh [build of this tree] [turns]
#     build of this tree: default build (configured with -DKORVANDA_BENCH=ON)
#     turns: default 2; each turn runs bench_escrituras and bench_estaciones of
#            both builds; the best figure of all turns counts
#   environment:
#     ANTES     the head to compare with (default: the parent of the first
#               commit that added src/records/cou_reglas.cpp)
#     LADO      the side tree it is built in (default /tmp/korvanda-antes-<commit>);
#               the sources are that head's with this tree's bench/, so both
#               builds measure with the same benchmark code; an existing side
#               build is reused
#     GUIAS     waybills (and declarations) per pass of bench_escrituras (1000)
#     PASADAS   passes of bench_escrituras per turn (3)
#     JOBS      build jobs (2)
#     MEDIO     a third build, measured in the same turns and shown between the
#               two (e.g. main's head, to see what a change of this tree does);
#               its bench/ must be this tree's as well
#     KORVANDA_PG_PORT (env.sh) names the PostgreSQL server; without it only
#               SQLite is measured
#     KORVANDA_BENCH_CARPETA  where the SQLite files go (e.g. /dev/shm/bench:
#               the processor's work alone; on a busy disk the syncs of each
#               commit scatter the SQLite figures by several times)
#
# How long: the side build of the older head ~15 min the first time at -j2
# (ccache makes later ones a few minutes); an existing side build is reused.
# Measured on a busy 8-core machine (load 11-16): GUIAS=500 PASADAS=2 and the
# default 2 turns took 17 min on disk and 13 min with the SQLite files on a
# tmpfs, with a MEDIO build (three builds; two take two thirds of that); the
# defaults (1000 records, 3 passes) take about twice as long. Single figures
# scatter by up to 2x on a loaded machine: read the best of several turns.
# Leave the script unchanged while it runs: bash reads it as it goes.

# The table: ms per record of each write path (best of all passes) before
# the rules, now, now on the same database with the triggers dropped (the
# rule's own cost is now / without), the sqlite3 C API (libpq on PostgreSQL)
# running the same writes on the database with the rules, and the ratio the
# bounds apply to (writes at most 1.5x the C API, a load 1.3x); then the
# waybills per second of one station and of four (bench_estaciones).
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
ahora=$(cd "${1:-$raiz/build}" && pwd)
vueltas=${2:-2}
guias=${GUIAS:-1000} pasadas=${PASADAS:-3} jobs=${JOBS:-2}
if [[ -z ${ANTES:-} ]]; then
  primera=$(git -C "$raiz" log --diff-filter=A --format=%H -- src/records/cou_reglas.cpp | tail -1)
  ANTES=$(git -C "$raiz" rev-parse "$primera^")
fi
ANTES=$(git -C "$raiz" rev-parse "$ANTES")
lado=${LADO:-/tmp/korvanda-antes-${ANTES:0:10}}
salida=$(mktemp -d /tmp/reglas-lado-a-lado.XXXXXX)
echo "antes: $ANTES ($(git -C "$raiz" log -1 --format=%s "$ANTES" | cut -c1-70)...)" >&2
echo "lado: $lado; figuras en $salida" >&2

# the older head's sources with this tree's benchmarks
mkdir -p "$lado/src"
if [[ ! -f $lado/src/CMakeLists.txt ]]; then
  git -C "$raiz" archive "$ANTES" | tar -x -C "$lado/src"
fi
rm -rf "$lado/src/bench"
cp -r "$raiz/bench" "$lado/src/bench"
lanzador=()
command -v ccache >/dev/null && lanzador=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
if [[ ! -f $lado/build/build.ninja ]]; then
  cmake -S "$lado/src" -B "$lado/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANDA_BENCH=ON "${lanzador[@]}" >&2
fi
cmake --build "$lado/build" -j"$jobs" --target bench_escrituras bench_estaciones >&2
cmake --build "$ahora" -j"$jobs" --target bench_escrituras bench_estaciones >&2

quienes=(antes ahora)
if [[ -n ${MEDIO:-} ]]; then
  MEDIO=$(cd "$MEDIO" && pwd)
  cmake --build "$MEDIO" -j"$jobs" --target bench_escrituras bench_estaciones >&2
  quienes=(antes medio ahora)
fi
: > "$salida/medio.txt"
for ((v = 1; v <= vueltas; ++v)); do
  for quien in "${quienes[@]}"; do
    case $quien in antes) dir=$lado/build ;; medio) dir=$MEDIO ;; *) dir=$ahora ;; esac
    echo "=== vuelta $v, $quien: bench_escrituras" >&2
    "$dir/bench/bench_escrituras" --guias "$guias" --pasadas "$pasadas" | tee -a "$salida/$quien.txt" | grep -v '^FILA' >&2
    echo "=== vuelta $v, $quien: bench_estaciones" >&2
    "$dir/bench/bench_estaciones" | tee -a "$salida/$quien.txt" >&2
  done
done

# FILA <engine> <path> <with rules> <without> <C API> <C API without>
# (read in the C locale: env.sh sets one whose decimal mark is a comma)
# RAZON <engine> 1 proceso: <one> guias/s 4 procesos: <four> guias/s ...
LC_ALL=C awk -v antes="$ANTES" -v guias="$guias" '
  function mejor(a, k, v) { if (v > 0 && (!(k in a) || v < a[k])) a[k] = v }
  function mayor(a, k, v) { if (!(k in a) || v > a[k]) a[k] = v }
  function r(a, b) { return (a > 0 && b > 0) ? sprintf("%.2f×", a / b) : "–" }
  function f(x) { return x > 0 ? sprintf("%.3f", x) : "–" }
  FNR == 1 { quien = (FILENAME ~ /antes\.txt$/) ? "antes" : (FILENAME ~ /medio\.txt$/) ? "medio" : "ahora" }
  $1 == "FILA" {
    k = $2 SUBSEP $3
    mejor(t_con, quien SUBSEP k, $4); mejor(t_sin, quien SUBSEP k, $5)
    if (quien == "ahora") { mejor(capi, k, $6) }
    if (quien == "medio") { medio_visto = 1 }
    if (!(k in visto)) { visto[k] = 1; orden[++n] = k }
  }
  $1 == "RAZON" { mayor(una, quien SUBSEP $2, $5); mayor(cuatro, quien SUBSEP $2, $9); motores[$2] = 1 }
  END {
    nombre["nueva"] = "new waybill (3 goods + 3 tariff lines)"; cota["nueva"] = 1.5
    nombre["carga"] = "load of a waybill"; cota["carga"] = 1.3
    nombre["sin_cambios"] = "save with nothing changed"
    nombre["un_campo"] = "waybill, one field changed"; cota["un_campo"] = 1.5
    nombre["baja"] = "delete of a waybill"; cota["baja"] = 1.5
    nombre["dex_nueva"] = "new export declaration (3 goods, 1 bag)"; cota["dex_nueva"] = 1.5
    nombre["dex_un_campo"] = "export declaration, one field changed"; cota["dex_un_campo"] = 1.5
    printf "\nBefore the rules = %s; ms per record, best of all passes (%d records each).\n\n", substr(antes, 1, 10), guias
    hay_medio = medio_visto
    print "| path | engine | before rules | " (hay_medio ? "middle build | " : "") "now | now / before | now, triggers dropped | rule cost | C API / libpq | now / C API (bound) |"
    print "|---|---|---|" (hay_medio ? "---|" : "") "---|---|---|---|---|---|"
    for (i = 1; i <= n; ++i) {
      split(orden[i], p, SUBSEP); m = p[1]; c = p[2]; k = orden[i]
      a = t_con["antes" SUBSEP k]; h = t_con["ahora" SUBSEP k]; s = t_sin["ahora" SUBSEP k]; x = capi[k]
      b = (c in cota) ? sprintf(" (≤ %.1f×)", cota[c]) : ""
      md = hay_medio ? f(t_con["medio" SUBSEP k]) " | " : ""
      printf "| %s | %s | %s | %s%s | %s | %s | %s | %s | %s%s |\n", (c in nombre) ? nombre[c] : c, m, f(a), md, f(h), r(h, a), f(s), r(h, s), f(x), r(h, x), b
    }
    print "\n| bench_estaciones, waybills/s | before rules | " (hay_medio ? "middle build (4 stations) | " : "") "now | now / before (≥ 0.9×) | 4 stations before | 4 / 1 before | 4 stations now | 4 / 1 now |"
    print "|---|---|" (hay_medio ? "---|" : "") "---|---|---|---|---|---|"
    for (m in motores) {
      a = una["antes" SUBSEP m]; h = una["ahora" SUBSEP m]; q = cuatro["ahora" SUBSEP m]; qa = cuatro["antes" SUBSEP m]
      md = hay_medio ? sprintf("%.1f (%.1f) | ", una["medio" SUBSEP m], cuatro["medio" SUBSEP m]) : ""
      printf "| %s, one station | %.1f | %s%.1f | %s | %.1f | %s | %.1f | %s%s |\n", m, a, md, h, r(h, a), qa, r(qa, a), q, r(q, h), (m == "PostgreSQL") ? " (≥ 3×)" : ""
    }
  }' "$salida/antes.txt" "$salida/medio.txt" "$salida/ahora.txt"

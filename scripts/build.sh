#!/usr/bin/env bash
# Configures and builds Korvanda in build/. A compiler cache is used when the
# machine has one; KORVANDA_BENCH=OFF leaves the benchmarks out. Targets named
# as arguments ("korvanda") are built alone, with what they need; without
# arguments everything is built: the program, the tests and the benchmarks.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
opciones=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANDA_BENCH="${KORVANDA_BENCH:-ON}")
if command -v ccache >/dev/null 2>&1; then
  opciones+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
objetivos=()
for t in "$@"; do objetivos+=(--target "$t"); done
cmake -S "$raiz" -B "$raiz/build" -G Ninja "${opciones[@]}" >/dev/null
cmake --build "$raiz/build" -j "${KORVANDA_JOBS:-$(nproc)}" "${objetivos[@]}"

#!/bin/bash
# Runs one benchmark of two builds in turns, in one run, so that the load of
# the machine weighs on both alike: an older head's build beside this one's.
#   bench/lado_a_lado.sh <build before> <build now> <benchmark> [turns] [-- its arguments]
# e.g. bench/lado_a_lado.sh /tmp/antes/build build bench_estaciones 2
set -euo pipefail
antes=$1 ahora=$2 bench=$3 vueltas=${4:-2}
shift $(( $# < 4 ? $# : 4 ))
[[ ${1:-} == -- ]] && shift
for ((v = 1; v <= vueltas; ++v)); do
  for lado in antes ahora; do
    dir=${!lado}
    echo "=== $bench, $lado ($dir), vuelta $v"
    "$dir/bench/$bench" "$@"
  done
done

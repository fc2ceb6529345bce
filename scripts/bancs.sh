#!/usr/bin/env bash
# Installs what is missing and builds the benchmarks in a Release build of their own (build-bench/,
# or the folder given as $ORB_BUILD_BENCH); the tests do not build them. Given a program's name and
# its arguments, runs it:  ./scripts/bancs.sh bench_trames --benchmark_filter=Decoder
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
"$racine/scripts/installer-dependances.sh"
bench="${ORB_BUILD_BENCH:-$racine/build-bench}"
ORB_BUILD="$bench" "$racine/scripts/construire.sh" -DCMAKE_BUILD_TYPE=Release -DORB_BENCH=ON -DORB_TESTS=OFF
if [ $# -gt 0 ]; then
  programme="$1"
  shift
  exec "$bench/bench/$programme" "$@"
fi

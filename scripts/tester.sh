#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole tree (the benchmarks aside:
# ./scripts/bancs.sh builds them); the fuzz targets of the binary readers, briefly; then the
# libraries that read outside input (foundation, data core, user base, network) and the program
# again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
"$racine/scripts/installer-dependances.sh"
coeurs="$(nproc)"
# CTest runs each test binary in pieces, more at once than there are cores: most tests wait on
# their peers, processes and timers rather than compute.
morceaux="${ORB_TESTS_MORCEAUX:-4}"
tests_en_parallele="${ORB_TESTS_PARALLELE:-$((coeurs * 2))}"

build="${ORB_BUILD:-$racine/build}"
ORB_BUILD="$build" "$racine/scripts/construire.sh" -DORB_TESTS=ON -DORB_BENCH=OFF -DORB_SEULEMENT= \
  -DORB_TESTS_SEULEMENT= "-DORB_TESTS_MORCEAUX=$morceaux"
ctest --test-dir "$build" --output-on-failure --parallel "$tests_en_parallele"

# The fuzz targets, built with clang and run from their seed corpora, as many at once as there are
# cores (longer runs: ORB_FUZZ_SECONDES=600 ./scripts/tester.sh).
fuzz="${ORB_BUILD_FUZZ:-$racine/build-fuzz}"
# Line tables are all a finding's stack trace needs: full debug information would cost compile time.
CC=clang CXX=clang++ ORB_BUILD="$fuzz" "$racine/scripts/construire.sh" -DORB_FUZZ=ON -DORB_TESTS=OFF -DORB_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
  "-DORB_SEULEMENT=orb_platform;orb_foundation;orb_datacore;orb_application;orb_userbase;orb_network"
echecs=0
lances=()
# fuzzer <program> <corpus> <rss limit MiB> <max length>: runs one target in the background.
fuzzer() {
  local nom
  nom="$(basename "$1")"
  mkdir -p "$fuzz/corpus_$nom"
  "$1" -max_total_time="${ORB_FUZZ_SECONDES:-30}" -timeout=5 -rss_limit_mb="$3" -max_len="$4" \
    "$fuzz/corpus_$nom" "$2" > "$fuzz/$nom.log" 2>&1 &
  lances+=("$!:$nom")
  if [ "${#lances[@]}" -ge "$coeurs" ]; then attendre_fuzzers; fi
}
attendre_fuzzers() {
  local l
  for l in "${lances[@]}"; do
    if wait "${l%%:*}"; then
      echo "${l#*:} : $(tail -n 1 "$fuzz/${l#*:}.log")"
    else
      echo "${l#*:} : ÉCHEC" && tail -n 40 "$fuzz/${l#*:}.log"
      echecs=$((echecs + 1))
    fi
  done
  lances=()
}
fuzzer "$fuzz/datacore/fuzz/fuzz_formatteur_binaire" "$racine/datacore/fuzz/corpus" 1024 4096
fuzzer "$fuzz/datacore/fuzz/fuzz_fichier_base" "$racine/datacore/fuzz/corpus_fichier_base" 1024 4096
fuzzer "$fuzz/userbase/fuzz/fuzz_fichier_utilisateurs" "$racine/userbase/fuzz/corpus_fichier_utilisateurs" 2048 8192
fuzzer "$fuzz/network/fuzz/fuzz_decodeur_trames" "$racine/network/fuzz/corpus_decodeur_trames" 1024 4096
attendre_fuzzers
[ "$echecs" -eq 0 ]

# The sanitizer build: the libraries that read outside input — foundation (files, XML, settings,
# language modules, HTTP), the data core (base files, formatters, orders), the user base (its file
# and its older versions) and the network library (frames from peers) — with their tests, and the
# program with its own. The application library is built because the user base and the network
# library use it; its tests and the graphic library's run in the plain build above. Line tables
# only (-g1): the sanitizers' reports keep their files and lines, the compilation is 16 % shorter.
asan="${ORB_BUILD_ASAN:-$racine/build-asan}"
ORB_BUILD="$asan" "$racine/scripts/construire.sh" -DCMAKE_BUILD_TYPE=Debug -DORB_SANITIZE=ON -DORB_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  "-DORB_TESTS_MORCEAUX=$morceaux" \
  "-DORB_SEULEMENT=orb_platform;orb_foundation;orb_datacore;orb_application;orb_userbase;orb_network;orbalis-controleur" \
  "-DORB_TESTS_SEULEMENT=orb_foundation;orb_datacore;orb_userbase;orb_network;orbalis-controleur"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$asan" --output-on-failure --parallel "$tests_en_parallele"

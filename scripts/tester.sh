#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole tree (the benchmarks aside:
# ./scripts/bancs.sh builds them); then, in one clang build under AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzz targets of the binary readers, briefly, and the tests of the
# libraries that read outside input (foundation, data core, user base, network).
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
"$racine/scripts/installer-dependances.sh"
coeurs="$(nproc)"
# CTest runs each test binary in pieces, more at once than there are cores: most tests wait on
# their peers, processes and timers rather than compute.
morceaux="${ORB_TESTS_MORCEAUX:-4}"
tests_en_parallele="${ORB_TESTS_PARALLELE:-$((coeurs * 2))}"

build="${ORB_BUILD:-$racine/build}"
# Light optimisation and line tables only: the tests run as fast as at -O2, the compilation takes a
# third less; the tests' own sources unoptimised.
ORB_BUILD="$build" "$racine/scripts/construire.sh" -DORB_TESTS=ON -DORB_BENCH=OFF -DORB_SEULEMENT= \
  -DORB_TESTS_SEULEMENT= "-DORB_TESTS_MORCEAUX=$morceaux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORB_OPTIONS_TESTS=-O0 \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
ctest --test-dir "$build" --output-on-failure --parallel "$tests_en_parallele"

# One clang build with AddressSanitizer, UndefinedBehaviorSanitizer and the fuzzer's coverage: the
# libraries that read outside input — foundation (files, XML, settings, language modules, HTTP), the
# data core (base files, formatters, orders), the user base (its file and its older versions) and
# the network library (frames from peers, the server) — with their tests, and the fuzz targets of
# the binary readers. The application library is built because the user base and the network
# library use it. The program and its window libraries, which add no reader of their own, run their
# tests in the plain build above (this keeps the whole run within its time on two cores). Line
# tables are all a report's stack trace needs; assertions stay on; the tests' own sources
# unoptimised.
san="${ORB_BUILD_SAN:-$racine/build-san}"
CC=clang CXX=clang++ ORB_BUILD="$san" "$racine/scripts/construire.sh" -DORB_SANITIZE=ON -DORB_FUZZ=ON \
  -DORB_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" \
  -DORB_OPTIONS_TESTS=-O0 \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" "-DORB_TESTS_MORCEAUX=$morceaux" \
  "-DORB_SEULEMENT=orb_platform;orb_foundation;orb_datacore;orb_application;orb_userbase;orb_network;orb_graphique;orb_printing;orb_ui;orb_messaging" \
  "-DORB_TESTS_SEULEMENT=orb_foundation;orb_datacore;orb_userbase;orb_network"

# The fuzz targets, run from their seed corpora, as many at once as there are cores (longer runs:
# ORB_FUZZ_SECONDES=600 ./scripts/tester.sh).
fuzz="$san"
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
# The text readers of the toolkit, the messaging answers and the options files (their libraries are
# built above for these targets only; their tests run in the plain build).
fuzzer "$fuzz/ui/fuzz/fuzz_texte_rtf" "$racine/ui/fuzz/corpus_texte_rtf" 2048 8192
fuzzer "$fuzz/ui/fuzz/fuzz_texte_dfm" "$racine/ui/fuzz/corpus_texte_dfm" 2048 8192
fuzzer "$fuzz/ui/fuzz/fuzz_fichier_skin" "$racine/ui/fuzz/corpus_fichier_skin" 2048 4096
fuzzer "$fuzz/messaging/fuzz/fuzz_reponse_smtp" "$racine/messaging/fuzz/corpus_reponse_smtp" 1024 4096
fuzzer "$fuzz/messaging/fuzz/fuzz_reponse_sms" "$racine/messaging/fuzz/corpus_reponse_sms" 2048 8192
fuzzer "$fuzz/application/fuzz/fuzz_options_xml" "$racine/application/fuzz/corpus_options_xml" 2048 8192
attendre_fuzzers
[ "$echecs" -eq 0 ]

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$san" --output-on-failure --parallel "$tests_en_parallele"

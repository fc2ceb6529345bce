#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole tree; the fuzz targets of the
# binary readers, briefly; then the core libraries again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
"$racine/scripts/installer-dependances.sh"

build="${ORB_BUILD:-$racine/build}"
ORB_BUILD="$build" "$racine/scripts/construire.sh"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"

# The fuzz targets, built with clang and run from their seed corpora
# (longer runs: ORB_FUZZ_SECONDES=600 ./scripts/tester.sh).
fuzz="${ORB_BUILD_FUZZ:-$racine/build-fuzz}"
CC=clang CXX=clang++ ORB_BUILD="$fuzz" "$racine/scripts/construire.sh" -DORB_FUZZ=ON -DORB_TESTS=OFF -DORB_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DORB_SEULEMENT=orb_platform;orb_foundation;orb_datacore;orb_application;orb_userbase;orb_network"
mkdir -p "$fuzz/corpus"
"$fuzz/datacore/fuzz/fuzz_formatteur_binaire" -max_total_time="${ORB_FUZZ_SECONDES:-30}" -timeout=5 \
  -rss_limit_mb=1024 -max_len=4096 "$fuzz/corpus" "$racine/datacore/fuzz/corpus" 2>&1 | tail -n 1
mkdir -p "$fuzz/corpus_fichier_base"
"$fuzz/datacore/fuzz/fuzz_fichier_base" -max_total_time="${ORB_FUZZ_SECONDES:-30}" -timeout=5 \
  -rss_limit_mb=1024 -max_len=4096 "$fuzz/corpus_fichier_base" "$racine/datacore/fuzz/corpus_fichier_base" 2>&1 | tail -n 1
mkdir -p "$fuzz/corpus_fichier_utilisateurs"
"$fuzz/userbase/fuzz/fuzz_fichier_utilisateurs" -max_total_time="${ORB_FUZZ_SECONDES:-30}" -timeout=5 \
  -rss_limit_mb=2048 -max_len=8192 "$fuzz/corpus_fichier_utilisateurs" "$racine/userbase/fuzz/corpus_fichier_utilisateurs" 2>&1 | tail -n 1
mkdir -p "$fuzz/corpus_decodeur_trames"
"$fuzz/network/fuzz/fuzz_decodeur_trames" -max_total_time="${ORB_FUZZ_SECONDES:-30}" -timeout=5 \
  -rss_limit_mb=1024 -max_len=4096 "$fuzz/corpus_decodeur_trames" "$racine/network/fuzz/corpus_decodeur_trames" 2>&1 | tail -n 1

# The sanitizer build: the core libraries, the application objects, the user base, the network library, the
# graphic library and the program, with their tests.
asan="${ORB_BUILD_ASAN:-$racine/build-asan}"
ORB_BUILD="$asan" "$racine/scripts/construire.sh" -DCMAKE_BUILD_TYPE=Debug -DORB_SANITIZE=ON \
  "-DORB_SEULEMENT=orb_platform;orb_foundation;orb_datacore;orb_application;orb_userbase;orb_network;orb_graphique;orbalis-controleur"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$asan" --output-on-failure --parallel "$(nproc)"

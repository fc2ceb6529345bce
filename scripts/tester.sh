#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole tree (the benchmarks aside:
# ./scripts/bancs.sh builds them); then, in one clang build under AddressSanitizer and
# UndefinedBehaviorSanitizer, every fuzz target, briefly, and the tests of the libraries that read
# outside input (foundation, data core, user base, network). ORB_ETAPES chooses the stages
# ("simple", "sanitizers"; both by default).
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
"$racine/scripts/installer-dependances.sh"
coeurs="$(nproc)"
# CTest runs each test binary in pieces, more at once than there are cores: most tests wait on
# their peers, processes and timers rather than compute.
morceaux="${ORB_TESTS_MORCEAUX:-4}"
tests_en_parallele="${ORB_TESTS_PARALLELE:-$((coeurs * 2))}"

etapes=" ${ORB_ETAPES:-simple sanitizers} "

build="${ORB_BUILD:-$racine/build}"
if [[ "$etapes" == *" simple "* ]]; then
  # Light optimisation and line tables only: the tests run as fast as at -O2, the compilation takes a
  # third less; the tests' own sources unoptimised.
  ORB_BUILD="$build" "$racine/scripts/construire.sh" -DORB_TESTS=ON -DORB_BENCH=OFF -DORB_SEULEMENT= \
    -DORB_TESTS_SEULEMENT= "-DORB_TESTS_MORCEAUX=$morceaux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORB_OPTIONS_TESTS=-O0 \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
  ctest --test-dir "$build" --output-on-failure --parallel "$tests_en_parallele"
fi
if [[ "$etapes" != *" sanitizers "* ]]; then exit 0; fi

# One clang build with AddressSanitizer, UndefinedBehaviorSanitizer and the fuzzer's coverage: the
# libraries that read outside input — foundation (files, XML, settings, language modules, HTTP), the
# data core (base files, formatters, orders), the user base (its file and its older versions) and
# the network library (frames from peers, the server) — with their tests, and every fuzz target
# (fuzz/fuzz_*.cpp beside a library). The application library is built because the user base and
# the network library use it; the toolkit, the messaging and the import libraries (with the
# graphics and printing libraries they need) only for their fuzz targets: their tests, like those
# of the program and its window libraries, run in the plain build above (this keeps the whole run
# within its time on two cores). Line tables are all a report's stack trace needs; assertions stay
# on; the tests' own sources unoptimised.
san="${ORB_BUILD_SAN:-$racine/build-san}"
bibliotheques_tests_san="orb_foundation;orb_datacore;orb_userbase;orb_network"
bibliotheques_fuzz_seulement="orb_graphique;orb_printing;orb_ui;orb_messaging;orb_import"
CC=clang CXX=clang++ ORB_BUILD="$san" "$racine/scripts/construire.sh" -DORB_SANITIZE=ON -DORB_FUZZ=ON \
  -DORB_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" \
  -DORB_OPTIONS_TESTS=-O0 \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" "-DORB_TESTS_MORCEAUX=$morceaux" \
  "-DORB_SEULEMENT=orb_platform;orb_application;$bibliotheques_tests_san;$bibliotheques_fuzz_seulement" \
  "-DORB_TESTS_SEULEMENT=$bibliotheques_tests_san"

# The fuzz targets, one line each: the program (in the sanitizer build) and its seed corpus (in the
# tree) are fuzz/fuzz_<name> and fuzz/corpus_<name> of the same folder; then, optionally, the
# seconds it runs, its memory limit (MiB) and its longest input (bytes). They run from their
# corpora, as many at once as there are cores (longer runs: ORB_FUZZ_SECONDES=600 ./scripts/tester.sh
# gives every target that time). Their mutations follow a fixed seed: a clean clone's run tries the
# same inputs each time, the first of those a longer local run tries; ORB_FUZZ_GRAINE=0 draws a new
# seed each time.
cibles_fuzz=(
  "datacore/fuzz/fuzz_formatteur_binaire  20 1024 4096"
  "datacore/fuzz/fuzz_fichier_base        20 1024 4096"
  "userbase/fuzz/fuzz_fichier_utilisateurs 20 2048 8192"
  "network/fuzz/fuzz_decodeur_trames      20 1024 4096"
  "foundation/fuzz/fuzz_xml"
  "foundation/fuzz/fuzz_module_langue"
  "foundation/fuzz/fuzz_reponse_http"
  "platform/fuzz/fuzz_fichier_registre"
  "application/fuzz/fuzz_fichier_parametres"
  "datacore/fuzz/fuzz_formatteur_texte"
  "messaging/fuzz/fuzz_reponse_soap"
  "import/fuzz/fuzz_source_texte        10 2048 65536"
  "import/fuzz/fuzz_formats_import      10 2048 16384"
  "import/fuzz/fuzz_valeurs_annuaire    10 1024 4096"
  "ui/fuzz/fuzz_texte_rtf               10 2048 8192"
  "ui/fuzz/fuzz_texte_dfm               10 2048 8192"
  "ui/fuzz/fuzz_fichier_skin            10 2048 4096"
  "messaging/fuzz/fuzz_reponse_smtp     10 1024 4096"
  "messaging/fuzz/fuzz_reponse_sms      10 2048 8192"
  "application/fuzz/fuzz_options_xml    10 2048 8192"
)
# The first target's seed corpus keeps its older name.
declare -A corpus_fuzz=(
  [fuzz_formatteur_binaire]=corpus
)
fuzz="$san"
echecs=0
declare -A lances=()
# Waits for one target to end and reports it.
attendre_un_fuzzer() {
  local pid=0 code=0 nom
  wait -n -p pid "${!lances[@]}" || code=$?
  nom="${lances[$pid]}"
  unset "lances[$pid]"
  if [ "$code" -eq 0 ]; then
    echo "$nom : $(tail -n 1 "$fuzz/$nom.log")"
  else
    echo "$nom : ÉCHEC" && tail -n 40 "$fuzz/$nom.log"
    echecs=$((echecs + 1))
  fi
}
for ligne in "${cibles_fuzz[@]}"; do
  read -r programme secondes memoire longueur <<< "$ligne"
  nom="$(basename "$programme")"
  dossier="$(dirname "$programme")"
  corpus="$racine/$dossier/${corpus_fuzz[$nom]:-corpus_${nom#fuzz_}}"
  mkdir -p "$fuzz/corpus_$nom"
  while [ "${#lances[@]}" -ge "$coeurs" ]; do attendre_un_fuzzer; done
  # A crash's input is kept beside its log, never in the folder the script was run from.
  "$fuzz/$programme" -max_total_time="${ORB_FUZZ_SECONDES:-${secondes:-10}}" -timeout=5 \
    -seed="${ORB_FUZZ_GRAINE:-1}" \
    -artifact_prefix="$fuzz/$nom-" \
    -rss_limit_mb="${memoire:-1024}" -max_len="${longueur:-4096}" "$fuzz/corpus_$nom" "$corpus" \
    > "$fuzz/$nom.log" 2>&1 &
  lances[$!]="$nom"
done
while [ "${#lances[@]}" -gt 0 ]; do attendre_un_fuzzer; done
[ "$echecs" -eq 0 ]

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$san" --output-on-failure --parallel "$tests_en_parallele"

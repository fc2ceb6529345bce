#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, in two builds that go side by side:
# - the plain build: the whole tree (the benchmarks aside: ./scripts/bancs.sh builds them) and its
#   tests, but for those of the four libraries the other build tests;
# - one clang build under AddressSanitizer and UndefinedBehaviorSanitizer: every fuzz target,
#   briefly, and the tests of the libraries that read outside input (foundation, data core, user
#   base, network).
# The plain build compiles first; the sanitizer build compiles beside it at the lowest priority, so
# that it takes only the processor time the plain build leaves (its last targets, one at a time)
# and, above all, what the plain tests leave: most of them wait on peers, processes and timers
# rather than compute. The fuzz targets and the sanitizer tests then run at the usual priority.
# ORB_ETAPES chooses the stages ("simple", "sanitizers"; both by default; "simple" alone runs the
# four libraries' tests in the plain build). At the end, each stage's wall time and processor time.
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
san="${ORB_BUILD_SAN:-$racine/build-san}"
# The libraries whose tests run under the sanitizers.
bibliotheques_tests_san="orb_foundation;orb_datacore;orb_userbase;orb_network"

# Each stage's line of the closing table: its name, wall seconds, processor seconds (user + system
# of every process it waited for) and its result.
bilan="$(mktemp)"
trap 'rm -f "$bilan"' EXIT
secondes_de() { # "1m2.500s" -> 62.5
  awk -v t="$1" 'BEGIN { split(t, p, "m"); sub("s", "", p[2]); printf "%.1f", p[1] * 60 + p[2] }'
}
# etape <name> <command...>: runs the command (a program or a function of this script) and adds its
# line to the table; returns its status.
etape() {
  local nom="$1" debut=$SECONDS code=0
  shift
  (
    code=0
    "$@" || code=$?
    local temps="$bilan.$BASHPID"
    times > "$temps"  # this shell's own time, then its children's
    read -r u s < <(tail -n 1 "$temps")
    rm -f "$temps"
    printf '%-26s %6d s %8s s  %s\n' "$nom" "$((SECONDS - debut))" \
      "$(awk -v u="$(secondes_de "$u")" -v s="$(secondes_de "$s")" 'BEGIN { printf "%.0f", u + s }')" \
      "$([ "$code" -eq 0 ] && echo réussie || echo "ÉCHEC ($code)")" >> "$bilan"
    exit "$code"
  ) || code=$?
  return "$code"
}

# The plain build: light optimisation (the tests run as fast as at -O2, the compilation takes a third
# less) and no debug information (a tenth less again; the sanitizer build keeps line tables for its
# reports); the tests' own sources unoptimised. With the sanitizer stage,
# the tests of the four libraries it tests are left out here, but for their tests of the built
# program (ORB_TESTS_SAUF, cmake/OrbModule.cmake).
construire_simple() {
  local sauf=""
  if [[ "$etapes" == *" sanitizers "* ]]; then sauf="$bibliotheques_tests_san"; fi
  ORB_BUILD="$build" "$racine/scripts/construire.sh" -DORB_TESTS=ON -DORB_BENCH=OFF -DORB_SEULEMENT= \
    -DORB_TESTS_SEULEMENT= "-DORB_TESTS_SAUF=$sauf" "-DORB_TESTS_MORCEAUX=$morceaux" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORB_OPTIONS_TESTS=-O0 \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g0 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g0 -DNDEBUG"
}
tests_simples() {
  ctest --test-dir "$build" --output-on-failure --parallel "$tests_en_parallele"
}

# One clang build with AddressSanitizer, UndefinedBehaviorSanitizer and the fuzzer's coverage: the
# libraries that read outside input — foundation (files, XML, settings, language modules, HTTP), the
# data core (base files, formatters, orders), the user base (its file and its older versions) and
# the network library (frames from peers, the server) — with their tests, and every fuzz target
# (fuzz/fuzz_*.cpp beside a library). The application library is built because the user base and
# the network library use it; the toolkit, the messaging and the import libraries (with the
# graphics and printing libraries they need) only for their fuzz targets: their tests, like those
# of the program and its window libraries, run in the plain build (this keeps the whole run within
# its time on two cores). Line tables are all a report's stack trace needs; assertions stay on;
# the tests' own sources unoptimised.
priorite_san=()
construire_sanitizers() {
  local bibliotheques_fuzz_seulement="orb_graphique;orb_printing;orb_ui;orb_messaging;orb_import"
  CC=clang CXX=clang++ ORB_BUILD="$san" "${priorite_san[@]}" "$racine/scripts/construire.sh" -DORB_SANITIZE=ON -DORB_FUZZ=ON \
    -DORB_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" \
    -DORB_OPTIONS_TESTS=-O0 \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" "-DORB_TESTS_MORCEAUX=$morceaux" \
    "-DORB_SEULEMENT=orb_platform;orb_application;$bibliotheques_tests_san;$bibliotheques_fuzz_seulement" \
    "-DORB_TESTS_SEULEMENT=$bibliotheques_tests_san" -DORB_TESTS_SAUF=
}
tests_sanitizers() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$san" --output-on-failure --parallel "$tests_en_parallele"
}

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
declare -A lances=()
echecs_fuzz=0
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
    echecs_fuzz=$((echecs_fuzz + 1))
  fi
}
# Runs every target, as many at once as there are cores; fails if one found a fault.
fuzz() {
  local ligne programme secondes memoire longueur nom dossier corpus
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
  [ "$echecs_fuzz" -eq 0 ]
}

# The sanitizer stage. Its build goes at the lowest priority while the plain stage runs beside it,
# in two parts: first the four libraries' test binaries, then, while those tests run (at the usual
# priority, as they wait more than they compute), the libraries and targets the fuzz targets alone
# need; then the fuzz targets run. Its output goes to its own log, shown whole at the end; the
# tests' output to a log of its own, shown after it.
voie_sanitizers() {
  local code=0 pid_tests binaires=() b
  if [[ "$etapes" == *" simple "* ]]; then priorite_san=(nice -n 19); fi
  for b in ${bibliotheques_tests_san//;/ }; do binaires+=("test_$b"); done
  ORB_CIBLES="${binaires[*]}" etape "construction sanitizers" construire_sanitizers || return 1
  etape "tests sanitizers" tests_sanitizers > "$san/tests.log" 2>&1 &
  pid_tests=$!
  etape "construction fuzz" "${priorite_san[@]}" cmake --build "$san" --parallel "$coeurs" || code=1
  if [ "$code" -eq 0 ]; then
    etape "fuzz" fuzz || code=1
  fi
  wait "$pid_tests" || code=1
  echo "----- tests sanitizers ($san/tests.log) -----"
  cat "$san/tests.log"
  return "$code"
}
voie_simple() {
  etape "construction simple" construire_simple || return 1
  etape "tests simples" tests_simples
}

debut=$SECONDS
code=0
if [[ "$etapes" == *" sanitizers "* && "$etapes" == *" simple "* ]]; then
  mkdir -p "$san"
  voie_sanitizers > "$san/tester.log" 2>&1 &
  pid_san=$!
  voie_simple || code=1
  wait "$pid_san" || code=1
  echo "----- étape sanitizers ($san/tester.log) -----"
  cat "$san/tester.log"
elif [[ "$etapes" == *" sanitizers "* ]]; then
  voie_sanitizers || code=1
elif [[ "$etapes" == *" simple "* ]]; then
  voie_simple || code=1
fi
echo "----- étapes : durée, temps processeur -----"
cat "$bilan"
printf '%-26s %6d s  (%s cœurs)\n' "en tout" "$((SECONDS - debut))" "$coeurs"
exit "$code"

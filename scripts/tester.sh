#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole tree, then the core libraries
# again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
"$racine/scripts/installer-dependances.sh"

build="${ORB_BUILD:-$racine/build}"
ORB_BUILD="$build" "$racine/scripts/construire.sh"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"

# The sanitizer build: the core libraries and their tests only.
asan="${ORB_BUILD_ASAN:-$racine/build-asan}"
ORB_BUILD="$asan" "$racine/scripts/construire.sh" -DCMAKE_BUILD_TYPE=Debug -DORB_SANITIZE=ON \
  "-DORB_SEULEMENT=orb_platform;orb_foundation;orb_datacore"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$asan" --output-on-failure --parallel "$(nproc)"

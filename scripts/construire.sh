#!/usr/bin/env bash
# Configures and builds the tree in build/ (or the folder given as $ORB_BUILD); the arguments go to
# the configuration. $ORB_CIBLES (targets separated by spaces) limits the build to those targets and
# what they need; empty: every target.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORB_BUILD:-$racine/build}"
cmake -S "$racine" -B "$build" -G Ninja "$@" >/dev/null
cibles=()
for c in ${ORB_CIBLES:-}; do
  cibles+=(--target "$c")
done
cmake --build "$build" --parallel "$(nproc)" "${cibles[@]}"

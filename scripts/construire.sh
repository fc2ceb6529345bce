#!/usr/bin/env bash
# Configures and builds the tree in build/ (or the folder given as $ORB_BUILD).
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORB_BUILD:-$racine/build}"
cmake -S "$racine" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

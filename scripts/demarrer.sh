#!/usr/bin/env bash
# Installs what is missing, builds the program and what it needs at run time (its language module),
# not the tests nor the benchmarks, and starts the controller with its default user base.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
"$racine/scripts/installer-dependances.sh"
ORB_CIBLES=orbalis-controleur "$racine/scripts/construire.sh"
exec "${ORB_BUILD:-$racine/build}/controller/orbalis-controleur" "$@"

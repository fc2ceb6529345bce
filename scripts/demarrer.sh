#!/usr/bin/env bash
# Installs what is missing, builds, and starts the controller with its default user base.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
"$racine/scripts/installer-dependances.sh"
"$racine/scripts/construire.sh"
exec "${ORB_BUILD:-$racine/build}/controller/orbalis-controleur" "$@"

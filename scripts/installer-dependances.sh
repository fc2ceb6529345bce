#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing the controller need: only
# those missing, so that a second run does nothing. Works as root (or through sudo).
set -euo pipefail

paquets=(
  # build (lld: a faster linker, which the build uses where it is installed)
  build-essential cmake ninja-build ccache pkg-config lld
  # libraries
  qt6-base-dev libgl-dev zlib1g-dev libssl-dev libldap-dev libicu-dev libqpdf-dev libxml2-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev python3 clang libclang-rt-14-dev libxml2-utils
  # real peers the tests start on loopback
  slapd ldap-utils python3-aiosmtpd python3-cryptography openssl
  # a private X server for the tests that need real windows (gallery, popup menus), with a small
  # window manager for the tests of the windows' decorations and moves
  xvfb xauth openbox
  # the acceptance suite: the X library (with its test extension) and imaging for Python, and an
  # OCR that reads the boxes' texts back
  python3-xlib python3-pil tesseract-ocr tesseract-ocr-fra
  # checking the PDFs the printing writes (and the encryption it adds through libqpdf)
  poppler-utils qpdf
  # the services database the port rules look names up in
  netbase
  # an independent RTF reader the rich-text tests compare with
  unrtf
  # stable font metrics for widget and printing tests
  fonts-liberation2
  # Qt's own French texts for its standard dialogs (file dialogs, context menus)
  qt6-translations-l10n
)

manquants=()
for p in "${paquets[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    manquants+=("$p")
  fi
done

if [ ${#manquants[@]} -eq 0 ]; then
  exit 0
fi

echo "Installation de : ${manquants[*]}"
sudo_=""
if [ "$(id -u)" -ne 0 ]; then
  sudo_="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo_ apt-get update -qq
$sudo_ apt-get install -y -qq --no-install-recommends "${manquants[@]}"

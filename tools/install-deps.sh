#!/usr/bin/env bash
# Installs what building and testing need on Debian 12; does nothing for packages already there.
#   tools/install-deps.sh [MORE_PACKAGES...]   (a script needing more names them here)
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkgconf git
    qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    libsqlite3-dev libpq-dev
    libgl-dev libxkbcommon-dev
    libusb-dev libusb-0.1-4 libudev-dev zlib1g-dev pxlib-dev
    libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev
    fonts-liberation2 fonts-dejavu-core poppler-utils
    umockdev libumockdev-dev
    postgresql
    dpkg-dev file appstream lintian devscripts desktop-file-utils
    locales
    "$@"
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
echo "Installing: ${missing[*]}"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

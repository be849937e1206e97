#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and testing Stavemere needs on Debian; does nothing when all is there.
set -euo pipefail
packages=(
    g++ clang libclang-rt-14-dev cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-wayland libgl-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    zlib1g-dev libisal-dev libdeflate-dev libssl-dev libb2-dev libbz2-dev liblzma-dev libzstd-dev libgtest-dev
    zip unzip 7zip p7zip-full libarchive-tools libarchive-dev lzip zstd xz-utils bzip2 python3 python3-rarfile dbus xvfb xauth file dpkg-dev
    xdotool x11-utils weston imagemagick desktop-file-utils lintian appstream man-db
    shellcheck clang-format
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

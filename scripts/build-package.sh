#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package with Debian's hardening flags in its own build
# folder and prints the package's path.
# Usage: scripts/build-package.sh [build-folder]   (default: build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}

# The flags a Debian package build uses, every hardening feature on. CMake
# reads CFLAGS, CXXFLAGS and LDFLAGS only when a build folder is first made,
# and never CPPFLAGS, so the folder is made afresh and the preprocessor flags
# (-D_FORTIFY_SOURCE=2) go into the compiler flags. LDFLAGS brings -z,now.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Each asked on its own line, so that a failing dpkg-buildflags stops the build.
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cflags=$(dpkg-buildflags --get CFLAGS)
cxxflags=$(dpkg-buildflags --get CXXFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)
export CFLAGS="$cflags $cppflags"
export CXXFLAGS="$cxxflags $cppflags"
export LDFLAGS="$ldflags"

rm -rf "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTAVEMERE_TESTS=OFF -DSTAVEMERE_DEBIAN_FILES=ON >/dev/null
cmake --build "$build"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/stavemere_*.deb

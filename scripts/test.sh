#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Stavemere and runs every test. With --sanitize the build uses
# AddressSanitizer and UndefinedBehaviorSanitizer (folder build-sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=build
args=()
if [ "${1:-}" = "--sanitize" ]; then
    build=build-sanitize
    args=(-DSTAVEMERE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
fi
cmake -S . -B "$build" -G Ninja "${args[@]}" >/dev/null
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0
# A private session bus, so launcher and file-manager messages are really sent.
dbus-run-session -- ctest --test-dir "$build" --output-on-failure -j2

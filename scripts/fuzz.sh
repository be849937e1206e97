#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang and runs each for SECONDS, seeded
# from the shared fixtures and from tests/fuzz/seeds/<folder>. Fails when a target finds a crash; the crashing
# input is left in build-fuzz/crashes/<target>/.
# Usage: scripts/fuzz.sh SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."

# target  seed folder under the fixtures and under tests/fuzz/seeds ("-" before
# it: under tests/fuzz/seeds only)  seed file patterns
targets=(
    "zip_fuzz zip *.zip"
    "engine_fuzz rar *.rar *.r[0-9][0-9]"
    "inflate_diff_fuzz zip *.zip"
    "archive_fuzz -archive *.7z *.tar *.gz *.bz2 *.xz *.zst *.lz"
)

seconds="${1:-}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
    echo "usage: $0 SECONDS" >&2
    exit 2
fi
fixtures="${STAVEMERE_FIXTURES:-$(pwd)/../shared/fixtures}"
build="build-fuzz"

# Every library the targets link is instrumented too, for coverage and for the sanitizers.
instrument="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"
# CI's STAVEMERE_WERROR holds here too: clang warns about things GCC does not.
werror=()
[ -n "${STAVEMERE_WERROR:-}" ] && werror=(-DSTAVEMERE_WERROR="$STAVEMERE_WERROR")
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DSTAVEMERE_FUZZ=ON -DSTAVEMERE_TESTS=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$instrument" -DCMAKE_CXX_FLAGS="$instrument" "${werror[@]}" >/dev/null
# Every target is expected: one that is missing from the build fails the run.
# (The list is read whole before matching; a grep that stops early would kill
# cmake with SIGPIPE and make a present target look absent.)
available="$(cmake --build "$build" --target help 2>/dev/null || true)"
built=()
status=0
for row in "${targets[@]}"; do
    read -r name _ <<<"$row"
    if grep -q "^$name:" <<<"$available"; then
        cmake --build "$build" --target "$name" -j2
        built+=("$name")
    else
        echo "fuzz: $name is not part of this build" >&2
        status=1
    fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for row in "${targets[@]}"; do
    # Split without globbing: a "*.zip" lying at the top of the tree must not
    # stand in for the pattern.
    read -r name folder patterns <<<"$row"
    read -r -a patternList <<<"$patterns"
    [[ " ${built[*]-} " == *" $name "* ]] || continue
    binary="$(find "$build" -type f -name "$name" -perm -u+x | head -n1)"
    [ -n "$binary" ] || { echo "fuzz: $name was built but not found" >&2; status=1; continue; }
    corpus="$work/$name-corpus"
    crashes="$build/crashes/$name"
    mkdir -p "$corpus" "$crashes"
    if [[ "$folder" == -* ]]; then
        folder="${folder#-}"
    elif [ -d "$fixtures/$folder" ]; then
        for p in "${patternList[@]}"; do
            find "$fixtures/$folder" -maxdepth 1 -type f -name "$p" -exec cp {} "$corpus/" \;
        done
    elif [ "${STAVEMERE_REQUIRE_FIXTURES:-OFF}" = ON ]; then
        echo "fuzz: no seeds for $name: $fixtures/$folder is absent" >&2
        status=1
        continue
    else
        echo "fuzz: no fixture seeds for $name ($fixtures/$folder is absent)"
    fi
    # Archives of the methods the fixtures do not hold.
    if [ -d "tests/fuzz/seeds/$folder" ]; then
        for p in "${patternList[@]}"; do
            find "tests/fuzz/seeds/$folder" -maxdepth 1 -type f -name "$p" -exec cp {} "$corpus/" \;
        done
    fi
    # The ZIP reader may reserve an entry's window up front when it fits in half the
    # machine's memory (an LZMA entry claiming 4 GiB reserves up to that); only the
    # pages its output reaches are used, so the memory actually held stays under
    # -rss_limit_mb while one reservation may pass it.
    extra=()
    [ "$name" = zip_fuzz ] && extra=(-malloc_limit_mb=5120)
    echo "fuzz: $name for ${seconds}s with $(find "$corpus" -type f | wc -l) seeds"
    if ! ASAN_OPTIONS=detect_leaks=1 "$binary" "$corpus" -max_total_time="$seconds" -timeout=25 \
        -rss_limit_mb=2048 "${extra[@]}" -artifact_prefix="$crashes/" -print_final_stats=1 >"$work/$name.log" 2>&1; then
        # Kept in the tree too, where the replay test runs it from now on.
        regressions="tests/fuzz/regressions/$name"
        mkdir -p "$regressions"
        find "$crashes" -maxdepth 1 -type f -newer "$work" -exec cp {} "$regressions/" \;
        echo "fuzz: $name found a problem; input kept in $crashes/ and $regressions/ (commit it with the fix)" >&2
        tail -n 60 "$work/$name.log" >&2
        status=1
    else
        grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$work/$name.log" || true
    fi
done
exit $status

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Stavemere and runs every test. With --sanitize the build uses
# AddressSanitizer and UndefinedBehaviorSanitizer (folder
# build-sanitize); with --thread, ThreadSanitizer for the ZIP library, the
# jobs and one progress window that retries a password (folder build-tsan). STAVEMERE_REQUIRE_FIXTURES=ON makes missing
# fixtures or peer tools fail instead of skip, as CI has it. What the build
# needs is installed by scripts/install-deps.sh, once (README, .ci/run).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
args=()
filter=()
case "${1:-}" in
--sanitize)
    build="build-sanitize"
    args=(-DSTAVEMERE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
    ;;
--thread)
    build="build-tsan"
    args=(-DSTAVEMERE_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug)
    filter=(-L '^(zip|jobs)$')
    ;;
esac
args+=(-DSTAVEMERE_REQUIRE_FIXTURES="${STAVEMERE_REQUIRE_FIXTURES:-OFF}")
[ -n "${STAVEMERE_WERROR:-}" ] && args+=(-DSTAVEMERE_WERROR="$STAVEMERE_WERROR")
cmake -S . -B "$build" -G Ninja "${args[@]}" >/dev/null
if [ "$build" = build-tsan ]; then
    # Only what the threaded code runs in: the ZIP library, the jobs, and the
    # window that runs a job on its thread.
    cmake --build "$build" --target test_zip test_jobs test_jobrunner unrar
else
    cmake --build "$build"
fi
export QT_QPA_PLATFORM=offscreen
# The sanitizer run looks for leaks in every test program and in the program
# the tests start; suppressions cover only third-party libraries.
export ASAN_OPTIONS="detect_leaks=1"
LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0"
export LSAN_OPTIONS
# Qt is not built with ThreadSanitizer: the suppressions leave out only the
# calls Qt's own libraries make into the runtime (its signals between threads
# included); every access of our own code is checked.
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$(pwd)/scripts/tsan.supp"
export TSAN_OPTIONS
log="$build/Testing/full-output.log"
mkdir -p "$build/Testing"
status=0
# A private session bus, so launcher and file-manager messages are really sent.
dbus-run-session -- ctest --test-dir "$build" --output-on-failure -j2 --output-log "$log" "${filter[@]}" || status=$?
if [ "$build" = build-tsan ]; then
    # The window's side of the job thread: progress, a wrong password and a
    # retry, a Cancel.
    dbus-run-session -- ctest --test-dir "$build" --output-on-failure --output-log "$build/Testing/window-output.log" \
        -R '^ProgressWindow\.(PasswordLoopRetriesUntilTheRightPassword|CancelDuringAJobIsSilentAndLeavesNoPartialFile)$' ||
        status=$?
    cat "$build/Testing/window-output.log" >>"$log"
fi
cp "$build/Testing/Temporary/LastTest.log" "$build/Testing/reasons.log"
# What did not run, and why: gtest prints the reason after "Skipped". The
# listing is for reading only; it never changes the outcome.
skipped=$(grep -c '(Skipped)$' "$log" || true)
echo "tests skipped: $skipped"
if [ "$skipped" -gt 0 ]; then
    { grep -A1 -E ': Skipped$' "$build/Testing/reasons.log" || true; } | grep -v -E ': Skipped$|^--$' |
        sort | uniq -c | sort -rn | sed 's/^/  /' || true
fi
exit $status

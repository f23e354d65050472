#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: first the ordinary build, then the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer (the unit tests built with
# them, the end-to-end tests of the ordinary build run against the sanitized program).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"
"$root/scripts/build.sh" asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"
TESSAVORIN_TEST_PROGRAM="$root/build-asan/tessavorin" \
  ctest --test-dir "$root/build" --output-on-failure -j "$jobs" -L e2e

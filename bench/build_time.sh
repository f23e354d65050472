#!/usr/bin/env bash
# Cost of a clean build of every target (the program and all tests): configures a fresh tree
# the way scripts/build.sh does, builds it with a fixed number of jobs, and prints the wall
# time and the CPU time (user + system) of the build step. No compiler cache is used, so the
# figures compare between machines and between changes.
# Usage: bench/build_time.sh [release|asan] [RUNS] [JOBS]   (defaults: release 1 2)
# Extra configure options can be given in BENCH_CMAKE_ARGS (for trying a change).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
runs=${2:-1}
jobs=${3:-2}
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DTESSAVORIN_SANITIZE=ON -DTESSAVORIN_E2E_TESTS=OFF) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
read -r -a extra <<<"${BENCH_CMAKE_ARGS:-}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A compiler cache would measure the cache, not the build.
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER

for ((run = 1; run <= runs; run++)); do
  dir="$work/build-$run"
  cmake -S "$root" -B "$dir" -G Ninja -DTESSAVORIN_WERROR=ON "${flags[@]}" "${extra[@]}" >/dev/null
  /usr/bin/time -f '%e %U %S' -o "$work/time" cmake --build "$dir" -j "$jobs" >"$work/log" 2>&1 || {
    tail -n 40 "$work/log" >&2
    exit 1
  }
  read -r wall user sys <"$work/time"
  printf '%s build, %s jobs, run %d: wall %6.1f s  cpu %7.1f s (user %.1f, sys %.1f)\n' \
    "$kind" "$jobs" "$run" "$wall" "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" \
    "$user" "$sys"
  rm -rf "$dir"
done

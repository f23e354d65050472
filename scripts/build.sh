#!/usr/bin/env bash
# Configures and builds one build tree: every target, or only the targets named.
# Usage: scripts/build.sh [release|asan] [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
shift $(($# > 0 ? 1 : 0))
targets=()
for target in "$@"; do targets+=(--target "$target"); done
case "$kind" in
  release) dir="$root/build"; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  # The end-to-end tests are not built here: the ordinary build's run against this program.
  asan) dir="$root/build-asan"
        flags=(-DCMAKE_BUILD_TYPE=Debug -DTESSAVORIN_SANITIZE=ON -DTESSAVORIN_E2E_TESTS=OFF) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$dir" -G Ninja -DTESSAVORIN_WERROR=ON "${flags[@]}" >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}" "${targets[@]}"

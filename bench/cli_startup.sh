#!/usr/bin/env bash
# Start-up cost of the program: whole-process time of `tessavorin version` and
# `tessavorin --help` against a trivial C program that only exits, printed as ratios.
# Usage: bench/cli_startup.sh [RUNS]   (hyperfine is used when installed)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-300}

"$root/scripts/build.sh" release >/dev/null
bin="$root/build/tessavorin"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'int main(void) { return 0; }\n' >"$work/trivial.c"
cc -O2 -o "$work/trivial" "$work/trivial.c"

if command -v hyperfine >/dev/null 2>&1; then
  hyperfine -N --warmup 20 --runs "$runs" \
    "$work/trivial" "$bin version" "$bin --help"
  exit 0
fi

# Mean wall time of one run in microseconds, over $runs runs after a short warm-up.
measure() {
  local i start end
  for ((i = 0; i < 20; i++)); do "$@" >/dev/null 2>&1 || true; done
  start=$(date +%s%N)
  for ((i = 0; i < runs; i++)); do "$@" >/dev/null 2>&1 || true; done
  end=$(date +%s%N)
  echo $(((end - start) / runs / 1000))
}

base=$(measure "$work/trivial")
version=$(measure "$bin" version)
help=$(measure "$bin" --help)
printf '%-24s %8s us\n' "trivial C program" "$base"
printf '%-24s %8s us  (%s x)\n' "tessavorin version" "$version" \
  "$(awk -v a="$version" -v b="$base" 'BEGIN { printf "%.2f", a / b }')"
printf '%-24s %8s us  (%s x)\n' "tessavorin --help" "$help" \
  "$(awk -v a="$help" -v b="$base" 'BEGIN { printf "%.2f", a / b }')"

#!/usr/bin/env bash
# Quick start: installs what is missing, builds, and runs the program.
# Arguments are passed to tessavorin (default: --help).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
if [[ $# -eq 0 ]]; then set -- --help; fi
exec "$root/build/tessavorin" "$@"

#!/usr/bin/env bash
# Quick start: installs what is missing, builds the program (not the tests: scripts/test.sh
# builds those), and runs it. Arguments are passed to tessavorin (default: --help).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release tessavorin
if [[ $# -eq 0 ]]; then set -- --help; fi
exec "$root/build/tessavorin" "$@"

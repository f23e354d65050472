# Sourced by the bench scripts: the repository root, the release program ($bin, built first) and
# a scratch directory ($work) removed at exit together with the server a script started
# ($server_pid).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/build.sh" release >/dev/null
bin="$root/build/tessavorin"

work=$(mktemp -d)
server_pid=
cleanup() {
  if [[ -n "$server_pid" ]]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Runs a fake-service program (the command given) that prints its base URL and serves until its
# standard input closes; sets $server_pid and $base.
start_fake_service() {
  mkfifo "$work/control"
  "$@" <"$work/control" >"$work/url" &
  server_pid=$!
  exec 3>"$work/control"
  for ((i = 0; i < 100; i++)); do [[ -s "$work/url" ]] && break; sleep 0.1; done
  base=$(head -n1 "$work/url")
  [[ -n "$base" ]] || { echo "the fake service did not start" >&2; exit 1; }
}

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

# Builds $work/stand_in, the stand-in service for start_fake_service, from the shared
# bench/stand_in_server.cpp and the script's own replies read as C++ from standard input: the
# definition of `bool add_replies(FakeService& service, const std::vector<std::string>& args)`
# (declared in bench/stand_in_server.hpp, which the text includes), called with the program's
# arguments.
build_stand_in_server() {
  cat >"$work/replies.cpp"
  c++ -std=c++23 -O2 -I"$root" "$root/bench/stand_in_server.cpp" "$work/replies.cpp" \
    "$root/build/libtessavorin_test_support.a" $(pkg-config --libs fmt) -lgtest -lpthread \
    -o "$work/stand_in"
}

# Runs a command with standard output discarded under GNU time and prints one row: LABEL, wall
# seconds, peak resident KiB and the outcome ("exit N", with the last line of standard error when
# N is not 0). The header row is the script's own.
timed_row() {
  local label=$1 status=0 seconds peak outcome
  shift
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || status=$?
  read -r seconds peak < <(tail -n1 "$work/time")
  outcome="exit $status"
  [[ $status -ne 0 ]] && outcome+=": $(tail -n1 "$work/err" | sed 's/^ *[0-9]*: *//')"
  printf '%-34s %8s %12s  %s\n' "$label" "$seconds" "$peak" "$outcome"
}

# Builds $work/firstbyte: `firstbyte RUNS COMMAND...` runs the command RUNS times with standard
# output on a pipe and prints the median and mean time (ms) from start to the first byte on that
# pipe and to the command's exit: "first-median first-mean total-median total-mean".
build_first_byte_timer() {
  cat >"$work/firstbyte.c" <<'EOF'
/* Runs a command RUNS times with standard output on a pipe and prints the median and mean time
   (ms) from start to the first byte on that pipe and to the command's exit. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int cmp(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return x < y ? -1 : x > y;
}

int main(int argc, char **argv) {
  int runs = atoi(argv[1]);
  char **cmd = argv + 2;
  double *first = calloc((size_t)runs, sizeof *first), *total = calloc((size_t)runs, sizeof *total);
  for (int i = 0; i < runs; ++i) {
    int p[2];
    if (pipe(p) != 0) return 1;
    double start = now_ms();
    pid_t pid = fork();
    if (pid == 0) {
      dup2(p[1], 1);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      close(p[0]);
      close(p[1]);
      execvp(cmd[0], cmd);
      _exit(127);
    }
    close(p[1]);
    char buf[4096];
    ssize_t n;
    first[i] = -1;
    while ((n = read(p[0], buf, sizeof buf)) > 0) {
      if (first[i] < 0) first[i] = now_ms() - start;
    }
    close(p[0]);
    int status;
    waitpid(pid, &status, 0);
    total[i] = now_ms() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || first[i] < 0) {
      fprintf(stderr, "%s failed (status %d)\n", cmd[0], status);
      return 1;
    }
  }
  double fs = 0, ts = 0;
  for (int i = 0; i < runs; ++i) fs += first[i], ts += total[i];
  qsort(first, (size_t)runs, sizeof *first, cmp);
  qsort(total, (size_t)runs, sizeof *total, cmp);
  printf("%.2f %.2f %.2f %.2f\n", first[runs / 2], fs / runs, total[runs / 2], ts / runs);
  return 0;
}
EOF
  cc -O2 -o "$work/firstbyte" "$work/firstbyte.c"
}

# Times two commands with $work/firstbyte after a short warm-up and prints the comparison:
# compare_first_byte RUNS OURS_LABEL OURS_ARRAY CURL_ARRAY (the arrays by name).
compare_first_byte() {
  local runs=$1 label=$2
  local -n ours=$3 theirs=$4
  local t_first t_first_mean t_total t_total_mean c_first c_first_mean c_total c_total_mean
  for _ in 1 2 3; do "${ours[@]}" >/dev/null 2>&1; "${theirs[@]}" >/dev/null 2>&1; done
  read -r t_first t_first_mean t_total t_total_mean < <("$work/firstbyte" "$runs" "${ours[@]}")
  read -r c_first c_first_mean c_total c_total_mean < <("$work/firstbyte" "$runs" "${theirs[@]}")
  printf '%-28s %14s %14s\n' "" "first byte ms" "total ms"
  printf '%-28s %7s (%5s) %7s (%5s)   median (mean)\n' "curl -N" "$c_first" "$c_first_mean" \
    "$c_total" "$c_total_mean"
  printf '%-28s %7s (%5s) %7s (%5s)\n' "$label" "$t_first" "$t_first_mean" "$t_total" \
    "$t_total_mean"
  awk -v t="$t_first" -v c="$c_first" -v tt="$t_total" -v ct="$c_total" 'BEGIN {
    printf "first byte: %+.2f ms over curl (%.2f x); total: %+.2f ms (%.2f x)\n",
           t - c, t / c, tt - ct, tt / ct }'
}

# The API key of the logged-in profile that log_in_to_fake_service writes.
bench_key=tsk_bench_0123456789abcdef

# Points the program at the fake service: a configuration directory in $work whose active
# profile `default` is logged in with the API key $bench_key against the base URL given (by
# default $base); any further arguments are added as lines of the profile's configuration
# (e.g. 'workspace = "w1"').
log_in_to_fake_service() {
  local url=${1:-$base}
  if (($# > 0)); then shift; fi
  export TESSAVORIN_CONFIG_DIR="$work/config"
  mkdir -p "$TESSAVORIN_CONFIG_DIR"
  printf '[profiles.default]\napi_key = "%s"\nlogin_method = "api_key"\n' "$bench_key" \
    >"$TESSAVORIN_CONFIG_DIR/credentials.toml"
  chmod 600 "$TESSAVORIN_CONFIG_DIR/credentials.toml"
  printf 'active_profile = "default"\n\n[profiles.default]\nbase_url = "%s"\n' "$url" \
    >"$TESSAVORIN_CONFIG_DIR/config.toml"
  if (($# > 0)); then printf '%s\n' "$@" >>"$TESSAVORIN_CONFIG_DIR/config.toml"; fi
}

#!/usr/bin/env bash
# Time to the first printed token of a streamed model reply: `tessavorin router chat --stream`
# against `curl -N` reading the same event stream from a local gateway stand-in, in one run.
#
# The stand-in (a small C server built here) answers every POST with an event stream: the head
# at once, the first token after FIRST_MS, then TOKENS more tokens every GAP_MS, then [DONE].
# For each client the time from process start to the first byte on its standard output and to
# its exit are measured. The first-token gap between the two is the program's own cost (start-up,
# configuration, request, event parsing); the total time shows that the rest of the reply is
# printed as it arrives rather than at the end.
#
# Usage: bench/router_stream.sh [RUNS] [FIRST_MS] [TOKENS] [GAP_MS]
set -euo pipefail
runs=${1:-30}
first_ms=${2:-0}
tokens=${3:-20}
gap_ms=${4:-10}

command -v curl >/dev/null 2>&1 || { echo "curl is needed for the comparison" >&2; exit 1; }
source "$(dirname "$0")/common.sh"

cat >"$work/server.c" <<'EOF'
/* A gateway stand-in: every request gets a close-delimited text/event-stream reply. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static void sleep_ms(long ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {}
}

static int send_all(int fd, const char *s, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, s, n);
    if (w <= 0) return -1;
    s += w;
    n -= (size_t)w;
  }
  return 0;
}

/* Reads the head and the Content-Length body of one request. */
static int read_request(int fd) {
  char buf[65536];
  size_t have = 0;
  char *end = NULL;
  while (!end) {
    if (have == sizeof buf - 1) return -1;
    ssize_t r = read(fd, buf + have, sizeof buf - 1 - have);
    if (r <= 0) return -1;
    have += (size_t)r;
    buf[have] = 0;
    end = strstr(buf, "\r\n\r\n");
  }
  long length = 0;
  for (char *line = buf; line && line < end; line = strstr(line, "\r\n")) {
    if (line != buf) line += 2;
    if (strncasecmp(line, "content-length:", 15) == 0) length = atol(line + 15);
  }
  long body = (long)(have - (size_t)(end + 4 - buf));
  while (body < length) {
    ssize_t r = read(fd, buf, sizeof buf);
    if (r <= 0) return -1;
    body += r;
  }
  return 0;
}

int main(int argc, char **argv) {
  long first_ms = atol(argv[1]), tokens = atol(argv[2]), gap_ms = atol(argv[3]);
  signal(SIGPIPE, SIG_IGN);
  int ls = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  struct sockaddr_in a = {0};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(ls, (struct sockaddr *)&a, sizeof a) != 0 || listen(ls, 16) != 0) return 1;
  socklen_t len = sizeof a;
  getsockname(ls, (struct sockaddr *)&a, &len);
  printf("%d\n", ntohs(a.sin_port));
  fflush(stdout);
  for (;;) {
    int fd = accept(ls, NULL, NULL);
    if (fd < 0) continue;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (read_request(fd) == 0) {
      const char *head =
          "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
          "Connection: close\r\n\r\n";
      send_all(fd, head, strlen(head));
      sleep_ms(first_ms);
      char event[256];
      for (long i = 0; i <= tokens; ++i) {
        if (i > 0) sleep_ms(gap_ms);
        int n = snprintf(event, sizeof event,
                         "data: {\"choices\":[{\"delta\":{\"content\":\"tok%ld \"}}]}\n\n", i);
        if (send_all(fd, event, (size_t)n) != 0) break;
      }
      send_all(fd, "data: [DONE]\n\n", 14);
    }
    close(fd);
  }
}
EOF


cc -O2 -o "$work/server" "$work/server.c"
build_first_byte_timer

"$work/server" "$first_ms" "$tokens" "$gap_ms" >"$work/port" &
server_pid=$!
for _ in $(seq 50); do [[ -s "$work/port" ]] && break; sleep 0.05; done
port=$(cat "$work/port")
base="http://127.0.0.1:$port"

# A logged-in profile for the program, as `auth login` writes it.
log_in_to_fake_service

body='{"messages":[{"content":"hi","role":"user"}],"model":"m","stream":true}'

tsv=("$bin" router chat hi --model m --stream)
crl=(curl -sS -N -X POST -H "authorization: Bearer $bench_key"
     -H "content-type: application/json" -H "accept: text/event-stream"
     --data "$body" "$base/router/openai/v1/chat/completions")
echo "stream: first token after ${first_ms} ms, then ${tokens} tokens every ${gap_ms} ms; ${runs} runs"
compare_first_byte "$runs" "tessavorin router chat" tsv crl

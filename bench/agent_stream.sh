#!/usr/bin/env bash
# Time to the first printed text of a streamed agent reply: `tessavorin agent send --stream`
# against `curl -N` reading the same event stream, both from the test suite's fake service, in
# one run.
#
# The fake service answers every `message:stream` POST with an event stream: the head at once,
# a status update carrying the first piece of text after FIRST_MS, then TOKENS more pieces every
# GAP_MS, then the completed state. For each client the time from process start to the first
# byte on its standard output and to its exit are measured. The first-byte gap between the two is
# the program's own cost (start-up, configuration, workspace, request, frame parsing); the total
# shows that the reply is printed as it arrives rather than at the end.
#
# Usage: bench/agent_stream.sh [RUNS] [FIRST_MS] [TOKENS] [GAP_MS]
set -euo pipefail
runs=${1:-30}
first_ms=${2:-0}
tokens=${3:-20}
gap_ms=${4:-10}

command -v curl >/dev/null 2>&1 || { echo "curl is needed for the comparison" >&2; exit 1; }
source "$(dirname "$0")/common.sh"

path=/api/v3/workspaces/w1/agents/a1/a2a/message:stream

# The fake service: `stand_in PATH FIRST_MS TOKENS GAP_MS`.
build_stand_in_server <<'EOF'
#include <utility>

#include "bench/stand_in_server.hpp"

std::string update(const std::string& state, const std::string& text) {
  std::string status = "{\"state\":\"" + state + "\"";
  if (!text.empty()) status += ",\"message\":{\"parts\":[{\"text\":\"" + text + "\"}]}";
  status += "}";
  return "data: {\"statusUpdate\":{\"taskId\":\"t1\",\"contextId\":\"c1\",\"status\":" + status +
         "}}\n\n";
}

bool add_replies(FakeService& service, const std::vector<std::string>& args) {
  if (args.size() != 4) return false;
  const long first_ms = std::stol(args[1]), tokens = std::stol(args[2]),
             gap_ms = std::stol(args[3]);
  std::vector<std::pair<Ms, std::string>> chunks;
  for (long i = 0; i <= tokens; ++i) {
    chunks.emplace_back(Ms{i == 0 ? first_ms : gap_ms},
                        update("TASK_STATE_WORKING", "tok" + std::to_string(i) + " "));
  }
  chunks.emplace_back(Ms{0}, update("TASK_STATE_COMPLETED", ""));
  service.on("POST", args[0], Reply::sse(std::move(chunks)));
  return true;
}
EOF
build_first_byte_timer

start_fake_service "$work/stand_in" "$path" "$first_ms" "$tokens" "$gap_ms"

# A logged-in profile that remembers the agent's workspace, as `auth login` and `workspace use`
# write it.
log_in_to_fake_service "$base" 'workspace = "w1"'

body='{"message":{"role":"ROLE_USER","messageId":"cli-0-0-0","parts":[{"text":"hi"}]}}'

tsv=("$bin" agent send a1 --text hi --stream)
crl=(curl -sS -N -X POST -H "authorization: Bearer $bench_key" -H "content-type: application/json"
     -H "accept: text/event-stream" --data "$body" "$base$path")
"${tsv[@]}" >/dev/null 2>"$work/err" || {
  cat "$work/err" >&2
  echo "tessavorin agent send --stream failed" >&2
  exit 1
}
echo "stream: first text after ${first_ms} ms, then ${tokens} pieces every ${gap_ms} ms; ${runs} runs"
compare_first_byte "$runs" "tessavorin agent send" tsv crl

#!/usr/bin/env bash
# What a huge event-stream line or event costs: `tessavorin agent send --stream` against a local
# fake service whose stream holds, after a first frame of reply text, one data line of LINE_MB
# MiB, or one event of EVENT_MB data lines of 1 MiB each, beside the same command against a
# small stream. Each run's wall time, peak resident memory and outcome are printed; the program
# refuses a line or an event past its 16 MiB limit without reading on, so the huge streams
# should cost about the limit plus a little over the small one.
# Usage: bench/stream_limit.sh [LINE_MB] [EVENT_MB]   (defaults 60 and 40)
# Needs the release build's libraries and GNU time (/usr/bin/time).
set -euo pipefail
line_mb=${1:-60}
event_mb=${2:-40}

command -v /usr/bin/time >/dev/null 2>&1 || { echo "missing: /usr/bin/time" >&2; exit 1; }
source "$(dirname "$0")/common.sh"

# The fake service: the three streams, each the reply of an agent of its own.
build_stand_in_server <<'EOF_CPP'
#include "bench/stand_in_server.hpp"

bool add_replies(FakeService& service, const std::vector<std::string>& args) {
  if (args.size() != 2) return false;
  const long line_mb = std::stol(args[0]), event_mb = std::stol(args[1]);
  auto at = [](const std::string& agent) {
    return "/api/v3/workspaces/w1/agents/" + agent + "/a2a/message:stream";
  };
  const std::string first =
      "data: {\"statusUpdate\":{\"taskId\":\"t1\",\"contextId\":\"c1\",\"status\":{\"state\":"
      "\"TASK_STATE_WORKING\",\"message\":{\"parts\":[{\"text\":\"Hello\"}]}}}}\n\n";
  const std::string done =
      "data: {\"statusUpdate\":{\"taskId\":\"t1\",\"contextId\":\"c1\",\"status\":{\"state\":"
      "\"TASK_STATE_COMPLETED\"}}}\n\n";
  const std::string mib(1 << 20, 'x');

  service.on("POST", at("small"), Reply::sse({{Ms{0}, first + done}}));

  std::vector<std::pair<Ms, std::string>> line = {{Ms{0}, first + "data: "}};
  for (long i = 0; i < line_mb; ++i) line.emplace_back(Ms{0}, mib);
  line.emplace_back(Ms{0}, "\n\n" + done);
  service.on("POST", at("line"), Reply::sse(std::move(line)));

  std::vector<std::pair<Ms, std::string>> event = {{Ms{0}, first}};
  for (long i = 0; i < event_mb; ++i) event.emplace_back(Ms{0}, "data: " + mib + "\n");
  event.emplace_back(Ms{0}, "\n" + done);
  service.on("POST", at("event"), Reply::sse(std::move(event)));
  return true;
}
EOF_CPP

start_fake_service "$work/stand_in" "$line_mb" "$event_mb"
log_in_to_fake_service "$base" 'workspace = "w1"'

printf '%-34s %8s %12s  %s\n' "stream" "seconds" "peak KiB" "outcome"
timed_row "small" "$bin" agent send small --text hi --stream
timed_row "one line of $line_mb MiB" "$bin" agent send line --text hi --stream
timed_row "one event of $event_mb MiB" "$bin" agent send event --text hi --stream

#!/usr/bin/env bash
# What a huge JSON reply costs: `tessavorin opendata list` against a local fake service whose
# reply is REPLY_MB MiB of JSON, once with its length announced and once chunked without one,
# beside the same command against a small reply. Each run's wall time and peak resident memory
# are printed; the program refuses a reply past its 16 MiB limit, so the huge replies should
# cost about what the small one costs (announced) or the limit plus a little (chunked).
# Usage: bench/big_reply.sh [REPLY_MB]   (default 100)
# Needs the release build's libraries and GNU time (/usr/bin/time).
set -euo pipefail
reply_mb=${1:-100}

command -v /usr/bin/time >/dev/null 2>&1 || { echo "missing: /usr/bin/time" >&2; exit 1; }
source "$(dirname "$0")/common.sh"

# The fake service: the three replies, each under a base path of its own.
build_stand_in_server <<'EOF'
#include "bench/stand_in_server.hpp"

bool add_replies(FakeService& service, const std::vector<std::string>& args) {
  if (args.size() != 1) return false;
  const std::uint64_t megabytes = std::stoull(args[0]);
  service.on("GET", "/small/api/v1/industry-opendata",
             Reply::envelope_text(R"([{"id":"industry/1","name":"Industry 1"}])"));
  Reply announced = Reply::json(200, std::string(1 << 20, '7'));
  announced.body_repeat = megabytes;
  service.on("GET", "/announced/api/v1/industry-opendata", announced);
  Reply chunked = announced;
  chunked.headers.emplace_back("Transfer-Encoding", "chunked");
  service.on("GET", "/chunked/api/v1/industry-opendata", chunked);
  return true;
}
EOF

start_fake_service "$work/stand_in" "$reply_mb"

printf '%-34s %8s %12s  %s\n' "reply" "seconds" "peak KiB" "outcome"
for kind in small announced chunked; do
  log_in_to_fake_service "$base/$kind"
  label=$kind
  [[ $kind != small ]] && label="$kind $reply_mb MiB"
  timed_row "$label" "$bin" opendata list
done

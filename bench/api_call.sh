#!/usr/bin/env bash
# The cost of talking to the service, against plain curl on the same local fake service:
#   1. one API call end to end: `tessavorin opendata list` (start-up, configuration, request,
#      envelope and record decoding, pretty JSON) against `curl` fetching the same URL with the
#      same authorization header, whole-process wall time, printed as a ratio;
#   2. a large download streamed through the program's download code (fetch_download into a
#      DownloadSink, as the download commands use it) against `curl -o`: wall time and peak
#      resident memory of each.
# Usage: bench/api_call.sh [RUNS]   (DOWNLOAD_MB sets the download size, default 256)
# Needs the release build's libraries, curl and GNU time (/usr/bin/time); hyperfine is used for
# the timings when installed.
set -euo pipefail
runs=${1:-200}
download_mb=${DOWNLOAD_MB:-256}

source "$(dirname "$0")/common.sh"
for tool in curl /usr/bin/time; do
  command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool" >&2; exit 1; }
done

# The fake service: the list that `opendata list` fetches and a file of DOWNLOAD_MB MiB.
build_stand_in_server <<'EOF'
#include <nlohmann/json.hpp>

#include "bench/stand_in_server.hpp"

bool add_replies(FakeService& service, const std::vector<std::string>& args) {
  if (args.size() != 1) return false;
  const std::size_t download_bytes = std::stoull(args[0]);
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (int i = 0; i < 20; ++i) {
    list.push_back({{"id", "industry/" + std::to_string(i)},
                    {"name", "Industry " + std::to_string(i)},
                    {"description", "Open data of industry " + std::to_string(i)},
                    {"region", "global"}});
  }
  service.on("GET", "/api/v1/industry-opendata", Reply::envelope(list));
  Reply file;
  file.headers = {{"Content-Type", "application/octet-stream"},
                  {"Content-Disposition", "attachment; filename=\"big.bin\""}};
  file.body.assign(download_bytes, 'x');
  service.on("GET", "/bench/download", std::move(file));
  return true;
}
EOF

# The downloader: `download BASE_URL DIR` fetches the file through the program's download code.
cat >"$work/download.cpp" <<'EOF'
#include <iostream>
#include <string>

#include "client/api_client.hpp"
#include "client/download.hpp"
#include "output/download_sink.hpp"

using namespace tessavorin;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: download BASE_URL DIR\n";
    return 2;
  }
  auto client = build_api_client(argv[1], "tsk_bench_0123456789abcdef");
  if (!client) return 1;
  auto sink = DownloadSink::open(argv[2], "bench", true);
  if (!sink) return 1;
  auto result = fetch_download(*client, "/bench/download", {},
                               [&](std::string_view bytes) { return sink->write(bytes); });
  if (!result) {
    std::cerr << result.error().message() << "\n";
    return 1;
  }
  if (!sink->commit(result->file_name)) return 1;
  return 0;
}
EOF
c++ -std=c++23 -O2 -I"$root/core/src" -I"$root/cli/src" "$work/download.cpp" \
  "$root/build/libtessavorin_cli.a" "$root/build/libtessavorin_core.a" \
  $(pkg-config --libs libcurl libcrypto fmt tomlplusplus) -lpthread -lutil -o "$work/download"

start_fake_service "$work/stand_in" $((download_mb * 1024 * 1024))

# A logged-in profile for the program, as `auth login` writes it.
log_in_to_fake_service

url="$base/api/v1/industry-opendata"
"$bin" opendata list >/dev/null || { echo "tessavorin opendata list failed" >&2; exit 1; }

echo "== one API call end to end ($runs runs)"
if command -v hyperfine >/dev/null 2>&1; then
  hyperfine -N --warmup 20 --runs "$runs" \
    "curl -sS -H 'authorization: Bearer $bench_key' $url" "$bin opendata list"
else
  # Mean wall time of one run in microseconds, after a short warm-up.
  measure() {
    local i start end
    for ((i = 0; i < 20; i++)); do "$@" >/dev/null; done
    start=$(date +%s%N)
    for ((i = 0; i < runs; i++)); do "$@" >/dev/null; done
    end=$(date +%s%N)
    echo $(((end - start) / runs / 1000))
  }
  base_us=$(measure curl -sS -H "authorization: Bearer $bench_key" "$url")
  ours_us=$(measure "$bin" opendata list)
  printf '%-26s %8s us\n' "curl" "$base_us"
  printf '%-26s %8s us  (%s x)\n' "tessavorin opendata list" "$ours_us" \
    "$(awk -v a="$ours_us" -v b="$base_us" 'BEGIN { printf "%.2f", a / b }')"
fi

echo "== streamed download of $download_mb MiB"
mkdir -p "$work/ours" "$work/curl"
# Prints "seconds peak-KiB" of one run of the command.
measure_download() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null
  cat "$work/time"
}
read -r curl_s curl_kb < <(measure_download curl -sS -H "authorization: Bearer $bench_key" \
  -o "$work/curl/big.bin" "$base/bench/download")
read -r ours_s ours_kb < <(measure_download "$work/download" "$base" "$work/ours")
expected=$((download_mb * 1024 * 1024))
for f in "$work/curl/big.bin" "$work/ours/big.bin"; do
  size=$(stat -c %s "$f" 2>/dev/null || stat -f %z "$f")
  [[ "$size" == "$expected" ]] || { echo "$f: $size bytes, expected $expected" >&2; exit 1; }
done
printf '%-26s %6s s  %8s KiB peak\n' "curl -o" "$curl_s" "$curl_kb"
printf '%-26s %6s s  %8s KiB peak  (time %s x, memory %s x)\n' "download code" "$ours_s" \
  "$ours_kb" "$(awk -v a="$ours_s" -v b="$curl_s" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')" \
  "$(awk -v a="$ours_kb" -v b="$curl_kb" 'BEGIN { printf "%.2f", a / b }')"

#!/usr/bin/env bash
# What a large library upload costs: `tessavorin library upload` of a FILE_MB MiB file that the
# session splits into two parts, against a local stand-in of the API and of object storage
# (which reads each part and throws it away), beside `curl -T` sending the same file to the same
# storage in one PUT. Each run's wall time, throughput and peak resident memory are printed;
# parts are streamed from the file, so the program's peak memory should not grow with the part
# size and should stay near curl's.
# Usage: bench/library_upload.sh [FILE_MB]   (default 1024)
# Needs the release build's libraries, GNU time (/usr/bin/time) and curl.
set -euo pipefail
file_mb=${1:-1024}

for tool in /usr/bin/time curl; do
  command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool" >&2; exit 1; }
done
source "$(dirname "$0")/common.sh"

# The stand-in: the upload session (two parts of half the file each, pre-signed URLs on this
# server), the part PUTs (read to the end, discarded, answered with an ETag) and the completion.
cat >"$work/storage.cpp" <<'EOF'
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace {

bool send_all(int fd, const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    ssize_t n = ::send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

std::string reply(const std::string& body, const std::string& extra = "") {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + extra +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void serve(int fd, const std::string& base, std::uint64_t file_size) {
  thread_local char buffer[1 << 20];
  std::string pending;
  for (;;) {
    std::size_t head_end;
    while ((head_end = pending.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      pending.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string head = pending.substr(0, head_end);
    pending.erase(0, head_end + 4);
    std::uint64_t length = 0;
    if (auto at = head.find("ontent-Length: "); at != std::string::npos) {
      length = std::stoull(head.substr(at + 15));
    }
    // The body is counted and dropped, never kept.
    std::uint64_t taken = std::min<std::uint64_t>(length, pending.size());
    pending.erase(0, taken);
    while (taken < length) {
      ssize_t n = ::recv(fd, buffer, std::min<std::uint64_t>(sizeof buffer, length - taken), 0);
      if (n <= 0) return;
      taken += static_cast<std::uint64_t>(n);
    }
    std::string answer;
    if (head.starts_with("POST /api/v1/drives/items/upload ")) {
      const std::uint64_t first = file_size / 2;
      answer = reply(R"({"success":true,"data":{"upload_id":"bench","part_items":[)"
                     R"({"number":1,"size":)" + std::to_string(first) + R"(,"upload_url":")" +
                     base + R"(/storage/1?X-Amz-Signature=bench"},)"
                     R"({"number":2,"size":)" + std::to_string(file_size - first) +
                     R"(,"upload_url":")" + base + R"(/storage/2?X-Amz-Signature=bench"}]}})");
    } else if (head.starts_with("PUT /storage/")) {
      answer = reply("", "ETag: \"bench\"\r\n");
    } else {
      answer = reply(R"({"success":true,"data":{"uri":"u","item_id":"i","name":"n"}})");
    }
    if (!send_all(fd, answer)) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::uint64_t file_size = std::stoull(argv[1]);
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return 1;
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  std::cout << base << std::endl;
  // Serves until standard input closes.
  std::thread([] {
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    std::exit(0);
  }).detach();
  for (;;) {
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    std::thread([fd, base, file_size] {
      serve(fd, base, file_size);
      ::close(fd);
    }).detach();
  }
}
EOF
c++ -std=c++23 -O2 "$work/storage.cpp" -lpthread -o "$work/storage"

file="$work/upload.bin"
head -c "$((file_mb * 1024 * 1024))" /dev/urandom >"$file"
size=$(stat -c %s "$file")

start_fake_service "$work/storage" "$size"

log_in_to_fake_service

# One run of a command: its wall time, throughput and peak memory.
measure() {
  local label=$1
  shift
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" ||
    { echo "$label failed:" >&2; cat "$work/err" >&2; exit 1; }
  read -r seconds peak < <(tail -n1 "$work/time")
  printf '%-44s %8s %10s %12s\n' "$label" "$seconds" \
    "$(awk -v mb="$file_mb" -v s="$seconds" 'BEGIN { printf "%.0f", (s > 0 ? mb / s : 0) }')" "$peak"
}

printf '%-44s %8s %10s %12s\n' "upload of $file_mb MiB" "seconds" "MiB/s" "peak KiB"
measure "tessavorin library upload (2 parts)" "$bin" library upload "$file"
# Without "Expect:", curl waits a second for a "100 Continue" the stand-in never sends.
measure "curl -T (1 PUT)" curl -sS -f -H 'Expect:' -T "$file" "$base/storage/1?X-Amz-Signature=bench"

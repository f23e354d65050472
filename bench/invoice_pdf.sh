#!/usr/bin/env bash
# What a huge invoice PDF costs: `tessavorin billing invoice pdf` against a local fake service
# whose reply is PDF_MB MiB (default 1024), once into a file and once onto standard output,
# beside the same command for a small PDF. Each run's wall time and peak resident memory are
# printed; the body is streamed in small pieces, so the peak should not grow with the size.
# Usage: bench/invoice_pdf.sh [PDF_MB]
# Needs the release build's libraries and GNU time (/usr/bin/time).
set -euo pipefail
pdf_mb=${1:-1024}

command -v /usr/bin/time >/dev/null 2>&1 || { echo "missing: /usr/bin/time" >&2; exit 1; }
source "$(dirname "$0")/common.sh"

# The fake service: a small PDF and one of PDF_MB MiB.
build_stand_in_server <<'EOF'
#include "bench/stand_in_server.hpp"

bool add_replies(FakeService& service, const std::vector<std::string>& args) {
  if (args.size() != 1) return false;
  const std::uint64_t megabytes = std::stoull(args[0]);
  Reply small;
  small.headers = {{"Content-Type", "application/pdf"}};
  small.body = "%PDF-1.7 small";
  service.on("GET", "/admin/v1/billing/invoices/small/pdf", small);
  Reply big;
  big.headers = {{"Content-Type", "application/pdf"}};
  big.body = std::string(1 << 20, 'p');
  big.body_repeat = megabytes;
  service.on("GET", "/admin/v1/billing/invoices/big/pdf", big);
  return true;
}
EOF

start_fake_service "$work/stand_in" "$pdf_mb"

log_in_to_fake_service
mkdir -p "$work/out"

printf '%-34s %8s %12s  %s\n' "download" "seconds" "peak KiB" "outcome"
run() {
  timed_row "$1" "$bin" billing invoice pdf "$2" -o "$3" --force
  rm -f "$work/out/"*
}
run "small, to a file" small "$work/out/small.pdf"
run "$pdf_mb MiB, to a file" big "$work/out/big.pdf"
run "$pdf_mb MiB, to standard output" big -

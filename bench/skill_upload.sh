#!/usr/bin/env bash
# What a skill package upload costs in memory: `tessavorin skill upload` of the largest package
# (10 MiB) and of a tiny one, against a local stand-in of the API (the upload slot) and of object
# storage (reads the PUT and throws it away). The package is held in memory once and handed to
# the PUT without a copy, so the two peaks should differ by about 10 MiB (10240 KiB), not by a
# multiple of it.
# Usage: bench/skill_upload.sh
# Needs the release build's libraries, GNU time (/usr/bin/time) and python3.
set -euo pipefail

for tool in /usr/bin/time python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool" >&2; exit 1; }
done
source "$(dirname "$0")/common.sh"

cat >"$work/stand_in.py" <<'EOF'
import http.server, sys, threading

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, body=b""):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        base = "http://127.0.0.1:%d" % self.server.server_port
        self.reply(('{"success":true,"data":{"upload_url":"%s/storage/pkg.zip?X-Amz-Signature=b",'
                    '"s3_uri":"s3://bench/pkg.zip"}}' % base).encode())

    def do_PUT(self):
        left = int(self.headers.get("Content-Length", "0"))
        while left > 0:
            left -= len(self.rfile.read(min(left, 1 << 20)))
        self.reply()

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("http://127.0.0.1:%d" % server.server_port, flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
sys.stdin.read()  # serves until standard input closes
EOF

start_fake_service python3 "$work/stand_in.py"

log_in_to_fake_service

# A package of the given size: a ZIP signature, then random bytes.
package() {
  { printf 'PK\003\004'; head -c "$(($2 - 4))" /dev/urandom; } >"$1"
}
package "$work/large.zip" 10485760
package "$work/small.zip" 64

peak() {
  /usr/bin/time -f '%M' -o "$work/time" "$bin" skill upload "$1" >/dev/null 2>"$work/err" ||
    { echo "upload of $1 failed:" >&2; cat "$work/err" >&2; exit 1; }
  tail -n1 "$work/time"
}

small=$(peak "$work/small.zip")
large=$(peak "$work/large.zip")
printf '%-36s %12s\n' "skill upload" "peak KiB"
printf '%-36s %12s\n' "64-byte package" "$small"
printf '%-36s %12s\n' "10 MiB package" "$large"
printf '%-36s %12s\n' "difference (one copy is 10240)" "$((large - small))"

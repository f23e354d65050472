#include "output/error_report.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "client/redaction.hpp"
#include "support/core_error.hpp"

namespace tessavorin {

namespace {

// Appends `message`, putting `indent` before every line after the first.
void append_indented(std::string& out, std::string_view message, std::string_view indent) {
  std::size_t start = 0;
  while (true) {
    std::size_t nl = message.find('\n', start);
    if (nl == std::string_view::npos) {
      out.append(message.substr(start));
      return;
    }
    out.append(message.substr(start, nl + 1 - start));
    out.append(indent);
    start = nl + 1;
  }
}

}  // namespace

std::string format_error_report(const Error& error) {
  // Messages carry text the service sent (its messages, codes and bodies, URLs it redirected
  // to); none of it may act on the terminal, and none may show a secret value of this run (a
  // service may echo one) or the signature of a pre-signed URL.
  std::vector<std::string> chain = error.chain();
  for (std::string& link : chain) link = escape_controls(redact_shown_text(link));
  std::string out = "Error: ";
  out += chain.front();
  if (chain.size() > 1) {
    out += "\n\nCaused by:";
    if (chain.size() == 2) {
      out += "\n    ";
      append_indented(out, chain[1], "    ");
    } else {
      for (std::size_t i = 1; i < chain.size(); ++i) {
        out += fmt::format("\n{:>5}: ", i - 1);
        append_indented(out, chain[i], "       ");
      }
    }
  }
  out += '\n';
  return out;
}

void write_error_report(const Error& error) {
  std::string report = format_error_report(error);
  std::string_view rest = report;
  while (!rest.empty()) {
    ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nothing more can be said about a failed report
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace tessavorin

#include "output/notes.hpp"

#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

#include "client/redaction.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

// A header the reply carried, as a note shows it: a peer may repeat a secret of this run or a
// signed link there as anywhere else.
std::string shown_header_value(std::string_view value) { return redact_shown_text(value); }

}  // namespace

Result<void> write_stderr(std::string_view text) {
  if ((!text.empty() && std::fwrite(text.data(), 1, text.size(), stderr) != text.size()) ||
      std::fflush(stderr) != 0) {
    const int err = errno;
    std::clearerr(stderr);
    return std::unexpected(Error(
        CoreError(core_error::Io{"write standard error", "<stderr>", OsError::from_errno(err)})));
  }
  return {};
}

bool is_usable_etag(std::string_view value) { return text::is_printable_ascii(value); }

Result<void> write_etag_note(const std::optional<std::string>& etag) {
  // A value the terminal could act on, or that could not be typed back, is not shown at all.
  if (!etag || !is_usable_etag(*etag)) return {};
  return write_stderr(fmt::format("ETag: {}\n", shown_header_value(*etag)));
}

void write_trace_id_note(const std::optional<std::string>& trace_id) {
  if (trace_id) (void)write_stderr(fmt::format("X-Trace-ID: {}\n", shown_header_value(*trace_id)));
}

}  // namespace tessavorin

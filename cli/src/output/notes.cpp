#include "output/notes.hpp"

#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

#include "client/redaction.hpp"
#include "support/text.hpp"

namespace tessavorin {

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
  // A peer may repeat a secret of this run or a signed link in a header as anywhere else.
  return write_stderr(fmt::format("ETag: {}\n", redact_shown_text(*etag)));
}

void write_trace_id_note(const std::optional<std::string>& trace_id) {
  if (trace_id) (void)write_stderr(fmt::format("X-Trace-ID: {}\n", redact_shown_text(*trace_id)));
}

}  // namespace tessavorin

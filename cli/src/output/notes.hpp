#pragma once
// Notes on standard error that belong to a command's result rather than to its log: the
// "ETag: …" line of a read whose result a later `--if-match` guards.
//
//   TRY(print_json_value(read.record));   // the result first
//   TRY(write_etag_note(read.etag));      // then its ETag, for `scope set --if-match`
//
// A note is written after its result; a failed write of it (standard error on a full disk) is
// an ordinary error of the command, never an abort.

#include <optional>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace tessavorin {

// Writes the text on standard error at once. A failed write is `CoreError` `Io` with the action
// "write standard error" and the path "<stderr>".
Result<void> write_stderr(std::string_view text);

// Whether an ETag header value can be shown and typed back: every byte is a TAB or lies in 0x20
// to 0x7E (text::is_printable_ascii, the check every header shown to the user passes). The
// empty value counts.
bool is_usable_etag(std::string_view value);

// "ETag: {value}\n" on standard error, the value as received (quotes and a weak marker
// included), when there is one and it is usable; otherwise nothing.
Result<void> write_etag_note(const std::optional<std::string>& etag);

// "X-Trace-ID: {id}\n" on standard error when the gateway sent one. Best effort: the note is not
// part of the result, so a failed write of it is not reported.
void write_trace_id_note(const std::optional<std::string>& trace_id);

}  // namespace tessavorin

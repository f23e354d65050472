#pragma once
// The report of a failed command on standard error: the outermost message, then its causes.

#include <string>

#include "support/error.hpp"

namespace tessavorin {

// "Error: " and the outermost message; when the chain has more links, an empty line,
// "Caused by:" and one line per cause, outer to inner. A single cause is indented by four
// spaces; several are numbered from 0 (right-aligned in five characters, then ": "). The
// continuation lines of a multi-line cause are indented to line up with its first line.
// Control characters other than LF and TAB are shown escaped (`escape_controls`).
std::string format_error_report(const Error& error);

// Writes the report to standard error in one write; a failure to write is ignored.
void write_error_report(const Error& error);

}  // namespace tessavorin

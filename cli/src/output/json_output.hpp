#pragma once
// JSON on standard output, and text arguments read from a file or standard input.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// The pretty form of every JSON output: two-space indentation, non-ASCII kept as UTF-8, only
// the mandatory escapes, invalid UTF-8 replaced by U+FFFD, non-finite numbers as null. Members
// print in the order the value holds them: records hold declaration order, untyped values
// (record::parse_json, envelope data) hold sorted keys; use record::sort_keys on an untyped
// value built in code.
std::string format_json_pretty(const nlohmann::ordered_json& value);

// A floating-point number as the pretty form writes it: the shortest text that reads back to
// the same value ("1.5", "1e16", "1.5e-7", "100.0"); "null" when it is not finite. Records
// that turn a number into text use the same form.
using record::format_json_float;

// Writes the pretty form and one "\n" on standard output in one piece.
Result<void> print_json_value(const nlohmann::ordered_json& value);

// What a handler does with the value its call returns: prints it (print_json_value), or returns
// the call's failure under the operation's context (with_context).
//
//   return print_result(get_thing(client, id), fmt::format("get thing `{}`", id));
Result<void> print_result(CoreResult<nlohmann::ordered_json> result, std::string_view context);

// Writes the text on standard output and flushes it. A failed write (a closed pipe, a full
// disk) is `CoreError` `Io` with the action "write standard output" and the path "<stdout>".
Result<void> write_stdout(std::string_view text);

// The whole text of the file at `path`, or of standard input when `path` is exactly "-".
// No trimming and no size limit. Failures: "read {what} from standard input" or
// "read {what} {path}" over the operating system's error or "not valid UTF-8".
Result<std::string> read_text_arg(std::string_view path, std::string_view what);
// The whole text of the file at `path`, "-" being a file of that name like any other.
// Failures: "read {what} {path}" over the operating system's error or "not valid UTF-8".
Result<std::string> read_text_file(std::string_view path, std::string_view what);

}  // namespace tessavorin

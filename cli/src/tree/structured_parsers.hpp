#pragma once
// Value parsers for arguments that carry more than one plain text: JSON objects, comma lists
// and If-Match ETag lists. Like the text parsers, each is a pure function of the argument as
// typed and returns the typed value or a refusal message; in the messages a quoted argument is
// the whole argument as typed.

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tessavorin {

// A JSON object of texts, ordered by key (byte order).
using StringMap = std::map<std::string, std::string>;

// A JSON object whose members are all strings; an empty object passes. A name given twice keeps
// its last value.
std::expected<StringMap, std::string> parse_json_object_arg(std::string_view text);
// The name of a JSON kind in messages: "null", "a boolean", "a number", "a string", "an array"
// or "an object".
std::string_view json_kind_name(nlohmann::json::value_t kind);
// A JSON object with members of any kind, ordered by member name at every level.
std::expected<nlohmann::ordered_json, std::string> parse_any_json_object(std::string_view text);

// One step over the members of a parsed JSON object, in key order: yields (name, text) for a
// string member and advances `member`; a member of any other kind yields the refusal; nullopt
// at `end`.
std::optional<std::expected<std::pair<std::string, std::string>, std::string>>
next_string_map_entry(nlohmann::json::const_iterator& member, nlohmann::json::const_iterator end);

// Comma-separated entries, each trimmed, in order, duplicates kept; at least one.
std::expected<std::vector<std::string>, std::string> parse_comma_list(std::string_view text);

// The ETags of an If-Match list (the text after any `etag:` label), each trimmed; empty pieces
// are skipped, a quoted tag is kept, a bare one is quoted, a weak one (`W/...`) is refused.
std::expected<std::vector<std::string>, std::string> parse_if_match_etags(std::string_view text);
// The If-Match header value: a lone `*`, or the normalised ETags joined by ", ". Accepts the
// header line form `ETag: "..."` as printed by reads.
std::expected<std::string, std::string> parse_if_match_arg(std::string_view text);

// A `KEY=VALUE` text (`shape` names its form in messages, `key_name` its key): the trimmed key,
// which must not be empty ("{key_name} must not be empty in `{text}`"), and everything after the
// first "=", unchanged. Without a "=": "expected `{shape}`, found `{text}`".
std::expected<std::pair<std::string, std::string>, std::string> parse_keyed_pair(
    std::string_view text, std::string_view shape, std::string_view key_name);

}  // namespace tessavorin

/*
 * Parses structured arguments with nlohmann::json and plain text splitting. read_json_document is
 * the shared gate for both JSON parsers. Before parsing, it refuses a byte order mark and nesting
 * deeper than kMaxJsonDepth. It turns the reader's exceptions into "must be a JSON object: invalid
 * JSON: …" messages that leave out the quoted input. parse_json_object_arg walks the parsed object
 * with next_string_map_entry, while parse_any_json_object converts it whole. The comma-list,
 * If-Match and KEY=VALUE parsers split the text directly.
 */
#include "tree/structured_parsers.hpp"

#include <cstddef>

#include <fmt/format.h>

#include "support/error.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

using Json = nlohmann::json;  // objects held sorted by member name, a repeated name's last value

// Deeper documents are refused before they reach the JSON reader, whose recursion would
// otherwise run out of stack on a long enough argument of brackets.
constexpr std::size_t kMaxJsonDepth = 128;

std::string line_and_column(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return fmt::format("line {}, column {}", line, column);
}

// The byte offset at which the nesting of arrays and objects first exceeds the limit, if any.
std::optional<std::size_t> too_deep_at(std::string_view text) {
  // Tracks strings so brackets inside them don't count; a backslash skips the next byte so that \"
  // does not end the string. Stray closers never take the depth below zero. With 129 leading `[`,
  // the result is offset 128.
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

// The reader's description of a parse error: what went wrong and where, without the stretch of
// input the reader quotes (an argument may hold secrets).
std::string describe_parse_error(const Json::parse_error& error) {
  std::string_view what = error.what();
  std::string_view position;
  // "[json.exception.parse_error.101] parse error at line 1, column 4: syntax error ..."
  if (auto at = what.find(" at line "); at != std::string_view::npos) {
    if (auto colon = what.find(": ", at); colon != std::string_view::npos) {
      position = what.substr(at + 4, colon - at - 4);
      what.remove_prefix(colon + 2);
    }
  } else if (auto colon = what.find(": "); colon != std::string_view::npos) {
    what.remove_prefix(colon + 2);
  }
  if (auto quoted = what.find("; last read: '"); quoted != std::string_view::npos) {
    what = what.substr(0, quoted);
  }
  if (position.empty()) return std::string(what);
  return fmt::format("{} at {}", what, position);
}

std::expected<Json, std::string> read_json_document(std::string_view text) {
  auto invalid = [](std::string_view description) {
    return std::unexpected(fmt::format("must be a JSON object: invalid JSON: {}", description));
  };
  // The reader would skip a byte order mark; only whitespace may surround the document.
  if (text.starts_with("\xEF\xBB\xBF")) {
    return invalid(fmt::format("unexpected byte order mark at {}", line_and_column(text, 0)));
  }
  if (auto at = too_deep_at(text)) {
    return invalid(fmt::format("nesting deeper than {} levels at {}", kMaxJsonDepth,
                               line_and_column(text, *at)));
  }
  // parse_error and out_of_range are caught before the base exception type so that each gets its
  // own message.
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& error) {
    return invalid(describe_parse_error(error));
  } catch (const Json::out_of_range&) {
    // The reader's own text quotes the number.
    return invalid("number out of range");
  } catch (const Json::exception&) {
    return invalid("unreadable document");
  }
}

}  // namespace

// The split is at the first "=", so the value may contain more. For example, "team = a=b" gives
// ("team", " a=b") with the value untrimmed, and "k=" gives ("k", "").
std::expected<std::pair<std::string, std::string>, std::string> parse_keyed_pair(
    std::string_view text, std::string_view shape, std::string_view key_name) {
  const auto eq = text.find('=');
  if (eq == std::string_view::npos) {
    return std::unexpected(fmt::format("expected `{}`, found `{}`", shape, text));
  }
  const auto key = text::trim(text.substr(0, eq));
  if (key.empty()) {
    return std::unexpected(fmt::format("{} must not be empty in `{}`", key_name, text));
  }
  return std::pair{std::string(key), std::string(text.substr(eq + 1))};
}

std::string_view json_kind_name(nlohmann::json::value_t kind) {
  switch (kind) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "a number";
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::object:
      return "an object";
    // Covers the remaining kinds, such as discarded and binary values.
    default:
      return "not JSON data";
  }
}

// `member` advances only on success. After a refusal it stays on the bad member, so the caller
// must stop there.
std::optional<std::expected<std::pair<std::string, std::string>, std::string>>
next_string_map_entry(nlohmann::json::const_iterator& member, nlohmann::json::const_iterator end) {
  if (member == end) return std::nullopt;
  const auto& value = member.value();
  if (!value.is_string()) {
    return std::unexpected(fmt::format("value of `{}` must be a JSON string, got `{}`; quote it",
                                       member.key(), value.dump()));
  }
  std::pair<std::string, std::string> entry{member.key(), value.get<std::string>()};
  ++member;
  return entry;
}

// The parsed object has already merged repeated names, keeping the last value, so map.insert never
// meets a duplicate key. The const iterators match the signature of next_string_map_entry.
std::expected<StringMap, std::string> parse_json_object_arg(std::string_view text) {
  auto document = TRY(read_json_document(text));
  if (!document.is_object()) {
    return std::unexpected(std::string(R"(must be a JSON object, e.g. '{"team":"core"}')"));
  }
  StringMap map;
  auto member = std::as_const(document).begin();
  const auto end = std::as_const(document).end();
  while (auto entry = next_string_map_entry(member, end)) {
    if (!*entry) return std::unexpected(std::move(entry->error()));
    map.insert(std::move(**entry));
  }
  return map;
}

std::expected<nlohmann::ordered_json, std::string> parse_any_json_object(std::string_view text) {
  auto document = TRY(read_json_document(text));
  if (!document.is_object()) {
    return std::unexpected(
        fmt::format("must be a JSON object, got {}", json_kind_name(document.type())));
  }
  // The sorted reading carries over: members stay ordered by name at every level.
  return nlohmann::ordered_json(document);
}

// Blank input gets "must not be empty" before any splitting. When no comma is left, `comma -
// start` wraps to a huge count and substr takes the rest. For example, "a, b" gives [a, b], while
// "a,,b" and "a," are both refused.
std::expected<std::vector<std::string>, std::string> parse_comma_list(std::string_view text) {
  if (text::is_blank(text)) return std::unexpected(std::string("must not be empty"));
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    const auto entry = text::trim(text.substr(start, comma - start));
    if (entry.empty()) {
      return std::unexpected(
          std::string("must not contain an empty entry; check for a doubled or trailing comma"));
    }
    entries.emplace_back(entry);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return entries;
}

// Looping while start <= size visits the piece after the last comma even when it is empty; empty
// pieces are skipped, so "a,,b" yields two tags. For example, `abc, "x"` gives `"abc"` and `"x"`.
std::expected<std::vector<std::string>, std::string> parse_if_match_etags(std::string_view text) {
  std::vector<std::string> etags;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const auto piece = text::trim(text.substr(start, comma - start));
    start = comma + 1;
    if (piece.empty()) continue;
    if (piece.starts_with("W/")) {
      return std::unexpected(fmt::format(
          "{} is a weak ETag, which never matches; pass the ETag `get` printed", piece));
    }
    if (piece.starts_with('"')) {
      etags.emplace_back(piece);
    } else {
      etags.push_back(fmt::format("\"{}\"", piece));
    }
  }
  return etags;
}

// A label is stripped only when it reads `etag` in any case, so `ETag: "v1"` becomes `"v1"`. A
// colon after any other text is left in the value. Input such as ", ," passes the first emptiness
// check and is refused by the second. For example, `a, "b"` gives `"a", "b"`.
std::expected<std::string, std::string> parse_if_match_arg(std::string_view text) {
  auto value = text::trim(text);
  // Reads print the header line ("ETag: ..."); accept it pasted whole.
  if (auto colon = value.find(':'); colon != std::string_view::npos) {
    if (text::equals_ignore_ascii_case(text::trim(value.substr(0, colon)), "etag")) {
      value = text::trim(value.substr(colon + 1));
    }
  }
  if (value == "*") return std::string("*");
  if (value.empty()) return std::unexpected(std::string("must not be empty"));
  const auto etags = TRY(parse_if_match_etags(value));
  if (etags.empty()) return std::unexpected(std::string("must not be empty"));
  return fmt::format("{}", fmt::join(etags, ", "));
}

}  // namespace tessavorin

/*
 * Reads JSON text into a Node tree that keeps each object's members in text order, repeats
 * included, together with byte offsets. It then decodes that tree against a Type or RecordSchema
 * into an ordered_json value. Reader parses with its own messages and positions. Decoder walks the
 * tree in a MemberOrder that decides which failure is reported first, and records one Failure that
 * render turns into " at line L column C". Parsed Json values enter the same path through
 * from_json without offsets. Document keeps the text and its tree together for decode and
 * decode_field. Lenient readers, a float formatter and typed getters over decoded records follow.
 */
#include "support/record.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "support/text.hpp"

namespace tessavorin::record {

namespace {

// Marks an offset as unknown; render then leaves the position out.
constexpr std::size_t kNoOffset = std::numeric_limits<std::size_t>::max();
// Nesting limit for arrays and objects. Going beyond it stops reading with "recursion limit
// exceeded".
constexpr int kMaxDepth = 128;

// A JSON value as read, keeping what the record rules need beyond a parsed value: every member
// of an object in text order (repeats included), and where each value lies in the text.
struct Member;
// Only the members that match t carry meaning: b for Bool, u for UInt, i for Int, f for Float, s
// for String, items for Array and members for Object. Int is always negative, because both Reader
// and from_json store non-negative integers as UInt.
struct Node {
  enum class T : std::uint8_t { Null, Bool, UInt, Int, Float, String, Array, Object };
  T t = T::Null;
  bool b = false;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
  std::string s;
  std::vector<Node> items;
  std::vector<Member> members;
  std::size_t begin = kNoOffset;  // offset of the first character
  std::size_t end = kNoOffset;    // offset just past the last character
};
// key_end is the offset just past the key's closing quote, where unknown-field and duplicate-field
// failures are reported. It stays kNoOffset for members built by from_json.
struct Member {
  std::string key;
  std::size_t key_end = kNoOffset;
  Node value;
};

struct Failure {
  std::string message;
  std::size_t offset = kNoOffset;  // bytes read when the failure was found
};

// " at line {} column {}" for a failure at `offset` of `text`.
std::string position_suffix(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t k = 0; k < offset; ++k) {
    if (text[k] == '\n') {
      ++line;
      line_start = k + 1;
    }
  }
  return fmt::format(" at line {} column {}", line, offset - line_start);
}

std::string render(const Failure& failure, std::string_view text, bool positioned) {
  // Positions are omitted when decoding had no source text and for failures without an offset.
  if (!positioned || failure.offset == kNoOffset) return failure.message;
  return failure.message + position_suffix(text, failure.offset);
}


// Encodes a code point as one to four UTF-8 bytes; U+00E9, for example, becomes 0xC3 0xA9.
// string() never passes a lone surrogate here.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// ---- Reading raw text --------------------------------------------------------------------

class Reader {
 public:
  // Holds a view only, so the text must outlive the Reader. Document::parse reads from its own
  // copy for this reason.
  explicit Reader(std::string_view text) : s_(text) {}

  // One value with optional whitespace around it; anything after it fails as trailing characters.
  bool document(Node& out, Failure& err) {
    skip_ws();
    if (!value(out, err, 0)) return false;
    skip_ws();
    if (i_ < s_.size()) return peek_fail(err, "trailing characters");
    return true;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;

  bool at_end() const { return i_ >= s_.size(); }
  // No bounds check: callers test at_end() first.
  char peek() const { return s_[i_]; }

  void skip_ws() {
    while (i_ < s_.size() &&
           (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) {
      ++i_;
    }
  }
  // A failure at the character about to be read (counted as read).
  bool peek_fail(Failure& err, std::string message) const {
    // Clamped so that a failure at the last character never points past the text.
    err = {std::move(message), std::min(i_ + 1, s_.size())};
    return false;
  }
  // For text that ended too early; the failure is placed at the end of the text.
  bool eof_fail(Failure& err, std::string message) const {
    err = {std::move(message), s_.size()};
    return false;
  }

  // Dispatches on the first character. begin and end bracket the whole value, so a container spans
  // from its opening bracket to just past its closing one.
  bool value(Node& out, Failure& err, int depth) {
    if (at_end()) return eof_fail(err, "EOF while parsing a value");
    out.begin = i_;
    bool ok;
    switch (peek()) {
      case 'n':
        // ident checks the complete word, so "nul" fails here. A letter after a complete word, as
        // in "nullx", is caught afterwards as trailing characters or by the container's separator
        // check.
        ok = ident("null", err);
        out.t = Node::T::Null;
        break;
      case 't':
        ok = ident("true", err);
        out.t = Node::T::Bool;
        out.b = true;
        break;
      case 'f':
        ok = ident("false", err);
        out.t = Node::T::Bool;
        out.b = false;
        break;
      case '"':
        out.t = Node::T::String;
        ok = string(out.s, err);
        break;
      case '[':
        ok = array(out, err, depth + 1);
        break;
      case '{':
        ok = object(out, err, depth + 1);
        break;
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) {
          ok = number(out, err);
        } else {
          return peek_fail(err, "expected value");
        }
    }
    out.end = i_;
    return ok;
  }

  bool ident(std::string_view word, Failure& err) {
    for (char c : word) {
      if (at_end()) return eof_fail(err, "EOF while parsing a value");
      if (peek() != c) return peek_fail(err, "expected ident");
      ++i_;
    }
    return true;
  }

  // Reads exactly four hex digits of either case into out; "00e9" gives 0xE9.
  bool hex4(std::uint32_t& out, Failure& err) {
    out = 0;
    for (int k = 0; k < 4; ++k) {
      if (at_end()) return eof_fail(err, "EOF while parsing a string");
      char c = peek();
      std::uint32_t d;
      if (c >= '0' && c <= '9') {
        d = static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        d = static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        d = static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return peek_fail(err, "invalid escape");
      }
      out = out * 16 + d;
      ++i_;
    }
    return true;
  }

  // Builds the decoded bytes in raw, with escapes appended already encoded as UTF-8. Only when a
  // literal byte at or above 0x80 appeared does the whole result go through text::utf8_lossy, so
  // escapes alone never trigger it.
  bool string(std::string& out, Failure& err) {
    ++i_;  // opening quote
    std::string raw;
    bool needs_check = false;
    while (true) {
      if (at_end()) return eof_fail(err, "EOF while parsing a string");
      auto c = static_cast<unsigned char>(peek());
      if (c == '"') {
        ++i_;
        break;
      }
      // Control bytes below 0x20 must be escaped, so a literal newline inside a string fails here.
      if (c < 0x20) {
        return peek_fail(err, "control character (\\u0000-\\u001F) found while parsing a string");
      }
      if (c != '\\') {
        if (c >= 0x80) needs_check = true;
        raw += static_cast<char>(c);
        ++i_;
        continue;
      }
      ++i_;
      if (at_end()) return eof_fail(err, "EOF while parsing a string");
      char e = peek();
      ++i_;
      switch (e) {
        case '"': raw += '"'; break;
        case '\\': raw += '\\'; break;
        case '/': raw += '/'; break;
        case 'b': raw += '\b'; break;
        case 'f': raw += '\f'; break;
        case 'n': raw += '\n'; break;
        case 'r': raw += '\r'; break;
        case 't': raw += '\t'; break;
        case 'u': {
          std::uint32_t cp;
          if (!hex4(cp, err)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) {
            err = {"lone leading surrogate in hex escape", i_};
            return false;
          }
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i_ + 1 >= s_.size() || s_[i_] != '\\' || s_[i_ + 1] != 'u') {
              if (at_end()) return eof_fail(err, "EOF while parsing a string");
              return peek_fail(err, "unexpected end of hex escape");
            }
            i_ += 2;
            std::uint32_t low;
            if (!hex4(low, err)) return false;
            if (low < 0xDC00 || low > 0xDFFF) {
              err = {"lone leading surrogate in hex escape", i_};
              return false;
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(raw, cp);
          break;
        }
        default:
          err = {"invalid escape", i_};
          return false;
      }
    }
    out = needs_check ? text::utf8_lossy(raw) : std::move(raw);
    return true;
  }

  // Follows the JSON number grammar: an optional minus, no leading zeros, and an optional fraction
  // and exponent, each needing at least one digit. Plain integers become UInt or Int. Anything
  // with a fraction or exponent, and any integer that overflows 64 bits, is reread with from_chars
  // as a double.
  bool number(Node& out, Failure& err) {
    std::size_t start = i_;
    bool negative = false;
    if (peek() == '-') {
      negative = true;
      ++i_;
      if (at_end()) return eof_fail(err, "EOF while parsing a value");
    }
    auto is_digit = [this] { return !at_end() && peek() >= '0' && peek() <= '9'; };
    if (!is_digit()) return peek_fail(err, "invalid number");
    bool overflow = false;
    std::uint64_t magnitude = 0;
    if (peek() == '0') {
      ++i_;
      if (is_digit()) return peek_fail(err, "invalid number");
    } else {
      while (is_digit()) {
        auto d = static_cast<std::uint64_t>(peek() - '0');
        // Detects the overflow before the multiplication wraps. The wrapped magnitude is ignored,
        // because the token is then reread as a double: 18446744073709551616 sets the flag and
        // reads as about 1.8e19.
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
        magnitude = magnitude * 10 + d;
        ++i_;
      }
    }
    bool is_float = false;
    if (!at_end() && peek() == '.') {
      is_float = true;
      ++i_;
      if (at_end()) return eof_fail(err, "EOF while parsing a value");
      if (!is_digit()) return peek_fail(err, "invalid number");
      while (is_digit()) ++i_;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      is_float = true;
      ++i_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++i_;
      if (at_end()) return eof_fail(err, "EOF while parsing a value");
      if (!is_digit()) return peek_fail(err, "invalid number");
      while (is_digit()) ++i_;
    }
    if (!is_float && !overflow) {
      if (!negative) {
        out.t = Node::T::UInt;
        out.u = magnitude;
        return true;
      }
      constexpr auto kMinMagnitude = std::uint64_t{1} << 63;
      // The magnitude 2^63 has no positive int64, so INT64_MIN is assigned directly rather than
      // negated.
      if (magnitude != 0 && magnitude <= kMinMagnitude) {
        out.t = Node::T::Int;
        out.i = magnitude == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                           : -static_cast<std::int64_t>(magnitude);
        return true;
      }
      // "-0" and integers below the signed range read as floating point.
    }
    std::string_view token = s_.substr(start, i_ - start);
    double value = 0;
    auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec == std::errc::result_out_of_range) {
      // Too small to represent reads as zero; too large is refused.
      if (!is_tiny(token)) {
        err = {"number out of range", i_};
        return false;
      }
      // The sign survives the underflow: "-1e-400" reads as -0.0.
      value = negative ? -0.0 : 0.0;
    } else if (ec != std::errc() || ptr != token.data() + token.size()) {
      err = {"invalid number", i_};
      return false;
    }
    out.t = Node::T::Float;
    out.f = value;
    return true;
  }

  // Whether a JSON number token's magnitude is below 1 (its first significant digit lies after
  // the decimal point once the exponent is applied).
  static bool is_tiny(std::string_view token) {
    // Finds the power of ten of the first nonzero digit: the integer digits count down from
    // integer_digits - 1, and the fraction digits count from -1 downward.
    std::size_t k = token.front() == '-' ? 1 : 0;
    long long position = 0;  // power of ten of the first significant digit
    bool found = false;
    long long integer_digits = 0;
    std::size_t int_start = k;
    while (k < token.size() && token[k] >= '0' && token[k] <= '9') ++k;
    integer_digits = static_cast<long long>(k - int_start);
    for (std::size_t d = int_start; d < k; ++d) {
      if (token[d] != '0') {
        position = integer_digits - 1 - static_cast<long long>(d - int_start);
        found = true;
        break;
      }
    }
    if (k < token.size() && token[k] == '.') {
      ++k;
      std::size_t frac_start = k;
      while (k < token.size() && token[k] >= '0' && token[k] <= '9') {
        if (!found && token[k] != '0') {
          position = -static_cast<long long>(k - frac_start) - 1;
          found = true;
        }
        ++k;
      }
    }
    long long exponent = 0;
    if (k < token.size() && (token[k] == 'e' || token[k] == 'E')) {
      ++k;
      bool negative_exponent = false;
      if (k < token.size() && (token[k] == '+' || token[k] == '-')) {
        negative_exponent = token[k] == '-';
        ++k;
      }
      for (; k < token.size(); ++k) {
        // Capped while accumulating, so a huge exponent cannot overflow; the cap still decides the
        // sign of the sum.
        exponent = std::min<long long>(exponent * 10 + (token[k] - '0'), 1'000'000'000);
      }
      if (negative_exponent) exponent = -exponent;
    }
    // Examples: "0.05e1" has its first digit at -2 and adds 1, giving -1, which is tiny. "50e-1"
    // gives 1 - 1 = 0, which is not tiny. A token of zeros only counts as tiny.
    return !found || position + exponent < 0;
  }

  // Depth is checked before the bracket is consumed, so the failure points at the opening bracket.
  // After a comma, a closing bracket fails as a trailing comma, as in "[1,]".
  bool array(Node& out, Failure& err, int depth) {
    if (depth > kMaxDepth) return peek_fail(err, "recursion limit exceeded");
    out.t = Node::T::Array;
    ++i_;
    skip_ws();
    if (at_end()) return eof_fail(err, "EOF while parsing a list");
    if (peek() == ']') {
      ++i_;
      return true;
    }
    while (true) {
      Node item;
      if (!value(item, err, depth)) return false;
      out.items.push_back(std::move(item));
      skip_ws();
      if (at_end()) return eof_fail(err, "EOF while parsing a list");
      if (peek() == ']') {
        ++i_;
        return true;
      }
      if (peek() != ',') return peek_fail(err, "expected `,` or `]`");
      ++i_;
      skip_ws();
      if (at_end()) return eof_fail(err, "EOF while parsing a value");
      if (peek() == ']') return peek_fail(err, "trailing comma");
    }
  }

  // Members are appended in text order with repeats kept; whether a repeat is allowed is decided
  // later by the decoder against the schema. A non-string where a key belongs, including after a
  // comma, fails with "key must be a string".
  bool object(Node& out, Failure& err, int depth) {
    if (depth > kMaxDepth) return peek_fail(err, "recursion limit exceeded");
    out.t = Node::T::Object;
    ++i_;
    skip_ws();
    if (at_end()) return eof_fail(err, "EOF while parsing an object");
    if (peek() == '}') {
      ++i_;
      return true;
    }
    while (true) {
      if (peek() != '"') return peek_fail(err, "key must be a string");
      Member member;
      if (!string(member.key, err)) return false;
      // Recorded just past the closing quote, before any whitespace or the colon.
      member.key_end = i_;
      skip_ws();
      if (at_end()) return eof_fail(err, "EOF while parsing an object");
      if (peek() != ':') return peek_fail(err, "expected `:`");
      ++i_;
      skip_ws();
      if (!value(member.value, err, depth)) return false;
      out.members.push_back(std::move(member));
      skip_ws();
      if (at_end()) return eof_fail(err, "EOF while parsing an object");
      if (peek() == '}') {
        ++i_;
        return true;
      }
      if (peek() != ',') return peek_fail(err, "expected `,` or `}`");
      ++i_;
      skip_ws();
      if (at_end()) return eof_fail(err, "EOF while parsing a value");
      if (peek() == '}') return peek_fail(err, "trailing comma");
    }
  }
};

// ---- Parsed values in and out ---------------------------------------------------------------

bool from_json(const Json& value, Node& out, Failure& err, int depth) {
  // Depth counts values from 0 at the root, and conversion stops past kMaxDepth. Offsets stay
  // unknown, so failures decoded from a Node built here carry no position.
  if (depth > kMaxDepth) {
    err = {"recursion limit exceeded", kNoOffset};
    return false;
  }
  switch (value.type()) {
    case Json::value_t::null:
    // A discarded value reads as null.
    case Json::value_t::discarded:
      out.t = Node::T::Null;
      break;
    case Json::value_t::boolean:
      out.t = Node::T::Bool;
      out.b = value.get<bool>();
      break;
    case Json::value_t::number_unsigned:
      out.t = Node::T::UInt;
      out.u = value.get<std::uint64_t>();
      break;
    // Non-negative signed numbers become UInt, as Reader would read the same text, so decoding
    // does not depend on how the library stored the number.
    case Json::value_t::number_integer: {
      auto v = value.get<std::int64_t>();
      if (v >= 0) {
        out.t = Node::T::UInt;
        out.u = static_cast<std::uint64_t>(v);
      } else {
        out.t = Node::T::Int;
        out.i = v;
      }
      break;
    }
    case Json::value_t::number_float:
      out.t = Node::T::Float;
      out.f = value.get<double>();
      break;
    case Json::value_t::string:
      out.t = Node::T::String;
      out.s = value.get_ref<const std::string&>();
      break;
    // A binary value becomes an array of its byte values.
    case Json::value_t::binary:
      out.t = Node::T::Array;
      for (auto byte : value.get_binary()) {
        Node item;
        item.t = Node::T::UInt;
        item.u = byte;
        out.items.push_back(std::move(item));
      }
      break;
    case Json::value_t::array:
      out.t = Node::T::Array;
      out.items.reserve(value.size());
      for (const auto& element : value) {
        Node item;
        if (!from_json(element, item, err, depth + 1)) return false;
        out.items.push_back(std::move(item));
      }
      break;
    case Json::value_t::object:
      out.t = Node::T::Object;
      out.members.reserve(value.size());
      // ordered_json yields members in insertion order.
      for (const auto& [key, element] : value.items()) {
        Member member;
        member.key = key;
        if (!from_json(element, member.value, err, depth + 1)) return false;
        out.members.push_back(std::move(member));
      }
      break;
  }
  return true;
}

Json to_json(const Node& node) {
  switch (node.t) {
    case Node::T::Null:
      return nullptr;
    case Node::T::Bool:
      return node.b;
    case Node::T::UInt:
      return node.u;
    case Node::T::Int:
      return node.i;
    case Node::T::Float:
      return node.f;
    case Node::T::String:
      return node.s;
    case Node::T::Array: {
      Json out = Json::array();
      for (const auto& item : node.items) out.push_back(to_json(item));
      return out;
    }
    case Node::T::Object: {
      // Sorted by key; a repeated member keeps its last value.
      std::map<std::string_view, const Node*> sorted;
      // Later members overwrite earlier ones in the map, so {"a":1,"a":2} gives {"a":2}. The keys
      // are views into node's members.
      for (const auto& member : node.members) sorted[member.key] = &member.value;
      Json out = Json::object();
      for (const auto& [key, value] : sorted) out.emplace(std::string(key), to_json(*value));
      return out;
    }
  }
  return nullptr;
}

// ---- Decoding against a table -----------------------------------------------------------

std::string expected_text(const Type& type) {
  // Wording for the "expected ..." part of failures. Object and Map both read "a map", and the
  // lenient and withheld kinds read like their strict counterparts.
  switch (type.kind) {
    case Kind::String: return "a string";
    case Kind::I64: return "i64";
    case Kind::U64: return "u64";
    case Kind::U32: return "u32";
    case Kind::F64: return "f64";
    case Kind::Bool: return "a boolean";
    case Kind::Any: return "any value";
    case Kind::Object: return "a map";
    case Kind::Array: return "a sequence";
    case Kind::Map: return "a map";
    case Kind::Record: return fmt::format("struct {}", type.record->name);
    case Kind::LenientI64: return "i64";
    case Kind::LenientText: return "a string";
    case Kind::Withheld: return "any value";
    case Kind::Tagged: return fmt::format("internally tagged enum {}", type.tagged->name);
  }
  return "a value";
}

// Appends ".0" when fmt's shortest form has no point, exponent or 'n', so 2.0 prints "2.0" rather
// than "2", while "inf" and "nan" stay as they are.
std::string format_float(double value) {
  std::string text = fmt::format("{}", value);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

// The found value, described by its kind and, for a number or boolean, its value (a string's
// text is never quoted, so that no secret sent in the wrong place reaches a message).
std::string unexpected_text(const Node& node) {
  // This wording goes into failure messages.
  switch (node.t) {
    case Node::T::Null: return "null";
    case Node::T::Bool: return fmt::format("boolean `{}`", node.b);
    case Node::T::UInt: return fmt::format("integer `{}`", node.u);
    case Node::T::Int: return fmt::format("integer `{}`", node.i);
    case Node::T::Float: return fmt::format("floating point `{}`", format_float(node.f));
    case Node::T::String: return "string";
    case Node::T::Array: return "sequence";
    case Node::T::Object: return "map";
  }
  return "value";
}

bool is_scalar(const Node& node) {
  return node.t != Node::T::Array && node.t != Node::T::Object;
}

// The Type of one element of a container Type. Record and tagged elements take their schema from
// the container's type.
Type element_type(const Type& type) {
  if (type.element == Kind::Record) return nested(*type.record);
  if (type.element == Kind::Tagged) return tagged(*type.tagged);
  return Type{type.element};
}

// The value a Defaulted field gets when it is absent. U64 and U32 default to an unsigned zero.
Json empty_value(const Type& type) {
  switch (type.kind) {
    case Kind::String: return "";
    case Kind::I64: return std::int64_t{0};
    case Kind::U64:
    case Kind::U32: return std::uint64_t{0};
    case Kind::F64: return 0.0;
    case Kind::Bool: return false;
    case Kind::Any: return nullptr;
    case Kind::Array: return Json::array();
    case Kind::Object:
    case Kind::Map: return Json::object();
    case Kind::Record: return Json::object();
    case Kind::LenientI64: return std::int64_t{0};
    case Kind::LenientText: return "";
    case Kind::Withheld: return nullptr;
    case Kind::Tagged: return Json::object();
  }
  return nullptr;
}

// "unknown {what} `{}`, expected …" naming the allowed names in order: "`a`", "`a` or `b`" or
// "one of `a`, `b`, `c`"; without any, ", there are no {what}s".
template <class Items, class Name>
std::string unknown_name_message(std::string_view what, std::string_view key, const Items& items,
                                 Name name) {
  // Example: for variants a, b and c and the key x, the result is "unknown variant `x`, expected
  // one of `a`, `b`, `c`".
  const std::size_t count = std::size(items);
  if (count == 0) return fmt::format("unknown {} `{}`, there are no {}s", what, key, what);
  if (count == 1) return fmt::format("unknown {} `{}`, expected `{}`", what, key, name(items[0]));
  if (count == 2) {
    return fmt::format("unknown {} `{}`, expected `{}` or `{}`", what, key, name(items[0]),
                       name(items[1]));
  }
  std::string names;
  for (const auto& item : items) {
    if (!names.empty()) names += ", ";
    names += fmt::format("`{}`", name(item));
  }
  return fmt::format("unknown {} `{}`, expected one of {}", what, key, names);
}

// "unknown field `{}`, expected …" naming the fields of the table, in declaration order.
std::string unknown_field_message(const RecordSchema& schema, std::string_view key) {
  // The message names every field of the schema, whichever names the caller could have meant.
  return unknown_name_message("field", key, schema.fields,
                              [](const Field& field) { return field.name; });
}

// The order in which the members of an object are checked; it decides which of several
// failures is reported.
enum class MemberOrder : std::uint8_t {
  Text,  // as written
  Key,   // by key (byte order), repeats in text order: the order of a parsed value's members
};

// The index of the field that a member named `key` fills (by its name or its second name), or
// the number of fields when none does.
std::size_t field_index(const RecordSchema& schema, std::string_view key) {
  // The first matching field wins; a field without an alias matches by name only.
  for (std::size_t k = 0; k < schema.fields.size(); ++k) {
    const auto& f = schema.fields[k];
    if (key == f.name || (!f.alias.empty() && key == f.alias)) return k;
  }
  return schema.fields.size();
}

// Keeps one Failure. Every check that fails fills it through fail() and returns false, and every
// caller stops at the first false, so only the first failure in member order survives.
class Decoder {
 public:
  explicit Decoder(MemberOrder order) : order_(order) {}

  Failure failure;

  // Returns true with out set, or false with failure set. I64 accepts UInt up to INT64_MAX. U64
  // and U32 refuse every Int, which is always negative, as an invalid value rather than an invalid
  // type. F64 converts any integer to double.
  bool value(const Type& type, const Node& node, Json& out) {
    switch (type.kind) {
      // The value is kept as is, except that to_json sorts object keys and collapses repeats.
      case Kind::Any:
        out = to_json(node);
        return true;
      case Kind::String:
        if (node.t != Node::T::String) return invalid_type(type, node);
        out = node.s;
        return true;
      case Kind::Bool:
        if (node.t != Node::T::Bool) return invalid_type(type, node);
        out = node.b;
        return true;
      case Kind::F64:
        if (node.t == Node::T::UInt) {
          out = static_cast<double>(node.u);
        } else if (node.t == Node::T::Int) {
          out = static_cast<double>(node.i);
        } else if (node.t == Node::T::Float) {
          out = node.f;
        } else {
          return invalid_type(type, node);
        }
        return true;
      case Kind::I64:
        if (node.t == Node::T::Int) {
          out = node.i;
        } else if (node.t == Node::T::UInt) {
          if (node.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return invalid_value(type, node);
          }
          out = static_cast<std::int64_t>(node.u);
        } else {
          return invalid_type(type, node);
        }
        return true;
      case Kind::U64:
      case Kind::U32:
        if (node.t == Node::T::UInt) {
          if (type.kind == Kind::U32 && node.u > std::numeric_limits<std::uint32_t>::max()) {
            return invalid_value(type, node);
          }
          out = node.u;
        } else if (node.t == Node::T::Int) {
          return invalid_value(type, node);
        } else {
          return invalid_type(type, node);
        }
        return true;
      case Kind::Object:
        if (node.t != Node::T::Object) return invalid_type(type, node);
        out = to_json(node);
        return true;
      case Kind::Array:
        return array(type, node, out);
      case Kind::Map:
        return map(type, node, out);
      case Kind::Record:
        return record(*type.record, node, out);
      case Kind::LenientI64:
        // Lenient kinds go through the Json-based readers. A value they cannot read becomes null
        // instead of a failure.
        out = lenient(read_lenient_integer(to_json(node)));
        return true;
      case Kind::LenientText:
        out = lenient(read_lenient_text(to_json(node)));
        return true;
      case Kind::Withheld:
        // Whatever a Withheld value holds never reaches the output.
        out = nullptr;
        return true;
      case Kind::Tagged:
        return tagged_union(*type.tagged, node, out);
    }
    // Reached only for a kind outside the enumeration.
    return invalid_type(type, node);
  }

 private:
  MemberOrder order_;

  // A lenient reading as a value: none becomes null, which an optional field reads as absent.
  template <class T>
  static Json lenient(std::optional<T> value) {
    return value ? Json(std::move(*value)) : Json(nullptr);
  }

  // Calls `visit` on each member of an object in the decoder's order, until it returns false.
  template <typename Visit>
  bool each_member(const Node& node, Visit visit) const {
    // In Key order, an object whose members are already sorted is visited in place. Otherwise
    // pointers are stably sorted by key, so repeats keep their text order, and the members
    // themselves are not moved.
    const auto by_key = [](const Member& a, const Member& b) { return a.key < b.key; };
    if (order_ == MemberOrder::Text ||
        std::is_sorted(node.members.begin(), node.members.end(), by_key)) {
      for (const auto& member : node.members) {
        if (!visit(member)) return false;
      }
      return true;
    }
    std::vector<const Member*> sorted;
    sorted.reserve(node.members.size());
    for (const auto& member : node.members) sorted.push_back(&member);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const Member* a, const Member* b) { return by_key(*a, *b); });
    for (const Member* member : sorted) {
      if (!visit(*member)) return false;
    }
    return true;
  }

  bool fail(std::string message, std::size_t offset) {
    failure = {std::move(message), offset};
    return false;
  }
  // Scalars are reported after they were read, containers where they start.
  static std::size_t offset_of(const Node& node) { return is_scalar(node) ? node.end : node.begin; }

  bool invalid_type(const Type& type, const Node& node) {
    return fail(fmt::format("invalid type: {}, expected {}", unexpected_text(node),
                            expected_text(type)),
                offset_of(node));
  }
  bool invalid_value(const Type& type, const Node& node) {
    return fail(fmt::format("invalid value: {}, expected {}", unexpected_text(node),
                            expected_text(type)),
                offset_of(node));
  }

  bool element(const Type& type, const Node& node, Json& out) {
    // A null element is accepted only when the container type allows null elements. Otherwise it
    // is decoded as the element type and usually fails there.
    if (node.t == Node::T::Null && type.nullable_elements) {
      out = nullptr;
      return true;
    }
    return value(element_type(type), node, out);
  }

  bool array(const Type& type, const Node& node, Json& out) {
    if (node.t != Node::T::Array) return invalid_type(type, node);
    out = Json::array();
    for (const auto& item : node.items) {
      Json decoded;
      if (!element(type, item, decoded)) return false;
      out.push_back(std::move(decoded));
    }
    return true;
  }

  // Keys pass through std::map, so the output is sorted by key and a repeated key keeps the value
  // visited last. Every repeat is still decoded, so an earlier bad repeat still fails.
  bool map(const Type& type, const Node& node, Json& out) {
    if (node.t != Node::T::Object) return invalid_type(type, node);
    std::map<std::string_view, Json> sorted;
    bool ok = each_member(node, [&](const Member& member) {
      Json decoded;
      if (!element(type, member.value, decoded)) return false;
      sorted[member.key] = std::move(decoded);
      return true;
    });
    if (!ok) return false;
    out = Json::object();
    for (auto& [key, decoded] : sorted) out.emplace(std::string(key), std::move(decoded));
    return true;
  }

  // One field's value; `none` is left set when the value reads as absent.
  bool field(const Field& field, const Node& node, std::optional<Json>& slot) {
    // A null for an Optional field, or any value of a Withheld field, leaves the slot empty
    // without decoding. A lenient field whose value cannot be read also ends up empty, just like
    // an absent member, instead of failing.
    const Kind kind = field.type.kind;
    if ((node.t == Node::T::Null && field.presence == Presence::Optional) ||
        kind == Kind::Withheld) {
      slot.reset();
      return true;
    }
    Json decoded;
    if (!value(field.type, node, decoded)) return false;
    const bool lenient = kind == Kind::LenientI64 || kind == Kind::LenientText;
    if (lenient && decoded.is_null()) {
      slot.reset();
    } else {
      slot = std::move(decoded);
    }
    return true;
  }

  // The members other than `skip` (a tag already read) as the record of the table.
  bool record(const RecordSchema& schema, const Node& node, Json& out,
              std::string_view skip = {}) {
    // Each field has a slot for its decoded value and a seen flag. extra collects unknown members
    // when the schema keeps them; it is sorted by key, and a later repeat replaces an earlier one.
    const auto count = schema.fields.size();
    std::vector<std::optional<Json>> slots(count);
    std::vector<bool> seen(count, false);
    std::map<std::string_view, const Node*> extra;

    std::size_t missing_offset;
    if (node.t == Node::T::Object) {
      bool ok = each_member(node, [&](const Member& member) {
        // skip holds a tagged union's tag, which tagged_union has already checked.
        if (!skip.empty() && member.key == skip) return true;
        std::size_t index = field_index(schema, member.key);
        if (index == count) {
          // Depending on schema.unknown, an unknown member is refused at its key, kept, or
          // ignored.
          if (schema.unknown == Unknown::Refuse) {
            return fail(unknown_field_message(schema, member.key), member.key_end);
          }
          if (schema.unknown == Unknown::Keep) extra[member.key] = &member.value;
          return true;
        }
        // A second member for the same field fails even when one of the two used the alias.
        if (seen[index]) {
          return fail(fmt::format("duplicate field `{}`", schema.fields[index].name),
                      member.key_end);
        }
        seen[index] = true;
        return field(schema.fields[index], member.value, slots[index]);
      });
      if (!ok) return false;
      // Missing required fields are checked only after every member, in declaration order, and are
      // reported at the object's end.
      missing_offset = node.end;
      for (std::size_t k = 0; k < count; ++k) {
        if (!seen[k] && schema.fields[k].presence == Presence::Required) {
          return fail(fmt::format("missing field `{}`", schema.fields[k].name), missing_offset);
        }
      }
    } else if (node.t == Node::T::Array && schema.array_form) {
      // The array form fills fields by position. Missing trailing elements fail for Required
      // fields, and for Optional ones when array_needs_optional is set; Defaulted fields are
      // filled below. Example: a two-field struct given [1], whose second field is required, fails
      // with "invalid length 1, expected struct {name} with 2 elements".
      const auto given = node.items.size();
      for (std::size_t k = 0; k < count && k < given; ++k) {
        seen[k] = true;
        if (!field(schema.fields[k], node.items[k], slots[k])) return false;
      }
      for (std::size_t k = given; k < count; ++k) {
        const Presence presence = schema.fields[k].presence;
        if (presence == Presence::Required ||
            (presence == Presence::Optional && schema.array_needs_optional)) {
          return fail(fmt::format("invalid length {}, expected struct {} with {} element{}", k,
                                  schema.name, count, count == 1 ? "" : "s"),
                      node.end);
        }
      }
      // Checked after the given elements are decoded, so an element's own failure is reported
      // first.
      if (given > count) {
        return fail(
            fmt::format("invalid length {}, expected fewer elements in array", given), node.end);
      }
    } else {
      // Any other node, including an array for a schema without an array form, fails as an invalid
      // type for the record.
      return invalid_type(nested(schema), node);
    }

    out = Json::object();
    for (std::size_t k = 0; k < count; ++k) {
      const auto& f = schema.fields[k];
      // Output follows declaration order. An unseen Defaulted field gets empty_value. A field
      // without a value is written as null when its absent rule is Null and left out otherwise.
      // Kept unknown members follow in key order.
      if (!seen[k] && f.presence == Presence::Defaulted) slots[k] = empty_value(f.type);
      if (slots[k]) {
        out.emplace(std::string(f.name), std::move(*slots[k]));
      } else if (f.absent == Absent::Null) {
        out.emplace(std::string(f.name), nullptr);
      }
    }
    for (const auto& [key, value] : extra) out.emplace(std::string(key), to_json(*value));
    return true;
  }

  // The tag is checked where it stands, so a bad or repeated tag is reported before anything
  // about the other members; those are then read as the chosen variant's record.
  bool tagged_union(const TaggedSchema& schema, const Node& node, Json& out) {
    // The first pass looks only at tag members. If several variants share a tag, the last one
    // listed is chosen.
    if (node.t != Node::T::Object) return invalid_type(tagged(schema), node);
    const Variant* chosen = nullptr;
    bool seen = false;
    const bool ok = each_member(node, [&](const Member& member) {
      if (member.key != schema.tag) return true;
      if (seen) return fail(fmt::format("duplicate field `{}`", schema.tag), member.key_end);
      seen = true;
      const Node& value = member.value;
      if (value.t != Node::T::String) {
        return fail(fmt::format("invalid type: {}, expected variant identifier",
                                unexpected_text(value)),
                    offset_of(value));
      }
      for (const auto& variant : schema.variants) {
        if (variant.tag == value.s) chosen = &variant;
      }
      if (chosen == nullptr) {
        return fail(unknown_name_message("variant", value.s, schema.variants,
                                         [](const Variant& v) { return v.tag; }),
                    offset_of(value));
      }
      return true;
    });
    if (!ok) return false;
    // An object without any tag member fails at its end.
    if (chosen == nullptr) {
      return fail(fmt::format("missing field `{}`", schema.tag), node.end);
    }
    Json fields;
    // The chosen variant's record reads the same object with the tag skipped, so the tag never
    // counts as an unknown field. The output puts the tag first and then the record's members in
    // their order.
    if (!record(*chosen->schema, node, fields, schema.tag)) return false;
    out = Json::object();
    out.emplace(std::string(schema.tag), std::string(chosen->tag));
    for (auto& [key, value] : fields.items()) out.emplace(key, std::move(value));
    return true;
  }
};

// Text order, the default, reports failures in the order they stand in the text. text and
// positioned matter only when a failure is rendered.
DecodeResult decode_node(const Type& type, const Node& node, std::string_view text,
                         bool positioned, MemberOrder order = MemberOrder::Text) {
  Decoder decoder(order);
  Json out;
  if (!decoder.value(type, node, out)) {
    return std::unexpected(render(decoder.failure, text, positioned));
  }
  return out;
}

}  // namespace

// ---- Public interface ------------------------------------------------------------------

struct Document::Impl {
  // Owns the text that the Node offsets refer to.
  std::string text;
  Node root;
};

Document::Document(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
// Defaulted here, where Impl is complete, since unique_ptr needs a complete type to destroy its
// object.
Document::~Document() = default;

// Reads from the copy kept in Impl. A failure is rendered with its position, since the text is
// known.
std::expected<Document, std::string> Document::parse(std::string_view text) {
  auto impl = std::make_unique<Impl>();
  impl->text = std::string(text);
  Reader reader(impl->text);
  Failure failure;
  if (!reader.document(impl->root, failure)) {
    return std::unexpected(render(failure, text, true));
  }
  return Document(std::move(impl));
}

Json Document::to_json() const { return record::to_json(impl_->root); }

DecodeResult decode(const Type& type, const Document& document) {
  return decode_node(type, document.impl_->root, document.impl_->text, true);
}
DecodeResult decode(const RecordSchema& schema, const Document& document) {
  return decode(nested(schema), document);
}

// Finds the member that fills field in the root, by name or alias; when several do, the last one
// in text order wins, as in to_json. An unknown field, a missing member or a root of another shape
// decodes a null node. Failures carry no position and use Key order, as a parsed value would.
DecodeResult decode_field(const Type& type, const Document& document,
                          const RecordSchema& schema, std::string_view field) {
  const Node& root = document.impl_->root;
  const std::size_t index = field_index(schema, field);
  const Node* value = nullptr;
  if (index < schema.fields.size()) {
    if (root.t == Node::T::Object) {
      for (const auto& member : root.members) {
        if (field_index(schema, member.key) == index) value = &member.value;
      }
    } else if (root.t == Node::T::Array && schema.array_form && index < root.items.size()) {
      value = &root.items[index];
    }
  }
  // A default Node is null with unknown offsets.
  const Node absent;  // null
  return decode_node(type, value != nullptr ? *value : absent, {}, false, MemberOrder::Key);
}

// A Json value has no source text, so failures are unpositioned, and Text order follows the
// value's own member order.
DecodeResult decode(const Type& type, const Json& value) {
  Node node;
  Failure failure;
  // Only the depth limit can fail here, and its message carries no offset.
  if (!from_json(value, node, failure, 0)) return std::unexpected(failure.message);
  return decode_node(type, node, {}, false);
}
DecodeResult decode(const RecordSchema& schema, const Json& value) {
  return decode(nested(schema), value);
}

// Parse failures come back before any decoding, in the same error string type.
DecodeResult decode_text(const Type& type, std::string_view text) {
  auto document = Document::parse(text);
  if (!document) return std::unexpected(std::move(document).error());
  return decode(type, *document);
}
DecodeResult decode_text(const RecordSchema& schema, std::string_view text) {
  return decode_text(nested(schema), text);
}

// Repeated keys collapse to their last value, and object keys come out sorted.
DecodeResult parse_json(std::string_view text) {
  auto document = Document::parse(text);
  if (!document) return std::unexpected(std::move(document).error());
  return document->to_json();
}

// Rebuilds each object with its members in byte order of key; stable_sort keeps the relative order
// of equal keys. Nested values are sorted as they are put back, while arrays keep their order.
void sort_keys(Json& value) {
  if (value.is_array()) {
    for (auto& element : value) sort_keys(element);
    return;
  }
  if (!value.is_object()) return;
  std::vector<std::pair<std::string, Json>> members;
  members.reserve(value.size());
  for (auto& [key, element] : value.items()) {
    members.emplace_back(key, std::move(element));
  }
  std::stable_sort(members.begin(), members.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  value = Json::object();
  for (auto& [key, element] : members) {
    sort_keys(element);
    value.emplace(std::move(key), std::move(element));
  }
}


// Accepts an integer within the int64 range, or a string that text::trim reduces to decimal digits
// with an optional sign. Floats, booleans, "1.0" and "0x10" give nullopt. Examples: "-42" gives
// -42 and "9223372036854775808" gives nullopt.
std::optional<std::int64_t> read_lenient_integer(const Json& value) {
  // is_number_integer is also true for unsigned values, hence the exclusion.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(u);
  }
  if (!value.is_string()) return std::nullopt;
  const auto& raw = value.get_ref<const std::string&>();
  if (!text::is_valid_utf8(raw)) return std::nullopt;
  std::string_view digits = text::trim(raw);
  const bool negative = digits.starts_with('-');
  if (negative || digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  // Read as a magnitude so that the most negative value still fits.
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!negative) {
    if (magnitude > kMax) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
  }
  // A negative magnitude may reach 2^63. INT64_MIN is returned directly, because negating that
  // magnitude as int64 would overflow.
  if (magnitude > kMax + 1) return std::nullopt;
  return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                               : -static_cast<std::int64_t>(magnitude);
}

// Strings pass through, and numbers become their decimal text, floats through format_json_float
// (2.0 gives "2.0"). Null, booleans, arrays and objects give nullopt.
std::optional<std::string> read_lenient_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  if (value.is_number_float()) return format_json_float(value.get<double>());
  return std::nullopt;
}

// The shortest text that reads back to the same double: the fewest significant digits, written
// as plain decimals from 1e-5 up to below 1e16 and with a bare exponent ("1e16", "1.5e-7")
// outside that range. The JSON library's own form pads the exponent ("1e+16", "1.5e-07").
std::string format_json_float(double value) {
  // NaN and infinities have no JSON form and print as null.
  if (!std::isfinite(value)) return "null";
  char buffer[64];
  // The shortest scientific form gives the significant digits and the exponent directly: 1234.5
  // comes out as "1.2345e+03", so digits is "12345" and the exponent is 3.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                 std::chars_format::scientific);
  if (ec != std::errc()) return fmt::format("{}", value);  // cannot happen: the buffer fits
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  std::string out;
  if (text.starts_with('-')) {
    out += '-';
    text.remove_prefix(1);
  }
  const std::size_t e_pos = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exp_text = text.substr(e_pos + 1);
  if (exp_text.starts_with('+')) exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

  const int length = static_cast<int>(digits.size());
  // Examples: digits "12345" with point 4 give "1234.5". 1e15 (point 16) gives
  // "1000000000000000.0", while 1e16 (point 17) gives "1e16". 0.00012 (point -3) gives "0.00012".
  // 1e-5 (point -4) gives "0.00001", and 1e-6 gives "1e-6".
  const int point = exponent + 1;  // digits before the decimal point
  if (point >= length && point <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(point - length), '0');
    out += ".0";
  } else if (point > 0 && point <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else if (point > -5 && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits.front();
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += fmt::format("e{}", point - 1);
  }
  return out;
}

// A member that is present but null counts as absent.
const Json* get(const Json& record, std::string_view name) {
  if (!record.is_object()) return nullptr;
  auto it = record.find(std::string(name));
  if (it == record.end() || it->is_null()) return nullptr;
  return &*it;
}

std::optional<std::string_view> get_string(const Json& record, std::string_view name) {
  const Json* value = get(record, name);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return std::string_view(value->get_ref<const std::string&>());
}

// Unsigned values above INT64_MAX and all non-integers give nullopt; floats are not converted.
std::optional<std::int64_t> get_i64(const Json& record, std::string_view name) {
  const Json* value = get(record, name);
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) {
    auto u = value->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(u);
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  return std::nullopt;
}

// Negative integers give nullopt.
std::optional<std::uint64_t> get_u64(const Json& record, std::string_view name) {
  const Json* value = get(record, name);
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value->get<std::int64_t>());
  }
  return std::nullopt;
}

// Any number, integer or float, is converted to double.
std::optional<double> get_f64(const Json& record, std::string_view name) {
  const Json* value = get(record, name);
  if (value == nullptr || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

std::optional<bool> get_bool(const Json& record, std::string_view name) {
  const Json* value = get(record, name);
  if (value == nullptr || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

}  // namespace tessavorin::record

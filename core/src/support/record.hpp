#pragma once
// Records of the service as field tables, and the one decoder that checks a JSON value against
// such a table.
//
// A record is declared once, as data: its name, its fields (name, JSON kind, presence, how an
// absent value prints) and whether it keeps the members it does not know. `decode` checks a
// reply value against the table and returns the value to print: the known members in
// declaration order, then the kept unknown members sorted by key (byte order). Handlers that
// need a value for their own logic read it from the checked record with the `get_*` helpers.
//
// Declaring a record:
//
//   inline constexpr record::Field kThingFields[] = {
//       record::required("id", record::kString),
//       record::optional("name", record::kString),                 // left out when absent
//       record::optional("parent", record::kString, Absent::Null), // printed as null
//       record::defaulted("tags", record::array_of(record::Kind::String)),
//   };
//   inline constexpr record::RecordSchema kThing{"Thing", kThingFields, record::Unknown::Keep};
//
// Decoder messages say in fixed words what did not fit, the same for every record:
// "missing field `{}`", "duplicate field `{}`", "unknown field `{}`, expected {}",
// "invalid type: {}, expected {}", "invalid value: {}, expected {}",
// "invalid length {}, expected {}"; a record is expected as
// "struct " and its name. The fields an unknown one is measured against read "`a`" (one field),
// "`a` or `b`" (two) or "one of `a`, `b`, `c`" (more); without fields the message ends
// ", there are no fields". A found
// value is described by kind ("null", "boolean `true`", "integer `5`", "floating point `1.5`",
// "string", "sequence", "map"); the text of a string is never quoted, so a secret sent in an
// unexpected place cannot leak into an error message.
//
// Two inputs are read:
// - an already parsed value (`decode(type, json)`); its members are read in the order the value
//   holds them;
// - raw JSON text (`Document::parse` then `decode(type, document)`, or `decode_text`). Raw text
//   is read by this file's own strict reader rather than nlohmann's, because the record rules
//   need what a parsed value no longer has: a member given twice ("duplicate field"), and the
//   position of a failure, appended as " at line {} column {}" (column = bytes of that line up
//   to and including the offending character). Its messages name the kind of failure and the
//   position only; they never quote the text. One field of a read document can also be
//   checked on its own (`decode_field`, for the `data` of an envelope): repeated members are
//   still seen, the rest is as for a parsed value.
//
// Untyped values (kind Any, Object, unknown members, `parse_json`) hold their object members
// sorted by key; a member repeated in raw text keeps its last value. Invalid UTF-8 inside raw
// text strings is replaced by U+FFFD. Nesting deeper than 128 levels is refused.
//
// Some services send a counter as a number one day and as a string the next; such members are
// read leniently (`kLenientI64`, `kLenientText`): a value that does not read leaves the field
// absent and never fails the record. A member that must never be kept (a secret the service
// echoes back) is declared `presence_only`: it is read past, never printed and never kept among
// the unknown members.
//
// A member can also hold one of several records told apart by a tag member (`tagged`, an
// internally tagged union, for input the user wrote): the tag must be a string naming a variant
// ("unknown variant `{}`, expected …"), may stand anywhere and only once ("duplicate field"),
// and the other members form the variant's record. The printed form is the tag first, then
// the variant's record.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/json_fwd.hpp"

namespace tessavorin::record {

struct RecordSchema;
struct TaggedSchema;

// JSON kinds of a field or of an array/map element.
enum class Kind : std::uint8_t {
  String,  // expected "a string"
  I64,     // whole number in the signed 64-bit range; expected "i64"
  U64,     // whole number from 0 to 2^64-1; expected "u64"
  U32,     // whole number from 0 to 2^32-1; expected "u32"
  F64,     // any number, held as a double; expected "f64"
  Bool,    // expected "a boolean"
  Any,     // any JSON value, null included; never fails
  Object,  // any JSON object, printed with sorted keys; expected "a map"
  Array,   // a JSON array of `element` (or of `record`); expected "a sequence"
  Map,     // a JSON object whose values are `element` (or `record`); expected "a map"
  Record,  // a nested record (`record`); expected "struct {name}"
  // Never fail; a value that does not read is none (an optional field is then absent).
  LenientI64,   // read_lenient_integer: printed as a JSON integer
  LenientText,  // read_lenient_text: printed as a JSON string
  Withheld,     // any value, read past and dropped (presence_only)
  Tagged,       // an internally tagged union (`tagged`); expected "internally tagged enum {name}"
};

struct Type {
  Kind kind = Kind::Any;
  Kind element = Kind::Any;               // Array and Map: the element kind
  const RecordSchema* record = nullptr;   // Record, or Array/Map of records
  bool nullable_elements = false;         // Array and Map: a null element is kept as null
  const TaggedSchema* tagged = nullptr;   // Tagged, or Array of Tagged
};

inline constexpr Type kString{Kind::String};
inline constexpr Type kI64{Kind::I64};
inline constexpr Type kU64{Kind::U64};
inline constexpr Type kU32{Kind::U32};
inline constexpr Type kF64{Kind::F64};
inline constexpr Type kBool{Kind::Bool};
inline constexpr Type kAny{Kind::Any};
inline constexpr Type kObject{Kind::Object};
inline constexpr Type kLenientI64{Kind::LenientI64};
inline constexpr Type kLenientText{Kind::LenientText};

constexpr Type array_of(Kind element, bool nullable_elements = false) {
  return Type{Kind::Array, element, nullptr, nullable_elements};
}
constexpr Type array_of(const RecordSchema& element, bool nullable_elements = false) {
  return Type{Kind::Array, Kind::Record, &element, nullable_elements};
}
constexpr Type map_of(Kind element, bool nullable_elements = false) {
  return Type{Kind::Map, element, nullptr, nullable_elements};
}
constexpr Type map_of(const RecordSchema& element) {
  return Type{Kind::Map, Kind::Record, &element, false};
}
constexpr Type nested(const RecordSchema& schema) {
  return Type{Kind::Record, Kind::Any, &schema, false};
}
constexpr Type tagged(const TaggedSchema& schema) {
  return Type{Kind::Tagged, Kind::Any, nullptr, false, &schema};
}
constexpr Type array_of(const TaggedSchema& element) {
  return Type{Kind::Array, Kind::Tagged, nullptr, false, &element};
}

enum class Presence : std::uint8_t {
  Required,   // absent: "missing field"; null is refused unless the kind is Any
  Optional,   // absent or null: none
  Defaulted,  // absent: the kind's empty value ([], {}, "", 0, false); null is refused
};

// How a field that is none prints.
enum class Absent : std::uint8_t { Omit, Null };

struct Field {
  std::string_view name;
  Type type;
  Presence presence = Presence::Required;
  Absent absent = Absent::Omit;
  std::string_view alias = {};  // a second member name read into the same field
};

constexpr Field required(std::string_view name, Type type) {
  return Field{name, type, Presence::Required, Absent::Omit, {}};
}
constexpr Field optional(std::string_view name, Type type, Absent absent = Absent::Omit) {
  return Field{name, type, Presence::Optional, absent, {}};
}
constexpr Field defaulted(std::string_view name, Type type) {
  return Field{name, type, Presence::Defaulted, Absent::Omit, {}};
}
// A member that is read past whatever it holds and then dropped: it never prints and never
// lands among the unknown members (a secret such as a password that a reply echoes back).
constexpr Field presence_only(std::string_view name) {
  return Field{name, Type{Kind::Withheld}, Presence::Optional, Absent::Omit, {}};
}
constexpr Field with_alias(Field field, std::string_view alias) {
  field.alias = alias;
  return field;
}

enum class Unknown : std::uint8_t {
  Drop,    // members the table does not name are skipped
  Keep,    // they are kept and printed after the known ones, sorted by key
  Refuse,  // such a member fails: "unknown field `{}`, expected one of `a`, `b`, `c`" (for
           // input the user wrote, where a misspelt member must not be silently ignored)
};

struct RecordSchema {
  std::string_view name;  // "Page" gives "struct Page" in decoder messages
  std::span<const Field> fields;
  Unknown unknown = Unknown::Drop;
  // Also accept a JSON array holding the fields' values in declaration order (missing trailing
  // values of non-required fields read as absent; extra values are refused). Records that keep
  // unknown members have no array form.
  bool array_form = false;
  // The array form must also hold a value for every optional field (null for none); only
  // defaulted fields may then be missing at the end.
  bool array_needs_optional = false;
};

// One variant of a tagged union: the tag's value and the record the other members form. The
// record's name appears in messages as "struct {name}".
struct Variant {
  std::string_view tag;
  const RecordSchema* schema;
};

// An internally tagged union: an object whose member `tag` names the variant. The variants are
// listed in the "unknown variant" message in this order; a tag that is not a string is
// "invalid type: {}, expected variant identifier".
struct TaggedSchema {
  std::string_view name;  // "Edit" gives "internally tagged enum Edit" in decoder messages
  std::string_view tag;
  std::span<const Variant> variants;
};

// The decoder's message, without the " at line … column …" suffix already applied by the
// text readers.
using DecodeResult = std::expected<Json, std::string>;

// Raw JSON text read once, for decoding against one or more tables.
class Document {
 public:
  // Reads the whole text: one JSON value, then only white space. A failure is the reader's
  // message with its position.
  static std::expected<Document, std::string> parse(std::string_view text);

  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  // The document as an untyped value (object members sorted, repeats keep the last value).
  Json to_json() const;

  struct Impl;

 private:
  explicit Document(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  friend DecodeResult decode(const Type& type, const Document& document);
  friend DecodeResult decode_field(const Type& type, const Document& document,
                                   const RecordSchema& schema, std::string_view field);
};

// Checks a value against a type and returns its printable form, or the decoder's message.
DecodeResult decode(const Type& type, const Json& value);
DecodeResult decode(const RecordSchema& schema, const Json& value);
// Checks a read document; messages carry " at line {} column {}".
DecodeResult decode(const Type& type, const Document& document);
DecodeResult decode(const RecordSchema& schema, const Document& document);
// Checks one field's value of a document that reads as `schema` (the member of that name or
// second name, or its place in the array form; absent reads as null), as a parsed value would
// be checked: object members in key order, no position in the message. Unlike a parsed value,
// it still sees a member that the text repeats, so a known one given twice is refused with
// "duplicate field". The payload of an envelope is read this way.
DecodeResult decode_field(const Type& type, const Document& document, const RecordSchema& schema,
                          std::string_view field);
// Document::parse and decode in one step.
DecodeResult decode_text(const Type& type, std::string_view text);
DecodeResult decode_text(const RecordSchema& schema, std::string_view text);

// Reads raw JSON text as an untyped value (object members sorted by key, repeats keep the last
// value). A failure is the reader's message with its position.
DecodeResult parse_json(std::string_view text);

// Sorts the members of every object in the value by key (byte order), at every depth.
void sort_keys(Json& value);

// The lenient reading of an integer member: a JSON integer in the signed 64-bit range, or a
// string that, trimmed of white space, is an optional "+" or "-" and decimal digits whose value
// is in that range. Anything else (a fraction or exponent, a larger integer, any other string,
// null, a boolean, an array, an object) is none.
std::optional<std::int64_t> read_lenient_integer(const Json& value);
// The lenient reading of a text member: a string as it is; an integer in the 64-bit range
// (signed or unsigned) as its decimal digits; any other number as `format_json_float` writes
// it; null, a boolean, an array or an object is none.
std::optional<std::string> read_lenient_text(const Json& value);

// A floating-point number as JSON output writes it: the shortest text that reads back to the
// same value, plain decimals from 1e-5 up to below 1e16 ("1.5", "100.0", "0.0001") and a bare
// exponent outside that range ("1e16", "1.5e-7"); "null" when it is not finite.
std::string format_json_float(double value);


// Typed reads from a checked record. Each returns none when the member is absent, null or of
// another kind.
const Json* get(const Json& record, std::string_view name);
std::optional<std::string_view> get_string(const Json& record, std::string_view name);
std::optional<std::int64_t> get_i64(const Json& record, std::string_view name);
std::optional<std::uint64_t> get_u64(const Json& record, std::string_view name);
std::optional<double> get_f64(const Json& record, std::string_view name);
std::optional<bool> get_bool(const Json& record, std::string_view name);

}  // namespace tessavorin::record

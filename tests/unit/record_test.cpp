/*
 * Exercises the schema-driven decoder. Each constexpr field table plus a RecordSchema describes a
 * record, and decode (on a parsed Json), decode_text (on raw text, adding line and column to
 * errors), Document with decode_field, and parse_json are each checked against an expected compact
 * dump or an exact error string. Known members print in declaration order, kept unknown members
 * follow sorted by key, and each absent optional is printed or left out according to its Absent
 * rule. Later tests reuse these tables for tagged unions and strict records, and for the page,
 * opendata and audit-log schemas from the included API headers.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/audit/audit_log.hpp"
#include "api/opendata/opendata.hpp"
#include "client/page.hpp"
#include "support/record.hpp"

namespace {

using namespace tessavorin;
using record::Absent;
using record::Json;
using record::Kind;
using record::RecordSchema;
using record::Unknown;

// Two-field table shared by kInner and by the array-form test further down: `a` is required and
// `b` optional, so an array form holds one or two values.
constexpr record::Field kInnerFields[] = {
    record::required("a", record::kString),
    record::optional("b", record::kU64),
};
// As the cases show, the trailing true lets Inner be read from an array form as well as an object,
// with values taken in field order, so ["q"] reads as {"a":"q"}; Unknown::Drop discards members it
// does not name, such as "z".
constexpr RecordSchema kInner{"Inner", kInnerFields, Unknown::Drop, true};

// Thing's declaration order is the order its known members print in, e.g. id, name, note, tags,
// opendata, then the numeric fields; opendata is also accepted under the alias industries.
constexpr record::Field kThingFields[] = {
    record::required("id", record::kString),
    record::optional("name", record::kString, Absent::Null),
    record::optional("note", record::kString),
    record::defaulted("tags", record::array_of(Kind::String)),
    record::with_alias(record::defaulted("opendata", record::array_of(kInner)), "industries"),
    record::optional("count", record::kU64),
    record::optional("n32", record::kU32),
    record::optional("delta", record::kI64),
    record::optional("score", record::kF64),
    record::optional("flag", record::kBool),
    record::optional("meta", record::kAny, Absent::Null),
    record::optional("attrs", record::map_of(Kind::String)),
    record::optional("inner", record::nested(kInner)),
    record::optional("maybe", record::array_of(Kind::String, true)),
};
// Unknown::Keep keeps members Thing does not name and prints them after its known fields, sorted
// by key; the false leaves Thing without an array form, so ["x"] is refused.
constexpr RecordSchema kThingRecord{"Thing", kThingFields, Unknown::Keep, false};

// The dump of a record holding only id: name and meta carry Absent::Null and print as null, tags
// and opendata are defaulted and print as empty arrays, and the plain optionals are left out.
constexpr std::string_view kMinimal =
    R"({"id":"x","name":null,"tags":[],"opendata":[],"meta":null})";

// One table row; error picks whether want is compared with the dump or with the error text.
struct Case {
  std::string name;
  std::string input;
  std::string want;  // compact printable form, or the error text
  bool error = false;
};

// Parses each input with Json::parse, decodes it against type and compares either the compact dump
// or the error text; SCOPED_TRACE tags any failure with the case name, and an ASSERT ends the
// whole helper at the first case whose outcome is of the wrong kind.
void run_value_cases(const record::Type& type, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = record::decode(type, Json::parse(c.input));
    if (c.error) {
      // The streamed text is only evaluated when the assertion fails, that is when a value exists,
      // so the dereference only runs then.
      ASSERT_FALSE(result.has_value()) << result->dump();
      EXPECT_EQ(result.error(), c.want);
    } else {
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(result->dump(), c.want);
    }
  }
}

TEST(Record, DecodesParsedValuesAgainstTheTable) {
  run_value_cases(record::nested(kThingRecord), {
      {"minimal: absent fields print as declared", R"({"id":"x"})", std::string(kMinimal)},
      {"null optional reads as absent", R"({"id":"x","note":null,"count":null})",
       std::string(kMinimal)},
      {"known in declaration order, then unknown sorted by key",
       R"({"zeta":1,"note":"n","id":"x","Alpha":null,"beta":[1]})",
       R"({"id":"x","name":null,"note":"n","tags":[],"opendata":[],"meta":null,)"
       R"("Alpha":null,"beta":[1],"zeta":1})"},
      {"second name fills the same field", R"({"id":"x","industries":[{"a":"q","z":1}]})",
       R"({"id":"x","name":null,"tags":[],"opendata":[{"a":"q"}],"meta":null})"},
      {"untyped values hold sorted members", R"({"id":"x","meta":{"b":1,"a":{"d":1,"c":2}}})",
       R"({"id":"x","name":null,"tags":[],"opendata":[],"meta":{"a":{"c":2,"d":1},"b":1}})"},
      {"map of strings sorted", R"({"id":"x","attrs":{"b":"2","a":"1"}})",
       R"({"id":"x","name":null,"tags":[],"opendata":[],"meta":null,"attrs":{"a":"1","b":"2"}})"},
      {"f64 takes an integer and holds a double", R"({"id":"x","score":1})",
       R"({"id":"x","name":null,"tags":[],"opendata":[],"score":1.0,"meta":null})"},
      {"u64 maximum", R"({"id":"x","count":18446744073709551615})",
       R"({"id":"x","name":null,"tags":[],"opendata":[],"count":18446744073709551615,"meta":null})"},
      {"i64 negative", R"({"id":"x","delta":-5})",
       R"({"id":"x","name":null,"tags":[],"opendata":[],"delta":-5,"meta":null})"},
      {"nested record in array form", R"({"id":"x","inner":["q"]})",
       R"({"id":"x","name":null,"tags":[],"opendata":[],"meta":null,"inner":{"a":"q"}})"},
      {"nullable elements", R"({"id":"x","maybe":[null,"a"]})",
       R"({"id":"x","name":null,"tags":[],"opendata":[],"meta":null,"maybe":[null,"a"]})"},

      {"missing required", R"({"name":"n"})", "missing field `id`", true},
      {"null in a required text", R"({"id":null})", "invalid type: null, expected a string", true},
      {"number in a text", R"({"id":5})", "invalid type: integer `5`, expected a string", true},
      {"text in a boolean: the text is not quoted", R"({"id":"x","flag":"hunter2"})",
       "invalid type: string, expected a boolean", true},
      {"negative u64", R"({"id":"x","count":-1})",
       "invalid value: integer `-1`, expected u64", true},
      {"fraction in u64", R"({"id":"x","count":1.5})",
       "invalid type: floating point `1.5`, expected u64", true},
      {"whole float in u64", R"({"id":"x","count":2.0})",
       "invalid type: floating point `2.0`, expected u64", true},
      {"u32 above range", R"({"id":"x","n32":4294967296})",
       "invalid value: integer `4294967296`, expected u32", true},
      {"i64 above range", R"({"id":"x","delta":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64", true},
      {"null defaulted list", R"({"id":"x","tags":null})",
       "invalid type: null, expected a sequence", true},
      {"bad list element", R"({"id":"x","tags":["a",1]})",
       "invalid type: integer `1`, expected a string", true},
      {"both names of one field", R"({"id":"x","opendata":[],"industries":[]})",
       "duplicate field `opendata`", true},
      {"array form refused for a record that keeps unknown members", R"(["x"])",
       "invalid type: sequence, expected struct Thing", true},
      {"nested record of the wrong kind", R"({"id":"x","inner":"s"})",
       "invalid type: string, expected struct Inner", true},
      {"array form with too many values", R"({"id":"x","inner":["q",1,2]})",
       "invalid length 3, expected fewer elements in array", true},
      {"array form without a required value", R"({"id":"x","inner":[]})",
       "invalid length 0, expected struct Inner with 2 elements", true},
      {"map value of the wrong kind", R"({"id":"x","attrs":{"a":1}})",
       "invalid type: integer `1`, expected a string", true},
      {"a failing member is reported before a missing one", R"({"count":-1})",
       "invalid value: integer `-1`, expected u64", true},
      {"nested failure", R"({"id":"x","opendata":[{"a":"q"},{}]})", "missing field `a`", true},
      {"not an object", R"("x")", "invalid type: string, expected struct Thing", true},
      {"object where a list is expected", R"({"id":"x","tags":{}})",
       "invalid type: map, expected a sequence", true},
      {"boolean found", R"({"id":true})", "invalid type: boolean `true`, expected a string", true},
  });
}

// Records that refuse members they do not name list the ones they do, in declaration order,
// in the wording that matches their number.
constexpr record::Field kOneField[] = {record::required("a", record::kString)};
constexpr record::Field kTwoFields[] = {record::required("a", record::kString),
                                        record::optional("b", record::kAny)};
// Unknown::Refuse makes any unnamed member an error; One, Two and None give the one-, two- and
// zero-field wordings of that error.
constexpr RecordSchema kStrictOne{"One", kOneField, Unknown::Refuse, false};
constexpr RecordSchema kStrictTwo{"Two", kTwoFields, Unknown::Refuse, false};
// An empty field list: the refusal says there are no fields.
constexpr RecordSchema kStrictNone{"None", {}, Unknown::Refuse, false};
constexpr record::Field kStrictFields[] = {
    record::required("a", record::kString),
    record::optional("b", record::kAny),
    record::optional("inner", record::array_of(kStrictTwo)),
};
// Three fields give the "one of" wording; inner nests the two-field record, so a refusal inside it
// names `a` or `b`.
constexpr RecordSchema kStrict{"Strict", kStrictFields, Unknown::Refuse, false};

// In the first case b:null disappears from the dump: an optional without Absent::Null treats null
// as absent. In the last case "A" sorts before "a", so the unknown member is met before `a` is
// found missing.
TEST(Record, RefusesUnknownMembersWhenAsked) {
  run_value_cases(record::nested(kStrict), {
      {"only named members pass", R"({"a":"x","b":null,"inner":[{"a":"y"}]})",
       R"({"a":"x","inner":[{"a":"y"}]})"},
      {"three or more fields", R"({"a":"x","c":1})",
       "unknown field `c`, expected one of `a`, `b`, `inner`", true},
      {"inside a nested record", R"({"a":"x","inner":[{"a":"y","zz":null}]})",
       "unknown field `zz`, expected `a` or `b`", true},
      // A parsed value's members are checked in key order.
      {"an unknown member before a missing one", R"({"A":1})",
       "unknown field `A`, expected one of `a`, `b`, `inner`", true},
  });
  run_value_cases(record::nested(kStrictOne),
                  {{"one field", R"({"b":1})", "unknown field `b`, expected `a`", true}});
  run_value_cases(record::nested(kStrictNone),
                  {{"no fields", R"({"b":1})", "unknown field `b`, there are no fields", true}});
  // Raw text gives the position just after the member's name.
  auto text = record::decode_text(kStrict, "{\"a\":\"x\",\n \"zz\":1}");
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "unknown field `zz`, expected one of `a`, `b`, `inner` at line 2 column 5");
}

// A tagged union: the tag may stand anywhere and is printed first; the other members are
// read as the chosen variant's record, whose own rules (unknown, missing) hold.
constexpr record::Field kCircleFields[] = {record::required("r", record::kU64)};
constexpr record::Field kBoxFields[] = {record::required("w", record::kU64),
                                        record::optional("h", record::kU64)};
// Each variant is an ordinary refusing record; the array-form arguments are omitted here.
constexpr RecordSchema kCircle{"variant Shape::Circle", kCircleFields, Unknown::Refuse};
constexpr RecordSchema kBox{"variant Shape::Box", kBoxFields, Unknown::Refuse};
constexpr RecordSchema kDot{"variant Shape::Dot", {}, Unknown::Refuse};
// Tag values are matched exactly, so "Box" matches none; this listing order is the order an
// unknown-variant error lists them in.
constexpr record::Variant kShapeVariants[] = {{"circle", &kCircle}, {"box", &kBox}, {"dot", &kDot}};
// "kind" is the member read from each Shape object to pick the variant before the variant's own
// record is read.
constexpr record::TaggedSchema kShape{"Shape", "kind", kShapeVariants};
// Shape used both as an optional field and as the element type of a defaulted array.
constexpr record::Field kDrawingFields[] = {
    record::optional("main", record::tagged(kShape)),
    record::defaulted("more", record::array_of(kShape)),
};
constexpr RecordSchema kDrawing{"Drawing", kDrawingFields, Unknown::Refuse};

// Positions traced: in {"main":{"r":1}} the inner closing brace is column 15, where the missing
// tag is found; in the duplicate-tag case the second "kind" name ends at column 35, and zz, which
// every variant refuses, is not reported because the tag is settled first.
TEST(Record, ReadsTaggedUnions) {
  struct TextCase {
    std::string name, input, want;
    bool error = false;
  };
  const std::vector<TextCase> cases = {
      {"the tag last, printed first", R"({"main":{"h":2,"w":1,"kind":"box"}})",
       R"({"main":{"kind":"box","w":1,"h":2},"more":[]})"},
      {"a variant without fields, in a list", R"({"more":[{"kind":"dot"},{"r":3,"kind":"circle"}]})",
       R"({"more":[{"kind":"dot"},{"kind":"circle","r":3}]})"},
      {"an unknown variant lists them all", R"({"main":{"kind":"Box"}})",
       "unknown variant `Box`, expected one of `circle`, `box`, `dot` at line 1 column 21", true},
      {"the tag twice, before the variant's members are looked at",
       R"({"main":{"zz":1,"kind":"dot","kind":"dot"}})",
       "duplicate field `kind` at line 1 column 35", true},
      {"no tag", R"({"main":{"r":1}})", "missing field `kind` at line 1 column 15", true},
      {"a tag that is no string", R"({"main":{"kind":true}})",
       "invalid type: boolean `true`, expected variant identifier at line 1 column 20", true},
      {"not an object", R"({"more":[[1]]})",
       "invalid type: sequence, expected internally tagged enum Shape at line 1 column 9", true},
      {"a member of another variant", R"({"main":{"kind":"circle","r":1,"w":2}})",
       "unknown field `w`, expected `r` at line 1 column 34", true},
      {"a member of a variant without fields", R"({"main":{"kind":"dot","r":1}})",
       "unknown field `r`, there are no fields at line 1 column 25", true},
      {"a variant's missing member", R"({"main":{"kind":"box","h":1}})",
       "missing field `w` at line 1 column 28", true},
  };
  // Uses decode_text, so every error carries a position.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = record::decode_text(kDrawing, c.input);
    if (c.error) {
      ASSERT_FALSE(got) << got->dump();
      EXPECT_EQ(got.error(), c.want);
    } else {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(got->dump(), c.want);
    }
  }
}

// Repeats are only caught from raw text, since a parsed value keeps just the last of them (see
// RawTextValues). Worked: in {"id":"x","id":"y"} the second "id" ends at column 14, where the
// repeat is reported; "{}" reports the missing id at its closing brace, column 2, and empty text
// gives column 0.
TEST(Record, ReadsRawTextWithPositionsAndRepeatedMembers) {
  struct TextCase {
    std::string name, input, want;
  };
  const std::vector<TextCase> cases = {
      {"repeated member", R"({"id":"x","id":"y"})", "duplicate field `id` at line 1 column 14"},
      {"wrong kind on line 2", "{\n  \"id\": 5\n}",
       "invalid type: integer `5`, expected a string at line 2 column 9"},
      {"missing member at the closing brace", "{}", "missing field `id` at line 1 column 2"},
      {"empty text", "", "EOF while parsing a value at line 1 column 0"},
      {"not JSON", "nope", "expected ident at line 1 column 2"},
      {"plain text", "<html>", "expected value at line 1 column 1"},
      {"unterminated object", R"({"id":"x")", "EOF while parsing an object at line 1 column 9"},
      {"unterminated string", R"({"id":"x)", "EOF while parsing a string at line 1 column 8"},
      {"trailing characters", R"({"id":"x"} x)", "trailing characters at line 1 column 12"},
      {"trailing comma", R"({"id":"x",})", "trailing comma at line 1 column 11"},
      {"key must be a string", R"({id:1})", "key must be a string at line 1 column 2"},
      {"missing colon", R"({"id" 1})", "expected `:` at line 1 column 7"},
      {"control character", "{\"id\":\"a\x01\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 9"},
      {"leading zero", R"({"id":01})", "invalid number at line 1 column 8"},
      {"too large", R"({"id":1e400})", "number out of range at line 1 column 11"},
      {"bad escape", R"({"id":"\q"})", "invalid escape at line 1 column 9"},
      {"lone surrogate", R"({"id":"\udc00"})",
       "lone leading surrogate in hex escape at line 1 column 13"},
      {"missing comma in list", R"({"id":"x","tags":["a" "b"]})",
       "expected `,` or `]` at line 1 column 23"},
      {"repeated member of a nested record", R"({"id":"x","inner":{"a":"q","a":"r"}})",
       "duplicate field `a` at line 1 column 30"},
  };
  // Every case here fails, so only the error text is compared.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = record::decode_text(kThingRecord, c.input);
    ASSERT_FALSE(result.has_value()) << result->dump();
    EXPECT_EQ(result.error(), c.want);
  }
}

// parse_json sorts object keys, keeps the last of repeated keys, resolves escapes including
// surrogate pairs, replaces invalid UTF-8 and normalises numbers: 1e-400 underflows to 0.0, -0
// stays -0.0, 1.50 prints 1.5, and 18446744073709551616, one past the u64 maximum, becomes a
// double.
TEST(Record, RawTextValues) {
  struct TextCase {
    std::string input, want;
  };
  const std::vector<TextCase> cases = {
      {R"({"b":1,"a":2,"b":3})", R"({"a":2,"b":3})"},  // sorted, last repeat wins
      {R"(" \u00e9\ud83d\ude00\n\/")", R"(" é😀\n/")"},
      {"\"a\xC3(b\xE2\x82\"", "\"a\xEF\xBF\xBD(b\xEF\xBF\xBD\""},  // invalid UTF-8 replaced
      {"[1e-400, -0, 1.50, 18446744073709551616]", "[0.0,-0.0,1.5,1.8446744073709552e+19]"},
      {" [ ] ", "[]"},
  };
  for (const auto& c : cases) {
    auto value = record::parse_json(c.input);
    ASSERT_TRUE(value.has_value()) << c.input << ": " << value.error();
    EXPECT_EQ(value->dump(), c.want) << c.input;
  }
  // Two hundred opening brackets: the error falls on the 129th, at column 129.
  EXPECT_EQ(record::parse_json(std::string(200, '[')).error(),
            "recursion limit exceeded at line 1 column 129");
  // A float beyond u64 is described as a floating point number.
  EXPECT_EQ(record::decode_text(record::kU64, "18446744073709551616").error(),
            "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 "
            "column 20");
}

// One parsed Document decodes against two schemas: Inner drops id and keeps a, while Thing reads
// id as "y".
TEST(Record, DocumentDecodesAgainstSeveralTables) {
  auto document = record::Document::parse(R"({"a":"x","id":"y"})");
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(record::decode(kInner, *document)->dump(), R"({"a":"x"})");
  EXPECT_EQ(record::decode(kThingRecord, *document)->at("id"), "y");
}

// An array form that must spell out its optional values (null for none): a short array is
// refused where the plain array form would read the missing optional as absent.
TEST(Record, ArrayFormThatNeedsEveryOptionalValue) {
  // The fifth argument true demands a value, possibly null, for every field in the array form.
  // Worked: ["x"] has one of two values and is refused at its closing bracket, column 5, while
  // kInner accepts it.
  constexpr RecordSchema kStrict{"Strict", kInnerFields, Unknown::Drop, true, true};
  EXPECT_EQ(record::decode_text(kStrict, R"(["x",null])")->dump(), R"({"a":"x"})");
  EXPECT_EQ(record::decode_text(kStrict, R"(["x",2])")->dump(), R"({"a":"x","b":2})");
  EXPECT_EQ(record::decode_text(kStrict, R"(["x"])").error(),
            "invalid length 1, expected struct Strict with 2 elements at line 1 column 5");
  EXPECT_EQ(record::decode_text(kInner, R"(["x"])")->dump(), R"({"a":"x"})");
  // The object form is unchanged: an absent optional member is still none.
  EXPECT_EQ(record::decode_text(kStrict, R"({"a":"x"})")->dump(), R"({"a":"x"})");
}

// A wrapper read in array form too, as an envelope is.
constexpr record::Field kWrapperFields[] = {
    record::required("ok", record::kBool),
    record::optional("data", record::kAny, Absent::Null),
};
// Wrapper allows the array form, so in [true,{...}] data is the second value.
constexpr RecordSchema kWrapper{"Wrapper", kWrapperFields, Unknown::Drop, true};

// decode_field decodes just the named field of the outer record from a Document, under its own
// name or its alias, and errors carry no position. Members are visited in key order: in
// {"note":5,"id":"x","id":"y"} id sorts before note, so the repeat is reported first; with count,
// id and note present, count's u64 failure comes first.
TEST(Record, DecodesOneFieldOfADocument) {
  struct FieldCase {
    std::string name;
    std::string text;
    std::string want;  // compact printable form, or the error text
    bool error = false;
    // Most rows decode Wrapper's data as a Thing; the last rows override outer, field and type.
    const RecordSchema* outer = &kWrapper;
    std::string_view field = "data";
    record::Type type = record::nested(kThingRecord);
  };
  const std::vector<FieldCase> cases = {
      {"a member given twice is seen, without a position",
       R"({"ok":true,"data":{"id":"x","id":"y"}})", "duplicate field `id`", true},
      {"a member given twice in a nested record",
       R"({"ok":true,"data":{"id":"x","inner":{"a":"q","a":"r"}}})", "duplicate field `a`", true},
      {"both names of one field", R"({"ok":true,"data":{"id":"x","industries":[],"opendata":[]}})",
       "duplicate field `opendata`", true},
      {"a repeat is found in key order, before the failure of a later key",
       R"({"ok":true,"data":{"note":5,"id":"x","id":"y"}})", "duplicate field `id`", true},
      {"members are checked in key order, as a parsed value's",
       R"({"ok":true,"data":{"note":5,"id":"x","count":-1}})",
       "invalid value: integer `-1`, expected u64", true},
      {"a repeated unknown member keeps its last value",
       R"({"ok":true,"data":{"z":1,"id":"x","z":[2]}})",
       R"({"id":"x","name":null,"tags":[],"opendata":[],"meta":null,"z":[2]})"},
      {"the field in array form", R"([true,{"id":"x","id":"y"}])", "duplicate field `id`", true},
      {"an absent field is checked as null", R"({"ok":true})",
       "invalid type: null, expected struct Thing", true},
      {"an absent field of any kind reads as null", R"([true])", "null", false, &kWrapper, "data",
       record::kAny},
      {"untyped values sorted, repeats keep the last value",
       R"({"data":{"b":1,"a":2,"b":3},"ok":true})", R"({"a":2,"b":3})", false, &kWrapper, "data",
       record::kAny},
      {"the field under its second name", R"({"id":"x","industries":[{"a":"q","a":"r"}]})",
       "duplicate field `a`", true, &kThingRecord, "opendata", record::array_of(kInner)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto document = record::Document::parse(c.text);
    ASSERT_TRUE(document.has_value()) << document.error();
    // An absent data member is decoded as null, which fails for Thing but reads as null for kAny.
    auto result = record::decode_field(c.type, *document, *c.outer, c.field);
    if (c.error) {
      ASSERT_FALSE(result.has_value()) << result->dump();
      EXPECT_EQ(result.error(), c.want);
    } else {
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(result->dump(), c.want);
    }
  }
}

// get_u64 refuses a negative, get_i64 also accepts a non-negative integer, get_string refuses a
// number, and get yields nullptr both for an explicit null and for a missing key.
TEST(Record, TypedReads) {
  Json rec = Json::parse(R"({"s":"t","u":5,"i":-3,"f":1.5,"b":true,"n":null})");
  EXPECT_EQ(record::get_string(rec, "s"), "t");
  EXPECT_EQ(record::get_string(rec, "u"), std::nullopt);
  EXPECT_EQ(record::get_u64(rec, "u"), 5u);
  EXPECT_EQ(record::get_u64(rec, "i"), std::nullopt);
  EXPECT_EQ(record::get_i64(rec, "i"), -3);
  EXPECT_EQ(record::get_i64(rec, "u"), 5);
  EXPECT_EQ(record::get_f64(rec, "f"), 1.5);
  EXPECT_EQ(record::get_bool(rec, "b"), true);
  EXPECT_EQ(record::get(rec, "n"), nullptr);
  EXPECT_EQ(record::get(rec, "absent"), nullptr);
}

// sort_keys recurses through arrays as well as objects.
TEST(Record, SortKeysAtEveryDepth) {
  Json value = Json::parse(R"({"b":[{"d":1,"c":2}],"a":{"z":0,"y":1}})");
  record::sort_keys(value);
  EXPECT_EQ(value.dump(), R"({"a":{"y":1,"z":0},"b":[{"c":2,"d":1}]})");
}

// From the cases: items defaults to [], continuation_token prints null when absent while an absent
// or null total is left out, unknown members are dropped, and the array form takes items, total
// and token in that order, at most three values.
TEST(Page, DecodesAndPrints) {
  run_value_cases(record::nested(kPage<kInner>), {
      {"empty page", "{}", R"({"items":[],"continuation_token":null})"},
      {"total null is absent", R"({"items":[{"a":"q"}],"total":null})",
       R"({"items":[{"a":"q"}],"continuation_token":null})"},
      {"all members, unknown dropped", R"({"continuation_token":"t","x":1,"total":5,"items":[]})",
       R"({"items":[],"total":5,"continuation_token":"t"})"},
      {"array form", R"([[{"a":"q"}],3,"t"])",
       R"({"items":[{"a":"q"}],"total":3,"continuation_token":"t"})"},
      {"negative total", R"({"total":-1})", "invalid value: integer `-1`, expected u64", true},
      {"fractional total", R"({"total":1.5})",
       "invalid type: floating point `1.5`, expected u64", true},
      {"numeric token", R"({"continuation_token":5})",
       "invalid type: integer `5`, expected a string", true},
      {"null items", R"({"items":null})", "invalid type: null, expected a sequence", true},
      {"bad item", R"({"items":[5]})", "invalid type: integer `5`, expected struct Inner", true},
      {"too many values", R"([[],1,"t",4])",
       "invalid length 4, expected fewer elements in array", true},
      {"null page", "null", "invalid type: null, expected struct Page", true},
  });
}

// Each element is an Opendata record: a null description is left out, the unknown region prints
// after id and name, and an element in array form is refused.
TEST(Opendata, ListDecodesAndPrints) {
  run_value_cases(kOpendataList, {
      {"empty list", "[]", "[]"},
      {"absent and null optionals are left out, unknown members follow",
       R"([{"region":"eu","description":null,"id":"research/academic","name":"R"}])",
       R"([{"id":"research/academic","name":"R","region":"eu"}])"},
      {"missing id", R"([{"name":"R"}])", "missing field `id`", true},
      {"object instead of a list", R"({"id":"x"})", "invalid type: map, expected a sequence",
       true},
      {"element not an object", R"(["x"])", "invalid type: string, expected struct Opendata",
       true},
      {"array element refused", R"([["x"]])",
       "invalid type: sequence, expected struct Opendata", true},
  });
}

// An entry's actor must be present and keeps a null value, while a null target is left out;
// created_at is an i64, so -1 passes and 1.5 is refused; the unknown members aa and zz follow in
// sorted order, their own keys sorted too.
TEST(AuditLog, PageDecodesAndPrints) {
  const std::string entry =
      R"({"zz":1,"target":null,"result":"succeeded","actor":null,"action":"member:change_role",)"
      R"("category":"management","created_at":1700000000,"id":"e1","aa":{"y":1,"x":2}})";
  run_value_cases(record::nested(kAuditLogPage), {
      {"entry order, null actor kept, null target left out, extras sorted",
       R"({"items":[)" + entry + "]}",
       R"({"items":[{"id":"e1","created_at":1700000000,"category":"management",)"
       R"("action":"member:change_role","actor":null,"result":"succeeded",)"
       R"("aa":{"x":2,"y":1},"zz":1}],"continuation_token":null})"},
      {"target kept when present",
       R"({"items":[{"id":"e","created_at":-1,"category":"system","action":"a","actor":{"b":1},)"
       R"("result":"failed","target":{"type":"principal"}}],"total":1,"continuation_token":"n"})",
       R"({"items":[{"id":"e","created_at":-1,"category":"system","action":"a","actor":{"b":1},)"
       R"("result":"failed","target":{"type":"principal"}}],"total":1,"continuation_token":"n"})"},
      {"actor must be present",
       R"({"items":[{"id":"e","created_at":1,"category":"c","action":"a","result":"r"}]})",
       "missing field `actor`", true},
      {"first missing in declaration order", R"({"items":[{"result":"r"}]})",
       "missing field `id`", true},
      {"fractional time",
       R"({"items":[{"id":"e","created_at":1.5,"category":"c","action":"a","actor":1,"result":"r"}]})",
       "invalid type: floating point `1.5`, expected i64", true},
      {"entry not an object", R"({"items":[[]]})",
       "invalid type: sequence, expected struct AuditLogEntry", true},
  });
}

}  // namespace

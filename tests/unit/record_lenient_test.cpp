// Lenient members and presence-only members of records: what reads, what is left out, and that
// neither ever fails a record.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/record.hpp"

namespace {

using namespace tessavorin;
using record::Json;

// An empty `want` means the value must not read as an integer.
struct IntegerCase {
  std::string json;
  std::optional<std::int64_t> want;
};

// JSON integers read only within the signed 64-bit range, and any float form is refused even when
// integral. Strings are trimmed of ASCII and Unicode white space, then accept one optional sign
// followed by decimal digits only; other JSON types give nothing.
TEST(RecordLenient, ReadsIntegers) {
  const std::vector<IntegerCase> cases = {
      {"5432", 5432},
      {"-3", -3},
      {"0", 0},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},  // above the signed range
      {"18446744073709551616", std::nullopt},
      {"5432.0", std::nullopt},
      {"5432.5", std::nullopt},
      {"1e3", std::nullopt},
      {R"("5432")", 5432},
      {R"(" 5432\t")", 5432},
      {"\"\\u00a05432\\u3000\"", 5432},  // Unicode white space is trimmed too
      {R"("+7")", 7},
      {R"("-0")", 0},
      {R"("-9223372036854775808")", INT64_MIN},
      {R"("9223372036854775808")", std::nullopt},
      {R"("-9223372036854775809")", std::nullopt},
      {R"("")", std::nullopt},
      {R"("  ")", std::nullopt},
      {R"("-")", std::nullopt},
      {R"("+-5")", std::nullopt},
      {R"("--5")", std::nullopt},
      {R"("54a32")", std::nullopt},
      {R"("4.5")", std::nullopt},
      {R"("5 4")", std::nullopt},
      {R"("0x10")", std::nullopt},
      {"null", std::nullopt},
      {"true", std::nullopt},
      {"[1]", std::nullopt},
      {R"({"a":1})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Each input is parsed first, so the reader sees a `Json` value, never raw text.
    EXPECT_EQ(record::read_lenient_integer(Json::parse(c.json)), c.want);
  }
}

struct TextCase {
  std::string json;
  std::optional<std::string> want;
};

// Strings read as they are, and numbers read as their printed text: "3.0" keeps its fraction and
// the largest unsigned 64-bit value keeps all its digits. Null, booleans, arrays and objects give
// nothing.
TEST(RecordLenient, ReadsTexts) {
  const std::vector<TextCase> cases = {
      {R"("v1")", "v1"},
      {R"("")", ""},
      {"42", "42"},
      {"-42", "-42"},
      {"18446744073709551615", "18446744073709551615"},
      {"2.5", "2.5"},
      {"1e20", "1e20"},
      {"3.0", "3.0"},
      {"null", std::nullopt},
      {"false", std::nullopt},
      {"[]", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(record::read_lenient_text(Json::parse(c.json)), c.want);
  }
}

// A lenient or presence-only field never fails the record; an unreadable value is treated as
// absent. Only `shown_null` prints null when absent or unreadable, while the others are left out.
// `password` is read past whatever its type and is never kept.
constexpr record::Field kFields[] = {
    record::optional("name", record::kString),
    record::optional("count", record::kLenientI64),
    record::optional("version", record::kLenientText),
    record::optional("shown_null", record::kLenientI64, record::Absent::Null),
    record::presence_only("password"),
};
// `Unknown::Keep` keeps unrecognised members such as "zz" and prints them after the known fields.
constexpr record::RecordSchema kThing{"Thing", kFields, record::Unknown::Keep, false};

// When `error` is set, `want` is the exact decoder message, including its line and column.
struct DecodeCase {
  std::string name;
  std::string input;
  std::string want;  // compact printable form, or the error
  bool error = false;
};

// A number beyond 64 bits is not an integer for `count`, and for `version` it reads as float text:
// 99999999999999999999 gives "1e20". Strict fields such as `name` still fail, and a duplicate
// `password` fails like any known member.
TEST(RecordLenient, DecodesFieldsWithoutEverFailing) {
  const std::vector<DecodeCase> cases = {
      {"lenient values read", R"({"count":" 12 ","version":7})",
       R"({"count":12,"version":"7","shown_null":null})"},
      {"unreadable lenient values are absent, not errors",
       R"({"count":1.5,"version":{"a":1},"shown_null":"x"})", R"({"shown_null":null})"},
      {"integers beyond the 64-bit ranges", R"({"count":99999999999999999999,"version":-1})",
       R"({"version":"-1","shown_null":null})"},
      {"a big integer becomes its float text", R"({"version":99999999999999999999})",
       R"({"version":"1e20","shown_null":null})"},
      {"a password is neither printed nor kept among the unknown members",
       R"({"password":"hunter2","zz":1,"name":"n"})", R"({"name":"n","shown_null":null,"zz":1})"},
      {"a password of any kind is read past", R"({"password":{"nested":["hunter2"]}})",
       R"({"shown_null":null})"},
      {"a password given twice is a duplicate like any known member",
       R"({"password":"a","password":"b"})", "duplicate field `password` at line 1 column 26",
       true},
      {"other fields still fail", R"({"name":5,"password":"hunter2"})",
       "invalid type: integer `5`, expected a string at line 1 column 9", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = record::decode_text(kThing, c.input);
    if (c.error) {
      ASSERT_FALSE(result.has_value()) << result->dump();
      EXPECT_EQ(result.error(), c.want);
    } else {
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(result->dump(), c.want);
      // The password value must not leak into the printed form of any accepted case.
      EXPECT_EQ(result->dump().find("hunter2"), std::string::npos);
    }
  }
}

// Decoding an already parsed `Json` gives the same record as decoding text: the string "-4" reads
// as -4, and the password is dropped.
TEST(RecordLenient, ParsedValuesReadTheSameAsText) {
  const auto parsed = record::decode(kThing, Json::parse(R"({"count":"-4","password":"p"})"));
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(parsed->dump(), R"({"count":-4,"shown_null":null})");
}

}  // namespace

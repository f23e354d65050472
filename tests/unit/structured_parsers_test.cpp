/*
 * Checks the argument parsers that turn command-line text into structured values: JSON objects of
 * strings or of any values, comma lists and memory-type lists, If-Match tag lists, calendar dates,
 * permission pairs, and key=value pairs. Each parser returns either the value or a refusal
 * message. The tests pin both the accepted forms and the exact wording of every refusal. JSON
 * reading errors are checked to report only the error kind and position, never the input's
 * contents.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/access_group/access_group_command.hpp"
#include "commands/conversation/conversation_command.hpp"
#include "commands/fact/fact_command.hpp"
#include "commands/library/library_command.hpp"
#include "commands/search/search_command.hpp"
#include "commands/usage/usage_command.hpp"
#include "support/text.hpp"
#include "tree/structured_parsers.hpp"

namespace {

using namespace tessavorin;

// Checks a result against either a wanted value or a wanted refusal.
template <class T>
void expect_result(const std::expected<T, std::string>& got, const std::optional<T>& want,
                   const std::string& refusal) {
  // The refusal text is compared only when no value is wanted. On an unexpected success or
  // failure, the ASSERT stops this call before the missing value or error would be read.
  if (want) {
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_EQ(*got, *want);
  } else {
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), refusal);
  }
}

TEST(StructuredParsers, JsonObjectOfTexts) {
  struct Case {
    std::string input;
    std::optional<StringMap> want;
    std::string refusal;
  };
  // Shared by every input whose top level is not an object, whatever its JSON type.
  const std::string not_object = R"(must be a JSON object, e.g. '{"team":"core"}')";
  // Duplicate keys keep the last value and escapes are decoded. A non-string value is refused with
  // its key and its compact JSON form, which drops the input's spaces, as in `[1,"a"]`.
  const Case cases[] = {
      {R"({"team":"core","env":"prod"})", StringMap{{"env", "prod"}, {"team", "core"}}, ""},
      {" \t\r\n{}\n ", StringMap{}, ""},
      {R"({"a":"1","a":"2"})", StringMap{{"a", "2"}}, ""},
      {R"({"k":"h\u00e9 \"q\""})", StringMap{{"k", "h\u00e9 \"q\""}}, ""},
      // Byte order of keys: upper case before lower case.
      {R"({"b":"x","B":"y"})", StringMap{{"B", "y"}, {"b", "x"}}, ""},
      {"[1]", std::nullopt, not_object},
      {R"("text")", std::nullopt, not_object},
      {"null", std::nullopt, not_object},
      {R"({"count":3})", std::nullopt, "value of `count` must be a JSON string, got `3`; quote it"},
      // The first non-string member in key order is the one named.
      {R"({"b":"x","a":1})", std::nullopt, "value of `a` must be a JSON string, got `1`; quote it"},
      {R"({"z":true,"y":null})", std::nullopt,
       "value of `y` must be a JSON string, got `null`; quote it"},
      {R"({"l":[1, "a"]})", std::nullopt,
       R"(value of `l` must be a JSON string, got `[1,"a"]`; quote it)"},
      {R"({"o":{"x": 1.5}})", std::nullopt,
       R"(value of `o` must be a JSON string, got `{"x":1.5}`; quote it)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    expect_result(parse_json_object_arg(c.input), c.want, c.refusal);
  }
}

TEST(StructuredParsers, AttributeObjectMustNameOne) {
  // Unlike parse_json_object_arg, this refuses an empty object, while non-string values get the
  // same refusal.
  EXPECT_EQ(parse_attribute_object("{}").error(), "must name at least one attribute");
  EXPECT_EQ(parse_attribute_object(R"({"a":"b"})").value(), (StringMap{{"a", "b"}}));
  EXPECT_EQ(parse_attribute_object(R"({"a":2})").error(),
            "value of `a` must be a JSON string, got `2`; quote it");
}

TEST(StructuredParsers, AnyJsonObject) {
  struct Case {
    std::string input;
    std::string want_dump;  // compact form of the result, or the refusal
    bool refused = false;
  };
  // Results are compared through `dump()`, which prints keys in sorted order at every depth with
  // no spaces; refusals name the JSON type found instead of quoting the input.
  const Case cases[] = {
      {R"({"b":{"y":1,"x":[true,null]},"a":"s"})", R"({"a":"s","b":{"x":[true,null],"y":1}})"},
      {"{}", "{}"},
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {"null", "must be a JSON object, got null", true},
      {"false", "must be a JSON object, got a boolean", true},
      {"-2.5", "must be a JSON object, got a number", true},
      {R"("x")", "must be a JSON object, got a string", true},
      {"[]", "must be a JSON object, got an array", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto got = parse_any_json_object(c.input);
    if (c.refused) {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), c.want_dump);
    } else {
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(got->dump(), c.want_dump);
    }
  }
}

// Reading errors are described by kind and position, never by quoting the argument, which may
// hold a secret.
TEST(StructuredParsers, InvalidJsonDescriptionsNameKindAndPositionOnly) {
  const std::string prefix = "must be a JSON object: invalid JSON: ";
  struct Case {
    std::string input;
    std::string description;
  };
  // 129 nested arrays: the refusal points at column 129, the first bracket past the 128-level
  // limit.
  const std::string deep = std::string(129, '[') + std::string(129, ']');
  const Case cases[] = {
      {"", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
           "literal at line 1, column 1"},
      {"{} {}",
       "syntax error while parsing value - unexpected '{'; expected end of input at line 1, "
       "column 4"},
      {R"({"a":1,})",
       "syntax error while parsing object key - unexpected '}'; expected string literal at "
       "line 1, column 8"},
      {"{\n\"token\":\n secret-value}",
       "syntax error while parsing value - invalid literal at line 3, column 2"},
      {R"({"password":"hunter2)",
       "syntax error while parsing value - invalid string: missing closing quote at line 1, "
       "column 21"},
      {"\xEF\xBB\xBF{}", "unexpected byte order mark at line 1, column 1"},
      {deep, "nesting deeper than 128 levels at line 1, column 129"},
      {R"({"secret":1e400})", "number out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 40));
    // Both JSON parsers must give the same prefix and description for each input.
    for (auto result : {parse_json_object_arg(c.input).error(),
                        parse_any_json_object(c.input).error()}) {
      EXPECT_EQ(result, prefix + c.description);
      // Neither `secret` nor `hunter2` from the inputs may appear in the message.
      EXPECT_EQ(result.find("secret"), std::string::npos);
      EXPECT_EQ(result.find("hunter2"), std::string::npos);
    }
  }
  // Deep nesting within the limit is read; far beyond it is refused without exhausting stack.
  const std::string ok_deep = "{\"a\":" + std::string(127, '[') + std::string(127, ']') + "}";
  EXPECT_TRUE(parse_any_json_object(ok_deep).has_value());
  const std::string huge = std::string(200000, '[');
  EXPECT_FALSE(parse_any_json_object(huge).has_value());
  // Brackets inside strings do not count toward the depth.
  const std::string in_string = "{\"a\":\"" + std::string(300, '[') + "\\\"\"}";
  EXPECT_TRUE(parse_json_object_arg(in_string).has_value());
}

TEST(StructuredParsers, CommaAndMemoryTypeLists) {
  using Texts = std::vector<std::string>;
  const std::string empty_entry =
      "must not contain an empty entry; check for a doubled or trailing comma";
  struct Case {
    std::string input;
    std::optional<Texts> want;
    std::string refusal;
  };
  // Entries are trimmed, including non-breaking and ideographic spaces, and duplicates are kept in
  // order. Input that is blank as a whole is refused as empty, while a lone comma is refused as
  // having an empty entry.
  const Case cases[] = {
      {" a , b ", Texts{"a", "b"}, ""},
      {"a,a", Texts{"a", "a"}, ""},
      {"one", Texts{"one"}, ""},
      {"a\u00A0,\u3000b", Texts{"a", "b"}, ""},
      {"a,", std::nullopt, empty_entry},
      {",a", std::nullopt, empty_entry},
      {"a,,b", std::nullopt, empty_entry},
      {"a, ,b", std::nullopt, empty_entry},
      {",", std::nullopt, empty_entry},
      {"   ", std::nullopt, "must not be empty"},
      {"", std::nullopt, "must not be empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    expect_result(parse_comma_list(c.input), c.want, c.refusal);
  }

  using Types = std::vector<MemoryType>;
  struct TypeCase {
    std::string input;
    std::optional<Types> want;
    std::string refusal;
  };
  // Type names are case-sensitive, duplicates are kept, and the first unknown entry in input order
  // is the one named.
  const TypeCase type_cases[] = {
      {"fact, document ,database",
       Types{MemoryType::Fact, MemoryType::Document, MemoryType::Database}, ""},
      {"fact,fact", Types{MemoryType::Fact, MemoryType::Fact}, ""},
      {"fact,Fact", std::nullopt,
       "unknown memory type `Fact`; expected one of document, fact, database"},
      {"facts,Fact", std::nullopt,
       "unknown memory type `facts`; expected one of document, fact, database"},
      {"fact,", std::nullopt, empty_entry},
      {" ", std::nullopt, "must not be empty"},
  };
  for (const auto& c : type_cases) {
    SCOPED_TRACE(c.input);
    expect_result(parse_memory_type_list(c.input), c.want, c.refusal);
  }
}

TEST(StructuredParsers, IfMatch) {
  const std::string weak = " is a weak ETag, which never matches; pass the ETag `get` printed";
  struct Case {
    std::string input;
    std::optional<std::string> want;
    std::string refusal;
  };
  // An `ETag:` prefix in any case, and the spaces around it, are dropped; bare tags are quoted,
  // and empty list entries are skipped. A lone `*` stays unquoted, but inside a list it is quoted
  // like any tag. `foo:bar` has no `ETag` prefix, so the whole text is one tag. Only an upper-case
  // `W/` marks a weak tag, which is refused by naming it; a lower-case `w/` is wrapped in quotes
  // as typed.
  const Case cases[] = {
      {R"("abc")", R"("abc")", ""},
      {"abc", R"("abc")", ""},
      {R"(ETag: "v1")", R"("v1")", ""},
      {R"(  eTaG  :   "v1"  )", R"("v1")", ""},
      {"etag:abc", R"("abc")", ""},
      {R"(abc, "def")", R"("abc", "def")", ""},
      {R"(a, "b", , )", R"("a", "b")", ""},
      {"*", "*", ""},
      {" etag: * ", "*", ""},
      {R"(*, "x")", R"("*", "x")", ""},
      {"foo:bar", R"("foo:bar")", ""},
      {R"("a:b")", R"("a:b")", ""},
      {R"(w/"x")", R"("w/"x"")", ""},
      {R"(W/"x")", std::nullopt, R"(W/"x")" + weak},
      {R"("ok", W/"x")", std::nullopt, R"(W/"x")" + weak},
      {R"(etag: W/"x" )", std::nullopt, R"(W/"x")" + weak},
      {"", std::nullopt, "must not be empty"},
      {"  ", std::nullopt, "must not be empty"},
      {"ETag:", std::nullopt, "must not be empty"},
      {" , ,", std::nullopt, "must not be empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    expect_result(parse_if_match_arg(c.input), c.want, c.refusal);
  }
}

TEST(StructuredParsers, DatesAndTheirDayNumbers) {
  struct Case {
    std::string input;
    std::optional<std::int64_t> day;  // nullopt: not a date
  };
  // Day numbers count from 1970-01-01 as day 0, with earlier dates negative. Year 0000 is a leap
  // year, since 0000-02-29 and 0000-03-01 are consecutive days, while 1900 and 2100 are not. Only
  // a four-digit year with a two-digit month and day, joined by hyphens with nothing around them,
  // is accepted.
  const Case cases[] = {
      {"1970-01-01", 0},
      {"1969-12-31", -1},
      {"2000-02-29", 11016},
      {"2024-02-29", 19782},
      {"2026-03-10", 20522},
      {"0000-01-01", -719528},
      {"0000-02-29", -719469},
      {"0000-03-01", -719468},
      {"9999-12-31", 2932896},
      {"2023-02-29", std::nullopt},
      {"1900-02-29", std::nullopt},
      {"2100-02-29", std::nullopt},
      {"2026-04-31", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2026-00-10", std::nullopt},
      {"2026-01-00", std::nullopt},
      {"2024-1-05", std::nullopt},
      {"2024-02-29 ", std::nullopt},
      {" 2024-02-29", std::nullopt},
      {"2026/03/09", std::nullopt},
      {"+026-03-09", std::nullopt},
      {"2026-03-09T00:00", std::nullopt},
      {"\uFF12\uFF10\uFF12\uFF16-03-09", std::nullopt},  // full-width digits
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(parse_calendar_date(c.input), c.day);
    // On success parse_date_arg hands back the input text unchanged, and its refusal quotes the
    // input.
    auto arg = parse_date_arg(c.input);
    if (c.day) {
      EXPECT_EQ(arg.value(), c.input);
    } else {
      EXPECT_EQ(arg.error(), "expected a date as YYYY-MM-DD, got `" + c.input + "`");
    }
  }
}

TEST(StructuredParsers, PermissionPairs) {
  using Pair = AccessGroupPermission;
  struct Case {
    std::string input;
    std::optional<Pair> want;
  };
  // The resource type is the first two colon-separated parts and the action is the rest. The
  // action needs a colon of its own and may not start or end with one, but an empty part inside
  // it, as in `c::d`, is allowed.
  const Case cases[] = {
      {"tessavorin:actor:actor:create", Pair{"tessavorin:actor", "actor:create"}},
      {"  a:b:c:d \t", Pair{"a:b", "c:d"}},
      {"a:b:c:d:e", Pair{"a:b", "c:d:e"}},
      {"a:b:c::d", Pair{"a:b", "c::d"}},
      {"a:b:c", std::nullopt},    // the action needs a colon of its own
      {"a:b", std::nullopt},
      {":b:c:d", std::nullopt},   // empty first part
      {"a::c:d", std::nullopt},   // empty second part
      {"a:b::d", std::nullopt},   // the action begins with a colon
      {"a:b:c:d:", std::nullopt}, // ends with a colon
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // The refusal quotes the input with its surrounding whitespace trimmed.
    const std::string trimmed(text::trim(c.input));
    expect_result(parse_permission_arg(c.input), c.want,
                  "`" + trimmed + "` is not <resource_type>:<action>, e.g. "
                  "tessavorin:actor:actor:create");
  }
}

TEST(StructuredParsers, MetadataPairsAndFactEdits) {
  using Pair = std::pair<std::string, std::string>;
  using Parser = std::expected<Pair, std::string> (*)(std::string_view);
  struct Case {
    Parser parser;
    std::string input;
    std::optional<Pair> want;
    std::string refusal;
  };
  // Both split at the first `=`. A metadata key is trimmed, but its value is kept as typed and may
  // be empty. A fact id is trimmed too, and its text, also kept as typed, must not be blank.
  // Refusals quote the whole input untrimmed.
  const Case cases[] = {
      {parse_metadata_pair, "k=a=b", Pair{"k", "a=b"}, ""},
      {parse_metadata_pair, " k = v ", Pair{"k", " v "}, ""},
      {parse_metadata_pair, "k=", Pair{"k", ""}, ""},
      {parse_metadata_pair, "=v", std::nullopt, "metadata key must not be empty in `=v`"},
      {parse_metadata_pair, " =v", std::nullopt, "metadata key must not be empty in ` =v`"},
      {parse_metadata_pair, "k", std::nullopt, "expected `key=value`, found `k`"},
      {parse_conflict_fact_edit, "f1= new text ", Pair{"f1", " new text "}, ""},
      {parse_conflict_fact_edit, " f1 =a=b", Pair{"f1", "a=b"}, ""},
      {parse_conflict_fact_edit, "f1=   ", std::nullopt,
       "replacement text must not be blank in `f1=   `"},
      {parse_conflict_fact_edit, "f1=", std::nullopt,
       "replacement text must not be blank in `f1=`"},
      {parse_conflict_fact_edit, " =x", std::nullopt, "fact id must not be empty in ` =x`"},
      {parse_conflict_fact_edit, "f1", std::nullopt, "expected `FACT_ID=TEXT`, found `f1`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    expect_result(c.parser(c.input), c.want, c.refusal);
  }
}

}  // namespace

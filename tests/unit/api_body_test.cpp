/*
 * Checks the two metadata writers by building a real request from the body and comparing the exact
 * text it would send. Each case starts from an object that holds only "name", calls
 * write_string_metadata_field or write_json_metadata_field, then compares the result of sent_body
 * with the expected JSON. This pins member order, key sorting at every depth, escaping, and the
 * difference between an empty map (written as {}) and no map at all (written as null).
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/common/body.hpp"
#include "client/request.hpp"
#include "support/record.hpp"

namespace {

using namespace tessavorin;
using record::Json;

// The body text exactly as a request would send it.
std::string sent_body(const Json& body) {
  // Going through RequestBuilder rather than serializing the Json directly checks the text the
  // client produces; nothing is sent, because the request is only built.
  auto request = RequestBuilder(Method::Post, "http://127.0.0.1/x").json(body);
  auto built = std::move(request).build();
  EXPECT_TRUE(built.has_value());
  // On a failed build the expectation above already fails, and returning an empty string keeps the
  // caller's EXPECT_EQ from reading an empty result.
  return built ? *built->body_text() : std::string();
}

// A name member is set first so that each case can check that metadata is appended after the
// existing members instead of replacing the object.
Json body_with_name() {
  Json body = Json::object();
  body["name"] = "n";
  return body;
}

TEST(BodyHelpers, StringMetadata) {
  struct Case {
    std::string name;
    std::optional<MetadataMap> metadata;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"keys in byte order whatever the input order",
       MetadataMap{{"b", "2"}, {"a", "1"}, {"B", "3"}, {"\xc3\xa9", "4"}},
       R"({"name":"n","metadata":{"B":"3","a":"1","b":"2","é":"4"}})"},
      {"empty map clears", MetadataMap{}, R"({"name":"n","metadata":{}})"},
      {"escapes", MetadataMap{{"q\"k", "line\nnext\\"}},
       R"({"name":"n","metadata":{"q\"k":"line\nnext\\"}})"},
      {"no map is null", std::nullopt, R"({"name":"n","metadata":null})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json body = body_with_name();
    write_string_metadata_field(body, c.metadata);
    EXPECT_EQ(sent_body(body), c.want);
  }
}

TEST(BodyHelpers, StringMetadataFromPlainMapIsFirstMemberToo) {
  Json body = Json::object();
  write_string_metadata_field(body, MetadataMap{{"k", ""}});
  EXPECT_EQ(sent_body(body), R"({"metadata":{"k":""}})");
}

TEST(BodyHelpers, JsonMetadata) {
  struct Case {
    std::string name;
    std::optional<Json> metadata;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"values of every kind, keys sorted at every depth",
       Json::parse(R"({"z":{"y":1,"x":[true,null]},"a":1.5,"m":"t","n":null})"),
       R"({"name":"n","metadata":{"a":1.5,"m":"t","n":null,"z":{"x":[true,null],"y":1}}})"},
      {"empty object clears", Json::object(), R"({"name":"n","metadata":{}})"},
      {"no metadata is null", std::nullopt, R"({"name":"n","metadata":null})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json body = body_with_name();
    write_json_metadata_field(body, c.metadata);
    EXPECT_EQ(sent_body(body), c.want);
  }
}

}  // namespace

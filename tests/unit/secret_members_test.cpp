// Per-call secret member names: redacted like the built-in ones, only in the calls that name
// them, in every error detail of such a call and never in the value it returns.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/envelope.hpp"
#include "client/error_detail.hpp"
#include "client/redaction.hpp"
#include "support/core_error.hpp"

namespace {

using namespace tessavorin;

constexpr std::string_view kKeyNames[] = {"key"};
constexpr std::string_view kUrl = "https://api.example.test/admin/v1/api-keys";

TEST(SecretMembers, RedactedOnlyWhereTheCallNamesThem) {
  struct Case {
    std::string name, in, plain, with_key;
  };
  const std::vector<Case> cases = {
      {"any depth, any case, whatever the value",
       R"({"data":{"api_key":{"KEY":"k1","key_prefix":"p"}},"list":[{"Key":{"a":1}}]})",
       R"({"data":{"api_key":{"KEY":"k1","key_prefix":"p"}},"list":[{"Key":{"a":1}}]})",
       R"({"data":{"api_key":{"KEY":"REDACTED","key_prefix":"p"}},"list":[{"Key":"REDACTED"}]})"},
      {"the built-in names still hold", R"({"password":"p","key":"k"})",
       R"({"key":"k","password":"REDACTED"})", R"({"key":"REDACTED","password":"REDACTED"})"},
      {"a longer name is not the secret", R"({"keys":["k"],"api_key":"x"})",
       R"({"keys":["k"],"api_key":"x"})", R"({"keys":["k"],"api_key":"x"})"},
      {"non-JSON naming it is withheld", R"(bad "key": k)", R"(bad "key": k)",
       "<body withheld: it names a secret field but is not JSON>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(redact_secret_body(c.in), c.plain);
    EXPECT_EQ(redact_secret_body(c.in, kKeyNames), c.with_key);
  }

  auto value = record::Json::parse(R"([{"key":1,"x":{"kEy":[2]}}])");
  redact_secret_fields(value, kKeyNames);
  EXPECT_EQ(value.dump(), R"([{"key":"REDACTED","x":{"kEy":"REDACTED"}}])");

  EXPECT_EQ(http_error_detail(500, R"({"key":"k"})", kKeyNames),
            "HTTP 500 Internal Server Error\n{\"key\":\"REDACTED\"}");
}

std::string api_message(const CoreError& error) {
  const auto* api = error.get<core_error::Api>();
  return api == nullptr ? std::string() : api->message;
}

TEST(SecretMembers, EveryErrorDetailOfTheCallRedactsThem) {
  // An unsuccessful envelope, a rejected API key and a reply that is no envelope.
  for (const auto& [status, body] : std::vector<std::pair<std::uint16_t, std::string>>{
           {409, R"({"success":false,"message":"m","data":{"key":"s3cr3t"}})"},
           {401, R"({"error":{"type":"auth"},"key":"s3cr3t"})"},
           {200, R"({"key":"s3cr3t"})"},
       }) {
    SCOPED_TRACE(body);
    auto judged = decode_api_envelope(status, kUrl, body, kKeyNames);
    ASSERT_FALSE(judged);
    EXPECT_EQ(api_message(judged.error()).find("s3cr3t"), std::string::npos)
        << api_message(judged.error());
    EXPECT_NE(api_message(judged.error()).find(R"("key":"REDACTED")"), std::string::npos);
    // Without the call's names the detail shows the body as sent.
    auto plain = decode_api_envelope(status, kUrl, body);
    EXPECT_NE(api_message(plain.error()).find("s3cr3t"), std::string::npos);
  }

  // A judged reply keeps the names for a later decoding failure; its data stays as sent.
  const std::string body = R"({"success":true,"data":{"id":"k1","key":"s3cr3t"}})";
  auto reply = decode_api_envelope(200, kUrl, body, kKeyNames);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->data.dump(), R"({"id":"k1","key":"s3cr3t"})");
  static constexpr record::Field kFields[] = {record::required("name", record::kString)};
  static constexpr record::RecordSchema kNamed{"Named", kFields, record::Unknown::Keep};
  auto decoded = decode_api_data(*reply, kNamed);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(api_message(decoded.error()),
            std::string("unexpected API data from ") + std::string(kUrl) +
                ": missing field `name`\nHTTP 200 OK\n"
                R"({"data":{"id":"k1","key":"REDACTED"},"success":true})");
}

}  // namespace

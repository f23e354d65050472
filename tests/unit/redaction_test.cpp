/*
 * Checks the redaction helpers against tables of input and expected output: presigned-URL query
 * parameters, secret members in JSON bodies, in-place redaction of a Json value, and masking of
 * request headers.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/redaction.hpp"

namespace {

using namespace tessavorin;

// Names match regardless of case; a value runs up to &, a space, a quote or a non-ASCII character,
// so the U+3000 after it survives, and an = with nothing after it still gains REDACTED. Date,
// Expires and SignedHeaders keep their values.
TEST(Redaction, PresignedParameters) {
  struct Case {
    std::string in, want;
  };
  const std::vector<Case> cases = {
      {"X-Amz-Signature=abc&X-Amz-Date=1", "X-Amz-Signature=REDACTED&X-Amz-Date=1"},
      {"https://b.s3/o?x-AMZ-credential=AKIA%2F2024&X-Amz-Security-Token=tok&X-Amz-SignedHeaders=host",
       "https://b.s3/o?x-AMZ-credential=REDACTED&X-Amz-Security-Token=REDACTED"
       "&X-Amz-SignedHeaders=host"},
      {"?AWSAccessKeyId=AK&Signature=sig&Expires=1",
       "?AWSAccessKeyId=REDACTED&Signature=REDACTED&Expires=1"},
      {"the signature=abc def", "the signature=REDACTED def"},
      {"signature=abc\xE3\x80\x80rest", "signature=REDACTED\xE3\x80\x80rest"},  // U+3000
      {"it was 'Signature=abc' then", "it was 'Signature=REDACTED' then"},
      {"a Signature without value", "a Signature without value"},
      {"end X-Amz-Signature=", "end X-Amz-Signature=REDACTED"},
      {R"({"url":"https://b/o?X-Amz-Credential=cred&X-Amz-Signature=abc","n":1})",
       R"({"url":"https://b/o?X-Amz-Credential=REDACTED&X-Amz-Signature=REDACTED","n":1})"},
      {"nothing to see", "nothing to see"},
  };
  for (const auto& c : cases) EXPECT_EQ(redact_presigned_params(c.in), c.want) << c.in;
}

// A JSON body is rewritten with every object's keys sorted only when a secret name appears
// somewhere, even as a value; a member of any type becomes "REDACTED"; names must match whole,
// case aside, so db_password stays.
TEST(Redaction, SecretBodies) {
  struct Case {
    std::string name, in, want;
  };
  const std::vector<Case> cases = {
      {"nested object and array members, every object sorted",
       R"({"data":{"list":[{"z":1,"password":"p1"}],"AppSecret":{"k":"v"}},"b":0})",
       R"({"b":0,"data":{"AppSecret":"REDACTED","list":[{"password":"REDACTED","z":1}]}})"},
      {"every secret name, any case",
       R"({"Credentials":[1],"SECRET":2,"botToken":"b","apptoken":null,"appsecret":true})",
       R"({"Credentials":"REDACTED","SECRET":"REDACTED","appsecret":"REDACTED",)"
       R"("apptoken":"REDACTED","botToken":"REDACTED"})"},
      {"form body without quotes is left alone", "password=x&user=y", "password=x&user=y"},
      {"non-JSON naming a secret is withheld", R"(oops "secret": x)",
       "<body withheld: it names a secret field but is not JSON>"},
      {"a longer name is not a secret", R"({"db_password":"x","b":1})",
       R"({"db_password":"x","b":1})"},
      {"no secret: unchanged, not reordered", R"({"b":1,"a":2})", R"({"b":1,"a":2})"},
      {"secret named only as a value is still re-written", R"({"kind":"password","b":1})",
       R"({"b":1,"kind":"password"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(redact_secret_body(c.in), c.want);
  }
}

// Redaction reaches into arrays and nested objects; the string element "secret" is a value, not a
// name, and stays.
TEST(Redaction, SecretFieldsInPlace) {
  auto value = record::Json::parse(R"([{"Password":{"a":1},"keep":{"bottoken":[1]}}, "secret"])");
  redact_secret_fields(value);
  EXPECT_EQ(value.dump(), R"([{"Password":"REDACTED","keep":{"bottoken":"REDACTED"}},"secret"])");
}

// Authorization values keep their scheme word and show six asterisks plus the last four
// characters, while "abc" becomes three asterisks; a value that is not UTF-8 becomes "<non-utf8>",
// and the last row expects the value with a control byte to come out as the masked tail of that
// placeholder, scheme dropped.
TEST(Redaction, MaskedHeaders) {
  const std::string key(40, 'k');
  const HeaderList in = {
      {"Authorization", "Bearer " + key.substr(0, 36) + "WXYZ"},
      {"authorization", "Bearer abc"},
      {"AUTHORIZATION", "abcdefghWXYZ"},
      {"Authorization", "Bearer "},
      {"If-Match", "\"etag\"\tv"},
      {"X-Bad", "caf\xC3\xA9"},
      {"Authorization", "Basic \x01secret"},
  };
  const HeaderList want = {
      {"Authorization", "Bearer ******WXYZ"},
      {"authorization", "Bearer ***"},
      {"AUTHORIZATION", "******WXYZ"},
      {"Authorization", "Bearer "},
      {"If-Match", "\"etag\"\tv"},
      {"X-Bad", "<non-utf8>"},
      {"Authorization", "******tf8>"},
  };
  EXPECT_EQ(mask_request_headers(in), want);
}

}  // namespace

// Bot credentials as read and checked, the local limits of `integration create`/`update`, and
// the integration record as it decodes and prints.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/integrations/integrations.hpp"
#include "commands/integration/integration_command.hpp"
#include "tests/unit/record_cases.hpp"

namespace {

using namespace tessavorin;

// The message of a failed result, or "" on success.
template <typename T>
std::string message_of(const Result<T>& result) {
  // Lets one expectation cover both outcomes, with a success comparing as an empty message.
  return result ? std::string() : result.error().message();
}

TEST(BotCredentials, Parsing) {
  struct Case {
    std::string text;
    BotCredentials want;  // empty: `error` is expected
    std::string error = {};
  };
  const std::string prefix = "invalid credentials: ";
  // Whitespace around the JSON is ignored but values keep theirs, the last of repeated keys wins,
  // and every message carries the "invalid credentials: " prefix; in the trailing-characters case
  // the object fills 9 columns, a space is the 10th, and `x` at column 11 is reported.
  const Case cases[] = {
      {R"( {"b":"2", "a":" 1 "} )", {{"a", " 1 "}, {"b", "2"}}},
      {R"({"a":"1","a":"2"})", {{"a", "2"}}},  // a repeated key counts once, last value
      {"", {}, prefix + "credentials are not valid JSON: EOF while parsing a value at line 1 column 0"},
      {R"({"a":"1"} x)", {}, prefix + "credentials are not valid JSON: trailing characters at line 1 column 11"},
      {R"({"a":"secret)", {}, prefix + "credentials are not valid JSON: EOF while parsing a string at line 1 column 12"},
      {R"("text")", {}, prefix + "credentials must be a JSON object of string values"},
      {"null", {}, prefix + "credentials must be a JSON object of string values"},
      {"{}", {}, prefix + "credentials are empty"},
      {R"({"b":1,"a":{"x":"y"}})", {}, prefix + "credential `a` must be a string"},
      {R"({"b":"","a":"ok"})", {}, prefix + "credential `b` is empty"},
      {R"({"a":"\n\t "})", {}, prefix + "credential `a` is empty"},
  };
  // In the non-string case `a` is reported though `b` comes first in the text, so fields are not
  // checked in text order; a value of only whitespace counts as empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = parse_bot_credentials(c.text);
    if (c.want.empty()) {
      EXPECT_EQ(message_of(got), c.error);
    } else {
      ASSERT_TRUE(got) << got.error().message();
      EXPECT_EQ(*got, c.want);
    }
  }
}

TEST(BotCredentials, ChannelChecks) {
  struct Case {
    std::optional<std::string> channel;  // none: the update check
    BotCredentials credentials;
    std::string error;  // "" passes
  };
  const std::string all =
      "appKey, appSecret, botId, secret, appId, appSecret, botToken, appToken";
  // A create check needs exactly the named channel's two fields and lists the fields it got; the
  // update check accepts any known fields, even fields from two channels.
  const Case cases[] = {
      {"dingtalk", {{"appKey", "k"}, {"appSecret", "s"}}, ""},
      {"wecom", {{"secret", "s"}, {"botId", "b"}}, ""},
      {"feishu", {{"appId", "i"}, {"appSecret", "s"}}, ""},
      {"slack", {{"botToken", "b"}, {"appToken", "a"}}, ""},
      {"feishu", {{"appKey", "k"}, {"appSecret", "s"}},
       "invalid credentials: feishu credentials are exactly appId and appSecret; got appKey, "
       "appSecret"},
      {"slack", {{"botToken", "b"}},
       "invalid credentials: slack credentials are exactly botToken and appToken; got botToken"},
      {"teams", {{"a", "b"}}, "invalid credentials: unknown channel `teams`"},
      {std::nullopt, {{"appSecret", "s"}}, ""},
      {std::nullopt, {{"botId", "b"}, {"appKey", "k"}}, ""},  // two channels' fields pass
      {std::nullopt, {{"zeta", "z"}, {"token", "t"}},
       "invalid credentials: `token` is not a credential field; the fields are " + all},
  };
  // With two unknown fields only `token` is named, not `zeta`, which comes first in the text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel.value_or("update"));
    const auto got = c.channel ? check_create_credentials(*c.channel, c.credentials)
                               : check_update_credentials(c.credentials);
    EXPECT_EQ(message_of(got), c.error);
  }
}

// The checks run name first, then each dataset id, then the count; each failing case breaks more
// than one limit to show which is reported.
TEST(IntegrationLimits, NameThenEachIdThenTheCount) {
  std::string name255;
  // Each pass adds one two-byte UTF-8 character, so the name is 255 characters in 510 bytes and
  // still passes: the name limit counts characters.
  for (int i = 0; i < 255; ++i) name255 += "\xc3\xa9";
  const std::vector<std::string> ids64(64, std::string(128, 'd'));
  // 64 ids of exactly 128 bytes sit on both limits and pass, while 65 one-byte ids break only the
  // count.
  std::vector<std::string> ids65(65, "d");
  struct Case {
    std::string name;
    std::vector<std::string> datasets;
    std::string error;
  };
  const std::string long_id(129, 'l');
  std::vector<std::string> long_last = ids65;
  // long_last has 66 entries with the 129-byte id last, yet the id error is reported before the
  // count error.
  long_last.push_back(long_id);
  const Case cases[] = {
      {name255, ids64, ""},
      {name255 + "e", {}, "--name must be at most 255 characters"},
      {name255 + "e", {long_id}, "--name must be at most 255 characters"},
      {"", ids65, "at most 64 datasets, got 65"},
      {"", long_last, "dataset id `" + long_id + "` is longer than 128 bytes"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_of(check_integration_limits(c.name, c.datasets)), c.error);
  }
}

// The record is built from fixed pieces; each case gives the input and either the printed form or
// an expected decode error.
TEST(IntegrationRecord, DecodesAndPrints) {
  const std::string head =
      R"({"id":"i","channel":"feishu","name":"n","agent_id":"a","workspace_id":"w",)"
      R"("read_write_project_id":"p",)";
  const std::string middle =
      R"("external_app_id":"x","credentials_configured":false,)";
  const std::string tail =
      R"("daily_message_limit":5,"enabled":false,"status":"paused","created_at":1,"updated_at":2)";
  // Absent or null list members both print as null in their declared place, while null status
  // error members are left out.
  const std::string lists_null = R"("read_only_project_ids":null,"dataset_ids":null,)";
  const std::string printed_empty_settings =
      head + lists_null + middle + R"("settings":{},)" + tail + "}";
  // In the unknown-members case the declared `card_template_id` stays first in settings and the
  // unknown `c` and `y` follow sorted, as `a` and `b` follow the record's declared members.
  tessavorin::testing::run_record_cases({
      {"absent lists and errors: lists null, errors left out; an empty settings", kIntegration,
       head + middle + R"("settings":{},)" + tail + "}", printed_empty_settings},
      {"null lists and null errors print alike", kIntegration,
       head + lists_null + middle + R"("settings":{},"status_error":null,)" +
           R"("status_error_code":null,)" + tail + "}",
       printed_empty_settings},
      {"unknown members after the declared ones, sorted, also in settings", kIntegration,
       R"({"b":2,"a":[1],)" + head.substr(1) + R"("read_only_project_ids":["r"],)" + middle +
           R"("settings":{"y":true,"card_template_id":"","c":null},)" + tail + "}",
       head + R"("read_only_project_ids":["r"],"dataset_ids":null,)" + middle +
           R"("settings":{"card_template_id":"","c":null,"y":true},)" + tail +
           R"(,"a":[1],"b":2})"},
      {"a null settings fails", kIntegration, head + middle + R"("settings":null,)" + tail + "}",
       "", "invalid type: null, expected struct IntegrationSettings"},
      {"no settings fails", kIntegration, head + middle + tail + "}", "",
       "missing field `settings`"},
      {"a list of numbers fails", kIntegration,
       head + R"("dataset_ids":[1],)" + middle + R"("settings":{},)" + tail + "}", "",
       "expected a string"},
      {"the first missing member in declaration order", kIntegration,
       R"({"id":"i","channel":"c"})", "", "missing field `name`"},
      {"a page without total or token", kIntegrationPage, R"({"items":[]})",
       R"({"items":[],"continuation_token":null})"},
  });
}

}  // namespace

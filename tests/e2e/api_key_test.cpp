// `tessavorin api-key` against the fake service: the request each command sends, what it
// prints, the note after a reply without its one-time key, the checks that stop a command
// before anything is sent, and that the one-time key never reaches the log or an error text.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/request_cases.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::FakeService;
using tessavorin::testing::indent;
using tessavorin::testing::Reply;
using tessavorin::testing::run_flow_cases;
using tessavorin::testing::run_request_cases;
using tessavorin::testing::run_usage_cases;
using KeyCase = tessavorin::testing::RequestCase;
using Expected = tessavorin::testing::ExpectedRequest;
using Flow = tessavorin::testing::FlowCase;

// Base path of the key collection; key_path and the rotate paths below build on it, so a change
// here moves every expected request.
constexpr const char* kKeysPath = "/admin/v1/api-keys";
// The whole key, which only the first reply of a creation or rotation carries.
constexpr const char* kOneTimeKey = "tsk_live_0neT1meS3cretKeyValue42";

// A key as the service sends it: out of order, with members the client does not know (inside
// the owner too), a negative creation time and an expiry of 0.
const std::string kKeyReply =
    R"({"last_used_at":1700000100,"owner":{"member_type":"virtual","zz":1,)"
    R"("display_name":"Bot","principal_id":"p1"},"zzz":[1],"status":"enabled","name":"ci",)"
    R"("id":"k1","key_prefix":"tsk_ab","key_suffix":"wxyz","allowed_ips":["10.0.0.0/8"],)"
    R"("group":"g","backup_group":"bg","is_system":true,"created_at":-5,"expires_at":0,)"
    R"("aaa":null})";
// Expected print of kKeyReply: known members come in a fixed order whatever order the reply used,
// then unknown members sorted by name (aaa before zzz). The owner keeps its known members first
// and its own unknown zz last. There is no trailing newline, so cases append one.
const std::string kKeyOut = R"({
  "id": "k1",
  "name": "ci",
  "key_prefix": "tsk_ab",
  "key_suffix": "wxyz",
  "status": "enabled",
  "owner": {
    "principal_id": "p1",
    "display_name": "Bot",
    "member_type": "virtual",
    "zz": 1
  },
  "allowed_ips": [
    "10.0.0.0/8"
  ],
  "group": "g",
  "backup_group": "bg",
  "is_system": true,
  "created_at": -5,
  "expires_at": 0,
  "last_used_at": 1700000100,
  "aaa": null,
  "zzz": [
    1
  ]
})";

// The smallest key: every member it lacks still prints, as null, [] or false.
const std::string kBareKeyReply =
    R"({"id":"k2","name":"n","key_prefix":"p","status":"disabled","created_at":1})";
// Expected print of kBareKeyReply: absent key_suffix, owner, group, backup_group, expires_at and
// last_used_at print as null, allowed_ips as [] and is_system as false.
const std::string kBareKeyOut = R"({
  "id": "k2",
  "name": "n",
  "key_prefix": "p",
  "key_suffix": null,
  "status": "disabled",
  "owner": null,
  "allowed_ips": [],
  "group": null,
  "backup_group": null,
  "is_system": false,
  "created_at": 1,
  "expires_at": null,
  "last_used_at": null
})";

// A created key with its one-time key; its unknown members follow `key`, sorted.
const std::string kCreatedReply = std::string(R"({"z":2,"key":")") + kOneTimeKey +
                                  R"(","id":"k1","a":1,"key_prefix":"tsk_0n","name":"ci",)"
                                  R"("key_suffix":"ue42"})";
// Expected print of kCreatedReply: key follows key_suffix, then the unknown members a and z,
// sorted. Unlike kKeyOut it already ends in a newline, so cases use it as it is.
const std::string kCreatedOut = std::string(R"({
  "id": "k1",
  "name": "ci",
  "key_prefix": "tsk_0n",
  "key_suffix": "ue42",
  "key": ")") + kOneTimeKey + R"(",
  "a": 1,
  "z": 2
}
)";

// A replayed creation: no key, no suffix.
const std::string kReplayedReply = R"({"id":"k/1","name":"ci","key_prefix":"tsk_0n"})";
// Expected print of kReplayedReply: key_suffix and key both print as null, since the reply carries
// neither.
const std::string kReplayedOut = R"({
  "id": "k/1",
  "name": "ci",
  "key_prefix": "tsk_0n",
  "key_suffix": null,
  "key": null
}
)";

// Only the start of the standard-error note. Each case appends its own hint: "rotate it with ..."
// after a create, "rotate it again with ..." after a rotate.
const std::string kReplayNote =
    "note: the response carries no key; it is only sent on the first, non-replayed response. "
    "If it was lost, ";

// The id is joined as given and is not encoded here, so callers pass it already percent-encoded,
// as in key_path("k%2F1").
std::string key_path(const std::string& encoded_id) { return std::string(kKeysPath) + "/" + encoded_id; }

// One case per command and alias. Each case lists the arguments, the reply, the request expected
// at the service, the exit status, standard output and standard error.
TEST(ApiKeyCommand, SendsOneRequestAndPrintsTheResult) {
  // In the filtered list case the query follows a fixed order (page_size, continuation_token,
  // name_fuzzy, status, owner_principal_id), not the flag order. Empty values are still sent, and
  // "p/1" becomes p%2F1. Extra reply members such as "extra" are dropped, and absent items print
  // as [].
  const std::vector<KeyCase> cases = {
      {"list without filters sends no query",
       {"api-key", "list"},
       Reply::envelope_text(R"({"items":[)" + kBareKeyReply + "]}"),
       Expected{"GET", kKeysPath, ""},
       0,
       "{\n  \"items\": [\n" + indent(kBareKeyOut) + "\n  ],\n  \"continuation_token\": null\n}\n",
       ""},
      {"list sends every filter in order, empty values too, through the alias",
       {"key", "list", "--owner", "p/1", "--status", "expired", "--name", "", "--page-size", "100",
        "--continuation-token", ""},
       Reply::envelope_text(R"({"total":3,"continuation_token":"c2","extra":1})"),
       Expected{"GET",
                std::string(kKeysPath) +
                    "?page_size=100&continuation_token=&name_fuzzy=&status=expired&"
                    "owner_principal_id=p%2F1",
                ""},
       0,
       "{\n  \"items\": [],\n  \"total\": 3,\n  \"continuation_token\": \"c2\"\n}\n",
       ""},
      {"get prints every member, the owner's own extras inside it",
       {"api-key", "get", " k/1? "},
       Reply::envelope_text(kKeyReply),
       Expected{"GET", key_path("k%2F1%3F"), ""},
       0,
       kKeyOut + "\n",
       ""},
      {"create with only a name sends one member and no idempotency key",
       {"api-key", "create", "--name", " ci "},
       Reply::envelope_text(kCreatedReply),
       Expected{"POST", kKeysPath, R"({"name":"ci"})", {{"Idempotency-Key", std::nullopt}}},
       0,
       kCreatedOut,
       ""},
      {"create with every option, IPs in command-line order and expiry 0",
       {"api-key", "create", "--backup-group", "b", "--group", "", "--allowed-ip",
        "10.0.0.0/8,1.2.3.4", "--allowed-ip", "5.6.7.8", "--expires-at", "0", "--member", " p1 ",
        "--name", "ci", "--idempotency-key", " i-1 "},
       Reply::envelope_text(kCreatedReply),
       Expected{"POST",
                kKeysPath,
                R"({"name":"ci","member_principal_id":"p1","expires_at":0,)"
                R"("allowed_ips":["10.0.0.0/8","1.2.3.4","5.6.7.8"],"group":"","backup_group":"b"})",
                {{"Idempotency-Key", "i-1"}}},
       0,
       kCreatedOut,
       ""},
      {"create with the largest expiry",
       {"api-key", "create", "--name", "ci", "--expires-at", "9223372036854775807"},
       Reply::envelope_text(kCreatedReply),
       Expected{"POST", kKeysPath, R"({"name":"ci","expires_at":9223372036854775807})"},
       0,
       kCreatedOut,
       ""},
      {"a replayed create prints key null, then the note with the reply's key id",
       {"api-key", "create", "--name", "ci", "--idempotency-key", "i-1"},
       Reply::envelope_text(kReplayedReply),
       Expected{"POST", kKeysPath, R"({"name":"ci"})", {{"Idempotency-Key", "i-1"}}},
       0,
       kReplayedOut,
       kReplayNote + "rotate it with `api-key rotate k/1`.\n"},
      {"a create whose key is empty gets the note too",
       {"api-key", "create", "--name", "ci"},
       Reply::envelope_text(R"({"id":"k1","name":"ci","key_prefix":"p","key":""})"),
       Expected{"POST", kKeysPath, R"({"name":"ci"})"},
       0,
       "{\n  \"id\": \"k1\",\n  \"name\": \"ci\",\n  \"key_prefix\": \"p\",\n"
       "  \"key_suffix\": null,\n  \"key\": \"\"\n}\n",
       kReplayNote + "rotate it with `api-key rotate k1`.\n"},
      {"update with only --no-ip-restriction sends an empty IP list",
       {"api-key", "update", "k1", "--no-ip-restriction"},
       Reply::envelope_text(kBareKeyReply),
       Expected{"PATCH", key_path("k1"), R"({"allowed_ips":[]})"},
       0,
       kBareKeyOut + "\n",
       ""},
      {"update sends every given member in order, empty texts and a past expiry as they are",
       {"api-key", "update", "k1", "--backup-group", "", "--group", "", "--allowed-ip", "a,b",
        "--expires-at", "1", "--status", "disabled", "--name", ""},
       Reply::envelope_text(kKeyReply),
       Expected{"PATCH", key_path("k1"),
                R"({"name":"","status":"disabled","expires_at":1,"allowed_ips":["a","b"],)"
                R"("group":"","backup_group":""})",
                {{"Idempotency-Key", std::nullopt}}},
       0,
       kKeyOut + "\n",
       ""},
      {"rotate posts an empty object and prints the new key",
       {"api-key", "rotate", "k1", "--idempotency-key", "r1"},
       Reply::envelope_text(kCreatedReply),
       Expected{"POST", key_path("k1") + "/rotate", "{}", {{"Idempotency-Key", "r1"}}},
       0,
       kCreatedOut,
       ""},
      {"a replayed rotate names the id it was given",
       {"api-key", "rotate", "k 9"},
       Reply::envelope_text(kReplayedReply),
       Expected{"POST", key_path("k%209") + "/rotate", "{}", {{"Idempotency-Key", std::nullopt}}},
       0,
       kReplayedOut,
       kReplayNote + "rotate it again with `api-key rotate k 9`.\n"},
      {"revoke prints one line whatever the reply holds",
       {"api-key", "revoke", "k/1"},
       Reply::envelope_text(R"({"id":"k/1","revoked":true})"),
       Expected{"DELETE", key_path("k%2F1"), "", {{"Idempotency-Key", std::nullopt}}},
       0,
       "Revoked API key `k/1`\n",
       ""},
      {"revoke through its alias with an idempotency key, null data",
       {"api-key", "delete", "k1", "--idempotency-key", "d1"},
       Reply::envelope(nullptr),
       Expected{"DELETE", key_path("k1"), "", {{"Idempotency-Key", "d1"}}},
       0,
       "Revoked API key `k1`\n",
       ""},
  };
  // Each case's request is compared with the one the service received; cases with no expected
  // request assert that nothing was sent.
  run_request_cases(cases);
}

// The first line of each error names the operation and, where there is one, the id as typed. The
// decode or service error follows under "Caused by".
TEST(ApiKeyCommand, ReportsFailuresWithTheOperation) {
  // The member_type, allowed_ips and created_at cases show that a missing member, null in place of
  // a list and a fraction in place of an i64 each fail the whole key. The list case ends its
  // expected text at the opening backtick, so which missing member of {"id":"k3"} gets named is
  // left open. The last two cases have no reply and no request: the id ".." and an idempotency key
  // holding a newline are rejected before anything reaches the service.
  const std::vector<KeyCase> cases = {
      {"an owner without member_type fails the key",
       {"api-key", "get", "k1"},
       Reply::envelope_text(
           R"({"id":"k1","name":"n","key_prefix":"p","status":"s","created_at":1,)"
           R"("owner":{"principal_id":"p","display_name":"d"}})"),
       Expected{"GET", key_path("k1"), ""},
       1,
       "",
       "Error: get API key `k1`\n\nCaused by:\n    unexpected API data from {base}" +
           key_path("k1") + ": missing field `member_type`\n",
       "w-mem",
       {},
       true},
      {"null allowed_ips is refused",
       {"api-key", "update", "k1", "--name", "x"},
       Reply::envelope_text(R"({"id":"k1","name":"n","key_prefix":"p","status":"s",)"
                            R"("created_at":1,"allowed_ips":null})"),
       Expected{"PATCH", key_path("k1"), R"({"name":"x"})"},
       1,
       "",
       "Error: update API key `k1`\n\nCaused by:\n    unexpected API data from {base}" +
           key_path("k1") + ": invalid type: null, expected a sequence\n",
       "w-mem",
       {},
       true},
      {"a fractional time is refused",
       {"api-key", "get", "k1"},
       Reply::envelope_text(
           R"({"id":"k1","name":"n","key_prefix":"p","status":"s","created_at":1.5})"),
       Expected{"GET", key_path("k1"), ""},
       1,
       "",
       "Error: get API key `k1`\n\nCaused by:\n    unexpected API data from {base}" +
           key_path("k1") + ": invalid type: floating point `1.5`, expected i64\n",
       "w-mem",
       {},
       true},
      {"one bad item fails the list",
       {"api-key", "list"},
       Reply::envelope_text(R"({"items":[)" + kBareKeyReply + R"(,{"id":"k3"}]})"),
       Expected{"GET", kKeysPath, ""},
       1,
       "",
       "Error: list API keys\n\nCaused by:\n    unexpected API data from {base}" +
           std::string(kKeysPath) + ": missing field `",
       "w-mem",
       {},
       true},
      {"a refused revoke keeps the service's message",
       {"api-key", "revoke", "k1"},
       Reply::api_error(403, "FORBIDDEN", "cannot revoke the calling key"),
       Expected{"DELETE", key_path("k1"), ""},
       1,
       "",
       "Error: revoke API key `k1`\n\nCaused by:\n    cannot revoke the calling key [FORBIDDEN]\n"
       "    HTTP 403 Forbidden\n",
       "w-mem",
       {},
       true},
      {"an id of .. is refused before sending",
       {"api-key", "rotate", ".."},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: rotate API key `..`\n\nCaused by:\n"
       "    refusing to request `/admin/v1/api-keys/../rotate`: an id is empty, `.` or `..`, "
       "which would address a different resource\n"},
      {"an idempotency key with a line break is never sent",
       {"api-key", "create", "--name", "ci", "--idempotency-key", "a\nb"},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: create API key\n\nCaused by:\n"
       "    request to Tessavorin API failed: failed to parse header value\n"},
  };
  // Same runner as the success cases, so the request check also applies to these failures.
  run_request_cases(cases);
}

// The local checks fail alone, before the configuration is read: a broken config.toml is not
// even noticed, and nothing is sent.
TEST(ApiKeyCommand, LocalChecksRunBeforeTheConfiguration) {
  // Writes config text that cannot parse as TOML. A command that reads the configuration therefore
  // fails with "resolve API credentials", and the first two cases prove their checks run earlier.
  // The second parameter is unused.
  const auto broken_config = [](Cli& cli, const std::string&) {
    cli.write_file(cli.config_file(), "this is [[ not toml");
  };
  // The third case is the control: "--group" with an empty value passes the local checks, so it
  // reaches the broken configuration and fails on it. Without it, the first two cases would also
  // pass if every command simply failed on config.
  std::vector<Flow> cases = {
      {.name = "update with nothing to change",
       .args = {"api-key", "update", "k1"},
       .status = 1,
       .err = "Error: nothing to update; pass --name, --status, --expires-at, --allowed-ip, "
              "--no-ip-restriction, --group or --backup-group\n",
       .setup = broken_config},
      {.name = "create with an expiry in the past",
       .args = {"api-key", "create", "--name", "ci", "--expires-at", "1"},
       .status = 1,
       .err = "Error: --expires-at 1 is not in the future (now is ",
       .err_is_prefix = true,
       .setup = broken_config},
      {.name = "with the broken configuration, a valid command does fail on it",
       .args = {"api-key", "update", "k1", "--group", ""},
       .status = 1,
       .err = "Error: resolve API credentials\n",
       .err_is_prefix = true,
       .setup = broken_config},
  };
  // The prefix cases match only the start of standard error, because the past-expiry message
  // embeds the current second.
  run_flow_cases(cases);

  // A CLI that never logged in has no configuration at all. The empty-update check must still fail
  // first and leave the config directory uncreated, which shows the check touches nothing on disk.
  Cli never_logged_in;
  const auto got = never_logged_in.run({"api-key", "update", "k1"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "");
  EXPECT_TRUE(got.err.starts_with("Error: nothing to update;")) << got.err;
  EXPECT_FALSE(std::filesystem::exists(never_logged_in.config_dir()));
}

// Subtracting 10 seconds from a clock read before the run keeps the expiry in the past even if the
// run is slow. For example, if before is 1000, the argument is 990, and the printed "now" must lie
// between 1000 and the clock read afterwards.
TEST(ApiKeyCommand, ExpiryCheckNamesTheCurrentSecond) {
  FakeService service;
  Cli cli;
  cli.login(service.base_url());
  const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  // The CLI is logged in against a live service, so only the local expiry check can stop the
  // request; the final assertion confirms nothing was sent.
  const auto got = cli.run({"api-key", "create", "--name", "ci", "--expires-at",
                            std::to_string(before - 10)});
  const auto after = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  EXPECT_EQ(got.status, 1);
  const std::string prefix =
      "Error: --expires-at " + std::to_string(before - 10) + " is not in the future (now is ";
  ASSERT_TRUE(got.err.starts_with(prefix)) << got.err;
  // std::stoll reads the leading digits after the prefix and stops at the closing parenthesis. A
  // message without a number there makes it throw and fails the test.
  const auto now = std::stoll(got.err.substr(prefix.size()));
  EXPECT_GE(now, before);
  // Bracketing with clocks read before and after the run lets the test accept whichever second the
  // CLI sampled.
  EXPECT_LE(now, after);
  // The message also tells the user that 0 means no expiry, matching the create case that sends
  // expires_at 0.
  EXPECT_TRUE(got.err.ends_with("); omit it or pass 0 for a key that never expires\n"))
      << got.err;
  // The expiry check runs before any request, so the service log must be empty.
  EXPECT_TRUE(service.requests().empty());
}

// At trace level the reply of a creation or rotation is logged with its one-time key redacted;
// the key is printed once, on standard output.
TEST(ApiKeyCommand, OneTimeKeyNeverReachesTheLog) {
  // -vvv turns on trace logging. The second run uses the "key" alias with rotate, so both the
  // create path and the rotate path are checked.
  const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
      {{"-vvv", "api-key", "create", "--name", "ci"}, kKeysPath},
      {{"-vvv", "key", "rotate", "k1"}, key_path("k1") + "/rotate"},
  };
  for (const auto& [args, path] : runs) {
    SCOPED_TRACE(path);
    FakeService service;
    // Only this POST is answered; the reply carries the whole one-time key, so any unredacted
    // logging of the body would put it on standard error.
    service.on("POST", path, Reply::envelope_text(kCreatedReply));
    Cli cli;
    cli.login(service.base_url());
    const auto got = cli.run(args);
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, kCreatedOut);
    // "HTTP response" shows the body was logged at all, so the redaction checks below are not
    // passing on empty output.
    EXPECT_NE(got.err.find("HTTP response"), std::string::npos) << got.err;
    EXPECT_NE(got.err.find(R"("key":"REDACTED")"), std::string::npos) << got.err;
    // key_prefix is still logged in the clear; only the key member is replaced.
    EXPECT_NE(got.err.find(R"("key_prefix":"tsk_0n")"), std::string::npos) << got.err;
    // The key still appears once on standard output (kCreatedOut), but standard error must never
    // contain it.
    EXPECT_EQ(got.err.find(kOneTimeKey), std::string::npos) << got.err;
  }
}

// Every error text of a creation or rotation leaves the key out: a reply whose data is no
// created key, an unsuccessful envelope, a reply that is no envelope, a rejected API key.
TEST(ApiKeyCommand, OneTimeKeyNeverReachesAnErrorText) {
  // Each reply puts the key where decoding fails in a different way. It appears under "Key" in
  // data that lacks name, inside the data of a failed envelope, outside any envelope, in a
  // non-JSON body, and beside a 401 error.
  const std::string key = kOneTimeKey;
  const std::vector<std::pair<std::string, Reply>> replies = {
      {"data without a name", Reply::envelope_text(R"({"id":"k1","Key":")" + key + R"("})")},
      {"an unsuccessful envelope",
       Reply::json(409, R"({"success":false,"message":"busy","data":{"key":")" + key + R"("}})")},
      {"no envelope", Reply::json(200, R"({"result":{"key":")" + key + R"("}})")},
      {"a body that is not JSON", Reply::json(502, R"(upstream said "key": )" + key)},
      {"a rejected key",
       Reply::json(401, R"({"error":{"type":"auth","message":"no"},"key":")" + key + R"("})")},
  };
  // Each reply is tried against both create and rotate, with a fresh service and CLI per pair so
  // no state carries between runs.
  for (const auto& [name, reply] : replies) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"api-key", "create", "--name", "ci"}, {"api-key", "rotate", "k1"}}) {
      SCOPED_TRACE(name + " / " + args[1]);
      FakeService service;
      // The route follows the subcommand: create posts to the collection, and rotate posts to k1's
      // rotate path.
      service.on("POST", args[1] == "create" ? kKeysPath : key_path("k1") + "/rotate", reply);
      Cli cli;
      cli.login(service.base_url());
      const auto got = cli.run(args);
      EXPECT_EQ(got.status, 1);
      EXPECT_EQ(got.out, "");
      // Whatever the error text holds, the key itself must not appear in it.
      EXPECT_EQ(got.err.find(key), std::string::npos) << got.err;
      // The error must show that something was held back, either a REDACTED marker or a withheld
      // body, rather than just omit the body silently.
      EXPECT_TRUE(got.err.find("REDACTED") != std::string::npos ||
                  got.err.find("<body withheld") != std::string::npos)
          << got.err;
    }
  }
}

// Each pair is the arguments and a fragment the usage error must contain; these fail during
// argument parsing, before the command handler runs.
TEST(ApiKeyCommand, UsageErrorsStopBeforeTheHandler) {
  // The rules pinned here are: ids and names that are only spaces count as empty, and so does an
  // empty idempotency key. Expiry must lie between 0 and 9223372036854775807, one past that is
  // rejected. Page size must be between 1 and 100. Status values are lowercase, and update cannot
  // set expired. --allowed-ip conflicts with --no-ip-restriction, update and rotate reject options
  // they lack, and a repeated --idempotency-key is refused.
  run_usage_cases({
      {{"api-key"}, "Usage: tessavorin api-key [OPTIONS] <COMMAND>"},
      {{"api-key", "get"}, "<ID>"},
      {{"api-key", "get", "  "}, "must not be empty"},
      {{"api-key", "create"}, "--name <NAME>"},
      {{"api-key", "create", "--name", " "}, "must not be empty"},
      {{"api-key", "create", "--name", "n", "--idempotency-key", ""}, "must not be empty"},
      {{"api-key", "create", "--name", "n", "--expires-at", "-1"}, "--expires-at <EXPIRES_AT>"},
      {{"api-key", "create", "--name", "n", "--expires-at", "9223372036854775808"},
       "--expires-at <EXPIRES_AT>"},
      {{"api-key", "list", "--page-size", "0"}, "--page-size <PAGE_SIZE>"},
      {{"api-key", "list", "--page-size", "101"}, "--page-size <PAGE_SIZE>"},
      {{"api-key", "list", "--status", "Enabled"}, "[possible values: enabled, disabled, expired]"},
      {{"api-key", "update", "k1", "--status", "expired"}, "[possible values: enabled, disabled]"},
      {{"api-key", "update", "k1", "--allowed-ip", "a", "--no-ip-restriction"},
       "cannot be used with"},
      {{"api-key", "update", "k1", "--idempotency-key", "i"}, "--idempotency-key"},
      {{"api-key", "rotate", "k1", "--name", "n"}, "--name"},
      {{"api-key", "revoke", "k1", "--idempotency-key", "a", "--idempotency-key", "b"},
       "--idempotency-key"},
  });
}

}  // namespace

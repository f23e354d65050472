// `tessavorin skill` and `skill version` against the fake service: the exact request of each
// subcommand and what it prints, the package upload (slot, one PUT to the pre-signed URL, then
// the publishing request) with storage on the API host itself, so that a PUT carrying anything
// of the API would be seen, the local package checks that run before any configuration is read,
// and the usage errors of the tree.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/request_cases.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::FakeService;
using tessavorin::testing::indent;
using tessavorin::testing::kRequestCaseKey;
using tessavorin::testing::Reply;
using tessavorin::testing::Route;
using tessavorin::testing::run_flow_cases;
using tessavorin::testing::RunOptions;
using tessavorin::testing::with_base;
using SkillCase = tessavorin::testing::FlowCase;
using Expected = tessavorin::testing::ExpectedRequest;

// Collection path of skills: `list` sends its query here and `create` posts here; `get`, `update`
// and `delete` append the percent-encoded id.
constexpr const char* kSkillsPath = "/api/v3/skills";
// Slot request of an upload: a POST whose body is the empty object `{}`, answered with the
// pre-signed URL, the storage URI and optional headers.
constexpr const char* kUploadsPath = "/api/v3/skills/package-uploads";
// Path of the pre-signed URL; the storage routes are registered on it, and the signing query
// follows it in the URL.
constexpr const char* kStoragePath = "/storage/pkg.zip";
// Storage URI the slot hands back; a successful upload prints it, and the publishing request
// carries it in `package_ref.s3_uri`.
constexpr const char* kS3Uri = "s3://bucket/pkg-1.zip";
// Largest accepted package in bytes: 10 × 1024 × 1024 = 10485760, the `10 MiB` of the size error;
// the local checks use exactly this size and one byte more.
constexpr std::size_t kMaxPackage = 10485760;

// A skill out of order, with an absent name (null) and two members the client does not know.
const std::string kSkillJson =
    R"({"zeta":[1],"updated_at":"u","latest_version":3,"name":null,"id":"sk1",)"
    R"("display_title":"Tidy","latest_security_status":"safe","alpha":true})";
// Expected print of `kSkillJson`: known members in a fixed order whatever order they arrived in,
// the null `name` left out, and the unknown members last, `alpha` before `zeta` although `zeta`
// came first.
const std::string kSkillOut = R"({
  "id": "sk1",
  "display_title": "Tidy",
  "latest_version": 3,
  "latest_security_status": "safe",
  "updated_at": "u",
  "alpha": true,
  "zeta": [
    1
  ]
})";
// A version whose members arrive out of order, with an unknown `extra`.
const std::string kVersionJson =
    R"({"security_status":"safe","skill_id":"sk1","extra":1,"version":2,"changelog":"c"})";
// Known members print as version, skill_id, changelog, security_status, then the unknown `extra`;
// no trailing newline, so cases append one.
const std::string kVersionOut = R"({
  "version": 2,
  "skill_id": "sk1",
  "changelog": "c",
  "security_status": "safe",
  "extra": 1
})";

// Smallest skill reply: id `sk9` and the given security status, used to show when the review
// notice appears.
std::string pending_skill(const std::string& status) {
  return R"({"id":"sk9","latest_security_status":")" + status + R"("})";
}
// Unlike `kSkillOut`, this text already ends with the newline the command prints.
std::string pending_skill_out(const std::string& status) {
  return "{\n  \"id\": \"sk9\",\n  \"latest_security_status\": \"" + status + "\"\n}\n";
}
// Standard error after publishing a skill whose status is exactly `pending`; `id` is the id as
// typed after trimming, not the one in the reply.
std::string notice(const std::string& id) {
  return "Security review pending; agents cannot use this version until it is `safe`.\n"
         "Check with: tessavorin skill get " + id + "\n";
}

// Each case runs the command once against routes on the fake service and compares the recorded
// requests, in order and exactly, plus the exit status and both output streams.
TEST(SkillCommand, ReadsListsAndChangesSkills) {
  // Versions collection of skill `sk1`; version list, get and create build on it.
  const std::string versions = "/api/v3/skills/sk1/versions";
  // Query members go out in a fixed order whatever the flag order (page_size first), `+100` is
  // sent as `100` and a space as `+`; ids are trimmed for the path but echoed as typed; update
  // keeps texts untrimmed and puts the title first; a `.` id or a negative version in a reply
  // fails with the operation named first.
  const std::vector<SkillCase> cases = {
      {.name = "list without options sends no query; an empty page prints a null token",
       .args = {"skill", "list"},
       .routes = {{"GET", kSkillsPath, Reply::envelope_text("{}")}},
       .requests = {{"GET", kSkillsPath, ""}},
       .out = "{\n  \"items\": [],\n  \"continuation_token\": null\n}\n"},
      {.name = "list sends page_size before name_fuzzy; total between items and token; unknown "
               "page members dropped",
       .args = {"skill", "list", "--name", "ti dy", "--page-size", "+100"},
       .routes = {{"GET", kSkillsPath,
                   Reply::envelope_text(R"({"x":1,"continuation_token":"n","total":7,"items":[)" +
                                        kSkillJson + "]}")}},
       .requests = {{"GET", "/api/v3/skills?page_size=100&name_fuzzy=ti+dy", ""}},
       .out = "{\n  \"items\": [\n" + indent(kSkillOut) + "\n  ],\n  \"total\": 7,\n"
              "  \"continuation_token\": \"n\"\n}\n"},
      {.name = "list with null items fails under its context",
       .args = {"skill", "list"},
       .routes = {{"GET", kSkillsPath, Reply::envelope_text(R"({"items":null})")}},
       .requests = {{"GET", kSkillsPath, ""}},
       .status = 1,
       .err = "Error: list skills\n\nCaused by:\n    unexpected API data from {base}/api/v3/skills:"
              " invalid type: null, expected a sequence",
       .err_is_prefix = true},
      {.name = "get prints the skill and never the notice",
       .args = {"skill", "get", "  sk9 "},
       .routes = {{"GET", "/api/v3/skills/sk9", Reply::envelope_text(pending_skill("pending"))}},
       .requests = {{"GET", "/api/v3/skills/sk9", ""}},
       .out = pending_skill_out("pending")},
      {.name = "get of a reply without id fails",
       .args = {"skill", "get", "sk1"},
       .routes = {{"GET", "/api/v3/skills/sk1", Reply::envelope_text(R"({"id":null})")}},
       .requests = {{"GET", "/api/v3/skills/sk1", ""}},
       .status = 1,
       .err = "Error: get skill `sk1`\n\nCaused by:\n    unexpected API data from "
              "{base}/api/v3/skills/sk1: invalid type: null, expected a string",
       .err_is_prefix = true},
      {.name = "get of `.` is refused before anything is sent",
       .args = {"skill", "get", "."},
       .status = 1,
       .err = "Error: get skill `.`\n\nCaused by:\n    refusing to request `/api/v3/skills/.`: an "
              "id is empty, `.` or `..`, which would address a different resource\n"},
      {.name = "update sends the title first, texts as typed",
       .args = {"skill", "update", "sk1", "--description", "", "--title", " T "},
       .routes = {{"PATCH", "/api/v3/skills/sk1", Reply::envelope_text(kSkillJson)}},
       .requests = {{"PATCH", "/api/v3/skills/sk1", R"({"display_title":" T ","description":""})"}},
       .out = kSkillOut + "\n"},
      {.name = "update with only an empty description clears it",
       .args = {"skill", "update", "sk1", "--description", ""},
       .routes = {{"PATCH", "/api/v3/skills/sk1", Reply::envelope_text(kSkillJson)}},
       .requests = {{"PATCH", "/api/v3/skills/sk1", R"({"description":""})"}},
       .out = kSkillOut + "\n"},
      {.name = "delete encodes a slash and confirms with the id as typed",
       .args = {"skill", "delete", "a/b"},
       .routes = {{"DELETE", "/api/v3/skills/a%2Fb", Reply::envelope_text("null")}},
       .requests = {{"DELETE", "/api/v3/skills/a%2Fb", ""}},
       .out = "Deleted skill `a/b` and all of its versions\n"},
      {.name = "a refused delete names the skill",
       .args = {"skill", "delete", "sk1"},
       .routes = {{"DELETE", "/api/v3/skills/sk1", Reply::api_error(404, "NOT_FOUND", "gone")}},
       .requests = {{"DELETE", "/api/v3/skills/sk1", ""}},
       .status = 1,
       .err = "Error: delete skill `sk1`\n\nCaused by:\n    gone [NOT_FOUND]\n",
       .err_is_prefix = true},
      {.name = "version list pages; page_size before continuation_token",
       .args = {"skill", "version", "list", "sk1", "--continuation-token", "t", "--page-size", "1"},
       .routes = {{"GET", versions, Reply::envelope_text(R"({"items":[)" + kVersionJson + "]}")}},
       .requests = {{"GET", versions + "?page_size=1&continuation_token=t", ""}},
       .out = "{\n  \"items\": [\n" + indent(kVersionOut) + "\n  ],\n"
              "  \"continuation_token\": null\n}\n"},
      {.name = "version get of version 0 prints without a notice",
       .args = {"skill", "version", "get", "sk1", "0"},
       .routes = {{"GET", versions + "/0",
                   Reply::envelope_text(R"({"version":0,"security_status":"pending"})")}},
       .requests = {{"GET", versions + "/0", ""}},
       .out = "{\n  \"version\": 0,\n  \"security_status\": \"pending\"\n}\n"},
      {.name = "version get of a negative version fails with its context",
       .args = {"skill", "version", "get", "sk1", "4"},
       .routes = {{"GET", versions + "/4", Reply::envelope_text(R"({"version":-4})")}},
       .requests = {{"GET", versions + "/4", ""}},
       .status = 1,
       .err = "Error: get version 4 of skill `sk1`\n\nCaused by:\n    unexpected API data from "
              "{base}/api/v3/skills/sk1/versions/4: invalid value: integer `-4`",
       .err_is_prefix = true},
  };
  // Cases with `err_is_prefix` compare only the start of standard error, since the cause text
  // continues.
  run_flow_cases(cases);
}

// Publishing from a storage URI: the URI is trimmed but name and title are sent as typed; the
// notice follows only a status of exactly `pending`, so `Pending` gets none; a refused create
// names no URI to retry with, since nothing was uploaded.
TEST(SkillCommand, PublishesFromAStorageUriWithTheReviewNotice) {
  // The `versions` collection of `sk1`, the path `version create` posts to.
  const std::string versions = "/api/v3/skills/sk1/versions";
  const std::vector<SkillCase> cases = {
      {.name = "create sends name, title, package_ref; a pending skill gets the notice",
       .args = {"skill", "create", "--name", " n ", "--title", "T", "--package-uri", "  s3://b/k "},
       .routes = {{"POST", kSkillsPath, Reply::envelope_text(pending_skill("pending"))}},
       .requests = {{"POST", kSkillsPath,
                     R"({"name":" n ","display_title":"T","package_ref":{"s3_uri":"s3://b/k"}})"}},
       .out = pending_skill_out("pending"),
       .err = notice("sk9")},
      {.name = "create with a description puts it before package_ref; `Pending` is no notice",
       .args = {"skill", "create", "--name", "n", "--title", "T", "--description", "",
                "--package-uri", "u"},
       .routes = {{"POST", kSkillsPath, Reply::envelope_text(pending_skill("Pending"))}},
       .requests = {{"POST", kSkillsPath,
                     R"({"name":"n","display_title":"T","description":"","package_ref":)"
                     R"({"s3_uri":"u"}})"}},
       .out = pending_skill_out("Pending")},
      {.name = "a refused create after --package-uri has no upload hint",
       .args = {"skill", "create", "--name", "n", "--title", "T", "--package-uri", "u"},
       .routes = {{"POST", kSkillsPath, Reply::api_error(409, "CONFLICT", "taken")}},
       .requests = {{"POST", kSkillsPath,
                     R"({"name":"n","display_title":"T","package_ref":{"s3_uri":"u"}})"}},
       .status = 1,
       .err = "Error: create skill `n`\n\nCaused by:\n    taken [CONFLICT]\n",
       .err_is_prefix = true},
      {.name = "version create without a changelog; the notice names the id typed",
       .args = {"skill", "version", "create", " sk1 ", "--package-uri", "u"},
       .routes = {{"POST", versions,
                   Reply::envelope_text(R"({"version":5,"skill_id":"other",)"
                                        R"("security_status":"pending"})")}},
       .requests = {{"POST", versions, R"({"package_ref":{"s3_uri":"u"}})"}},
       .out = "{\n  \"version\": 5,\n  \"skill_id\": \"other\",\n"
              "  \"security_status\": \"pending\"\n}\n",
       .err = notice("sk1")},
      {.name = "version create with a changelog sends it first",
       .args = {"skill", "version", "create", "sk1", "--changelog", "fix", "--package-uri", "u"},
       .routes = {{"POST", versions, Reply::envelope_text(kVersionJson)}},
       .requests = {{"POST", versions, R"({"changelog":"fix","package_ref":{"s3_uri":"u"}})"}},
       .out = kVersionOut + "\n"},
      {.name = "version create of `..` sends nothing",
       .args = {"skill", "version", "create", "..", "--package-uri", "u"},
       .status = 1,
       .err = "Error: publish a new version of skill `..`\n\nCaused by:\n    refusing to request "
              "`/api/v3/skills/../versions`: an id is empty, `.` or `..`, which would address a "
              "different resource\n"},
  };
  // A `..` id ends its case before any route is hit, so that case lists no requests.
  run_flow_cases(cases);
}

// ---- Package upload ----------------------------------------------------------------------------

// A small valid package: a ZIP signature, then bytes that do not survive text handling.
const std::string kZip = std::string("PK\x03\x04", 4) + std::string("\0\r\n\xff-end", 8);

// A pre-signed URL on the API host itself, so a PUT carrying the API key would be seen.
std::string upload_url() {
  // The URL begins with the API service's own base, so the storage PUT lands on the same fake
  // service that records the API requests; its query values are markers later searched for in
  // output.
  return std::string("{base}") + kStoragePath +
         "?X-Amz-Credential=AKIDEXAMPLE%2F20260101&X-Amz-Signature=sig5ecret&"
         "X-Amz-Security-Token=tok5ecret&X-Amz-Expires=900";
}
// Target the recorded PUT is matched against: `upload_url()` passed through `with_base` with an
// empty base.
std::string storage_target() { return with_base(upload_url(), ""); }

// `headers` is spliced in right after the URL inside the object, so it must begin with a comma;
// the unknown `other` member shows the slot reply tolerates extra members.
Reply slot(const std::string& headers = "", const std::string& url = upload_url()) {
  return Reply::envelope_text(R"({"upload_url":")" + url + "\"" + headers + R"(,"s3_uri":")" +
                              kS3Uri + R"(","expires_in_seconds":900,"other":1})");
}

// The slot request has an empty object as its body and no other content.
Expected slot_request() { return Expected{"POST", kUploadsPath, "{}"}; }

// The PUT as storage must receive it: the package alone, no credentials of the API.
Expected put(const std::string& content_type = "application/zip",
             std::vector<std::pair<std::string, std::optional<std::string>>> more = {}) {
  // A `nullopt` value means the header must be absent: no API authorization goes to storage, and
  // the length is announced up front instead of chunked, here 12 for the 4-byte signature plus 8
  // bytes.
  std::vector<std::pair<std::string, std::optional<std::string>>> headers = {
      {"authorization", std::nullopt},
      {"content-type", content_type},
      {"content-length", std::to_string(kZip.size())},
      {"transfer-encoding", std::nullopt}};
  // Extra headers are checked after the four defaults, e.g. the slot's `x-amz-meta-a`.
  for (auto& header : more) headers.push_back(std::move(header));
  // The body must equal `kZip` byte for byte, including the NUL, CR LF and 0xFF bytes.
  return Expected{"PUT", storage_target(), kZip, std::move(headers)};
}

// A bare storage reply, not an API envelope: just a status and an optional raw body.
Reply storage(int status, std::string body = "") {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

// Setup for upload cases: log in with the case key, then write `pkg.zip` into the working
// directory; `content` is moved into the lambda so it outlives this call.
std::function<void(Cli&, const std::string&)> with_package(std::string content = kZip) {
  return [content = std::move(content)](Cli& cli, const std::string& base) {
    // Logging in first makes these cases get past the credentials step that follows the local
    // package checks.
    cli.login(base, kRequestCaseKey);
    cli.write_file("pkg.zip", content);
  };
}

// `cause` must carry its own four-space indentation and newline, as the cause lines of the
// expected error do.
std::string upload_failure(const std::string& cause) {
  return "Error: upload skill package pkg.zip\n\nCaused by:\n" + cause;
}
// Cause line printed when the PUT got no reply, or was never sent because the slot was unusable.
const std::string kNoStorage =
    "could not reach storage to upload the file; check your network and re-run the command";

// Each case expects exactly one PUT, between the slot and the publishing request; a refused PUT is
// neither retried nor followed by a publish.
TEST(SkillPackage, UploadsToTheSlotOnceAndPublishes) {
  // Status `safe`, so a create here prints no review notice.
  const std::string created = R"({"id":"sk1","latest_security_status":"safe"})";
  // The publishing request carries the slot's URI, not the local file name.
  const std::string create_body =
      R"({"name":"n","display_title":"T","package_ref":{"s3_uri":")" + std::string(kS3Uri) +
      "\"}}";
  // A slot's `CONTENT-TYPE` in any case replaces `application/zip`; a 204 counts as success; a
  // publish failing after the upload names the URI to retry with; a storage refusal prints its
  // trimmed body with signature and credential values shown as REDACTED, and an empty body leaves
  // a blank indented line.
  const std::vector<SkillCase> cases = {
      {.name = "create: slot, then the package to storage, then the skill",
       .args = {"skill", "create", "--name", "n", "--title", "T", "--package", "pkg.zip"},
       .routes = {{"POST", kUploadsPath, slot()},
                  {"PUT", kStoragePath, storage(200)},
                  {"POST", kSkillsPath, Reply::envelope_text(created)}},
       .requests = {slot_request(), put(), {"POST", kSkillsPath, create_body}},
       .out = "{\n  \"id\": \"sk1\",\n  \"latest_security_status\": \"safe\"\n}\n",
       .setup = with_package()},
      {.name = "upload prints the storage URI; 204 is success",
       .args = {"skill", "upload", "pkg.zip"},
       .routes = {{"POST", kUploadsPath, slot()}, {"PUT", kStoragePath, storage(204)}},
       .requests = {slot_request(), put()},
       .out = "{\n  \"s3_uri\": \"" + std::string(kS3Uri) + "\"\n}\n",
       .setup = with_package()},
      {.name = "the slot's content type in any case replaces application/zip; its headers go "
               "as given",
       .args = {"skill", "upload", "pkg.zip"},
       .routes = {{"POST", kUploadsPath,
                   slot(R"(,"upload_headers":{"x-amz-meta-a":"1","CONTENT-TYPE":)"
                        R"("application/octet-stream"})")},
                  {"PUT", kStoragePath, storage(200)}},
       .requests = {slot_request(),
                    put("application/octet-stream", {{"x-amz-meta-a", "1"}})},
       .out = "{\n  \"s3_uri\": \"" + std::string(kS3Uri) + "\"\n}\n",
       .setup = with_package()},
      {.name = "a failed publish after the upload names the URI to retry with",
       .args = {"skill", "version", "create", "sk1", "--package", "pkg.zip"},
       .routes = {{"POST", kUploadsPath, slot()},
                  {"PUT", kStoragePath, storage(200)},
                  {"POST", "/api/v3/skills/sk1/versions", Reply::api_error(422, "E", "down")}},
       .requests = {slot_request(), put(),
                    {"POST", "/api/v3/skills/sk1/versions",
                     R"({"package_ref":{"s3_uri":")" + std::string(kS3Uri) + "\"}}"}},
       .status = 1,
       .err = "Error: publish a new version of skill `sk1`\nThe package was uploaded as " +
              std::string(kS3Uri) + "; to retry without uploading again, replace --package "
              "with: --package-uri " + kS3Uri + "\n\nCaused by:\n    down [E]\n",
       .err_is_prefix = true,
       .setup = with_package()},
      {.name = "a refused create after the upload names the URI too",
       .args = {"skill", "create", "--name", "n", "--title", "T", "--package", "pkg.zip"},
       .routes = {{"POST", kUploadsPath, slot()},
                  {"PUT", kStoragePath, storage(200)},
                  {"POST", kSkillsPath, Reply::api_error(409, "CONFLICT", "taken")}},
       .requests = {slot_request(), put(), {"POST", kSkillsPath, create_body}},
       .status = 1,
       .err = "Error: create skill `n`\nThe package was uploaded as " + std::string(kS3Uri) +
              "; to retry without uploading again, replace --package with: --package-uri " +
              kS3Uri + "\n\nCaused by:\n    taken [CONFLICT]\n",
       .err_is_prefix = true,
       .setup = with_package()},
      {.name = "a refusal is sent once, with the echoed secrets redacted",
       .args = {"skill", "create", "--name", "n", "--title", "T", "--package", "pkg.zip"},
       .routes = {{"POST", kUploadsPath, slot()},
                  {"PUT", kStoragePath,
                   storage(403, "  <Error>bad X-Amz-Signature=sig5ecret&x-amz-credential=AKID"
                                "</Error>\n")}},
       .requests = {slot_request(), put()},
       .status = 1,
       .err = upload_failure(
           "    storage refused the upload (HTTP 403); upload URLs are short-lived \u2014 re-run "
           "the command\n    <Error>bad X-Amz-Signature=REDACTED&x-amz-credential=REDACTED\n"),
       .setup = with_package()},
      {.name = "a 503 is not retried; an empty body ends the message",
       .args = {"skill", "upload", "pkg.zip"},
       .routes = {{"POST", kUploadsPath, slot()}, {"PUT", kStoragePath, storage(503)}},
       .requests = {slot_request(), put()},
       .status = 1,
       .err = upload_failure(
           "    storage refused the upload (HTTP 503); upload URLs are short-lived \u2014 re-run "
           "the command\n    \n"),
       .setup = with_package()},
  };
  // Every case logs in and writes `kZip` through `with_package()`.
  run_flow_cases(cases);
}

// The first line of the cause chain of an upload that got no reply from storage.
std::string transport_failure() { return upload_failure("    0: " + kNoStorage + "\n    1: "); }

// A bad slot ends the run before any PUT, even though a PUT route exists: the expected requests
// hold only the slot request, so a stray PUT fails the case.
TEST(SkillPackage, RefusesBadSlotsBeforeSendingAnythingToStorage) {
  // One bad slot reply with the start of the error it must produce.
  struct SlotCase {
    std::string name;
    std::string slot_data;  // the `data` of the slot reply
    std::string err;        // start of standard error after the upload context
  };
  // Same URL as the good slot, so only the field under test differs.
  const std::string url = upload_url();
  // Every slot that keeps its URL ends with this URI and closes the object.
  const std::string tail = R"(,"s3_uri":"s3://b/k"})";
  // Decoding failures of the slot name the uploads URL; the upload context line precedes them.
  const std::string unexpected = "    unexpected API data from {base}/api/v3/skills/package-uploads: ";
  // Type and presence errors fail while decoding; a non-HTTP URL and header names or values a
  // request cannot carry fail as an unreachable storage instead, with nothing sent.
  const std::vector<SlotCase> slots = {
      {"upload_headers null", R"({"upload_url":")" + url + R"(","upload_headers":null)" + tail,
       unexpected + "invalid type: null, expected a map"},
      {"a header value that is not a text",
       R"({"upload_url":")" + url + R"(","upload_headers":{"a":1})" + tail,
       unexpected + "invalid type: integer `1`, expected a string"},
      {"expires_in_seconds as a text",
       R"({"upload_url":")" + url + R"(","expires_in_seconds":"900")" + tail,
       unexpected + "invalid type: string, expected u64"},
      {"a negative expires_in_seconds",
       R"({"upload_url":")" + url + R"(","expires_in_seconds":-1)" + tail,
       unexpected + "invalid value: integer `-1`, expected u64"},
      {"no upload_url", R"({"s3_uri":"s3://b/k"})", unexpected + "missing field `upload_url`"},
      {"no s3_uri", R"({"upload_url":")" + url + "\"}", unexpected + "missing field `s3_uri`"},
      {"a file: URL", R"({"upload_url":"file:///etc/passwd")" + tail, transport_failure()},
      {"a header name that is not a token",
       R"({"upload_url":")" + url + R"(","upload_headers":{"x a":"1"})" + tail,
       transport_failure()},
      {"a header value with CR LF",
       R"({"upload_url":")" + url + R"(","upload_headers":{"x-a":"1\r\nAuthorization: k"})" + tail,
       transport_failure()},
      {"a header value with NUL",
       R"({"upload_url":")" + url + R"(","upload_headers":{"x-a":"1\u0000"})" + tail,
       transport_failure()},
      {"a header value with another control character",
       R"({"upload_url":")" + url + R"(","upload_headers":{"x-a":"\u001b[0m"})" + tail,
       transport_failure()},
  };
  // Each slot becomes a full flow case with the same command, routes and file.
  std::vector<SkillCase> cases;
  for (const auto& s : slots) {
    // Transport failures already start with `Error:` via `upload_failure`; the decoding causes get
    // wrapped here.
    cases.push_back(SkillCase{
        .name = s.name,
        .args = {"skill", "upload", "pkg.zip"},
        .routes = {{"POST", kUploadsPath, Reply::envelope_text(s.slot_data)},
                   {"PUT", kStoragePath, storage(200)}},
        .requests = {slot_request()},
        .status = 1,
        .err = s.err.starts_with("Error:") ? s.err : upload_failure(s.err),
        .err_is_prefix = true,
        .setup = with_package(),
        .check = [](const Cli& cli, const std::string&) {
          // Nothing is written locally, whatever the URL names.
          EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cli.work_dir()),
                                  std::filesystem::directory_iterator()),
                    1);
        }});
  }
  // All cases log in and write the package, so any failure comes from the slot.
  run_flow_cases(cases);
}

// One run with two services: the requests the API service recorded and those of the storage
// service, kept apart to show which host received what.
struct StorageRun {
  tessavorin::testing::RunResult result;
  std::vector<tessavorin::testing::RecordedRequest> api;
  std::vector<tessavorin::testing::RecordedRequest> storage;
};

// `skill upload` with the slot on the API service and the PUT going to a second service, the
// storage endpoint beside it.
StorageRun upload_beside(const std::string& content, Reply stored,
                         std::vector<std::string> verbose = {}) {
  // Two fake services on separate addresses, so a header reaching storage can only come from the
  // upload.
  FakeService api;
  FakeService storage;
  // This URL has no `X-Amz-Expires`, and the slot below omits the headers and the expiry, which
  // the client accepts.
  const std::string url = storage.base_url() + kStoragePath +
                          "?X-Amz-Credential=AKIDEXAMPLE%2F20260101&X-Amz-Signature=sig5ecret&"
                          "X-Amz-Security-Token=tok5ecret";
  api.on("POST", kUploadsPath,
         Reply::envelope_text(R"({"upload_url":")" + url + R"(","s3_uri":")" + kS3Uri + "\"}"));
  storage.on("PUT", kStoragePath, std::move(stored));
  Cli cli;
  // Only the API service gets the login, so any authorization seen by storage came from the
  // upload.
  cli.login(api.base_url(), kRequestCaseKey);
  cli.write_file("pkg.zip", content);
  RunOptions options;
  options.args = std::move(verbose);
  // Verbosity flags go before the subcommand, as the global options are parsed there.
  for (const char* arg : {"skill", "upload", "pkg.zip"}) options.args.emplace_back(arg);
  // Set so standard error carries no color codes between the texts the tests search for.
  options.env = {{"NO_COLOR", "1"}};
  auto result = cli.run_with(options);
  // Requests are read after the run, once the CLI has exited.
  return {std::move(result), api.requests(), storage.requests()};
}

// The largest accepted package, with a different four-byte prefix that the check also accepts, and
// a byte every 4093 positions set to its index mod 251 (at 4097: 4097 − 16 × 251 = 81) so a
// shifted or truncated body differs.
TEST(SkillPackage, TheLargestPackageArrivesIntact) {
  std::string content(kMaxPackage, '\0');
  content.replace(0, 4, "PK\x05\x06", 4);
  for (std::size_t i = 4; i < content.size(); i += 4093) content[i] = static_cast<char>(i % 251);
  const auto got = upload_beside(content, storage(200));
  EXPECT_EQ(got.result.status, 0) << got.result.err;
  // ASSERT so the lines after it never index an empty list.
  ASSERT_EQ(got.storage.size(), 1u);
  EXPECT_EQ(got.storage[0].header("content-length"), std::to_string(kMaxPackage));
  // Compared with `==` so a failure prints the message, not 10 MiB of content.
  EXPECT_TRUE(got.storage[0].body == content) << "the package changed on its way to storage";
  EXPECT_FALSE(got.storage[0].header("authorization").has_value());
}

// `drop` makes storage close the connection without a reply: the run fails once, with one PUT
// recorded and no query value or storage path in the error.
TEST(SkillPackage, ADroppedConnectionIsNotRetriedAndShowsNoSecret) {
  Reply dropped;
  dropped.drop = true;
  const auto got = upload_beside(kZip, dropped);
  EXPECT_EQ(got.result.status, 1);
  // Only the start is compared; the cause after `1: ` depends on the transport.
  EXPECT_TRUE(got.result.err.starts_with(with_base(transport_failure(), ""))) << got.result.err;
  EXPECT_EQ(got.storage.size(), 1u);
  for (const char* secret : {"sig5ecret", "tok5ecret", "AKIDEXAMPLE", "/storage/"}) {
    EXPECT_EQ(got.result.err.find(secret), std::string::npos) << secret << " in\n"
                                                              << got.result.err;
  }
}

// At `-vvv` the trace logs the upload response, but the URL's query values and the API key never
// appear on standard error.
TEST(SkillPackage, TraceShowsNoSecret) {
  const auto got = upload_beside(kZip, storage(200), {"-vvv"});
  EXPECT_EQ(got.result.status, 0) << got.result.err;
  const std::string& err = got.result.err;
  for (const char* secret : {"sig5ecret", "tok5ecret", "AKIDEXAMPLE", kRequestCaseKey}) {
    EXPECT_EQ(err.find(secret), std::string::npos) << secret << " in\n" << err;
  }
  // The storage service's address on the loopback interface; the port varies, so only this prefix
  // is searched.
  EXPECT_NE(err.find("TRACE object upload response status=200 url=http://127.0.0.1:"),
            std::string::npos)
      << err;
  // Every query value is redacted while the parameter names and path stay readable.
  EXPECT_NE(err.find("/storage/pkg.zip?X-Amz-Credential=REDACTED&X-Amz-Signature=REDACTED&"
                     "X-Amz-Security-Token=REDACTED"),
            std::string::npos)
      << err;
}

// ---- Local checks --------------------------------------------------------------------------------

// The package checks run before any configuration is read: without a profile, a bad file is
// reported as such, and a good one reaches the credentials step.
TEST(SkillPackage, ChecksTheFileBeforeReadingTheConfiguration) {
  // How to make `pkg.zip` and the error the three package commands must print for it.
  struct FileCase {
    std::string name;
    std::function<void(const Cli&)> make;  // creates `pkg.zip` (or not)
    std::string err;                       // exact, or the start for the credentials step
  };
  // Writes `pkg.zip` with the given bytes.
  const auto file = [](std::string content) {
    return [content = std::move(content)](const Cli& cli) { cli.write_file("pkg.zip", content); };
  };
  // Refusals of the file itself begin with this text.
  const std::string invalid = "Error: pkg.zip cannot be used as a skill package: ";
  // Reaching this error means the file passed its checks; the cause after it varies, so only a
  // prefix is compared.
  const std::string credentials = "Error: resolve API credentials\n";
  // 10485761 bytes with a ZIP signature: refused on size alone.
  std::string over(kMaxPackage + 1, 'x');
  over.replace(0, 4, "PK\x03\x04", 4);
  // Exactly 10485760 bytes with another accepted prefix: passes.
  std::string exact(kMaxPackage, 'x');
  exact.replace(0, 4, "PK\x07\x08", 4);
  // Checks covered: directory (also through a link), empty file, three bytes of a signature, wrong
  // fourth byte, size, missing file; a link to a ZIP is followed and passes.
  const std::vector<FileCase> cases = {
      {"a directory",
       [](const Cli& cli) { std::filesystem::create_directory(cli.resolve("pkg.zip")); },
       invalid + "it is a directory; zip it first (e.g. `cd dir && zip -r ../skill.zip .`) and "
                 "pass the .zip\n"},
      {"a link to a directory",
       [](const Cli& cli) {
         // The link points at a directory, and it is refused as a directory, so the check follows
         // links.
         std::filesystem::create_directory(cli.resolve("dir"));
         std::filesystem::create_directory_symlink(cli.resolve("dir"), cli.resolve("pkg.zip"));
       },
       invalid + "it is a directory; zip it first (e.g. `cd dir && zip -r ../skill.zip .`) and "
                 "pass the .zip\n"},
      {"an empty file", file(""), invalid + "the file is empty\n"},
      {"three bytes of a signature", file(std::string("PK\x03", 3)),
       invalid + "it is not a ZIP archive; ZIP is the only accepted package format\n"},
      {"not a ZIP", file("PK\x03\x05rest"),
       invalid + "it is not a ZIP archive; ZIP is the only accepted package format\n"},
      {"one byte over the limit", file(over),
       invalid + "it is 10485761 bytes; the server accepts at most 10485760 (10 MiB)\n"},
      {"a missing file", [](const Cli&) {},
       "Error: failed to read pkg.zip\n\nCaused by:\n    No such file or directory\n"},
      {"a link to a ZIP",
       [](const Cli& cli) {
         // The link target is a valid package; it passes and the run stops at the credentials.
         cli.write_file("real.zip", kZip);
         std::filesystem::create_symlink(cli.resolve("real.zip"), cli.resolve("pkg.zip"));
       },
       credentials},
      {"exactly 10 MiB", file(exact), credentials},
  };
  // Each file case runs against all three commands that take `--package`, each time with a fresh
  // `Cli` that has no profile.
  for (const auto& c : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"skill", "upload", "pkg.zip"},
          std::vector<std::string>{"skill", "create", "--name", "n", "--title", "t", "--package",
                                   "pkg.zip"},
          std::vector<std::string>{"skill", "version", "create", "s", "--package", "pkg.zip"}}) {
      // The trace names the case and the subcommand in any failure message.
      SCOPED_TRACE(c.name + ": " + args[1]);
      Cli cli;
      c.make(cli);
      const auto got = cli.run(args);
      EXPECT_EQ(got.status, 1);
      EXPECT_EQ(got.out, "");
      // Only the credentials error is compared by prefix; the file refusals must match exactly.
      if (c.err == credentials) {
        EXPECT_TRUE(got.err.starts_with(credentials)) << got.err;
      } else {
        EXPECT_EQ(got.err, c.err);
      }
      // No configuration directory appears, even in the cases that pass the checks and stop at the
      // credentials.
      EXPECT_FALSE(std::filesystem::exists(cli.config_dir()));
    }
  }
}

// With neither flag the command refuses before the credentials step, so no profile is needed.
TEST(SkillCommand, UpdateWithNothingToChangeSendsNothing) {
  Cli cli;  // no profile: the check comes first
  const auto got = cli.run({"skill", "update", "sk1"});
  EXPECT_EQ(got, (tessavorin::testing::RunResult{
                     1, "", "Error: nothing to update; pass --title and/or --description\n"}));
}

// Each expected text need only appear in the parser's message; a 256-character name and a
// 501-character title exceed the limits of 255 and 500, page sizes 0 and 101 fall outside what
// `list` accepts, and `latest` or `-1` are no version number.
TEST(SkillCommand, UsageErrorsStopBeforeTheHandler) {
  const std::vector<tessavorin::testing::UsageCase> cases = {
      {{"skill"}, "Usage: tessavorin skill [OPTIONS] <COMMAND>"},
      {{"skill", "version"}, "Usage: tessavorin skill version [OPTIONS] <COMMAND>"},
      {{"skill", "create", "--name", "n", "--title", "t"}, "--package <ZIP>"},
      {{"skill", "create", "--name", "n", "--title", "t", "--package", "a.zip", "--package-uri",
        "u"},
       "cannot be used with"},
      {{"skill", "version", "create", "s"}, "--package-uri <URI>"},
      {{"skill", "create", "--name", "n", "--title", "t", "--package-uri", "   "},
       "must not be empty"},
      {{"skill", "create", "--name", std::string(256, 'n'), "--title", "t", "--package-uri", "u"},
       "must be at most 255 characters, got 256"},
      {{"skill", "create", "--name", "n", "--title", std::string(501, 't'), "--package-uri", "u"},
       "must be at most 500 characters, got 501"},
      {{"skill", "create", "--title", "t", "--package-uri", "u"}, "--name <NAME>"},
      {{"skill", "update", "s", "--title", ""}, "must not be empty"},
      {{"skill", "get", " "}, "must not be empty"},
      {{"skill", "list", "--page-size", "0"}, "--page-size <PAGE_SIZE>"},
      {{"skill", "list", "--page-size", "101"}, "--page-size <PAGE_SIZE>"},
      {{"skill", "list", "--name", "x", "--name", "y"}, "--name <NAME_FUZZY>"},
      {{"skill", "version", "get", "s", "latest"}, "<VERSION>"},
      {{"skill", "version", "get", "s", "-1"}, "<VERSION>"},
      {{"skill", "upload"}, "<ZIP>"},
  };
  // None of these runs reaches a handler, so no service is involved.
  tessavorin::testing::run_usage_cases(cases);
}

}  // namespace

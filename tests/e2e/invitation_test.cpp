// `tessavorin invitation` against the fake service: the request each command sends, what it
// prints, the contexts of its failures, and the command lines it refuses.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/request_cases.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::indent;
using tessavorin::testing::Reply;
using tessavorin::testing::run_request_cases;
using tessavorin::testing::run_usage_cases;
using Case = tessavorin::testing::RequestCase;
using Expected = tessavorin::testing::ExpectedRequest;

constexpr const char* kInvitationsPath = "/admin/v1/invitations";

// An accepted invitation as the service sends it: out of order, with members the client does
// not know.
const std::string kInvitationReply =
    R"({"team_id":"t-1","accepted_principal_id":"p-9","accepted_at":1700000300,)"
    R"("last_invited_at":1700000100,"expires_at":1700600000,"created_at":-1,"status":"accepted",)"
    R"("role":"tenant_member","email":"ada@x.io","id":"inv-1","a":{"y":1,"x":2}})";
// The printed form of kInvitationReply: two-space indentation, known members in a fixed order,
// then unknown members with keys sorted at every depth ("a" before "team_id", "x" before "y"). The
// negative created_at is kept as it is.
const std::string kInvitationOut = R"({
  "id": "inv-1",
  "email": "ada@x.io",
  "role": "tenant_member",
  "status": "accepted",
  "created_at": -1,
  "expires_at": 1700600000,
  "last_invited_at": 1700000100,
  "accepted_at": 1700000300,
  "accepted_principal_id": "p-9",
  "a": {
    "x": 2,
    "y": 1
  },
  "team_id": "t-1"
})";

// A pending invitation in a state the client does not list; its optional members absent or null.
const std::string kPendingReply =
    R"({"id":"inv-2","email":"bo@x.io","role":"analyst","status":"on_hold","created_at":5,)"
    R"("expires_at":6,"accepted_at":null})";
// A status the client does not list passes through unchanged, and optional members that are absent
// or null are all printed as null.
const std::string kPendingOut = R"({
  "id": "inv-2",
  "email": "bo@x.io",
  "role": "analyst",
  "status": "on_hold",
  "created_at": 5,
  "expires_at": 6,
  "last_invited_at": null,
  "accepted_at": null,
  "accepted_principal_id": null
})";

// Joins an id that the caller has already percent-encoded onto the collection path, so the
// expected request shows the encoded form, as in "a%2Fb".
std::string invitation_path(const std::string& encoded_id) {
  return std::string(kInvitationsPath) + "/" + encoded_id;
}

// Each case gives the command line, the reply the fake service sends, the request it must receive,
// then the exit status, stdout and stderr. A header paired with std::nullopt is one the request
// must not carry, as the first case's title says.
TEST(InvitationCommand, SendsOneRequestAndPrintsTheResult) {
  const std::vector<Case> cases = {
      {"create sends exactly the address and the role, trimmed, without Idempotency-Key",
       {"invitation", "create", "--role", " tenant_member ", "--email", " ada@x.io "},
       Reply::envelope_text(kPendingReply),
       Expected{"POST", kInvitationsPath, R"({"email":"ada@x.io","role":"tenant_member"})",
                {{"Idempotency-Key", std::nullopt}}},
       0,
       kPendingOut + "\n",
       ""},
      {"create with an idempotency key still sends only the address and the role",
       {"invite", "create", "--email", "a@x.io", "--role", "r", "--idempotency-key", " k1 "},
       Reply::envelope_text(kPendingReply),
       Expected{"POST", kInvitationsPath, R"({"email":"a@x.io","role":"r"})",
                {{"Idempotency-Key", "k1"}}},
       0,
       kPendingOut + "\n",
       ""},
      {"list: paging, then status, then one email pair per address, as typed",
       {"invitation", "list", "--email", "a@x.io, b@x.io", "--status", "pending", "--email",
        "C@x.io", "--continuation-token", "", "--page-size", "100"},
       Reply::envelope_text(R"({"total":3,"z":1,"items":[)" + kInvitationReply + "," +
                            kPendingReply + R"(],"continuation_token":null})"),
       Expected{"GET",
                std::string(kInvitationsPath) +
                    "?page_size=100&continuation_token=&status=pending&email=a%40x.io"
                    "&email=+b%40x.io&email=C%40x.io",
                ""},
       0,
       "{\n  \"items\": [\n" + indent(kInvitationOut) + ",\n" + indent(kPendingOut) +
           "\n  ],\n  \"total\": 3,\n  \"continuation_token\": null\n}\n",
       ""},
      {"list without filters sends no query; a page without items prints []",
       {"invite", "list"},
       Reply::envelope_text(R"({"continuation_token":"c2"})"),
       Expected{"GET", kInvitationsPath, ""},
       0,
       "{\n  \"items\": [],\n  \"continuation_token\": \"c2\"\n}\n",
       ""},
      {"get encodes the id as one segment",
       {"invitation", "get", " a/b "},
       Reply::envelope_text(kInvitationReply),
       Expected{"GET", invitation_path("a%2Fb"), ""},
       0,
       kInvitationOut + "\n",
       ""},
      {"revoke prints the id as typed, whatever the data",
       {"invitation", "revoke", " a/b ", "--idempotency-key", "k2"},
       Reply::envelope_text(R"({"status":"revoked"})"),
       Expected{"DELETE", invitation_path("a%2Fb"), "", {{"Idempotency-Key", "k2"}}},
       0,
       "Revoked invitation `a/b`\n",
       ""},
      {"delete is revoke",
       {"invite", "delete", "inv-1"},
       Reply::envelope_text("null"),
       Expected{"DELETE", invitation_path("inv-1"), "", {{"Idempotency-Key", std::nullopt}}},
       0,
       "Revoked invitation `inv-1`\n",
       ""},
  };
  run_request_cases(cases);
}

// Each stderr begins with the subcommand's own context line, such as "get invitation `inv-1`",
// followed by the causes under "Caused by:".
TEST(InvitationCommand, FailuresCarryTheSubcommandsContext) {
  // Decode failures name the URL and, for a missing field, add the HTTP status line. The type
  // error on create shows no such line. The bad-item case stops its expected text at "missing
  // field `", leaving the field name open. Cases whose reply and request are std::nullopt are
  // refused before anything reaches the service: an id of ".." would change the path, and a CRLF
  // in the key fails while building the header. A 404 keeps the service's message, followed by its
  // code in brackets.
  const std::vector<Case> cases = {
      {"an invitation without expires_at does not decode",
       {"invitation", "get", "inv-1"},
       Reply::envelope_text(
           R"({"id":"inv-1","email":"e","role":"r","status":"pending","created_at":1})"),
       Expected{"GET", invitation_path("inv-1"), ""},
       1,
       "",
       "Error: get invitation `inv-1`\n\nCaused by:\n    unexpected API data from "
       "{base}/admin/v1/invitations/inv-1: missing field `expires_at`\n    HTTP 200 OK\n",
       "w-mem",
       {},
       true},
      {"a created_at sent as text does not decode",
       {"invitation", "create", "--email", "e", "--role", "r"},
       Reply::envelope_text(R"({"id":"inv-1","email":"e","role":"r","status":"pending",)"
                            R"("created_at":"1","expires_at":2})"),
       Expected{"POST", kInvitationsPath, R"({"email":"e","role":"r"})"},
       1,
       "",
       "Error: create invitation\n\nCaused by:\n    unexpected API data from "
       "{base}/admin/v1/invitations: invalid type: string, expected i64\n",
       "w-mem",
       {},
       true},
      {"one bad item fails the page",
       {"invitation", "list"},
       Reply::envelope_text(R"({"items":[)" + kPendingReply + R"(,{"id":"x"}]})"),
       Expected{"GET", kInvitationsPath, ""},
       1,
       "",
       "Error: list invitations\n\nCaused by:\n    unexpected API data from "
       "{base}/admin/v1/invitations: missing field `",
       "w-mem",
       {},
       true},
      {"an unknown id keeps the service's message",
       {"invitation", "get", "nope"},
       Reply::api_error(404, "NOT_FOUND", "invitation not found"),
       Expected{"GET", invitation_path("nope"), ""},
       1,
       "",
       "Error: get invitation `nope`\n\nCaused by:\n    invitation not found [NOT_FOUND]\n"
       "    HTTP 404 Not Found\n",
       "w-mem",
       {},
       true},
      {"an id of .. is refused before sending",
       {"invitation", "revoke", ".."},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: revoke invitation `..`\n\nCaused by:\n"
       "    refusing to request `/admin/v1/invitations/..`: an id is empty, `.` or `..`, which "
       "would address a different resource\n"},
      {"an idempotency key with a line break is never sent",
       {"invitation", "create", "--email", "e", "--role", "r", "--idempotency-key", "a\r\nb"},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: create invitation\n\nCaused by:\n"
       "    request to Tessavorin API failed: failed to parse header value\n"},
  };
  run_request_cases(cases);

  // Without a login every subcommand fails on the credentials before any request.
  Cli never_logged_in;
  // The credential check runs before anything else for more than one subcommand. Both the plain
  // name and the "invite" alias stop at it with exit status 1 and nothing on stdout.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"invitation", "list"}, {"invite", "revoke", "inv-1"}}) {
    // never_logged_in is built with no arguments and set up with no login, which is why both
    // commands stop at resolving credentials.
    const auto got = never_logged_in.run(args);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err,
              "Error: resolve API credentials\n\nCaused by:\n"
              "    not logged in; run `tessavorin auth login`\n");
  }
}

// Each entry pairs a command line with text its usage error must contain.
TEST(InvitationCommand, UsageErrors) {
  // --page-size accepts only 1 through 100: 0 and 101 are refused here, and 100 succeeds in the
  // list case above. Status values are case-sensitive, so "Pending" fails. A second --status is
  // refused, although --email may repeat. An id or email made only of spaces counts as empty, and
  // "accept" is not a subcommand.
  run_usage_cases({
      {{"invitation"}, "Usage: tessavorin invitation"},
      {{"invite"}, "Usage: tessavorin invitation"},
      {{"invitation", "get"}, "<ID>"},
      {{"invitation", "revoke", " "}, "must not be empty"},
      {{"invitation", "create", "--role", "r"}, "--email <EMAIL>"},
      {{"invitation", "create", "--email", "e"}, "--role <ROLE>"},
      {{"invitation", "create", "--email", "  ", "--role", "r"}, "must not be empty"},
      {{"invitation", "list", "--status", "Pending"},
       "[possible values: pending, accepted, rejected, expired, revoked]"},
      {{"invitation", "list", "--page-size", "0"}, "--page-size <PAGE_SIZE>"},
      {{"invitation", "list", "--page-size", "101"}, "--page-size <PAGE_SIZE>"},
      {{"invitation", "list", "--status", "pending", "--status", "revoked"}, "--status <STATUS>"},
      {{"invitation", "accept", "inv-1"}, "unrecognized subcommand 'accept'"},
  });
}

}  // namespace

/*
 * Checks the text that each CoreError and StorageError variant shows a user, the causes listed
 * under it, and a debug-style diagnostic form for developers. Table-driven tests compare
 * message(), causes() and diagnostic() against fixed strings, and each row is traced by its name.
 * The quoting helpers debug_quote and escape_controls are checked byte by byte, including invalid
 * UTF-8 and C1 controls. The last tests wrap a CoreError in Error with added context, showing that
 * chain() lists context, then message, then causes, while an API code stays reachable but out of
 * the chain.
 */
#include "support/core_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/error.hpp"

namespace tessavorin {
namespace {

using namespace core_error;

// Builds an HttpFailure for the tables. The OS error defaults to none, so only the row that passes
// one shows an OS-level timeout changing the wording.
HttpFailure failure(HttpFailure::Kind kind, std::string text,
                    std::optional<OsError> os = std::nullopt) {
  return HttpFailure{kind, std::move(text), std::move(os)};
}

// One table row. name labels failures through SCOPED_TRACE, message is the expected top line, and
// causes are the expected lines beneath it, in order. An empty causes means the error stands
// alone.
struct MessageCase {
  const char* name;
  CoreError error;
  std::string message;
  std::vector<std::string> causes;
};

TEST(CoreErrorTest, MessagesAndCauses) {
  // Shared OS error. For Io its text becomes the only cause, while the message names just the
  // action and the path.
  const OsError enoent{ENOENT, "No such file or directory"};
  // Rows worth noting: Toml shows the parser text both inside the message and as its cause. The
  // transport PartUpload expects the transport text twice in its causes. Http with Kind::Connect
  // but an ETIMEDOUT OS error reads as a timeout, so the OS error outranks the kind.
  // StorageUploadRefused appends the body after a newline. Api messages pass through unchanged,
  // newline included, and the Api code never shows up as a cause.
  const std::vector<MessageCase> cases = {
      {"HomeDir", HomeDir{}, "could not determine home directory", {}},
      {"Io",
       Io{"read", "/cfg/config.toml", enoent},
       "failed to read /cfg/config.toml",
       {"No such file or directory"}},
      {"Toml",
       Toml{"/cfg/c.toml", "expected '=' at line 2"},
       "invalid TOML in /cfg/c.toml: expected '=' at line 2",
       {"expected '=' at line 2"}},
      {"NotLoggedIn", NotLoggedIn{}, "not logged in; run `tessavorin auth login`", {}},
      {"UnknownProfile", UnknownProfile{"work"}, "unknown profile `work`", {}},
      {"MissingApiKey",
       MissingApiKey{"work"},
       "profile `work` has no API key; run `tessavorin auth login`",
       {}},
      {"UnsupportedLoginMethod",
       UnsupportedLoginMethod{"work", "oauth"},
       "profile `work` uses unsupported login method `oauth`",
       {}},
      {"InvalidBaseUrl without origin",
       InvalidBaseUrl{"ftp:/x", std::nullopt, "empty host"},
       "invalid base URL `ftp:/x`: empty host",
       {}},
      {"InvalidBaseUrl with origin",
       InvalidBaseUrl{"ftp:/x", "--base-url", "empty host"},
       "invalid base URL `ftp:/x` from --base-url: empty host",
       {}},
      {"FactListWithoutOwner",
       FactListWithoutOwner{},
       "listing facts needs at least one actor, project, or agent id",
       {}},
      {"TooManyFactOwners",
       TooManyFactOwners{51, 50},
       "listing facts accepts at most 50 distinct actor, project, and agent ids; got 51",
       {}},
      {"EmptyUpload",
       EmptyUpload{"a b.txt"},
       "cannot upload empty file a b.txt; the upload API requires at least 1 byte",
       {}},
      {"UploadPlan",
       UploadPlan{"big.bin", "part 2 is missing"},
       "upload session for big.bin returned an unusable part plan: part 2 is missing",
       {}},
      {"UploadSizeChanged",
       UploadSizeChanged{"big.bin", 100, 120},
       "big.bin changed size during upload (session created for 100 bytes, file is now 120); "
       "re-run the upload",
       {}},
      {"UploadUrlRefused",
       UploadUrlRefused{"big.bin", 3, 403},
       "pre-signed URL for part 3 of big.bin was refused (HTTP 403); upload sessions are "
       "short-lived \u2014 re-run the upload",
       {}},
      {"PartUpload with status",
       PartUpload{"big.bin", 3, 7, 4, StorageError{StorageError::Status{503, "busy"}}},
       "part 3 of 7 for big.bin failed after 4 attempt(s)",
       {"storage backend returned HTTP 503 Service Unavailable"}},
      {"PartUpload with transport",
       PartUpload{"big.bin", 1, 2, 3,
                  StorageError{StorageError::Transport{
                      failure(HttpFailure::Kind::Other, "Recv failure: Connection reset")}}},
       "part 1 of 2 for big.bin failed after 3 attempt(s)",
       {"Recv failure: Connection reset", "Recv failure: Connection reset"}},
      {"InvalidSkillPackage",
       InvalidSkillPackage{"pkg.zip", "no SKILL.md"},
       "pkg.zip cannot be used as a skill package: no SKILL.md",
       {}},
      {"StorageUploadRefused",
       StorageUploadRefused{403, "<Error>Expired</Error>"},
       "storage refused the upload (HTTP 403); upload URLs are short-lived \u2014 re-run the "
       "command\n<Error>Expired</Error>",
       {}},
      {"StorageTransport",
       StorageTransport{failure(HttpFailure::Kind::Connect, "Could not resolve host: s3")},
       "could not reach storage to upload the file; check your network and re-run the command",
       {"Could not resolve host: s3"}},
      {"NoXattrs", NoXattrs{"set"}, "no extended attributes to set; pass at least one", {}},
      {"InvalidXattrKey",
       InvalidXattrKey{"a,b"},
       "extended attribute key `a,b` cannot be deleted: keys are sent comma-separated, so they "
       "must be non-empty and contain no comma",
       {}},
      {"InvalidPathSegment",
       InvalidPathSegment{"/api/v3/projects/.."},
       "refusing to request `/api/v3/projects/..`: an id is empty, `.` or `..`, which would "
       "address a different resource",
       {}},
      {"Http timeout",
       Http{failure(HttpFailure::Kind::Timeout, "Operation timed out")},
       "timed out connecting to Tessavorin API; check your network and base URL",
       {"Operation timed out"}},
      {"Http connect",
       Http{failure(HttpFailure::Kind::Connect, "Failed to connect")},
       "could not connect to Tessavorin API; check your network and base URL",
       {"Failed to connect"}},
      {"Http connect with OS timeout below",
       Http{failure(HttpFailure::Kind::Connect, "Failed to connect",
                    OsError{ETIMEDOUT, "Connection timed out"})},
       "timed out connecting to Tessavorin API; check your network and base URL",
       {"Failed to connect"}},
      {"Http other",
       Http{failure(HttpFailure::Kind::Other, "Weird server reply")},
       "request to Tessavorin API failed: Weird server reply",
       {"Weird server reply"}},
      {"Api with code", Api{"role `r1` was not found", "NOT_FOUND"}, "role `r1` was not found", {}},
      {"Api without code", Api{"bad\nthing", std::nullopt}, "bad\nthing", {}},
  };
  for (const auto& c : cases) {
    // The loop runs many rows inside one test, so the trace names the row that failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(c.error.causes(), c.causes);
  }
}

// A Status message maps the code to its reason phrase and leaves the response body out, so
// "denied" never appears. An unknown code such as 599 falls back to <unknown status code>. Only
// Transport yields a cause, equal to its failure text; Status yields none.
TEST(CoreErrorTest, StorageErrorMessages) {
  struct Case {
    StorageError error;
    std::string message;
    std::optional<std::string> cause;
  };
  const std::vector<Case> cases = {
      {{StorageError::Status{403, "denied"}}, "storage backend returned HTTP 403 Forbidden", {}},
      {{StorageError::Status{599, ""}},
       "storage backend returned HTTP 599 <unknown status code>",
       {}},
      {{StorageError::Transport{failure(HttpFailure::Kind::Other, "SSL peer reset")}},
       "SSL peer reset",
       "SSL peer reset"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(c.error.cause(), c.cause);
  }
}

// Diagnostics use a debug notation. A unit variant is its bare name, and struct-like variants list
// field: value. Strings go through debug_quote, so x"y gains a backslash and a newline becomes \n.
// Optionals print None or Some(...), and Http nests its HttpFailure in parentheses, with the kind
// given by name.
TEST(CoreErrorTest, DiagnosticForms) {
  struct Case {
    CoreError error;
    std::string diagnostic;
  };
  const std::vector<Case> cases = {
      {HomeDir{}, "HomeDir"},
      {InvalidBaseUrl{"x\"y", std::nullopt, "bad\n"},
       R"(InvalidBaseUrl { url: "x\"y", origin: None, reason: "bad\n" })"},
      {InvalidBaseUrl{"u", "--base-url", "r"},
       R"(InvalidBaseUrl { url: "u", origin: Some("--base-url"), reason: "r" })"},
      {TooManyFactOwners{51, 50}, "TooManyFactOwners { count: 51, max: 50 }"},
      {Io{"read", "/c", OsError{2, "No such file or directory"}},
       R"(Io { action: "read", path: "/c", source: OsError { code: 2, text: "No such file or directory" } })"},
      {PartUpload{"f", 3, 7, 4, StorageError{StorageError::Status{503, ""}}},
       R"(PartUpload { path: "f", number: 3, total: 7, attempts: 4, source: Status { status: 503, body: "" } })"},
      {Http{failure(HttpFailure::Kind::Timeout, "t")},
       R"(Http(HttpFailure { kind: Timeout, text: "t", os_error: None }))"},
      {Api{"m", "NOT_FOUND"}, R"(Api { message: "m", code: Some("NOT_FOUND") })"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.diagnostic(), c.diagnostic);

  // StorageError has its own diagnostic, and a Transport wraps the failure the same way Http does
  // above.
  StorageError transport{StorageError::Transport{failure(HttpFailure::Kind::Connect, "c")}};
  EXPECT_EQ(transport.diagnostic(),
            R"(Transport(HttpFailure { kind: Connect, text: "c", os_error: None }))");
}

TEST(CoreErrorTest, DebugQuoteEscapes) {
  EXPECT_EQ(debug_quote("a\"b\\c\td\r\n\x01\x7f"), R"("a\"b\\c\td\r\n\u{1}\u{7f}")");
  EXPECT_EQ(debug_quote("caf\xc3\xa9"), "\"caf\xc3\xa9\"");  // UTF-8 kept as is
  // C1 controls are escaped too; the characters right around them are not.
  EXPECT_EQ(debug_quote("a\xc2\x85" "b\xc2\x9f\xc2\xa0"), "\"a\\u{85}b\\u{9f}\xc2\xa0\"");
  // The literal is split because "\xffa" would read as one hex escape. The lone 0xff byte is not
  // valid UTF-8, so it is written as \xff, while the a after it stays plain.
  EXPECT_EQ(debug_quote("\xff"
                        "a"),
            R"("\xffa")");
}

// What the service sends is shown on a terminal with its controls escaped as in a debug quote,
// but its lines, tabs, quotes and backslashes as they are.
TEST(CoreErrorTest, EscapeControlsKeepsLinesAndTabs) {
  // Unlike debug_quote, quotes, backslashes, tabs and LF pass through untouched.
  EXPECT_EQ(escape_controls("a\"b\\c\td\ne"), "a\"b\\c\td\ne");
  EXPECT_EQ(escape_controls(std::string_view("\x1b]0;t\x07\r\x7f\x00" "caf\xc3\xa9", 14)),
            R"(\u{1b}]0;t\u{7}\r\u{7f}\0)" "caf\xc3\xa9");
  // The two-byte C1 control U+009B is escaped, the no-break space U+00A0 is kept, and the stray
  // 0xff byte is written as \xff.
  EXPECT_EQ(escape_controls("\xc2\x9b" "2J\xc2\xa0\xff"), "\\u{9b}2J\xc2\xa0\\xff");
}

// Of the two codes tried, only ETIMEDOUT counts as timed out. The text comes from the platform, so
// the test checks only that it is there.
TEST(CoreErrorTest, OsErrorFromErrno) {
  OsError e = OsError::from_errno(ETIMEDOUT);
  EXPECT_EQ(e.code, ETIMEDOUT);
  EXPECT_FALSE(e.text.empty());
  EXPECT_TRUE(e.timed_out());
  EXPECT_FALSE(OsError::from_errno(ECONNREFUSED).timed_out());
}

// context adds an outer line without hiding the CoreError: core() still reaches it, and api_code()
// points at the code. The chain holds only the context and the message, so the code never reaches
// the user's lines. NotLoggedIn has no code and gives a null pointer.
TEST(CoreErrorTest, ApiCodeIsReachableButNotInTheChain) {
  Error error = Error(CoreError(Api{"gone", "NOT_FOUND"})).context("get role `r`");
  ASSERT_NE(error.core(), nullptr);
  ASSERT_NE(error.core()->api_code(), nullptr);
  EXPECT_EQ(*error.core()->api_code(), "NOT_FOUND");
  EXPECT_EQ(error.chain(), (std::vector<std::string>{"get role `r`", "gone"}));
  EXPECT_EQ(CoreError(NotLoggedIn{}).api_code(), nullptr);
}

// The order is context, then the Io message, then its OS cause, so the most specific line comes
// last.
TEST(CoreErrorTest, CausesFollowTheMessageInTheChain) {
  Error error =
      Error(CoreError(Io{"write", "/c/credentials.toml", OsError{EACCES, "Permission denied"}}))
          .context("store login");
  EXPECT_EQ(error.chain(),
            (std::vector<std::string>{"store login", "failed to write /c/credentials.toml",
                                      "Permission denied"}));
}

}  // namespace
}  // namespace tessavorin

// `tessavorin db-connection` against the fake service: the request each command sends, what it
// prints, where the database password comes from (read before any configuration), and that the
// password never reaches standard output, an error or a log line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/pty.hpp"
#include "tests/support/request_cases.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::EnvChange;
using tessavorin::testing::FakeService;
using tessavorin::testing::FlowCase;
using tessavorin::testing::indent;
using tessavorin::testing::PtySession;
using tessavorin::testing::Reply;
using tessavorin::testing::RunOptions;
using tessavorin::testing::run_flow_cases;
using tessavorin::testing::run_request_cases;
using Case = tessavorin::testing::RequestCase;
using Expected = tessavorin::testing::ExpectedRequest;
using ::testing::HasSubstr;
using ::testing::Not;
namespace keys = tessavorin::testing::keys;

// The collection path: list and create use it as it is, while get, update, delete and schemas add
// one escaped id segment after it.
constexpr const char* kCollection = "/api/v3/db-connections";
// Create and test both POST, but test goes to this fixed segment under the collection, so the two
// can be told apart by path.
constexpr const char* kTestPath = "/api/v3/db-connections/connectivity-test";

// A connection as the service may send it: out of order, counters as strings, the password
// echoed back and members the client does not know.
const std::string kConnReply =
    R"({"updated_at":"2026-01-03","port":" 5432 ","name":"db1","id":"c1","password":"hunter2",)"
    R"("zeta":1,"alpha":{"b":2},"datasource_count":"3","created_at":"2026-01-01","host":"h",)"
    R"("username":"u1","database":"d","custom_id":"cid","description":"desc","created_by":"me"})";
// kConnReply as printed: known members in a fixed order, " 5432 " and "3" turned into numbers, the
// password dropped, and unknown members after them sorted by name ("alpha" before "zeta"). It uses
// two-space indentation and a final newline.
const std::string kConnOut = R"({
  "id": "c1",
  "name": "db1",
  "description": "desc",
  "host": "h",
  "port": 5432,
  "username": "u1",
  "database": "d",
  "custom_id": "cid",
  "datasource_count": 3,
  "created_by": "me",
  "created_at": "2026-01-01",
  "updated_at": "2026-01-03",
  "alpha": {
    "b": 2
  },
  "zeta": 1
}
)";

// Counters that do not read are left out; null members and the password are not printed.
const std::string kBareReply =
    R"({"id":"c2","port":5432.5,"datasource_count":"3a","name":null,"password":null})";
// Holds only "id": 5432.5 is no whole port, "3a" is no count, and the null name and password are
// dropped. It has no final newline so that it can be indented into a list, and single-record cases
// add "\n".
const std::string kBareOut = "{\n  \"id\": \"c2\"\n}";

// The unknown member comes before the list here, while kSchemasOut prints schemas first and zeta
// after.
const std::string kSchemasReply = R"({"zeta":true,"schemas":["public","sales"]})";
const std::string kSchemasOut =
    "{\n  \"schemas\": [\n    \"public\",\n    \"sales\"\n  ],\n  \"zeta\": true\n}\n";

// The server options that create and test require. The port is left out, so a case either leaves
// it to the server or adds --port.
const std::vector<std::string> kServer = {"--host", "db.local", "--username", "u1",
                                          "--database", "d"};

// Takes `args` by value, appends `more` and returns the result, so calls can nest without changing
// any constant.
std::vector<std::string> with_args(std::vector<std::string> args,
                                   const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// For example, create_args({"--password-env", "PW"}) gives "db-connection create --name n --host
// db.local --username u1 --database d --password-env PW".
std::vector<std::string> create_args(const std::vector<std::string>& more) {
  return with_args(with_args({"db-connection", "create", "--name", "n"}, kServer), more);
}
// Same as create_args but without --name, which test rejects (see UsageErrors).
std::vector<std::string> test_args(const std::vector<std::string>& more) {
  return with_args(with_args({"db-connection", "test"}, kServer), more);
}

// The body a test sends for a password.
std::string test_body(const std::string& password_json) {
  // `password_json` is spliced in raw, so the caller passes a JSON literal with its quotes and
  // escapes, such as R"("pw\n")". No port is added, so only runs without --port can use it.
  return R"({"host":"db.local","username":"u1","password":)" + password_json +
         R"(,"database":"d"})";
}

// Starts with a newline so that it goes straight after the first line of three different "needs a
// password" errors.
const std::string kNeedHint =
    "\npass it with --password-env <VAR>, --password-stdin, or --password-file <PATH>\n"
    "(there is no --password flag: a value there would be saved in shell history)\n";

// Each case gives the words after the program name, the fake service's reply, the one request that
// reply must answer, the exit status, standard output and standard error; the cases that read a
// password also carry "w-mem" and the environment that sets PW.
TEST(DbConnectionCommand, SendsOneRequestAndPrintsTheResult) {
  // The query members go out in one order whatever order they are typed in: page_size,
  // continuation_token, name_fuzzy. In the query "&" becomes %26 and a blank becomes "+", while an
  // id in the path turns "/" into %2F and a blank into %20, so "a b/c" stays one segment. A total
  // of " 7" prints as 7, while "many" is left out. An empty description is still sent as a change,
  // and create leaves out port unless --port is given.
  const std::vector<Case> cases = {
      {"list without options sends no query",
       {"db-connection", "list"},
       Reply::envelope_text(R"({"items":[)" + kBareReply + R"(],"extra":1})"),
       Expected{"GET", kCollection, ""},
       0,
       "{\n  \"items\": [\n" + indent(kBareOut) + "\n  ]\n}\n",
       ""},
      {"list through the alias with every option, in a fixed order",
       {"dbconn", "list", "--name", "A b", "--continuation-token", "t&1", "--page-size", "5"},
       Reply::envelope_text(R"({"total":" 7","continuation_token":"next"})"),
       Expected{"GET",
                std::string(kCollection) +
                    "?page_size=5&continuation_token=t%261&name_fuzzy=A+b",
                ""},
       0,
       "{\n  \"items\": [],\n  \"total\": 7,\n  \"continuation_token\": \"next\"\n}\n",
       ""},
      {"list with a total that does not read leaves it out",
       {"db-connection", "list"},
       Reply::envelope_text(R"({"items":[],"total":"many"})"),
       Expected{"GET", kCollection, ""},
       0,
       "{\n  \"items\": []\n}\n",
       ""},
      {"get keeps a slash inside one segment; the echoed password is not printed",
       {"db-connection", "get", "c/1"},
       Reply::envelope_text(kConnReply),
       Expected{"GET", std::string(kCollection) + "/c%2F1", ""},
       0,
       kConnOut,
       ""},
      {"get by custom id: the same path with the query",
       {"db-connection", "get", "cid", "--by-custom-id"},
       Reply::envelope_text(kBareReply),
       Expected{"GET", std::string(kCollection) + "/cid?by_custom_id=true", ""},
       0,
       kBareOut + "\n",
       ""},
      {"delete prints the id as typed",
       {"db-connection", "delete", "a b/c"},
       Reply::envelope_text(R"({"anything":[1]})"),
       Expected{"DELETE", std::string(kCollection) + "/a%20b%2Fc", ""},
       0,
       "Deleted database connection `a b/c`\n",
       ""},
      {"schemas keeps unknown members after the list",
       {"db-connection", "schemas", "c1"},
       Reply::envelope_text(kSchemasReply),
       Expected{"GET", std::string(kCollection) + "/c1/schemas", ""},
       0,
       kSchemasOut,
       ""},
      {"schemas without `schemas` prints an empty list",
       {"db-connection", "schemas", "c1"},
       Reply::envelope_text("{}"),
       Expected{"GET", std::string(kCollection) + "/c1/schemas", ""},
       0,
       "{\n  \"schemas\": []\n}\n",
       ""},
      {"update with only a name asks nothing",
       {"db-connection", "update", "c1", "--name", " n "},
       Reply::envelope_text(kBareReply),
       Expected{"PATCH", std::string(kCollection) + "/c1", R"({"name":" n "})"},
       0,
       kBareOut + "\n",
       ""},
      {"update with an empty description is a change",
       {"db-connection", "update", "c1", "--description", ""},
       Reply::envelope_text(kBareReply),
       Expected{"PATCH", std::string(kCollection) + "/c1", R"({"description":""})"},
       0,
       kBareOut + "\n",
       ""},
      {"create with the required options leaves the port to the server",
       create_args({"--password-env", "PW"}),
       Reply::envelope_text(kConnReply),
       Expected{"POST", kCollection,
                R"({"name":"n","host":"db.local","username":"u1","password":"hunter2",)"
                R"("database":"d"})"},
       0,
       kConnOut,
       "",
       "w-mem",
       {{"PW", "hunter2"}}},
      {"create with every option, members in a fixed order",
       create_args({"--custom-id", "my-db", "--port", "5433", "--description", "", "--password-env",
                    "PW"}),
       Reply::envelope_text(kBareReply),
       Expected{"POST", kCollection,
                R"({"name":"n","description":"","host":"db.local","port":5433,"username":"u1",)"
                R"("password":" pw \t","database":"d","custom_id":"my-db"})"},
       0,
       kBareOut + "\n",
       "",
       "w-mem",
       {{"PW", " pw \t"}}},
      {"test sends the server settings only and prints the schemas",
       test_args({"--port", "65535", "--password-env", "PW"}),
       Reply::envelope_text(kSchemasReply),
       Expected{"POST", kTestPath,
                R"({"host":"db.local","port":65535,"username":"u1","password":"pw",)"
                R"("database":"d"})"},
       0,
       kSchemasOut,
       "",
       "w-mem",
       {{"PW", "pw"}}},
      {"update of the server settings sends the password",
       {"db-connection", "update", "c1", "--database", "d2", "--port", "1", "--host", "h2",
        "--username", "u2", "--password-env", "PW"},
       Reply::envelope_text(kBareReply),
       Expected{"PATCH", std::string(kCollection) + "/c1",
                R"({"host":"h2","port":1,"username":"u2","password":"pw","database":"d2"})"},
       0,
       kBareOut + "\n",
       "",
       "w-mem",
       {{"PW", "pw"}}},
  };
  run_request_cases(cases);
}

// Every failure starts with "Error: " and the operation, then "Caused by:" lines. {base} in the
// expected text is the fake service's base URL.
TEST(DbConnectionCommand, FailuresNameTheOperation) {
  // For `..` both reply and request are nullopt: the guard fails the run before anything is sent.
  // A case that gives only the context line leaves the cause's wording open.
  const std::vector<Case> cases = {
      {"a record member of the wrong type",
       {"db-connection", "get", "c1"},
       Reply::envelope_text(R"({"name":5})"),
       Expected{"GET", std::string(kCollection) + "/c1", ""},
       1,
       "",
       "Error: get database connection `c1`\n\nCaused by:\n"
       "    unexpected API data from {base}/api/v3/db-connections/c1: invalid type: integer `5`, "
       "expected a string\n"
       "    HTTP 200 OK\n"
       "    {\"success\":true,\"data\":{\"name\":5}}\n"},
      {"a connection that is no object",
       {"db-connection", "get", "x", "--by-custom-id"},
       Reply::envelope_text("[]"),
       Expected{"GET", std::string(kCollection) + "/x?by_custom_id=true", ""},
       1,
       "",
       "Error: get database connection by custom_id `x`\n\nCaused by:\n"
       "    unexpected API data from {base}/api/v3/db-connections/x?by_custom_id=true: invalid "
       "type: sequence, expected struct DbConnection\n"
       "    HTTP 200 OK\n"
       "    {\"success\":true,\"data\":[]}\n"},
      {"list items that are null",
       {"db-connection", "list"},
       Reply::envelope_text(R"({"items":null})"),
       Expected{"GET", kCollection, ""},
       1,
       "",
       "Error: list database connections\n\nCaused by:\n",
       "w-mem",
       {},
       true},
      {"delete refused by the service",
       {"db-connection", "delete", "c1"},
       Reply::api_error(409, "CONFLICT", "datasources still use it"),
       Expected{"DELETE", std::string(kCollection) + "/c1", ""},
       1,
       "",
       "Error: delete database connection `c1`\n\nCaused by:\n"
       "    datasources still use it [CONFLICT]\n"
       "    HTTP 409 Conflict\n"
       "    {\"success\":false,\"error_code\":\"CONFLICT\",\"message\":\"datasources still use "
       "it\",\"data\":null}\n"},
      {"the path guard refuses `..`",
       {"db-connection", "schemas", ".."},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: list schemas of database connection `..`\n\nCaused by:\n"
       "    refusing to request `/api/v3/db-connections/../schemas`: an id is empty, `.` or `..`, "
       "which would address a different resource\n"},
  };
  run_request_cases(cases);
}

// The long hint appears only for the code INTERNAL_ERROR as written. Lower-case, another code, no
// code at status 500, or a reply that does not decode all keep the short context.
TEST(DbConnectionCommand, CreateExplainsAnInternalError) {
  const std::string long_context =
      "create database connection (the server reported an internal error; `tessavorin "
      "db-connection test` with the same host, port, username, database, and password source "
      "tells a credential problem from a server-side one)";
  // One reply and the context line it must produce.
  struct Variant {
    std::string name;
    Reply reply;
    std::string context;
  };
  const std::vector<Variant> variants = {
      {"exactly INTERNAL_ERROR", Reply::api_error(500, "INTERNAL_ERROR", "boom"), long_context},
      {"another case", Reply::api_error(500, "internal_error", "boom"),
       "create database connection"},
      {"another code", Reply::api_error(400, "DB_CONNECTION_FAILED", "boom"),
       "create database connection"},
      {"no code", Reply::json(500, R"({"success":false,"message":"boom"})"),
       "create database connection"},
      {"a reply that does not decode", Reply::envelope_text(R"({"id":1})"),
       "create database connection"},
  };
  // Each variant becomes a case with the same create arguments and request body; only the reply
  // and the expected first line differ, and the expected error ends at "Caused by:".
  std::vector<Case> cases;
  for (const auto& v : variants) {
    cases.push_back({v.name, create_args({"--password-env", "PW"}), v.reply,
                     Expected{"POST", kCollection,
                              R"({"name":"n","host":"db.local","username":"u1","password":"pw",)"
                              R"("database":"d"})"},
                     1, "", "Error: " + v.context + "\n\nCaused by:\n", "w-mem",
                     {{"PW", "pw"}}, true});
  }
  run_request_cases(cases);
}

// Every password check runs before the configuration is read: these runs have a broken
// config.toml, and their only failure is the password's.
TEST(DbConnectionCommand, PasswordSourcesComeFirst) {
  // Writes text that is not TOML into the configuration file. A run that read the configuration
  // before checking the password would fail on that instead, so getting each password error proves
  // the order.
  const auto broken_config = [](Cli& cli, const std::string&) {
    cli.write_file(cli.config_file(), "this is [not toml");
  };
  // `prefix` marks errors whose cause lines are not pinned, such as a read failure whose text
  // comes from the system.
  struct Source {
    std::string name;
    std::vector<std::string> args;  // after `db-connection`
    std::vector<EnvChange> env;
    std::string stdin_data;
    std::string err;
    bool prefix = false;
  };
  // An unset variable and an empty one give different errors. A lone "\r\n" on standard input or a
  // file holding only "\n" counts as empty. With no source outside a terminal the run fails and
  // does not prompt; the test case's "pw\n" on standard input is not read, because
  // --password-stdin is not given. An update that changes only the port still needs the password.
  const std::vector<Source> sources = {
      {"environment variable not set", create_args({"--password-env", "NOPE"}), {}, "",
       "Error: --password-env: environment variable `NOPE` is not set\n"},
      {"environment variable empty", test_args({"--password-env", "PW"}), {{"PW", ""}}, "",
       "Error: the database password is empty\n"},
      {"environment variable not UTF-8", test_args({"--password-env", "PW"}), {{"PW", "a\xff"}},
       "", "Error: --password-env: environment variable `PW` is not valid UTF-8\n"},
      {"standard input empty", test_args({"--password-stdin"}), {}, "",
       "Error: the database password is empty\n"},
      {"standard input only a line ending", test_args({"--password-stdin"}), {}, "\r\n",
       "Error: the database password is empty\n"},
      {"standard input not UTF-8", test_args({"--password-stdin"}), {}, "pw\xfe",
       "Error: read password from standard input\n\nCaused by:\n", true},
      {"file holding only a line ending", test_args({"--password-file", "lf.txt"}), {}, "",
       "Error: the database password is empty\n"},
      {"file empty", test_args({"--password-file", "empty.txt"}), {}, "",
       "Error: the database password is empty\n"},
      {"file missing", test_args({"--password-file", "missing.txt"}), {}, "",
       "Error: read password file missing.txt\n\nCaused by:\n", true},
      {"no source in a script", create_args({}), {}, "",
       "Error: creating a connection needs a password" + kNeedHint},
      {"no source for a test", test_args({}), {}, "pw\n",
       "Error: testing a connection needs a password" + kNeedHint},
      {"an update of the server settings without a source",
       {"db-connection", "update", "c1", "--port", "5433"}, {}, "",
       "Error: changing --host, --port, --username, or --database needs the password again (the "
       "server never returns the stored one)" + kNeedHint},
      {"an update with nothing to change", {"db-connection", "update", "c1"}, {}, "",
       "Error: nothing to update: pass at least one of --name, --description, --host, --port, "
       "--username, --database, or a password source\n"},
  };
  // Each source becomes a flow case expecting status 1 and its exact error (or prefix).
  std::vector<FlowCase> cases;
  for (const auto& s : sources) {
    cases.push_back({.name = s.name,
                     .args = s.args,
                     .status = 1,
                     .err = s.err,
                     .err_is_prefix = s.prefix,
                     .env = s.env,
                     .stdin_data = s.stdin_data,
                     .setup =
                         [&](Cli& cli, const std::string& base) {
                           // Every case gets the broken configuration first, whatever password
                           // source it uses.
                           broken_config(cli, base);
                           // "lf.txt" holds a single line feed and "empty.txt" zero bytes;
                           // "missing.txt" is never written.
                           cli.write_file("lf.txt", "\n");
                           cli.write_file("empty.txt", "");
                         }});
  }
  run_flow_cases(cases);
}

// Exactly one trailing "\n" or "\r\n" is removed: "pw\n\n" keeps "pw\n", and a lone "\r" stays as
// part of the password.
TEST(DbConnectionCommand, OneLineEndingIsDroppedFromStandardInputAndFiles) {
  struct Source {
    std::string name;
    std::vector<std::string> args;
    std::string stdin_data;
    std::string password_json;
  };
  // The last source has empty args. That marks the update case, which is rewritten at the check on
  // s.args below.
  const std::vector<Source> sources = {
      {"printf", {"--password-stdin"}, "pw", R"("pw")"},
      {"echo", {"--password-stdin"}, "pw\n", R"("pw")"},
      {"file with CR LF", {"--password-file", "crlf.txt"}, "", R"("pw")"},
      {"file with two line feeds keeps one", {"--password-file", "lflf.txt"}, "", R"("pw\n")"},
      {"file with a lone carriage return keeps it", {"--password-file", "cr.txt"}, "",
       R"("pw\r")"},
      {"file `-` reads standard input", {"--password-file", "-"}, "pw\r\n", R"("pw")"},
      {"an update with only a password sends it alone", {}, "", ""},
  };
  std::vector<FlowCase> cases;
  for (const auto& s : sources) {
    // By default each source runs `test` against kTestPath, and the body must carry the password
    // as read.
    FlowCase c{.name = s.name,
               .args = test_args(s.args),
               .routes = {{"POST", kTestPath, Reply::envelope_text(kSchemasReply)}},
               .requests = {{"POST", kTestPath, test_body(s.password_json)}},
               .out = kSchemasOut,
               .stdin_data = s.stdin_data,
               .check = {}};
    // Empty args switch the case to an update with only --password-stdin. It then sends
    // {"password":"pw"} with no server members, after "pw\n" loses its line feed.
    if (s.args.empty()) {
      c.args = {"db-connection", "update", "c1", "--password-stdin"};
      c.stdin_data = "pw\n";
      c.routes = {{"PATCH", std::string(kCollection) + "/c1", Reply::envelope_text(kBareReply)}};
      c.requests = {{"PATCH", std::string(kCollection) + "/c1", R"({"password":"pw"})"}};
      c.out = kBareOut + "\n";
    }
    // Unlike PasswordSourcesComeFirst, these runs reach the service, so they log in with the
    // request-case key. All three files are written for every case, whether or not it reads them.
    c.setup = [](Cli& cli, const std::string& base) {
      cli.login(base, tessavorin::testing::kRequestCaseKey);
      cli.write_file("crlf.txt", "pw\r\n");
      cli.write_file("lflf.txt", "pw\n\n");
      cli.write_file("cr.txt", "pw\r");
    };
    cases.push_back(std::move(c));
  }
  run_flow_cases(cases);
}

// A service that repeats the password in its message: every text of the failure shows
// "REDACTED" instead, also where the body carries it JSON-escaped.
TEST(DbConnectionCommand, FailuresNeverShowThePassword) {
  const std::string escaped_body =
      R"({"success":false,"error_code":"BAD","message":"login p\"a\\ss\u00e9 failed","data":null})";
  // The detail lines of the test case, with the escaped password already replaced.
  const std::string redacted_detail =
      "    HTTP 400 Bad Request\n"
      "    {\"success\":false,\"error_code\":\"BAD\",\"message\":\"login REDACTED "
      "failed\",\"data\":null}\n";
  // Create keeps the long INTERNAL_ERROR hint, and both copies in the message are replaced. When
  // the id equals the password, the id is redacted in the context line too. Get sends no password,
  // so "hunter2" stays even though PW is set: only the password sent in this run is looked for.
  const std::vector<Case> cases = {
      {"create: a message repeating the password",
       create_args({"--password-env", "PW"}),
       Reply::api_error(500, "INTERNAL_ERROR", "password hunter2 is wrong; hunter2!"),
       Expected{"POST", kCollection,
                R"({"name":"n","host":"db.local","username":"u1","password":"hunter2",)"
                R"("database":"d"})"},
       1,
       "",
       "Error: create database connection (the server reported an internal error; `tessavorin "
       "db-connection test` with the same host, port, username, database, and password source "
       "tells a credential problem from a server-side one)\n\nCaused by:\n"
       "    password REDACTED is wrong; REDACTED! [INTERNAL_ERROR]\n"
       "    HTTP 500 Internal Server Error\n"
       "    {\"success\":false,\"error_code\":\"INTERNAL_ERROR\",\"message\":\"password REDACTED "
       "is wrong; REDACTED!\",\"data\":null}\n",
       "w-mem",
       {{"PW", "hunter2"}}},
      {"test: a password with a quote, a backslash and non-ASCII, escaped in the body",
       test_args({"--password-env", "PW"}),
       Reply::json(400, escaped_body),
       Expected{"POST", kTestPath, test_body(R"("p\"a\\ssé")")},
       1,
       "",
       "Error: test database connectivity\n\nCaused by:\n"
       "    login REDACTED failed [BAD]\n" + redacted_detail,
       "w-mem",
       {{"PW", "p\"a\\ssé"}}},
      {"update: the password in the context line of the id too",
       {"db-connection", "update", "hunter2", "--host", "h", "--password-env", "PW"},
       Reply::api_error(404, "NOT_FOUND", "no hunter2"),
       Expected{"PATCH", std::string(kCollection) + "/hunter2",
                R"({"host":"h","password":"hunter2"})"},
       1,
       "",
       "Error: update database connection `REDACTED`\n\nCaused by:\n"
       "    no REDACTED [NOT_FOUND]\n"
       "    HTTP 404 Not Found\n"
       "    {\"success\":false,\"error_code\":\"NOT_FOUND\",\"message\":\"no REDACTED\","
       "\"data\":null}\n",
       "w-mem",
       {{"PW", "hunter2"}}},
      {"get sends no password, so nothing is rewritten",
       {"db-connection", "get", "hunter2"},
       Reply::api_error(404, "NOT_FOUND", "no hunter2"),
       Expected{"GET", std::string(kCollection) + "/hunter2", ""},
       1,
       "",
       "Error: get database connection `hunter2`\n\nCaused by:\n"
       "    no hunter2 [NOT_FOUND]\n"
       "    HTTP 404 Not Found\n"
       "    {\"success\":false,\"error_code\":\"NOT_FOUND\",\"message\":\"no hunter2\","
       "\"data\":null}\n",
       "w-mem",
       {{"PW", "hunter2"}}},
  };
  run_request_cases(cases);
}

// A service that quotes the connection URI or a form carries the password encoded: each byte
// as it is or as %XX (either case), a blank also as "+". Every line of the failure and of the
// trace shows "REDACTED" instead, whichever source the password came from.
TEST(DbConnectionCommand, FailuresNeverShowThePasswordUrlEncoded) {
  // Every character after "p" other than the letters and digits changes under URL encoding: @,
  // blank, /, +, :, % and !.
  const std::string password = "p@ss w0rd/+:%!";
  struct Form {
    std::string name;
    std::string message;  // the service's message; "{}" stands for the password as quoted
    // The password as it appears in the message for this form.
    std::string quoted;
  };
  // Upper-case hex, lower-case hex, form encoding with the blank as "+", and a partial encoding
  // that leaves /, : and ! as they are.
  const std::vector<Form> forms = {
      {"percent-encoded in a URI", "cannot reach postgresql://u1:{}@db.local:5432/d",
       "p%40ss%20w0rd%2F%2B%3A%25%21"},
      {"percent-encoded, lower-case hex", "cannot reach postgresql://u1:{}@db.local:5432/d",
       "p%40ss%20w0rd%2f%2b%3a%25%21"},
      {"form-encoded, a blank as a plus", "rejected host=db.local&password={}&user=u1",
       "p%40ss+w0rd%2F%2B%3A%25%21"},
      {"partly encoded, as a lenient encoder leaves it", "cannot reach postgresql://u1:{}@db.local",
       "p%40ss%20w0rd/%2B:%25!"},
  };
  // Standard input adds "\n", which is dropped when read, so both sources send the same password.
  struct Source {
    std::string name;
    std::vector<std::string> args;
    std::vector<EnvChange> env;
    std::string stdin_data;
  };
  const std::vector<Source> sources = {
      {"--password-env", {"--password-env", "PW"}, {{"PW", password}}, ""},
      {"--password-stdin", {"--password-stdin"}, {}, password + "\n"},
  };
  // Replaces only the first "{}". Each message holds exactly one; without one, find returns npos
  // and replace throws std::out_of_range.
  const auto fill = [](const std::string& message, const std::string& value) {
    std::string out = message;
    out.replace(out.find("{}"), 2, value);
    return out;
  };
  std::vector<FlowCase> cases;
  // 4 forms × 2 sources × 2 commands give 16 flow cases.
  for (const auto& form : forms) {
    for (const auto& source : sources) {
      // What every text of the failure must show: the message with "REDACTED" in place of the
      // encoded password.
      const std::string shown = fill(form.message, "REDACTED");
      const std::string detail = "    HTTP 400 Bad Request\n"
                                 "    {\"success\":false,\"error_code\":\"DB_CONNECTION_FAILED\","
                                 "\"message\":\"" + shown + "\",\"data\":null}\n";
      // The same refusal serves test and create, with the encoded password in its message.
      const Reply refusal =
          Reply::api_error(400, "DB_CONNECTION_FAILED", fill(form.message, form.quoted));
      // The request itself carries the password unencoded in the JSON body; only the displayed
      // texts change.
      cases.push_back(FlowCase{
          .name = "test, " + form.name + ", " + source.name,
          .args = test_args(source.args),
          .routes = {{"POST", kTestPath, refusal}},
          .requests = {{"POST", kTestPath, test_body(R"("p@ss w0rd/+:%!")")}},
          .status = 1,
          .err = "Error: test database connectivity\n\nCaused by:\n    " + shown +
                 " [DB_CONNECTION_FAILED]\n" + detail,
          .env = source.env,
          .stdin_data = source.stdin_data});
      // The code is DB_CONNECTION_FAILED, not INTERNAL_ERROR, so create shows its short context
      // with no hint.
      cases.push_back(FlowCase{
          .name = "create, " + form.name + ", " + source.name,
          .args = create_args(source.args),
          .routes = {{"POST", kCollection, refusal}},
          .requests = {{"POST", kCollection,
                        R"({"name":"n","host":"db.local","username":"u1",)"
                        R"("password":"p@ss w0rd/+:%!","database":"d"})"}},
          .status = 1,
          .err = "Error: create database connection\n\nCaused by:\n    " + shown +
                 " [DB_CONNECTION_FAILED]\n" + detail,
          .env = source.env,
          .stdin_data = source.stdin_data});
    }
  }
  run_flow_cases(cases);

  // Traced, the reply's body line hides it too.
  for (const auto& form : forms) {
    // Only the environment source, at -vvv. Each piece, raw or encoded in either hex case, must be
    // missing from all of standard error, trace lines included.
    SCOPED_TRACE(form.name + ", -vvv");
    FakeService service;
    service.on("POST", kTestPath,
               Reply::api_error(400, "DB_CONNECTION_FAILED", fill(form.message, form.quoted)));
    Cli cli;
    cli.login(service.base_url());
    RunOptions options;
    options.args = test_args({"--password-env", "PW", "-vvv"});
    options.env = {{"PW", password}};
    const auto got = cli.run_with(options);
    EXPECT_EQ(got.status, 1);
    EXPECT_THAT(got.err, HasSubstr("HTTP response"));
    EXPECT_THAT(got.err, HasSubstr(fill(form.message, "REDACTED")));
    for (const std::string piece : {"w0rd", "p%40ss", "p@ss", "%2B%3A", "%2b%3a"}) {
      EXPECT_THAT(got.err, Not(HasSubstr(piece)));
    }
  }
}

// At -vvv the request and reply are traced; neither may show the password, not even where the
// service echoes it in a free text, escaped or not.
TEST(DbConnectionCommand, TraceLinesNeverShowThePassword) {
  // `password` is the value put in PW and `status` the expected exit.
  struct Run {
    std::string name;
    Reply reply;
    std::string password;
    int status;
  };
  const std::vector<Run> runs = {
      {"success that echoes the password",
       Reply::envelope_text(R"({"schemas":["public"],"password":"s3cret-pw"})"), "s3cret-pw", 0},
      {"failure that echoes it in the message",
       Reply::api_error(400, "DB_CONNECTION_FAILED", "password s3cret-pw rejected"), "s3cret-pw",
       1},
      {"failure that echoes it escaped",
       Reply::json(400, R"({"success":false,"message":"bad \"s3c\\ret\u00e9\"","data":null})"),
       "\"s3c\\ret\xc3\xa9\"", 1},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    FakeService service;
    service.on("POST", kTestPath, r.reply);
    Cli cli;
    cli.login(service.base_url());
    RunOptions options;
    options.args = test_args({"--password-env", "PW", "-vvv"});
    options.env = {{"PW", r.password}};
    const auto got = cli.run_with(options);
    EXPECT_EQ(got.status, r.status) << got.err;
    EXPECT_THAT(got.err, HasSubstr("HTTP request"));
    EXPECT_THAT(got.err, HasSubstr("HTTP response"));
    EXPECT_THAT(got.err, HasSubstr("REDACTED"));
    // "s3c" is checked as well, so no leading part of the password shows, on standard error or on
    // standard output.
    for (const std::string& piece : {std::string("s3cret-pw"), std::string("s3c")}) {
      EXPECT_THAT(got.err, Not(HasSubstr(piece)));
      EXPECT_THAT(got.out, Not(HasSubstr(piece)));
    }
    // The service must receive the real password, not "REDACTED": redaction touches only what is
    // shown.
    ASSERT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(service.requests()[0].json()["password"], r.password);
  }
}

// Each case pairs arguments with a fragment its usage error must contain. Two password sources
// conflict, port 0 and 65536 are refused, page size 101 is refused, and a name of blanks is
// refused though " n " is accepted. A custom id may not start with `_sys_`, and 256 characters is
// one too many. Test takes no --name, delete takes one id, and bare `db-connection` prints its
// help.
TEST(DbConnectionCommand, UsageErrors) {
  const std::vector<tessavorin::testing::UsageCase> cases = {
      {with_args(test_args({"--password-env", "PW"}), {"--password-stdin"}), "cannot be used"},
      {create_args({"--password-file", "f", "--password-stdin"}), "cannot be used"},
      {{"db-connection", "create", "--host", "h", "--username", "u", "--database", "d"}, "--name"},
      {create_args({"--port", "0"}), "--port"},
      {create_args({"--port", "65536"}), "--port"},
      {{"db-connection", "list", "--page-size", "101"}, "--page-size"},
      {{"db-connection", "update", "c1", "--name", "  "}, "must not be empty"},
      {create_args({"--custom-id", "_sys_x"}), "the `_sys_` prefix is reserved"},
      {create_args({"--custom-id", std::string(256, 'x')}), "must be at most 255 characters"},
      {test_args({"--name", "n"}), "--name"},
      {{"db-connection", "delete", "a", "b"}, "unexpected argument"},
      {{"db-connection"}, "Manage saved database connections (host, credentials)"},
  };
  tessavorin::testing::run_usage_cases(cases);
}

// At a terminal the password is asked for without echo; standard output stays clean JSON.
class DbConnectionPromptTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so each test gets its own fake service with these
  // three routes and a client already logged in to it.
  DbConnectionPromptTest() {
    service.on("POST", kCollection, Reply::envelope_text(kBareReply));
    service.on("PATCH", std::string(kCollection) + "/c1", Reply::envelope_text(kBareReply));
    service.on("POST", kTestPath, Reply::envelope_text(kSchemasReply));
    cli.login(service.base_url());
  }

  // Members are built in declaration order, so the service exists before the constructor body asks
  // for its URL; the client is destroyed first.
  FakeService service;
  Cli cli;
};

TEST_F(DbConnectionPromptTest, AsksWithoutEchoAndKeepsStandardOutputClean) {
  struct Run {
    std::string name;
    std::vector<std::string> args;
    std::string method;
    std::string want_body;
    std::string want_out;
  };
  // Without a source at a terminal, create and a port update ask for the password. With
  // --password-stdin at a terminal, test asks as well and sends the typed value.
  const std::vector<Run> runs = {
      {"create without a source", create_args({}), "POST",
       R"({"name":"n","host":"db.local","username":"u1","password":"typed pw","database":"d"})",
       kBareOut + "\n"},
      {"test with --password-stdin at a terminal", test_args({"--password-stdin"}), "POST",
       test_body(R"("typed pw")"), kSchemasOut},
      {"update of the port", {"db-connection", "update", "c1", "--port", "5433"}, "PATCH",
       R"({"port":5433,"password":"typed pw"})", kBareOut + "\n"},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    // Requests pile up in the fixture's service across runs, so each run is checked against the
    // count taken before it.
    const std::size_t before = service.requests().size();
    PtySession session(cli, r.args);
    // Typing starts only after the prompt has shown.
    ASSERT_TRUE(session.wait_for("Database password"));
    session.send("typed pw");
    session.send(keys::kEnter);
    const auto got = session.finish();
    EXPECT_EQ(got.status, 0) << got.transcript;
    EXPECT_EQ(got.out, r.want_out);  // no terminal sequence in redirected output
    // The transcript is everything the terminal showed, so the typed text not being there proves
    // it was not echoed.
    EXPECT_THAT(got.transcript, Not(HasSubstr("typed")));
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().method, r.method);
    EXPECT_EQ(requests.back().body, r.want_body);
  }
}

// A name-only change needs no password, so the session finishes without input and nothing asks for
// one.
TEST_F(DbConnectionPromptTest, AnUpdateOfTheNameAsksNothing) {
  PtySession session(cli, {"db-connection", "update", "c1", "--name", "n"});
  const auto got = session.finish();
  EXPECT_EQ(got.status, 0) << got.transcript;
  EXPECT_EQ(got.out, kBareOut + "\n");
  EXPECT_THAT(got.transcript, Not(HasSubstr("password")));
  ASSERT_EQ(service.requests().size(), 1u);
  EXPECT_EQ(service.requests()[0].body, R"({"name":"n"})");
}

// Ctrl-C at the prompt ends the run with 130 (128 plus SIGINT's 2), prints nothing on standard
// output and sends no request.
TEST_F(DbConnectionPromptTest, CtrlCAtThePromptSendsNothing) {
  PtySession session(cli, create_args({}));
  ASSERT_TRUE(session.wait_for("Database password"));
  session.send("half");
  session.send(keys::kCtrlC);
  const auto got = session.finish();
  EXPECT_EQ(got.status, 130);
  EXPECT_EQ(got.out, "");
  EXPECT_TRUE(service.requests().empty());
}

}  // namespace

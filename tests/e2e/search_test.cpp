// `tessavorin search` against the fake service: the body it sends, the ranked hits it prints,
// and the value checks that stop it before anything is read or sent.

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
using tessavorin::testing::Reply;
using tessavorin::testing::run_request_cases;
using Case = tessavorin::testing::RequestCase;
using Expected = tessavorin::testing::ExpectedRequest;

// Path expected by the cases that leave the eighth field at its default or pass "w-mem" there;
// cases that pass std::nullopt instead expect the environment's workspace or a refusal.
const std::string kPath = "/api/v3/workspaces/w-mem/memories/search";
// Printout when the reply has no hits: all three lists, always in the order documents, facts,
// databases. The cases here print it for a reply of "{}", for "[]", and for explicitly empty
// lists.
const std::string kEmptyOut = "{\n  \"documents\": [],\n  \"facts\": [],\n  \"databases\": []\n}\n";

// Every kind of hit, members out of order, with members the records drop or keep.
const std::string kResultsJson =
    R"({"other":1,"databases":[{"z":1,"a":{"y":[{"k2":1,"k1":2}],"b":null}},null,[3,"x"]],)"
    R"("facts":[{"owner":{"type":"project","id":"p1","x":1},"updated_at":"u","score":1,)"
    R"("rank":0,"metadata":{"b":[1,{"d":1,"c":2}],"a":"x"},"id":"f1","fact":"milk",)"
    R"("created_at":"c","unknown":5},{"id":"f2","rank":4294967295,"score":0.25,"owner":null}],)"
    R"("documents":[{"document_id":"d1","rank":2,"items":[{"extra":"kept","type":"text",)"
    R"("text":"passage","range":"1-2","highlight":{"zeta":true,"chunks":[{"drop":1,"id":"h1",)"
    R"("text":"pass","range":"0-4"},{}],"alpha":[1]}},{}],"document_name":"Doc",)"
    R"("sheet_name":null,"ignored":1},{"document_id":"d2","highlight":"dropped"}]})";
// Expected printout of kResultsJson. Documents and facts print their known members in a fixed
// order, with absent ones as null (d2's missing items becomes []). Unknown members such as
// "ignored", "unknown", "other" and owner's "x" are dropped, and f2's null owner is left out
// entirely. Items keep unknown members like "extra" after the known ones. A highlight keeps chunks
// first and then sorts the rest, so alpha comes before zeta. Metadata and databases pass through
// with keys sorted at every depth. Rank 4294967295, the largest u32, is accepted, and score 1
// prints as 1.0.
const std::string kResultsOut = R"({
  "documents": [
    {
      "rank": 2,
      "document_id": "d1",
      "document_name": "Doc",
      "file_name": null,
      "document_summary": null,
      "source_type": null,
      "sheet_name": null,
      "items": [
        {
          "type": "text",
          "text": "passage",
          "range": "1-2",
          "highlight": {
            "chunks": [
              {
                "id": "h1",
                "text": "pass",
                "range": "0-4"
              },
              {}
            ],
            "alpha": [
              1
            ],
            "zeta": true
          },
          "extra": "kept"
        },
        {}
      ]
    },
    {
      "rank": null,
      "document_id": "d2",
      "document_name": null,
      "file_name": null,
      "document_summary": null,
      "source_type": null,
      "sheet_name": null,
      "items": []
    }
  ],
  "facts": [
    {
      "rank": 0,
      "id": "f1",
      "fact": "milk",
      "score": 1.0,
      "metadata": {
        "a": "x",
        "b": [
          1,
          {
            "c": 2,
            "d": 1
          }
        ]
      },
      "created_at": "c",
      "updated_at": "u",
      "owner": {
        "type": "project",
        "id": "p1"
      }
    },
    {
      "rank": 4294967295,
      "id": "f2",
      "fact": null,
      "score": 0.25,
      "metadata": null,
      "created_at": null,
      "updated_at": null
    }
  ],
  "databases": [
    {
      "a": {
        "b": null,
        "y": [
          {
            "k1": 2,
            "k2": 1
          }
        ]
      },
      "z": 1
    },
    null,
    [
      3,
      "x"
    ]
  ]
}
)";

// Each case gives a description, argv, the fake service's reply, the request the service must
// receive, the exit status, stdout and stderr, and then optional fields. A case whose reply and
// request are std::nullopt expects the command to fail before anything reaches the service.
TEST(SearchCommand, SendsTheQueryAndPrintsTheHits) {
  // Trimming removes only the outer spaces of the query, so "weather  today" keeps its double
  // space. Body members follow the order query, project_ids, actor_ids, memory_types, top_k
  // whatever the flag order, and unset options are omitted. List entries are trimmed, duplicates
  // such as "fact" twice are kept, and workspace "w/1" is percent-encoded to "w%2F1" in the path.
  const std::vector<Case> cases = {
      {"the query alone, trimmed; the service applies its defaults",
       {"search", "  weather  today  "},
       Reply::envelope_text("{}"),
       Expected{"POST", kPath, R"({"query":"weather  today"})"},
       0,
       kEmptyOut,
       ""},
      {"every option, in a fixed order, lists as given",
       {"search", "--top-k", "1000", "--types", "fact, document,fact", "--actors", "a2,a1",
        "--projects", " p1 , p/2 ", "--workspace", "w/1", "q"},
       Reply::envelope_text(kResultsJson),
       Expected{"POST", "/api/v3/workspaces/w%2F1/memories/search",
                R"({"query":"q","project_ids":["p1","p/2"],"actor_ids":["a2","a1"],)"
                R"("memory_types":["fact","document","fact"],"top_k":1000})"},
       0,
       kResultsOut,
       ""},
      {"the smallest top-k",
       {"search", "q", "--top-k", "1", "--types", "database"},
       Reply::envelope_text(R"({"documents":[],"facts":[],"databases":[]})"),
       Expected{"POST", kPath, R"({"query":"q","memory_types":["database"],"top_k":1})"},
       0,
       kEmptyOut,
       ""},
      {"the workspace from the environment when none is remembered",
       {"search", "q"},
       Reply::envelope_text("[]"),
       Expected{"POST", "/api/v3/workspaces/w-env/memories/search", R"({"query":"q"})"},
       0,
       kEmptyOut,
       "",
       std::nullopt,
       {{"TESSAVORIN_WORKSPACE", "w-env"}}},
      {"no workspace at all: nothing is sent",
       {"search", "q"},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: no workspace given and none remembered for profile `default`\n"
       "pick one to reuse:  tessavorin workspace use\n"
       "or name it here:    --workspace <id>\n",
       std::nullopt},
      {"a workspace id of .. is refused before sending",
       {"search", "q", "--workspace", ".."},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: search memories\n\nCaused by:\n"
       "    refusing to request `/api/v3/workspaces/../memories/search`: an id is empty, `.` or "
       "`..`, which would address a different resource\n"},
      {"an error envelope",
       {"search", "q"},
       Reply::api_error(403, "FORBIDDEN", "no access"),
       Expected{"POST", kPath, R"({"query":"q"})"},
       1,
       "",
       "Error: search memories\n\nCaused by:\n    no access [FORBIDDEN]\n    HTTP 403 Forbidden\n"
       "    {\"success\":false,\"error_code\":\"FORBIDDEN\",\"message\":\"no access\","
       "\"data\":null}\n"},
  };
  // All cases run in one call, so each one's reply and expected request are checked against the
  // same command invocation pattern.
  run_request_cases(cases);
}

// A reply inside a success envelope whose data cannot decode makes the command exit 1 with empty
// stdout, even though the request was sent as usual.
TEST(SearchCommand, RepliesThatDoNotDecodePrintNothing) {
  // Pairs a data payload with the decoder's reason text, which becomes the tail of the expected
  // error.
  struct DecodeCase {
    std::string data;
    std::string reason;
  };
  // Edge cases of the rank field: 4294967296 is one past the u32 maximum, -1 is negative, and 2.0
  // is refused as a float even though its value is whole. Containers with the wrong shape are also
  // refused wherever a struct or sequence is required, and so is a nested owner that lacks its id.
  const std::vector<DecodeCase> table = {
      {"null", "invalid type: null, expected struct SearchResults"},
      {R"("hits")", "invalid type: string, expected struct SearchResults"},
      {R"({"facts":[{"fact":"x"}]})", "missing field `id`"},
      {R"({"facts":[{"id":null}]})", "invalid type: null, expected a string"},
      {R"({"documents":[{"rank":1}]})", "missing field `document_id`"},
      {R"({"documents":null})", "invalid type: null, expected a sequence"},
      {R"({"facts":{}})", "invalid type: map, expected a sequence"},
      {R"({"facts":[{"id":"f","rank":4294967296}]})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"facts":[{"id":"f","rank":-1}]})", "invalid value: integer `-1`, expected u32"},
      {R"({"facts":[{"id":"f","rank":2.0}]})", "invalid type: floating point `2.0`, expected u32"},
      {R"({"facts":[{"id":"f","score":"1"}]})", "invalid type: string, expected f64"},
      {R"({"facts":[{"id":"f","owner":{"type":"actor"}}]})", "missing field `id`"},
      {R"({"facts":[1]})", "invalid type: integer `1`, expected struct SearchFact"},
      {R"({"documents":[{"document_id":"d","items":[[]]}]})",
       "invalid type: sequence, expected struct DocumentItem"},
      {R"({"documents":[{"document_id":"d","items":[{"highlight":[]}]}]})",
       "invalid type: sequence, expected struct Highlight"},
      {R"({"documents":[{"document_id":"d","items":[{"highlight":{"chunks":[true]}}]}]})",
       "invalid type: boolean `true`, expected struct HighlightChunk"},
      {R"({"documents":[{"document_id":"d","sheet_name":3}]})",
       "invalid type: integer `3`, expected a string"},
  };
  // The table is expanded into ordinary request cases so the shared runner checks the sent body as
  // well as the error.
  std::vector<Case> cases;
  for (const auto& c : table) {
    // The payload doubles as the case description. Every entry expects the same minimal body, and
    // the message ends with the request location followed by ": " and the decoder's reason.
    cases.push_back(Case{c.data,
                         {"search", "q"},
                         Reply::envelope_text(c.data),
                         Expected{"POST", kPath, R"({"query":"q"})"},
                         1,
                         "",
                         "Error: search memories\n\nCaused by:\n    unexpected API data from "
                         "{base}" + kPath + ": " + c.reason + "\n",
                         "w-mem",
                         {},
                         true});
  }
  run_request_cases(cases);
}

// Credentials are checked first: an explicit --workspace does not get past a missing login.
TEST(SearchCommand, CredentialsAreResolvedBeforeTheWorkspace) {
  // A default Cli has no stored login, so no credentials can be resolved.
  Cli cli;  // never logged in
  const auto got = cli.run({"search", "q", "--workspace", "w1"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "");
  // Only the credential error appears; the workspace "w1" is never validated or used.
  EXPECT_EQ(got.err,
            "Error: resolve API credentials\n\nCaused by:\n"
            "    not logged in; run `tessavorin auth login`\n");
}

// Argument errors that are rejected during parsing, before any configuration is read or any
// request is sent.
TEST(SearchCommand, UsageErrorsStopBeforeAnythingIsRead) {
  // Each entry is an argv and a fragment of the expected usage message. A missing query reports
  // "<QUERY>", and a blank or whitespace-only query is empty. A doubled or leading comma gives the
  // empty-entry message, while a list that is only spaces counts as empty as a whole. Types are
  // case-sensitive and singular, so "Fact" and "documents" fail. Top-k must be an integer from 1
  // to 1000: 0, 1001 and "ten" fail, while 1 and 1000 succeed above. Repeating a single-value
  // flag, or adding a second positional argument, is refused.
  const std::vector<tessavorin::testing::UsageCase> cases = {
      {{"search"}, "<QUERY>"},
      {{"search", "   "}, "must not be empty"},
      {{"search", ""}, "must not be empty"},
      {{"search", "q", "--projects", "a,,b"},
       "must not contain an empty entry; check for a doubled or trailing comma"},
      {{"search", "q", "--actors", ",a"},
       "must not contain an empty entry; check for a doubled or trailing comma"},
      {{"search", "q", "--projects", " "}, "must not be empty"},
      {{"search", "q", "--types", "document,Fact"},
       "unknown memory type `Fact`; expected one of document, fact, database"},
      {{"search", "q", "--types", "documents"},
       "unknown memory type `documents`; expected one of document, fact, database"},
      {{"search", "q", "--top-k", "0"}, "--top-k <TOP_K>"},
      {{"search", "q", "--top-k", "1001"}, "--top-k <TOP_K>"},
      {{"search", "q", "--top-k", "ten"}, "--top-k <TOP_K>"},
      {{"search", "q", "--projects", "a", "--projects", "b"}, "--projects"},
      {{"search", "q", "--workspace", "a", "--workspace", "b"}, "--workspace"},
      {{"search", "q", "r"}, "unexpected argument 'r'"},
  };
  // The shared helper runs every usage case and checks each one's message against its expected
  // fragment.
  tessavorin::testing::run_usage_cases(cases);
}

}  // namespace

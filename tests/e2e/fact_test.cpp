// `tessavorin fact` against the fake service: the request each subcommand sends and what it
// prints, the local checks that stop a command before any configuration is read, the forget
// loop of `fact delete` with its summary, and the limits of the fact instruction.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/pty.hpp"
#include "tests/support/request_cases.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::FlowCase;
using tessavorin::testing::indent;
using tessavorin::testing::kRequestCaseKey;
using tessavorin::testing::PtySession;
using tessavorin::testing::Reply;
using tessavorin::testing::Route;
using tessavorin::testing::run_flow_cases;
using tessavorin::testing::run_request_cases;
using Case = tessavorin::testing::RequestCase;
using Expected = tessavorin::testing::ExpectedRequest;

// A fact as the service sends it: out of order, with an owner member and two members the client
// does not know.
const std::string kFactJson =
    R"({"zeta":1,"owner":{"id":"a1","type":"actor","extra":true},"updated_at":"u",)"
    R"("metadata":{"b":1,"a":{"d":2,"c":1}},"id":"f1","fact":"likes tea","expired":false,)"
    R"("alpha":"x","expiration_date":"2027-01-01","created_at":"c"})";
// The expected pretty print uses two-space indentation and no final newline. Known members come
// first in a fixed order, and metadata keys are sorted at every depth, so b, a{d,c} becomes
// a{c,d}, b. The owner prints type before id and drops its unknown "extra". The unknown top-level
// members come last, sorted by key, so alpha precedes zeta.
const std::string kFactOut = R"({
  "id": "f1",
  "fact": "likes tea",
  "metadata": {
    "a": {
      "c": 1,
      "d": 2
    },
    "b": 1
  },
  "owner": {
    "type": "actor",
    "id": "a1"
  },
  "expired": false,
  "expiration_date": "2027-01-01",
  "created_at": "c",
  "updated_at": "u",
  "alpha": "x",
  "zeta": 1
})";
// Every member but `id` is left out when absent or null.
const std::string kBareFactJson = R"({"id":"f2","owner":null,"fact":null})";
// Like kFactOut, it has no trailing newline, so it can be nested with indent() or printed alone
// through lines().
const std::string kBareFactOut = "{\n  \"id\": \"f2\"\n}";

// A failed envelope. The delete test sends it raw at status 500 and expects it echoed verbatim as
// the last line of the error chain.
const std::string kApiErrorBody =
    R"({"success":false,"error_code":"INTERNAL","message":"boom","data":null})";

// The CLI ends its JSON output with exactly one newline. The constants are kept without it so the
// same text can also be nested inside a larger expected document.
std::string lines(const std::string& text) { return text + "\n"; }

// Each case lists, in order, the name, the arguments, the canned reply (nullopt when nothing may
// be sent), the request the fake service must see (method, target, body), the exit status,
// standard output and standard error. Targets without --workspace use w-mem, the workspace the
// cases run with. Facts of an actor or an agent live under `/facts`, but a project's live under
// `/memories/facts`.
TEST(FactCommand, SendsOneRequestAndPrintsTheResult) {
  // Path ids are percent-encoded as single segments: "p 1" becomes p%201, a slash becomes %2F, and
  // each UTF-8 byte of a non-ASCII id is encoded. Query values are form-encoded, so a space
  // becomes + and ~ becomes %7E. List query pairs always follow the order actor_ids, project_ids,
  // agent_ids, fact_fuzzy, page_size, continuation_token, whatever the command-line order. Reply
  // members the client does not know are dropped at some levels ("x", "more") and kept at others
  // ("zz", "extra").
  const std::vector<Case> cases = {
      {"add to an actor keeps the texts as typed, in order",
       {"fact", "add", "--actor", "a1", " likes tea ", "", "--workspace", "w1", "b"},
       Reply::envelope_text(R"({"facts":[)" + kFactJson + "," + kBareFactJson + R"(],"x":1})"),
       Expected{"POST", "/api/v3/workspaces/w1/actors/a1/facts",
                R"({"facts":[" likes tea ","","b"]})"},
       0,
       "{\n  \"facts\": [\n" + indent(kFactOut) + ",\n" + indent(kBareFactOut) + "\n  ]\n}\n",
       ""},
      {"add to a project, reply without facts",
       {"fact", "add", "--project", "p 1", "x"},
       Reply::envelope_text("{}"),
       Expected{"POST", "/api/v3/workspaces/w-mem/projects/p%201/memories/facts",
                R"({"facts":["x"]})"},
       0,
       "{\n  \"facts\": []\n}\n",
       ""},
      {"get of an agent's fact encodes every id as one segment",
       {"fact", "get", "f/1", "--agent", "g\xc3\xa9", "--workspace", "w/1"},
       Reply::envelope_text(kFactJson),
       Expected{"GET", "/api/v3/workspaces/w%2F1/agents/g%C3%A9/facts/f%2F1", ""},
       0,
       lines(kFactOut),
       ""},
      {"an empty actor id is an owner; the path guard refuses it",
       {"fact", "get", "f1", "--actor", ""},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: get fact `f1`\n\nCaused by:\n"
       "    refusing to request `/api/v3/workspaces/w-mem/actors//facts/f1`: an id is empty, `.` "
       "or `..`, which would address a different resource\n"},
      {"update with only a text keeps its spaces",
       {"fact", "update", "f1", "--project", "p1", "--text", "  new text  "},
       Reply::envelope_text(kBareFactJson),
       Expected{"PATCH", "/api/v3/workspaces/w-mem/projects/p1/memories/facts/f1",
                R"({"fact":"  new text  "})"},
       0,
       lines(kBareFactOut),
       ""},
      {"update with only empty metadata sends the empty object",
       {"fact", "update", "f1", "--actor", "a1", "--metadata", "{}"},
       Reply::envelope_text(kBareFactJson),
       Expected{"PATCH", "/api/v3/workspaces/w-mem/actors/a1/facts/f1", R"({"metadata":{}})"},
       0,
       lines(kBareFactOut),
       ""},
      {"update sends the text before the metadata, metadata keys sorted",
       {"fact", "update", "f1", "--actor", "a1", "--metadata", R"({"b":{"y":null,"x":[1]},"a":2})",
        "--text", "t"},
       Reply::envelope_text(kBareFactJson),
       Expected{"PATCH", "/api/v3/workspaces/w-mem/actors/a1/facts/f1",
                R"({"fact":"t","metadata":{"a":2,"b":{"x":[1],"y":null}}})"},
       0,
       lines(kBareFactOut),
       ""},
      {"trace without a fact prints the entries and the unknown members",
       {"fact", "trace", "f1", "--project", "p1"},
       Reply::envelope_text(
           R"({"extra":{"b":1,"a":2},"fact":null,"trace":[{"zz":1,"new_fact":"n","event":"UPDATE",)"
           R"("source_kind":"MANUAL","timestamp":"t","old_fact":"o"},{"event":"ADD",)"
           R"("source_event_id":"e1","source_entry_ids":["m1","m2"],"conversation_id":"cv"}]})"),
       Expected{"GET", "/api/v3/workspaces/w-mem/projects/p1/memories/facts/f1/trace", ""},
       0,
       R"({
  "trace": [
    {
      "event": "UPDATE",
      "timestamp": "t",
      "source_kind": "MANUAL",
      "old_fact": "o",
      "new_fact": "n",
      "source_entry_ids": [],
      "zz": 1
    },
    {
      "event": "ADD",
      "conversation_id": "cv",
      "source_entry_ids": [
        "m1",
        "m2"
      ],
      "source_event_id": "e1"
    }
  ],
  "extra": {
    "a": 2,
    "b": 1
  }
}
)",
       ""},
      {"trace with a fact prints it first",
       {"fact", "trace", "f2", "--agent", "g1"},
       Reply::envelope_text(R"({"trace":[],"fact":)" + kBareFactJson + "}"),
       Expected{"GET", "/api/v3/workspaces/w-mem/agents/g1/facts/f2/trace", ""},
       0,
       "{\n  \"fact\": {\n    \"id\": \"f2\"\n  },\n  \"trace\": []\n}\n",
       ""},
      {"list sends one pair per id in a fixed order, duplicates kept",
       {"fact", "list", "--page-size", "20", "--query", " milk ~x ", "--projects", "P1, P2",
        "--actors", "A1", "--agents", "G1,A1,G1", "--continuation-token", "t&1"},
       Reply::envelope_text(R"({"total":3,"more":true,"items":[)" + kBareFactJson +
                            R"(],"continuation_token":"next"})"),
       Expected{"GET",
                "/api/v3/workspaces/w-mem/memories/facts?actor_ids=A1&project_ids=P1&"
                "project_ids=P2&agent_ids=G1&agent_ids=A1&agent_ids=G1&fact_fuzzy=+milk+%7Ex+&"
                "page_size=20&continuation_token=t%261",
                ""},
       0,
       "{\n  \"items\": [\n" + indent(kBareFactOut) +
           "\n  ],\n  \"total\": 3,\n  \"continuation_token\": \"next\"\n}\n",
       ""},
      {"list without total or token prints only the items",
       {"fact", "list", "--workspace", "w2", "--actors", "a"},
       Reply::envelope_text(R"({"items":[],"unknown":1})"),
       Expected{"GET", "/api/v3/workspaces/w2/memories/facts?actor_ids=a", ""},
       0,
       "{\n  \"items\": []\n}\n",
       ""},
      {"list carries 60 pairs when only 50 owners are distinct",
       [] {
         // Builds "0,1,…,49,0,1,…,9": 60 ids but only 50 distinct values, because i % 50 wraps at
         // i = 50 back to "0". The cap of 50 counts distinct ids, so this list passes.
         std::vector<std::string> args = {"fact", "list", "--actors"};
         std::string ids;
         for (int i = 0; i < 60; ++i) ids += (i ? "," : "") + std::to_string(i % 50);
         args.push_back(ids);
         return args;
       }(),
       Reply::envelope_text(R"({"total":0})"),
       Expected{"GET",
                [] {
                  // The expected query has one actor_ids pair per listed id, repeats included, in
                  // the order given. Only the first pair lacks the leading &.
                  std::string target = "/api/v3/workspaces/w-mem/memories/facts?";
                  for (int i = 0; i < 60; ++i) {
                    // For example, i = 0 gives "actor_ids=0", i = 1 gives "&actor_ids=1", and i =
                    // 59 gives "&actor_ids=9".
                    target += (i ? "&actor_ids=" : "actor_ids=") + std::to_string(i % 50);
                  }
                  return target;
                }(),
                ""},
       0,
       "{\n  \"items\": [],\n  \"total\": 0\n}\n",
       ""},
      {"list counts an id under two options once and sends both pairs",
       {"fact", "list", "--actors", "x", "--projects", "x"},
       Reply::envelope_text("{}"),
       Expected{"GET", "/api/v3/workspaces/w-mem/memories/facts?actor_ids=x&project_ids=x", ""},
       0,
       "{\n  \"items\": []\n}\n",
       ""},
  };
  run_request_cases(cases);
}

// A resolved conflict as the service sends it, with members the client does not know at every
// level it keeps them.
const std::string kConflictJson =
    R"({"zz":true,"updated_at":"u","file_chunks":[{"text":"t","q":1,"document_name":"n",)"
    R"("document_id":"d"}],"fact_snapshots":[{"fact_text":"ft","fact_id":"f1","y":2}],)"
    R"("fact_ids":["f1","f2"],"resolve":{"w":0,"created_at":"rc","updated_facts":[)"
    R"({"new_fact_text":"nt","fact_id":"f1","drop":1}],"keep_fact_id":"f2",)"
    R"("strategy":"keep_fact","id":"r1"},)"
    R"("stale":false,"resolved":true,"conflict_type":"odd","category":"m9","description":"d",)"
    R"("name":"n","id":"c1","created_at":"c"})";
// Known members print in a fixed order, and unknown ones are kept after them at every level shown:
// zz at the top, w in resolve, y in a snapshot, q in a chunk. One exception is "drop" inside an
// updated fact, which is discarded. resolve gains forgotten_fact_ids as [] when it is absent.
// Values such as conflict_type "odd" and category "m9" are printed as received.
const std::string kConflictOut = R"({
  "id": "c1",
  "name": "n",
  "description": "d",
  "category": "m9",
  "conflict_type": "odd",
  "resolved": true,
  "stale": false,
  "resolve": {
    "id": "r1",
    "strategy": "keep_fact",
    "keep_fact_id": "f2",
    "forgotten_fact_ids": [],
    "updated_facts": [
      {
        "fact_id": "f1",
        "new_fact_text": "nt"
      }
    ],
    "created_at": "rc",
    "w": 0
  },
  "fact_ids": [
    "f1",
    "f2"
  ],
  "fact_snapshots": [
    {
      "fact_id": "f1",
      "fact_text": "ft",
      "y": 2
    }
  ],
  "file_chunks": [
    {
      "text": "t",
      "document_id": "d",
      "document_name": "n",
      "q": 1
    }
  ],
  "created_at": "c",
  "updated_at": "u",
  "zz": true
})";
// With "resolve": null, resolve is omitted entirely. The three arrays still print as [] even
// though the reply omits them.
const std::string kBareConflictOut = R"({
  "id": "c2",
  "fact_ids": [],
  "fact_snapshots": [],
  "file_chunks": []
})";

TEST(FactConflictCommand, SendsOneRequestAndPrintsTheResult) {
  // Conflicts sit under `/memories/conflicts` for every owner kind, unlike facts, whose actor and
  // agent paths have no `/memories`.
  const std::string path = "/api/v3/workspaces/w-mem/actors/a1/memories/conflicts";
  // List query pairs always follow the order resolved, category, conflict_type, stale, page_size,
  // continuation_token. resolved=false is sent rather than being treated as unset. --keep-fact-id
  // is trimmed. Each --edit splits at its first '=', trimming the id but not the text, so " f2 =
  // b=c " gives id f2 and text " b=c ". A service error shows its message and code, then the HTTP
  // status line, then the raw body.
  const std::vector<Case> cases = {
      {"list without a filter sends no query",
       {"fact", "conflict", "list", "--actor", "a1"},
       Reply::envelope_text(R"({"items":[{"id":"c2","resolve":null}],"other":1})"),
       Expected{"GET", path, ""},
       0,
       "{\n  \"items\": [\n" + indent(kBareConflictOut) + "\n  ]\n}\n",
       ""},
      {"list sends the given filters in a fixed order",
       {"fact", "conflict", "list", "--project", "p1", "--continuation-token", "t", "--page-size",
        "100", "--stale", "true", "--conflict-type", "knowledge", "--category", "m2d",
        "--resolved", "false"},
       Reply::envelope_text(R"({"total":0,"continuation_token":"n","items":[]})"),
       Expected{"GET",
                "/api/v3/workspaces/w-mem/projects/p1/memories/conflicts?resolved=false&"
                "category=m2d&conflict_type=knowledge&stale=true&page_size=100&"
                "continuation_token=t",
                ""},
       0,
       "{\n  \"items\": [],\n  \"total\": 0,\n  \"continuation_token\": \"n\"\n}\n",
       ""},
      {"list with resolved false and a page size sends exactly two pairs",
       {"fact", "conflict", "list", "--actor", "a1", "--page-size", "20", "--resolved", "false"},
       Reply::envelope_text("{}"),
       Expected{"GET", path + "?resolved=false&page_size=20", ""},
       0,
       "{\n  \"items\": []\n}\n",
       ""},
      {"get of a resolved conflict prints its resolution and every kept member",
       {"fact", "conflict", "get", "c/1", "--agent", "g1"},
       Reply::envelope_text(kConflictJson),
       Expected{"GET", "/api/v3/workspaces/w-mem/agents/g1/memories/conflicts/c%2F1", ""},
       0,
       lines(kConflictOut),
       ""},
      {"get of a conflict with an empty resolution",
       {"fact", "conflict", "get", "c2", "--actor", "a1"},
       Reply::envelope_text(R"({"id":"c2","resolve":{}})"),
       Expected{"GET", path + "/c2", ""},
       0,
       R"({
  "id": "c2",
  "resolve": {
    "forgotten_fact_ids": [],
    "updated_facts": []
  },
  "fact_ids": [],
  "fact_snapshots": [],
  "file_chunks": []
}
)",
       ""},
      {"resolve with dismiss sends the strategy alone",
       {"fact", "conflict", "resolve", "c1", "--actor", "a1", "--strategy", "dismiss"},
       Reply::envelope_text(R"({"z":1,"updated_fact_ids":["f3"],"resolved":true,"id":"c1"})"),
       Expected{"POST", path + "/c1/resolve", R"({"strategy":"dismiss"})"},
       0,
       R"({
  "id": "c1",
  "resolved": true,
  "forgotten_fact_ids": [],
  "updated_fact_ids": [
    "f3"
  ],
  "z": 1
}
)",
       ""},
      {"resolve with keep_fact sends the kept fact, trimmed",
       {"fact", "conflict", "resolve", "c1", "--actor", "a1", "--keep-fact-id", " f2 ",
        "--strategy", "keep_fact"},
       Reply::envelope_text(
           R"({"resolve_id":"r","strategy":"keep_fact","forgotten_fact_ids":["f1"]})"),
       Expected{"POST", path + "/c1/resolve", R"({"strategy":"keep_fact","keep_fact_id":"f2"})"},
       0,
       R"({
  "strategy": "keep_fact",
  "resolve_id": "r",
  "forgotten_fact_ids": [
    "f1"
  ],
  "updated_fact_ids": []
}
)",
       ""},
      {"resolve with edit_fact sends the edits in the order given",
       {"fact", "conflict", "resolve", "c1", "--actor", "a1", "--strategy", "edit_fact", "--edit",
        " f2 = b=c ", "--edit", "f1=a"},
       Reply::envelope_text("{}"),
       Expected{"POST", path + "/c1/resolve",
                R"({"strategy":"edit_fact","edits":[{"fact_id":"f2","new_fact_text":" b=c "},)"
                R"({"fact_id":"f1","new_fact_text":"a"}]})"},
       0,
       "{\n  \"forgotten_fact_ids\": [],\n  \"updated_fact_ids\": []\n}\n",
       ""},
      {"a strategy the service refuses comes back under the resolve context",
       {"fact", "conflict", "resolve", "c1", "--actor", "a1", "--strategy", "trust_document"},
       Reply::api_error(400, "INVALID", "wrong category"),
       Expected{"POST", path + "/c1/resolve", R"({"strategy":"trust_document"})"},
       1,
       "",
       "Error: resolve memory conflict `c1`\n\nCaused by:\n    wrong category [INVALID]\n"
       "    HTTP 400 Bad Request\n"
       "    {\"success\":false,\"error_code\":\"INVALID\",\"message\":\"wrong category\","
       "\"data\":null}\n"},
      {"a conflict id of . is refused before sending",
       {"fact", "conflict", "get", ".", "--actor", "a1"},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: get memory conflict `.`\n\nCaused by:\n"
       "    refusing to request `" + path + "/.`: an id is empty, `.` or `..`, which would "
       "address a different resource\n"},
  };
  run_request_cases(cases);
}

TEST(FactInstructionCommand, SendsOneRequestAndPrintsTheSettings) {
  // Settings are addressed per owner. The draft endpoint hangs off the same path.
  const std::string settings = "/api/v3/workspaces/w-mem/projects/p1/settings";
  // fact_instruction prints first, then the reply's other members sorted by key. Unlike most fact
  // members, these unknown members are kept.
  const std::string settings_out = "{\n  \"fact_instruction\": \"\",\n  \"a\": 1,\n  \"b\": 2\n}\n";
  // Texts are sent exactly as typed, and clear sends an empty string rather than omitting the
  // member. Draft body keys come out in the order guidance, language, use_existing_facts,
  // use_documents. Switches not given are left out instead of being sent as false.
  const std::vector<Case> cases = {
      {"get prints the instruction first, then the other members by key",
       {"fact", "instruction", "get", "--project", "p1"},
       Reply::envelope_text(R"({"b":2,"fact_instruction":"","a":1})"),
       Expected{"GET", settings, ""},
       0,
       settings_out,
       ""},
      {"set sends the text untrimmed",
       {"fact", "instruction", "set", "--project", "p1", "--text", " # Keep \n"},
       Reply::envelope_text(R"({"b":2,"fact_instruction":"","a":1})"),
       Expected{"PATCH", settings, R"({"fact_instruction":" # Keep \n"})"},
       0,
       settings_out,
       ""},
      {"clear sends the empty instruction",
       {"fact", "instruction", "clear", "--actor", "a1", "--workspace", "w9"},
       Reply::envelope_text(R"({"fact_instruction":""})"),
       Expected{"PATCH", "/api/v3/workspaces/w9/actors/a1/settings", R"({"fact_instruction":""})"},
       0,
       "{\n  \"fact_instruction\": \"\"\n}\n",
       ""},
      {"draft without options sends the empty object",
       {"fact", "instruction", "draft", "--project", "p1"},
       Reply::envelope_text(R"({"z":[],"fact_instruction":"# Draft"})"),
       Expected{"POST", settings + "/fact-instruction/draft", "{}"},
       0,
       "{\n  \"fact_instruction\": \"# Draft\",\n  \"z\": []\n}\n",
       ""},
      {"draft with --use-documents alone sends that switch alone",
       {"fact", "instruction", "draft", "--project", "p1", "--use-documents"},
       Reply::envelope_text(R"({"fact_instruction":"d"})"),
       Expected{"POST", settings + "/fact-instruction/draft", R"({"use_documents":true})"},
       0,
       "{\n  \"fact_instruction\": \"d\"\n}\n",
       ""},
      {"draft with everything sends it in a fixed order, untrimmed",
       {"fact", "instruction", "draft", "--project", "p1", "--use-documents", "--language",
        " Japanese ", "--use-existing-facts", "--guidance", " be brief "},
       Reply::envelope_text(R"({"fact_instruction":"d"})"),
       Expected{"POST", settings + "/fact-instruction/draft",
                R"({"guidance":" be brief ","language":" Japanese ","use_existing_facts":true,)"
                R"("use_documents":true})"},
       0,
       "{\n  \"fact_instruction\": \"d\"\n}\n",
       ""},
  };
  run_request_cases(cases);
}

// Replies whose `data` is not the record the command expects: nothing on standard output, the
// command's context over the decoder's message.
const std::string kOwnerPath = "/api/v3/workspaces/w-mem/actors/a1";

// Builds a case where the request is sent and answered successfully, but its data fails to decode.
// It expects exit 1, empty standard output, and the command's context above an "unexpected API
// data" line naming the target and the decoder's reason.
Case undecodable(std::vector<std::string> args, Expected request, const std::string& data,
                 const std::string& context, const std::string& reason) {
  std::string err = "Error: " + context + "\n\nCaused by:\n    unexpected API data from {base}" +
                    request.target + ": " + reason;
  // The case name joins the context and the reply data, so cases that share a command stay
  // distinct in failure output.
  return Case{context + ": " + data, std::move(args), Reply::envelope_text(data),
              std::move(request), 1, "", std::move(err), "w-mem", {}, true};
}

// The absent and null forms are treated differently. A reply without facts or items prints [], but
// an explicit null is refused. Likewise, a null owner is dropped, but an owner object lacking its
// id fails with "missing field `id`". metadata must be a map, and total must be a non-negative
// integer.
TEST(FactCommand, RepliesThatDoNotDecodeFailTheCommand) {
  const Expected get{"GET", kOwnerPath + "/facts/f1", ""};
  const Expected trace{"GET", kOwnerPath + "/facts/f1/trace", ""};
  const Expected list{"GET", "/api/v3/workspaces/w-mem/memories/facts?actor_ids=a1", ""};
  const std::vector<std::string> get_args = {"fact", "get", "f1", "--actor", "a1"};
  const std::vector<std::string> trace_args = {"fact", "trace", "f1", "--actor", "a1"};
  const std::vector<std::string> list_args = {"fact", "list", "--actors", "a1"};
  run_request_cases({
      undecodable(get_args, get, R"({"fact":"x"})", "get fact `f1`", "missing field `id`"),
      undecodable(get_args, get, R"({"id":"f1","owner":{"type":"actor"}})", "get fact `f1`",
                  "missing field `id`"),
      undecodable(get_args, get, R"({"id":"f1","metadata":[1]})", "get fact `f1`",
                  "invalid type: sequence, expected a map"),
      undecodable({"fact", "add", "--actor", "a1", "x"},
                  {"POST", kOwnerPath + "/facts", R"({"facts":["x"]})"}, R"({"facts":null})",
                  "add facts", "invalid type: null"),
      undecodable({"fact", "update", "f1", "--actor", "a1", "--text", "t"},
                  {"PATCH", kOwnerPath + "/facts/f1", R"({"fact":"t"})"}, R"(["f1"])",
                  "update fact `f1`", "invalid type: sequence, expected struct Fact"),
      undecodable(trace_args, trace, "[]", "trace fact `f1`",
                  "invalid type: sequence, expected struct FactTrace"),
      undecodable(trace_args, trace, R"({"trace":[{"source_entry_ids":null}]})",
                  "trace fact `f1`", "invalid type: null"),
      undecodable(list_args, list, R"({"total":-1})", "list facts",
                  "invalid value: integer `-1`, expected u64"),
      undecodable(list_args, list, R"({"items":null})", "list facts", "invalid type: null"),
  });
}

// A resolve that is present must be an object. Each updated fact needs new_fact_text. total must
// be an integer, so 1.5 is refused. forgotten_fact_ids must hold strings, and data itself may not
// be null.
TEST(FactConflictCommand, RepliesThatDoNotDecodeFailTheCommand) {
  const Expected conflict{"GET", kOwnerPath + "/memories/conflicts/c1", ""};
  const Expected conflicts{"GET", kOwnerPath + "/memories/conflicts", ""};
  const Expected resolve{"POST", kOwnerPath + "/memories/conflicts/c1/resolve",
                         R"({"strategy":"dismiss"})"};
  const std::vector<std::string> conflict_args = {"fact", "conflict", "get", "c1", "--actor",
                                                  "a1"};
  const std::vector<std::string> conflicts_args = {"fact", "conflict", "list", "--actor", "a1"};
  const std::vector<std::string> resolve_args = {"fact", "conflict", "resolve", "c1",
                                                 "--actor", "a1", "--strategy", "dismiss"};
  run_request_cases({
      undecodable(conflict_args, conflict, R"({"name":"n"})", "get memory conflict `c1`",
                  "missing field `id`"),
      undecodable(conflict_args, conflict, R"({"id":"c1","resolve":"x"})",
                  "get memory conflict `c1`",
                  "invalid type: string, expected struct ConflictResolutionRecord"),
      undecodable(conflict_args, conflict,
                  R"({"id":"c1","resolve":{"updated_facts":[{"fact_id":"f"}]}})",
                  "get memory conflict `c1`", "missing field `new_fact_text`"),
      undecodable(conflicts_args, conflicts, R"({"items":["c1"]})", "list memory conflicts",
                  "invalid type: string, expected struct MemoryConflict"),
      undecodable(conflicts_args, conflicts, R"({"total":1.5})", "list memory conflicts",
                  "invalid type: floating point `1.5`, expected u64"),
      undecodable(resolve_args, resolve, R"({"forgotten_fact_ids":[1]})",
                  "resolve memory conflict `c1`", "invalid type: integer `1`, expected a string"),
      undecodable(resolve_args, resolve, "null", "resolve memory conflict `c1`",
                  "invalid type: null, expected struct ConflictResolveResult"),
  });
}

// fact_instruction must be present and non-null in the settings returned by get and set. draft
// needs an object rather than a bare string.
TEST(FactInstructionCommand, RepliesThatDoNotDecodeFailTheCommand) {
  run_request_cases({
      undecodable({"fact", "instruction", "get", "--actor", "a1"},
                  {"GET", kOwnerPath + "/settings", ""}, R"({"fact_instruction":null})",
                  "get fact instruction", "invalid type: null"),
      undecodable({"fact", "instruction", "set", "--actor", "a1", "--text", "x"},
                  {"PATCH", kOwnerPath + "/settings", R"({"fact_instruction":"x"})"}, "{}",
                  "set fact instruction", "missing field `fact_instruction`"),
      undecodable({"fact", "instruction", "draft", "--actor", "a1"},
                  {"POST", kOwnerPath + "/settings/fact-instruction/draft", "{}"}, R"("draft")",
                  "draft fact instruction",
                  "invalid type: string, expected struct FactInstructionDraft"),
  });
}

// Checks that need nothing but the command line: they fail the same way on a machine that has
// never logged in, so no configuration is read before them.
struct LocalCase {
  // The command line to run, which never includes a reachable service.
  std::vector<std::string> args;
  // The expected error text after "Error: ", without the final newline that the check adds.
  std::string err;
};

// Each case runs in a fresh Cli that has never logged in. It expects exit 1 with nothing on
// standard output. The last check shows the run did not create the configuration directory.
void expect_local_failures(const std::vector<LocalCase>& cases) {
  for (const auto& c : cases) {
    // Tags any failure with the expected message, so the failing case can be told apart inside the
    // loop.
    SCOPED_TRACE(c.err);
    Cli cli;  // never logged in: no configuration directory at all
    const auto got = cli.run(c.args);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, "Error: " + c.err + "\n");
    EXPECT_FALSE(std::filesystem::exists(cli.config_dir()));
  }
}

// This message also appears when --workspace is given, since the workspace does not name an owner.
const std::string kNoOwner =
    "a scope is required: --actor <id> for an actor's memory, --project <id> for a project's, "
    "--agent <id> for an agent's";
// An owner flag counts as given even with an empty id. So `--actor "" --project p` is refused
// here, not by the empty-id path guard.
const std::string kSeveralOwners =
    "memory belongs to exactly one scope; pass one of --actor / --project / --agent, not several";

// The length message's text around the name, length and limit.
std::string too_long(const std::string& name, std::size_t length, std::size_t limit) {
  // For example, 1001 four-byte UTF-8 characters outside the Basic Multilingual Plane count 2
  // units each, so they are reported as 2002 against a limit of 2000.
  return name + " is " + std::to_string(length) +
         " UTF-16 code units long; the API accepts at most " + std::to_string(limit) +
         " (characters outside the Basic Multilingual Plane, such as most emoji, count as 2)";
}

// Joins prefix + i for i in [from, to) with commas. For example, ("g", 29, 50) yields g29,…,g49,
// which is 21 ids.
std::string comma_ids(const std::string& prefix, int from, int to) {
  std::string out;
  for (int i = from; i < to; ++i) out += (i > from ? "," : "") + prefix + std::to_string(i);
  return out;
}

// The owner check runs before the update-specific checks, so `fact update f1` alone reports the
// missing scope, not "nothing to update". A blank --text is refused even when valid metadata
// accompanies it. In the last case, "0".."29" and "g29".."g49" are all distinct strings: 30 + 21 =
// 51, one over the cap.
TEST(FactCommand, LocalChecksRunBeforeTheConfigurationIsRead) {
  expect_local_failures({
      {{"fact", "get", "f1"}, kNoOwner},
      {{"fact", "get", "f1", "--workspace", "w1"}, kNoOwner},
      {{"fact", "get", "f1", "--actor", "a", "--agent", "g"}, kSeveralOwners},
      {{"fact", "trace", "f1", "--actor", "a", "--project", "p", "--agent", "g"}, kSeveralOwners},
      {{"fact", "add", "--actor", "", "--project", "p", "x"}, kSeveralOwners},
      {{"fact", "delete", "f1", "f2"}, kNoOwner},
      {{"fact", "update", "f1"}, kNoOwner},
      {{"fact", "update", "f1", "--actor", "a"},
       "nothing to update: pass --text and/or --metadata"},
      {{"fact", "update", "f1", "--actor", "a", "--text", " \t\xe3\x80\x80", "--metadata", "{}"},
       "--text must not be blank; to remove a fact, use `fact delete`"},
      {{"fact", "list"},
       "check --actors / --projects / --agents\n\nCaused by:\n    listing facts needs at least "
       "one actor, project, or agent id"},
      {{"fact", "list", "--actors", comma_ids("", 0, 30), "--agents", comma_ids("g", 29, 50)},
       "check --actors / --projects / --agents\n\nCaused by:\n    listing facts accepts at most "
       "50 distinct actor, project, and agent ids; got 51"},
  });
}

TEST(FactConflictCommand, StrategyChecksRunBeforeTheConfigurationIsRead) {
  // Rejections for flags that belong to another strategy. The case with both flags shows the
  // --keep-fact-id check runs before the --edit check.
  const std::string keep_only = "--keep-fact-id is only accepted with --strategy keep_fact";
  const std::string edit_only = "--edit is only accepted with --strategy edit_fact";
  // Ends with --strategy, so the first element passed to `with` is the strategy value.
  const std::vector<std::string> resolve = {"fact", "conflict", "resolve", "c1", "--actor", "a",
                                            "--strategy"};
  // Copies the common prefix and appends the extra arguments. The prefix stays unchanged for the
  // next case.
  const auto with = [&](std::vector<std::string> more) {
    auto args = resolve;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // The owner check still comes first. Duplicate edits are detected after trimming ids, so " f1"
  // and "f1 " collide, and the message names f1.
  expect_local_failures({
      {{"fact", "conflict", "list"}, kNoOwner},
      {{"fact", "conflict", "resolve", "c1", "--strategy", "keep_fact", "--edit", "f=x"},
       kNoOwner},
      {with({"dismiss", "--keep-fact-id", "f", "--edit", "f=x"}), keep_only},
      {with({"trust_fact", "--edit", "f=x"}), edit_only},
      {with({"keep_fact", "--edit", "f=x"}), edit_only},
      {with({"keep_fact"}), "--strategy keep_fact requires --keep-fact-id <FACT_ID>"},
      {with({"edit_fact", "--keep-fact-id", "f"}), keep_only},
      {with({"edit_fact"}), "--strategy edit_fact requires at least one --edit FACT_ID=TEXT"},
      {with({"edit_fact", "--edit", " f1=x", "--edit", "f2=y", "--edit", "f1 =z"}),
       "fact `f1` is edited more than once; pass one --edit per fact"},
  });
}

// Limits checked locally: 2000 units for the instruction and for --guidance, 64 for --language. A
// blank guidance is reported before an over-long language given in the same command. A missing
// --file is reported only after the owner and the text/file exclusivity checks pass.
TEST(FactInstructionCommand, LocalChecksRunBeforeTheConfigurationIsRead) {
  std::string emoji;
  // Each four-byte UTF-8 character lies outside the Basic Multilingual Plane and counts as 2
  // units, so 1001 of them make 2002.
  for (int i = 0; i < 1001; ++i) emoji += "\xf0\x9f\x98\x80";
  expect_local_failures({
      {{"fact", "instruction", "get"}, kNoOwner},
      {{"fact", "instruction", "set", "--text", "x", "--file", "missing.md"}, kNoOwner},
      {{"fact", "instruction", "set", "--actor", "a"},
       "the instruction is required: pass --text <TEXT> or --file <PATH>"},
      {{"fact", "instruction", "set", "--actor", "a", "--text", "x", "--file", "missing.md"},
       "pass --text or --file, not both"},
      {{"fact", "instruction", "set", "--actor", "a", "--text", " \n\xe3\x80\x80 "},
       "the instruction must not be blank; use `fact instruction clear` to restore the default"},
      {{"fact", "instruction", "set", "--actor", "a", "--text", std::string(2001, 'a')},
       too_long("the instruction", 2001, 2000)},
      {{"fact", "instruction", "set", "--actor", "a", "--text", emoji},
       too_long("the instruction", 2002, 2000)},
      {{"fact", "instruction", "set", "--actor", "a", "--file", "missing.md"},
       "read instruction file missing.md\n\nCaused by:\n    No such file or directory"},
      {{"fact", "instruction", "draft", "--actor", "a", "--guidance", " ", "--language",
        std::string(65, 'x')},
       "--guidance must not be blank; omit it to draft from the defaults"},
      {{"fact", "instruction", "draft", "--actor", "a", "--guidance", std::string(2001, 'g')},
       too_long("--guidance", 2001, 2000)},
      {{"fact", "instruction", "draft", "--actor", "a", "--language", "\xe3\x80\x80"},
       "--language must not be blank; omit it to draft in English"},
      {{"fact", "instruction", "draft", "--actor", "a", "--language", std::string(65, 'x')},
       too_long("--language", 65, 64)},
  });
}

// `fact delete`: one forget request per id, in order. Once the loop has started, every ending
// prints the summary of what happened so far.
TEST(FactCommand, DeleteReportsEveryIdItSent) {
  const std::string facts = "/api/v3/workspaces/w-mem/actors/a1/facts/";
  // Each id is forgotten by its own POST to …/facts/<id>/forget with the body "{}".
  const auto forget = [&](const std::string& id) {
    return Expected{"POST", facts + id + "/forget", "{}"};
  };
  // Registers a canned reply for one id's forget target. A repeated id reuses the same route, so
  // every repeat gets the same answer.
  const auto route = [&](const std::string& id, Reply reply) {
    return Route{"POST", facts + id + "/forget", std::move(reply)};
  };
  // Builds the expected standard output from two comma-separated id strings. For example,
  // summary("a,c", "b") prints forgotten ["a","c"] and not_found ["b"], each entry indented four
  // spaces.
  const auto summary = [](const std::string& forgotten, const std::string& not_found) {
    const auto list = [](const std::string& items) -> std::string {
      // An empty string stands for an empty list, printed inline as [].
      if (items.empty()) return "[]";
      std::string out = "[\n";
      std::size_t start = 0;
      while (true) {
        // When no comma remains, find returns npos, and substr(start, npos - start) takes the rest
        // of the string. The loop then breaks after the last entry.
        const auto comma = items.find(',', start);
        out += "    \"" + items.substr(start, comma - start) + "\"";
        if (comma == std::string::npos) break;
        out += ",\n";
        start = comma + 1;
      }
      return out + "\n  ]";
    };
    return "{\n  \"forgotten\": " + list(forgotten) + ",\n  \"not_found\": " + list(not_found) +
           "\n}\n";
  };
  // Success is an envelope whose data is null. Nothing from it reaches the summary except the id.
  const Reply ok = Reply::envelope(nullptr);
  const Reply not_found = Reply::api_error(404, "NOT_FOUND", "no such fact");
  // The same NOT_FOUND envelope sent with HTTP 200, to show the status code plays no part in the
  // judgment.
  const Reply not_found_200 = Reply::api_error(200, "NOT_FOUND", "no such fact");
  // A 404 with a plain-text body carries no error code, so it is a hard failure rather than a
  // not-found.
  Reply plain_404;
  plain_404.status = 404;
  plain_404.headers = {{"Content-Type", "text/plain"}};
  plain_404.body = "no route";
  // The service closes the connection without answering, which the client reports as an empty
  // reply.
  Reply dropped;
  dropped.drop = true;
  // Any not-found id makes the exit status 1, and standard error lists the count and the ids
  // joined by ", ". A hard failure prints the summary so far, then the error for the failing id,
  // and sends no later ids. In the last case no workspace is remembered, so the command fails
  // before the loop and prints no summary.
  const std::vector<FlowCase> cases = {
      {.name = "every id forgotten",
       .args = {"fact", "delete", "--actor", "a1", "f1", "f2"},
       .routes = {route("f1", ok), route("f2", ok)},
       .requests = {forget("f1"), forget("f2")},
       .status = 0,
       .out = summary("f1,f2", "")},
      {.name = "an id answered NOT_FOUND at 404 is reported and the others go on",
       .args = {"fact", "delete", "--actor", "a1", "a", "b", "c"},
       .routes = {route("a", ok), route("b", not_found), route("c", ok)},
       .requests = {forget("a"), forget("b"), forget("c")},
       .status = 1,
       .out = summary("a,c", "b"),
       .err = "Error: 1 fact id(s) were not found in the given scope: b\n"},
      {.name = "NOT_FOUND is judged by the code alone, also at status 200",
       .args = {"fact", "delete", "--actor", "a1", "a", "b", "c"},
       .routes = {route("a", not_found_200), route("b", ok), route("c", not_found)},
       .requests = {forget("a"), forget("b"), forget("c")},
       .status = 1,
       .out = summary("b", "a,c"),
       .err = "Error: 2 fact id(s) were not found in the given scope: a, c\n"},
      {.name = "a repeated id is sent twice",
       .args = {"fact", "delete", "--actor", "a1", "a", "a"},
       .routes = {route("a", not_found)},
       .requests = {forget("a"), forget("a")},
       .status = 1,
       .out = summary("", "a,a"),
       .err = "Error: 2 fact id(s) were not found in the given scope: a, a\n"},
      {.name = "another error code stops the loop after printing what was done",
       .args = {"fact", "delete", "--actor", "a1", "a", "x", "b", "c"},
       .routes = {route("a", ok), route("x", not_found),
                  route("b", Reply::json(500, kApiErrorBody))},
       .requests = {forget("a"), forget("x"), forget("b")},
       .status = 1,
       .out = summary("a", "x"),
       .err = "Error: delete fact `b`\n\nCaused by:\n    boom [INTERNAL]\n"
              "    HTTP 500 Internal Server Error\n    " +
              kApiErrorBody + "\n"},
      {.name = "the code is compared case-sensitively",
       .args = {"fact", "delete", "--actor", "a1", "a"},
       .routes = {route("a", Reply::api_error(404, "not_found", "gone"))},
       .requests = {forget("a")},
       .status = 1,
       .out = summary("", ""),
       .err = "Error: delete fact `a`\n\nCaused by:\n    gone [not_found]\n",
       .err_is_prefix = true},
      {.name = "a plain-text 404 carries no code and stops the loop",
       .args = {"fact", "delete", "--actor", "a1", "a", "b", "c"},
       .routes = {route("a", ok),
                  route("b", plain_404)},
       .requests = {forget("a"), forget("b")},
       .status = 1,
       .out = summary("a", ""),
       .err = "Error: delete fact `b`\n\nCaused by:\n    unexpected response from {base}" + facts +
              "b/forget",
       .err_is_prefix = true},
      {.name = "an id of .. stops the loop before it is sent",
       .args = {"fact", "delete", "--actor", "a1", "a", "..", "c"},
       .routes = {route("a", ok)},
       .requests = {forget("a")},
       .status = 1,
       .out = summary("a", ""),
       .err = "Error: delete fact `..`\n\nCaused by:\n    refusing to request `" + facts +
              "../forget`: an id is empty, `.` or `..`, which would address a different "
              "resource\n"},
      {.name = "a failure on the first id prints an empty summary",
       .args = {"fact", "delete", "--actor", "a1", "a", "b"},
       .routes = {route("a", dropped)},
       .requests = {forget("a")},
       .status = 1,
       .out = summary("", ""),
       .err = "Error: delete fact `a`\n\nCaused by:\n"
              "    request to Tessavorin API failed: Empty reply from server\n"},
      {.name = "a failure before the loop prints nothing",
       .args = {"fact", "delete", "--actor", "a1", "a"},
       .status = 1,
       .err = "Error: no workspace given and none remembered for profile `default`\n"
              "pick one to reuse:  tessavorin workspace use\n"
              "or name it here:    --workspace <id>\n",
       .remembered = std::nullopt},
  };
  run_flow_cases(cases);
}

TEST(FactInstructionCommand, ReadsTheInstructionFromAFileOrPipedInput) {
  const std::string settings = "/api/v3/workspaces/w-mem/actors/a1/settings";
  const Reply reply = Reply::envelope_text(R"({"fact_instruction":"saved"})");
  const std::string out = "{\n  \"fact_instruction\": \"saved\"\n}\n";
  // Returns a setup step that logs the CLI in against the fake service, with profile default and
  // workspace w-mem, then writes the named file for --file to read.
  const auto with_file = [](std::string name, std::string content) {
    return [name = std::move(name), content = std::move(content)](Cli& cli,
                                                                  const std::string& base) {
      cli.login(base, kRequestCaseKey, "default", "w-mem");
      cli.write_file(name, content);
    };
  };
  // Exactly at the 2000-unit limit. One more character is refused.
  const std::string full(2000, 'a');
  std::string emoji;
  // 1000 characters of 2 UTF-16 units each reach exactly 2000 units.
  for (int i = 0; i < 1000; ++i) emoji += "\xf0\x9f\x98\x80";
  // Inserts the text into the JSON without escaping. The stdin case therefore passes its newlines
  // already escaped as \\n.
  const auto body = [](const std::string& text) {
    return R"({"fact_instruction":")" + text + "\"}";
  };
  // A file of 2000 characters plus a final newline is 2001 units. The file is not trimmed, so the
  // newline counts.
  const std::string limit_message =
      "Error: the instruction is 2001 UTF-16 code units long; the API accepts at most 2000 "
      "(characters outside the Basic Multilingual Plane, such as most emoji, count as 2)\n";
  // File and standard-input texts are sent whole and untrimmed. Invalid UTF-8 is refused while the
  // input is read, under a context naming the file or stdin. A whitespace-only input fails the
  // same blank check as --text. The failing cases expect no request.
  const std::vector<FlowCase> cases = {
      {.name = "2000 units typed are sent",
       .args = {"fact", "instruction", "set", "--actor", "a1", "--text", full},
       .routes = {{"PATCH", settings, reply}},
       .requests = {{"PATCH", settings, body(full)}},
       .out = out},
      {.name = "1000 emoji are 2000 units and are sent",
       .args = {"fact", "instruction", "set", "--actor", "a1", "--text", emoji},
       .routes = {{"PATCH", settings, reply}},
       .requests = {{"PATCH", settings, body(emoji)}},
       .out = out},
      {.name = "a file of 2000 characters is sent whole",
       .args = {"fact", "instruction", "set", "--actor", "a1", "--file", "rules.md"},
       .routes = {{"PATCH", settings, reply}},
       .requests = {{"PATCH", settings, body(full)}},
       .out = out,
       .setup = with_file("rules.md", full)},
      {.name = "a file's final newline counts toward the limit",
       .args = {"fact", "instruction", "set", "--actor", "a1", "--file", "rules.md"},
       .status = 1,
       .err = limit_message,
       .setup = with_file("rules.md", full + "\n")},
      {.name = "a file that is not UTF-8",
       .args = {"fact", "instruction", "set", "--actor", "a1", "--file", "rules.md"},
       .status = 1,
       .err = "Error: read instruction file rules.md\n\nCaused by:\n    not valid UTF-8\n",
       .setup = with_file("rules.md", "a\xff")},
      {.name = "piped standard input becomes the instruction, untrimmed",
       .args = {"fact", "instruction", "set", "--actor", "a1", "--file", "-"},
       .routes = {{"PATCH", settings, reply}},
       .requests = {{"PATCH", settings, body("# Rules\\n\\n- keep it short\\n")}},
       .out = out,
       .stdin_data = "# Rules\n\n- keep it short\n"},
      {.name = "piped standard input that is not UTF-8",
       .args = {"fact", "instruction", "set", "--actor", "a1", "--file", "-"},
       .status = 1,
       .err = "Error: read instruction from stdin\n\nCaused by:\n    not valid UTF-8\n",
       .stdin_data = "\xc3"},
      {.name = "piped standard input of white space only",
       .args = {"fact", "instruction", "set", "--actor", "a1", "--file", "-"},
       .status = 1,
       .err = "Error: the instruction must not be blank; use `fact instruction clear` to "
              "restore the default\n",
       .stdin_data = " \n\t\n"},
  };
  run_flow_cases(cases);
}

TEST(FactInstructionCommand, StandardInputAtATerminalIsRefusedWithoutWaiting) {
  Cli cli;
  // Runs the command with standard input attached to a terminal. finish() returning shows the
  // command exits with an error instead of waiting for typed input.
  PtySession session(cli, {"fact", "instruction", "set", "--agent", "g1", "--file", "-"});
  const auto got = session.finish();
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "");
  // Only the message is searched for in the session transcript, not compared whole.
  EXPECT_NE(got.transcript.find("Error: --file - reads the instruction from stdin, but stdin is "
                                "a terminal; pipe or redirect the Markdown in"),
            std::string::npos)
      << got.transcript;
}

// These arguments are refused while parsing, before any handler runs. Each case pairs the
// arguments with a piece of text the usage error must contain. The fact list page size must lie in
// 1..200. `fact list` takes --actors, not --actor. Single-value flags such as --actor may appear
// only once. Empty comma entries, blank values and non-object metadata are rejected here.
TEST(FactCommand, UsageErrorsStopBeforeTheHandler) {
  tessavorin::testing::run_usage_cases({
      {{"fact"}, "Usage: tessavorin fact [OPTIONS] <COMMAND>"},
      {{"fact", "add", "--actor", "a"}, "<TEXT>..."},
      {{"fact", "delete", "--actor", "a"}, "<FACT_ID>..."},
      {{"fact", "get", "--actor", "a"}, "<FACT_ID>"},
      {{"fact", "get", "f1", "--actors", "a"}, "--actors"},
      {{"fact", "get", "f1", "--actor", "a", "--actor", "b"}, "--actor"},
      {{"fact", "list", "--actor", "a"}, "--actor"},
      {{"fact", "list", "--actors", "a", "--page-size", "0"}, "--page-size <PAGE_SIZE>"},
      {{"fact", "list", "--actors", "a", "--page-size", "201"}, "--page-size <PAGE_SIZE>"},
      {{"fact", "list", "--actors", "a,,b"},
       "must not contain an empty entry; check for a doubled or trailing comma"},
      {{"fact", "list", "--actors", "a,"},
       "must not contain an empty entry; check for a doubled or trailing comma"},
      {{"fact", "list", "--projects", "  "}, "must not be empty"},
      {{"fact", "list", "--actors", "a", "--query", "  "}, "must not be blank"},
      {{"fact", "update", "f1", "--actor", "a", "--metadata", "[1]"},
       "must be a JSON object, got an array"},
  });
}

TEST(FactConflictCommand, UsageErrorsStopBeforeTheHandler) {
  // The same prefix-and-append helper as in the strategy checks. The first appended element is the
  // strategy.
  const std::vector<std::string> resolve = {"fact", "conflict", "resolve", "c", "--actor", "a",
                                            "--strategy"};
  const auto with = [&](std::vector<std::string> more) {
    auto args = resolve;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // --edit values are parsed before the strategy is known, so a malformed edit fails even with
  // dismiss, where any --edit would later be refused anyway. The conflict list page size stops at
  // 100, and --resolved accepts only a boolean word. --category accepts m2d (seen earlier) but not
  // M2M.
  tessavorin::testing::run_usage_cases({
      {{"fact", "conflict"}, "Usage: tessavorin fact conflict [OPTIONS] <COMMAND>"},
      {{"fact", "conflict", "resolve", "c1", "--actor", "a"}, "--strategy <STRATEGY>"},
      {{"fact", "conflict", "list", "--actor", "a", "--page-size", "101"},
       "--page-size <PAGE_SIZE>"},
      {{"fact", "conflict", "list", "--actor", "a", "--resolved", "yes"}, "--resolved <BOOL>"},
      {{"fact", "conflict", "list", "--actor", "a", "--category", "M2M"}, "--category <CATEGORY>"},
      {with({"dismiss", "--edit", "=x"}), "fact id must not be empty in `=x`"},
      {with({"dismiss", "--edit", "F1="}), "replacement text must not be blank in `F1=`"},
      {with({"dismiss", "--edit", "F1"}), "expected `FACT_ID=TEXT`, found `F1`"},
      {with({"keep_fact", "--keep-fact-id", "f1", "--keep-fact-id", "f2"}), "--keep-fact-id"},
      {with({"keep_fact", "--keep-fact-id", " "}), "must not be blank"},
  });
}

TEST(FactInstructionCommand, UsageErrorsStopBeforeTheHandler) {
  // --use-documents is a switch, so giving it a value is a usage error.
  tessavorin::testing::run_usage_cases({
      {{"fact", "instruction"}, "Usage: tessavorin fact instruction [OPTIONS] <COMMAND>"},
      {{"fact", "instruction", "draft", "--actor", "a", "--use-documents=yes"},
       "--use-documents"},
  });
}

}  // namespace

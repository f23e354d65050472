// Datasources: the reader of schema-metadata edit batches, main's local checks of the
// `datasource` command, and the datasource records with their lenient members.

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/datasources/datasources.hpp"
#include "api/datasources/schema_metadata.hpp"
#include "commands/datasource/datasource_action.hpp"
#include "tests/unit/command_line.hpp"
#include "tests/unit/record_cases.hpp"

namespace {

using namespace tessavorin;
using tessavorin::testing::command_value;
using tessavorin::testing::RecordCase;
using Chain = std::vector<std::string>;

// Head of the chain for every structural failure. The cases that expect it all use the label
// --edits, and the JSON reader's message follows as the single cause.
const std::string kNotABatch =
    "--edits must be a JSON array of edits, each with `target` (`table` or `column`), "
    "`table_name`, `column_name` for a column, and `comment` and/or `embedding_enabled`";

// `count` table edits that each set a comment, with the edit at `idle` (if any) changing nothing.
std::string table_batch(std::size_t count, std::optional<std::size_t> idle = std::nullopt) {
  // For example, table_batch(2, 1) gives
  // [{"target":"table","table_name":"t0","comment":"c"},{"target":"table","table_name":"t1"}].
  std::string text = "[";
  for (std::size_t k = 0; k < count; ++k) {
    // A comma goes before every edit except the first.
    if (k > 0) text += ",";
    // k == idle compares against the optional, so it is false for every k when idle is empty. The
    // doubled braces are fmt's escape for literal ones.
    text += k == idle ? fmt::format(R"({{"target":"table","table_name":"t{}"}})", k)
                      : fmt::format(R"({{"target":"table","table_name":"t{}","comment":"c"}})", k);
  }
  return text + "]";
}

// Converted back to JSON, the reader's output puts target first and the other members in
// declaration order, whatever order they came in. Null optional members are dropped, whitespace
// around the array is accepted, and texts are not trimmed. An empty comment still counts as a
// change because it clears the comment.
TEST(SchemaMetadataEdits, ReadsBatchesInTheFormTheyAreSent) {
  struct Case {
    std::string name;
    std::string text;
    // The form is compact, so member order is part of what is checked.
    std::string want;  // the compact form of the edits
  };
  const std::vector<Case> cases = {
      {"members in any order come out target first, then in declaration order",
       R"([{"comment":"c","schema_name":"s","table_name":"t","target":"table"}])",
       R"([{"target":"table","table_name":"t","schema_name":"s","comment":"c"}])"},
      {"a column edit that only switches indexing off",
       R"([{"target":"column","table_name":"t","column_name":"c","embedding_enabled":false}])",
       R"([{"target":"column","table_name":"t","column_name":"c","embedding_enabled":false}])"},
      {"an empty comment clears, so it changes something",
       R"([{"target":"table","table_name":"t","comment":""}])",
       R"([{"target":"table","table_name":"t","comment":""}])"},
      {"null optional members are absent; texts are kept as given",
       " [{\"target\":\"column\",\"table_name\":\" t \",\"column_name\":\"c\",\"schema_name\":"
       "null,\"comment\":null,\"embedding_enabled\":true}]\n",
       R"([{"target":"column","table_name":" t ","column_name":"c","embedding_enabled":true}])"},
      {"several edits keep their order",
       R"([{"target":"column","table_name":"a","column_name":"x","comment":"1"},)"
       R"({"target":"table","table_name":"b","comment":"2"}])",
       R"([{"target":"column","table_name":"a","column_name":"x","comment":"1"},)"
       R"({"target":"table","table_name":"b","comment":"2"}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = read_schema_metadata_edits(c.text, "--edits");
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(record::Json(*got).dump(), c.want);
  }
}

// 200 is the largest batch accepted; the refusals below show that 201 is turned away.
TEST(SchemaMetadataEdits, TakesUpToTwoHundredEdits) {
  const auto got = read_schema_metadata_edits(table_batch(200), "--edits");
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->size(), 200u);
}

// The checks after the JSON, in their order: empty, too many, the first edit that changes
// nothing. Each is one message with no cause, begun by the label.
TEST(SchemaMetadataEdits, RefusesBatchesThatCannotBeSent) {
  struct Case {
    std::string name;
    std::string text;
    std::string label;
    std::string want;
  };
  // These rows fix the order of the checks. 201 edits fail on the count even though edit 3 would
  // change nothing. Edit indexes are zero-based, so the idle second of three is edit 1. The label
  // is echoed verbatim, --edits-file included.
  const std::vector<Case> cases = {
      {"an empty array", " [ ]\n", "--edits", "--edits holds no edits"},
      {"an empty array from a file", "[]", "--edits-file", "--edits-file holds no edits"},
      {"201 edits, one of which changes nothing", table_batch(201, 3), "--edits",
       "--edits holds 201 edits; one request takes at most 200"},
      {"a table edit without a comment", table_batch(1, 0), "--edits",
       "--edits: edit 0 changes nothing (give it `comment` or `embedding_enabled`)"},
      {"only the second edit changes nothing", table_batch(3, 1), "--edits-file",
       "--edits-file: edit 1 changes nothing (give it `comment` or `embedding_enabled`)"},
      {"a null comment is no comment", R"([{"target":"table","table_name":"t","comment":null}])",
       "--edits", "--edits: edit 0 changes nothing (give it `comment` or `embedding_enabled`)"},
      {"a column edit with neither", R"([{"target":"column","table_name":"t","column_name":"c"}])",
       "--edits", "--edits: edit 0 changes nothing (give it `comment` or `embedding_enabled`)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = read_schema_metadata_edits(c.text, c.label);
    ASSERT_FALSE(got);
    // A one-element chain shows these refusals carry no cause.
    EXPECT_EQ(got.error().chain(), Chain{c.want});
  }
}

// Anything that is not an array of well-formed edits: the one message, with the JSON reader's
// error as its cause.
TEST(SchemaMetadataEdits, RefusesTextThatIsNoBatchOfEdits) {
  struct Case {
    std::string name;
    std::string text;
    std::string cause;  // the start of the reader's message
  };
  // The cases cover the tag: target must be present, be text and spell table or column exactly,
  // yet it may come after the other members. Each variant rejects members it does not declare, and
  // any duplicate. The last row swaps the closing bracket of 200 good edits for a 201st empty
  // edit, so a shape error is reported ahead of the count.
  const std::vector<Case> cases = {
      {"empty input", "", "EOF while parsing a value"},
      {"not JSON", "orders=1", "expected value"},
      {"an unterminated array", R"([{"target":"table","table_name":"t","comment":"c"})",
       "EOF while parsing a list"},
      {"text after the array", R"([{"target":"table","table_name":"t","comment":"c"}] x)",
       "trailing characters"},
      {"a single object", R"({"target":"table","table_name":"t","comment":"c"})",
       "invalid type: map, expected a sequence"},
      {"an element that is no object", "[1]",
       "invalid type: integer `1`, expected internally tagged enum SchemaMetadataEdit"},
      {"an element that is an array", R"([["table","t"]])",
       "invalid type: sequence, expected internally tagged enum SchemaMetadataEdit"},
      {"no target", R"([{"table_name":"t","comment":"c"}])", "missing field `target`"},
      {"an unknown target", R"([{"target":"Table","table_name":"t","comment":"c"}])",
       "unknown variant `Table`, expected `table` or `column`"},
      {"a target that is no string", R"([{"target":1,"table_name":"t","comment":"c"}])",
       "invalid type: integer `1`, expected variant identifier"},
      {"the target twice", R"([{"target":"table","table_name":"t","target":"table"}])",
       "duplicate field `target`"},
      {"a member twice", R"([{"target":"table","table_name":"t","comment":"a","comment":"b"}])",
       "duplicate field `comment`"},
      {"a column member in a table edit",
       R"([{"target":"table","table_name":"t","column_name":"c","comment":"c"}])",
       "unknown field `column_name`, expected one of `table_name`, `schema_name`, `comment`"},
      {"embedding in a table edit",
       R"([{"target":"table","table_name":"t","embedding_enabled":true}])",
       "unknown field `embedding_enabled`, expected one of `table_name`, `schema_name`, "
       "`comment`"},
      {"an unknown member of a column edit",
       R"([{"target":"column","table_name":"t","column_name":"c","indexed":true}])",
       "unknown field `indexed`, expected one of `table_name`, `column_name`, `schema_name`, "
       "`comment`, `embedding_enabled`"},
      {"a column edit without its column", R"([{"target":"column","table_name":"t","comment":"c"}])",
       "missing field `column_name`"},
      {"target last, without the table", R"([{"comment":"c","target":"table"}])",
       "missing field `table_name`"},
      {"a required member that is null", R"([{"target":"table","table_name":null,"comment":"c"}])",
       "invalid type: null, expected a string"},
      {"embedding as a string",
       R"([{"target":"column","table_name":"t","column_name":"c","embedding_enabled":"true"}])",
       "invalid type: string, expected a boolean"},
      {"a bad edit after 200 good ones",
       table_batch(200).substr(0, table_batch(200).size() - 1) + ",{}]",
       "missing field `target`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = read_schema_metadata_edits(c.text, "--edits");
    ASSERT_FALSE(got);
    const Chain chain = got.error().chain();
    // Exactly two lines: the fixed head and the reader's message.
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0], kNotABatch);
    EXPECT_TRUE(chain[1].starts_with(c.cause)) << chain[1];
    // Every reader message carries its position, found here by its at line wording.
    EXPECT_NE(chain[1].find(" at line "), std::string::npos) << chain[1];
  }
}

// The reader's position is that of the JSON text it read.
TEST(SchemaMetadataEdits, NamesWhereTheTextWentWrong) {
  // On the second line the closing quote of view is column 19. Two spaces and the brace fill
  // columns 1 to 3, "target": and its space reach column 13, and "view" runs from 14 to 19.
  const auto got = read_schema_metadata_edits("[\n  {\"target\": \"view\"}\n]", "--edits");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().chain()[1],
            "unknown variant `view`, expected `table` or `column` at line 2 column 19");
}

// ---- main's local checks -------------------------------------------------------------------

Result<DatasourceAction> prepared(std::vector<std::string_view> words) {
  // The words start at the subcommand, so the command name is put in front to give the parser a
  // full command line. prepare_datasource_action then runs main's local checks on the parsed
  // command.
  words.insert(words.begin(), "datasource");
  return prepare_datasource_action(command_value<DatasourceCommand>(words));
}

// The flags form one edit and may come in any order. --column makes it a column edit, and --schema
// adds schema_name. An empty --comment is kept so that it clears the comment. --embedding alone is
// enough for a column edit.
TEST(DatasourcePreparation, FormsTheOneEditOfTheFlags) {
  struct Case {
    std::string name;
    std::vector<std::string_view> words;
    std::string want;  // the compact edit
  };
  const std::vector<Case> cases = {
      {"a table edit that clears the comment",
       {"annotate", "d1", "--table", "orders", "--comment", ""},
       R"({"target":"table","table_name":"orders","comment":""})"},
      {"a table edit in a schema",
       {"annotate", "d1", "--comment", "c", "--schema", "s", "--table", "t"},
       R"({"target":"table","table_name":"t","schema_name":"s","comment":"c"})"},
      {"a column edit that only switches indexing off",
       {"annotate", "d1", "--table", "t", "--column", "c", "--embedding", "false"},
       R"({"target":"column","table_name":"t","column_name":"c","embedding_enabled":false})"},
      {"a column edit with everything",
       {"annotate", "d1", "--embedding", "true", "--table", "t", "--column", "c", "--schema",
        "s", "--comment", "x"},
       R"({"target":"column","table_name":"t","column_name":"c","schema_name":"s",)"
       R"("comment":"x","embedding_enabled":true})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // std::get throws if the action is not Annotate, which fails the test.
    auto got = prepared(c.words);
    ASSERT_TRUE(got) << got.error().message();
    auto& annotate = std::get<DatasourceAction::Annotate>(got->action);
    EXPECT_EQ(annotate.id, "d1");
    ASSERT_EQ(annotate.edits.size(), 1u);
    EXPECT_EQ(annotate.edits[0].dump(), c.want);
  }
}

// Neither --workspace nor --schema counts as a change, so commands with only those are refused. An
// --edits batch goes through the batch reader, so an empty one gives that reader's message under
// its label.
TEST(DatasourcePreparation, RefusesCommandsThatChangeNothing) {
  struct Case {
    std::vector<std::string_view> words;
    std::string want;
  };
  const std::vector<Case> cases = {
      {{"update", "d1"},
       "nothing to update: pass at least one of --name, --description, --table-filter"},
      {{"update", "d1", "--workspace", "w"},
       "nothing to update: pass at least one of --name, --description, --table-filter"},
      {{"annotate", "d1", "--table", "t"},
       "nothing to change: pass --comment, or --embedding together with --column"},
      {{"annotate", "d1", "--table", "t", "--column", "c", "--schema", "s"},
       "nothing to change: pass --comment, or --embedding together with --column"},
      {{"annotate", "d1", "--edits", "[]"}, "--edits holds no edits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    const auto got = prepared(c.words);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().chain(), Chain{c.want});
  }
}

TEST(DatasourcePreparation, PassesTheOtherCommandsOn) {
  // An empty --description counts as something to update, and the update is passed on as the
  // parsed command itself.
  auto update = prepared({"update", "d1", "--description", ""});
  ASSERT_TRUE(update) << update.error().message();
  EXPECT_EQ(std::get<DatasourceCommand::Update>(update->action).description, "");

  // create gathers --schema into a list and leaves table_filter absent when it is not given.
  auto create = prepared({"create", "--connection", "c", "--schema", "public", "--name", "n"});
  ASSERT_TRUE(create) << create.error().message();
  const auto& created = std::get<DatasourceAction::Create>(create->action);
  EXPECT_EQ(created.schemas, std::vector<std::string>{"public"});
  EXPECT_EQ(created.connection, "c");
  EXPECT_FALSE(created.table_filter);

  // A batch given inline yields both of its edits in the annotate action.
  auto batch = prepared({"annotate", "d1", "--edits",
                         R"([{"target":"table","table_name":"a","comment":"1"},)"
                         R"({"target":"column","table_name":"a","column_name":"b","comment":"2"}])"});
  ASSERT_TRUE(batch) << batch.error().message();
  EXPECT_EQ(std::get<DatasourceAction::Annotate>(batch->action).edits.size(), 2u);
}

// ---- the command line ------------------------------------------------------------------------

TEST(DatasourceCommandLine, ConvertsByArgumentId) {
  // Parsing keeps values as written: an empty --name stays an empty text rather than absent,
  // --page-size reads as a number, and options not given are absent. The first word is ds here and
  // datasource below, and both parse.
  const auto list = std::get<DatasourceCommand::List>(
      command_value<DatasourceCommand>({"ds", "list", "--name", "", "--page-size", "100"})
          .command);
  EXPECT_EQ(list.name_fuzzy, "");
  EXPECT_EQ(list.page_size, 100u);
  EXPECT_FALSE(list.workspace);
  EXPECT_FALSE(list.connection);

  const auto get = std::get<DatasourceCommand::Get>(
      command_value<DatasourceCommand>({"datasource", "get", "x"}).command);
  EXPECT_FALSE(get.by_custom_id);

  // The --edits-file value - and the --workspace value with its blanks pass through unchanged,
  // while table and embedding stay absent.
  const auto annotate = std::get<DatasourceCommand::Annotate>(
      command_value<DatasourceCommand>(
          {"datasource", "annotate", "d", "--edits-file", "-", "--workspace", " w "})
          .command);
  EXPECT_EQ(annotate.edits_file, "-");
  EXPECT_EQ(annotate.workspace, " w ");
  EXPECT_FALSE(annotate.table);
  EXPECT_FALSE(annotate.embedding);

  const auto column = std::get<DatasourceCommand::Annotate>(
      command_value<DatasourceCommand>(
          {"datasource", "annotate", "d", "--table", "t", "--column", "c", "--embedding", "false"})
          .command);
  // --embedding false parses to the boolean false, which is present and not the same as absent.
  EXPECT_EQ(column.embedding, false);
}

// ---- records ---------------------------------------------------------------------------------

TEST(DatasourceRecords, DecodeLenientAndStrictMembers) {
  // A datasource writes declared members in declared order, then unknown ones by name, keeping an
  // unknown null. database_count accepts text with blanks, so " 3 " gives 3, while 2.5 is dropped.
  // Version members become text from numbers: 7 gives "7", 1.5 is written as floating point and
  // 18446744073709551615 exactly, while booleans, objects and nulls are dropped. Strict members
  // fail instead: schemas as one string, name as a number, a column's embedding flag as text.
  // Lists default items to empty, read total leniently and drop extras, but fail on null items,
  // non-object elements or a non-text continuation token.
  const std::vector<RecordCase> cases = {
      {"declared members in order, then the others by name, a null one included", kDbDatasource,
       R"({"zeta":null,"updated_at":"u","building_version":"","id":"d","alpha":[1],)"
       R"("schemas":["public"],"database_count":" 3 ","build_version":7,"data_version":-2})",
       R"({"id":"d","schemas":["public"],"database_count":3,"build_version":"7",)"
       R"("building_version":"","data_version":"-2","updated_at":"u","alpha":[1],"zeta":null})"},
      {"versions that are no text or number, and counters that do not read, are left out",
       kDbDatasource,
       R"({"building_version":true,"build_version":{},"data_version":null,)"
       R"("database_count":2.5})",
       "{}"},
      {"a fractional version is written as a floating-point number", kDbDatasource,
       R"({"building_version":1.5,"build_version":1e20,"data_version":18446744073709551615})",
       R"({"build_version":"1e20","building_version":"1.5","data_version":"18446744073709551615"})"},
      {"schemas null is absent", kDbDatasource, R"({"schemas":null})", "{}"},
      {"schemas that is a single string fails", kDbDatasource, R"({"schemas":"public"})", "",
       "invalid type: string, expected a sequence"},
      {"a text member that is a number fails", kDbDatasource, R"({"name":1})", "",
       "invalid type: integer `1`, expected a string"},
      {"a datasource that is an array fails", kDbDatasource, "[]", "",
       "invalid type: sequence, expected struct DbDatasource"},
      {"a column's row limit reads from a string", kDbColumn,
       R"({"status":"x","max_embedding_rows":"1000","embedding_enabled":null,"column_name":"c"})",
       R"({"column_name":"c","max_embedding_rows":1000,"status":"x"})"},
      {"a column's embedding flag is strict", kDbColumn, R"({"embedding_enabled":"true"})", "",
       "invalid type: string, expected a boolean"},
      {"a table keeps its other members", kDbTable, R"({"rows":5,"table_name":"t","comment":"c"})",
       R"({"comment":"c","table_name":"t","rows":5})"},
      {"a list without items; its other members are dropped", kDbTableList,
       R"({"total":"4","extra":1})", R"({"items":[],"total":4})"},
      {"a list whose items are null fails", kDbDatasourceList, R"({"items":null})", "",
       "invalid type: null, expected a sequence"},
      {"a list element that is no object fails", kDbColumnList, R"({"items":[1]})", "",
       "expected struct DbColumn"},
      {"a list's continuation token must be text", kDbDatasourceList,
       R"({"continuation_token":5})", "", "invalid type: integer `5`, expected a string"},
  };
  // Rows with an empty expected text carry the expected error message instead.
  tessavorin::testing::run_record_cases(cases);
}

}  // namespace

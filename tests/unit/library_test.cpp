// The library's pure pieces: decoding of drive-item and upload records, the listing query, the
// upload plan checks, the ETag of a part and the name an upload derives from its path.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/library/drive_items.hpp"
#include "api/library/upload.hpp"
#include "commands/library/library_command.hpp"

namespace tessavorin {
namespace {

using record::Json;

// Each row pairs a schema with raw JSON and one expected string, which is the compact dump on
// success or the decoder's message on failure, so one loop covers both outcomes.
struct DecodeCase {
  std::string name;
  const record::RecordSchema* schema;
  std::string input;
  std::string result;  // the compact decoded form, or the decoder's message
};

// The cases pin what decoding keeps and drops: a null or missing optional member is left out while
// size 0 stays, x_attrs defaults to an empty object and is printed sorted, unknown members vanish
// at every depth, and wrong kinds or signs fail with a message naming what was expected.
TEST(LibraryRecords, DecodeAsTheServiceSendsThem) {
  // These four members are shared by the kItem cases, which splice them between braces with
  // whatever extra members the case needs.
  const std::string item = R"("uri":"u","item_id":"i","name":"n","type":"file")";
  const std::vector<DecodeCase> cases = {
      {"null and missing optionals are left out", &kItem,
       "{" + item + R"(,"size":null,"etag":null,"created_at":null})",
       R"({"uri":"u","item_id":"i","name":"n","type":"file","x_attrs":{}})"},
      {"size 0 is kept", &kItem, "{" + item + R"(,"size":0})",
       R"({"uri":"u","item_id":"i","name":"n","type":"file","size":0,"x_attrs":{}})"},
      {"a negative size", &kItem, "{" + item + R"(,"size":-1})",
       "invalid value: integer `-1`, expected u64"},
      {"a fractional size", &kItem, "{" + item + R"(,"size":1.5})",
       "invalid type: floating point `1.5`, expected u64"},
      {"no type", &kItem, R"({"uri":"u","item_id":"i","name":"n"})", "missing field `type`"},
      {"null attributes", &kItem, "{" + item + R"(,"x_attrs":null})",
       "invalid type: null, expected a map"},
      {"attributes sorted, unknown members dropped at every level", &kGetItemData,
       R"({"item":{)" + item + R"(,"x_attrs":{"b":"1","a":"2"},"zz":1},"more":2})",
       R"({"item":{"uri":"u","item_id":"i","name":"n","type":"file","x_attrs":{"a":"2","b":"1"}}})"},
      {"an empty page", &kItemList, "{}", R"({"items":[],"continuation_token":null})"},
      {"a page that is not an object", &kItemList, "7",
       "invalid type: integer `7`, expected struct ItemList"},
      {"a session without parts", &kUploadSession, R"({"upload_id":"u"})",
       R"({"upload_id":"u","part_items":[]})"},
      {"a session without an id", &kUploadSession, R"({"part_items":[]})",
       "missing field `upload_id`"},
      {"a part numbered 0 decodes; the plan check refuses it", &kUploadSession,
       R"({"upload_id":"u","part_items":[{"number":0,"size":1,"upload_url":"x"}]})",
       R"({"upload_id":"u","part_items":[{"number":0,"size":1,"upload_url":"x"}]})"},
      {"a part without a URL", &kUploadSession,
       R"({"upload_id":"u","part_items":[{"number":1,"size":1}]})",
       "missing field `upload_url`"},
      {"a part that is neither object nor list", &kUploadSession,
       R"({"upload_id":"u","part_items":["p"]})", "invalid type: string, expected struct PartItem"},
      {"parts that are not a list", &kUploadSession, R"({"upload_id":"u","part_items":{}})",
       "invalid type: map, expected a sequence"},
      {"a created item", &kCreatedItem, R"({"name":"n","item_id":"i","uri":"u","x":1})",
       R"({"uri":"u","item_id":"i","name":"n"})"},
  };
  // SCOPED_TRACE tags any failure with the case name, since every case runs through this one loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = record::decode(*c.schema, Json::parse(c.input));
    // Folding both outcomes into one string means a failure that was not expected shows up as a
    // mismatch against the dumped form, and a success that was not expected shows up as a mismatch
    // against the message.
    EXPECT_EQ(decoded ? decoded->dump() : decoded.error(), c.result);
  }
}

// The pairs come out in a fixed order: page_size, then continuation_token, then with_xattr_keys.
// An unset option gives no pair, but an empty key list still gives with_xattr_keys with an empty
// value, and keys are joined with commas, so {"a","b"} becomes "a,b".
TEST(LibraryRecords, ListingQuery) {
  struct Case {
    ItemChildrenQuery query;
    QueryPairs pairs;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{std::nullopt, std::nullopt, std::vector<std::string>{"a", "b"}},
       {{"with_xattr_keys", "a,b"}}},
      {{std::nullopt, std::nullopt, std::vector<std::string>{}}, {{"with_xattr_keys", ""}}},
      {{5, "t", std::vector<std::string>{"k"}},
       {{"page_size", "5"}, {"continuation_token", "t"}, {"with_xattr_keys", "k"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(item_children_query_pairs(c.query), c.pairs);
}

// Each failing case holds a fault that trips one check, plus faults that later checks would catch,
// so the message fixes the order. That order is a blank id, no parts, numbering, a missing URL, an
// empty part, the total against the file size, and last the URL scheme. Every case uses a 10-byte
// file.
TEST(LibraryUploadPlan, ChecksInOrderAndComputesOffsets) {
  // The default URL has an https scheme and a host, so only cases that pass their own URL reach
  // the scheme check.
  const auto part = [](std::uint64_t number, std::uint64_t size,
                       std::string url = "https://s.example/p?X-Amz-Signature=s") {
    return Json{{"number", number}, {"size", size}, {"upload_url", std::move(url)}};
  };
  struct Case {
    std::string name;
    Json session;
    std::string reason;  // empty: the plan is usable
  };
  const std::vector<Case> cases = {
      {"usable", {{"upload_id", "u"}, {"part_items", {part(1, 4), part(2, 6, "http://h/2")}}}, ""},
      {"blank id checked first",
       {{"upload_id", " \u3000"}, {"part_items", Json::array()}},
       "session has no upload_id"},
      {"no parts", {{"upload_id", "u"}, {"part_items", Json::array()}}, "plan contains no parts"},
      {"numbered from 0",
       {{"upload_id", "u"}, {"part_items", {part(0, 5), part(1, 5)}}},
       "part numbers are not a contiguous 1-based sequence (position 1 is numbered 0)"},
      {"a repeated number",
       {{"upload_id", "u"}, {"part_items", {part(1, 4), part(2, 3), part(2, 3)}}},
       "part numbers are not a contiguous 1-based sequence (position 3 is numbered 2)"},
      {"numbering before URLs",
       {{"upload_id", "u"}, {"part_items", {part(1, 5, ""), part(3, 5)}}},
       "part numbers are not a contiguous 1-based sequence (position 2 is numbered 3)"},
      {"URLs before sizes",
       {{"upload_id", "u"}, {"part_items", {part(1, 1), part(2, 1, "")}}},
       "a part is missing its upload URL"},
      {"URLs before empty parts",
       {{"upload_id", "u"}, {"part_items", {part(1, 0), part(2, 10, "")}}},
       "a part is missing its upload URL"},
      {"an empty part among full ones",
       {{"upload_id", "u"}, {"part_items", {part(1, 4), part(2, 0), part(3, 6)}}},
       "part 2 is empty (0 bytes)"},
      {"empty parts before sizes",
       {{"upload_id", "u"}, {"part_items", {part(1, 0)}}},
       "part 1 is empty (0 bytes)"},
      {"sizes before URL schemes",
       {{"upload_id", "u"}, {"part_items", {part(1, 9, "file:///etc/passwd")}}},
       "parts total 9 bytes but the file is 10 bytes"},
      {"sizes past 64 bits",
       {{"upload_id", "u"},
        {"part_items", {part(1, 18446744073709551615ULL), part(2, 11)}}},
       "parts total more than 18446744073709551615 bytes but the file is 10 bytes"},
      {"not http", {{"upload_id", "u"}, {"part_items", {part(1, 10, "file:///etc/passwd")}}},
       "a part's upload URL is not an http or https URL"},
      {"no scheme", {{"upload_id", "u"}, {"part_items", {part(1, 10, "s.example/p")}}},
       "a part's upload URL is not an http or https URL"},
      {"no host", {{"upload_id", "u"}, {"part_items", {part(1, 10, "https://")}}},
       "a part's upload URL is not an http or https URL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is 10 bytes in every case. In the overflow case, parts of 2^64-1 and 11 bytes
    // cannot be summed in 64 bits, and the message reports the total as "more than" the largest
    // u64 instead of wrapping.
    auto plan = check_part_plan("f.bin", c.session, 10);
    if (c.reason.empty()) {
      ASSERT_TRUE(plan) << plan.error().message();
      // The usable session has parts of 4 and 6 bytes, which total exactly the 10-byte file.
      ASSERT_EQ(plan->parts.size(), 2u);
      EXPECT_EQ(plan->parts[0].offset, 0u);
      // Offsets are running sums of the earlier sizes: part 1 starts at 0, and part 2 starts at 0
      // + 4 = 4.
      EXPECT_EQ(plan->parts[1].offset, 4u);
      // A plain http URL with a host passes the scheme check and is kept as sent.
      EXPECT_EQ(plan->parts[1].upload_url, "http://h/2");
    } else {
      ASSERT_FALSE(plan);
      EXPECT_EQ(plan.error().message(),
                "upload session for f.bin returned an unusable part plan: " + c.reason);
    }
  }
}

// Plans of `count` parts, each of `part_size` bytes, numbered 1, 2, … unless `number` is set.
TEST(LibraryUploadPlan, PartCountLimitAndEmptyParts) {
  // Parts are generated instead of written out, so the limit can be tested at kMaxUploadParts and
  // one past it.
  struct Case {
    std::string name;
    std::size_t count;
    std::uint64_t part_size;
    std::uint64_t file_size;
    std::string reason;  // empty: the plan is usable
    // When set, every part gets this same number, so the numbering check would fail if it ran
    // before the count check.
    std::optional<std::uint64_t> number = std::nullopt;
  };
  const std::vector<Case> cases = {
      {"the most parts allowed", kMaxUploadParts, 1, kMaxUploadParts, ""},
      {"one part more", kMaxUploadParts + 1, 1, kMaxUploadParts + 1,
       "plan has 10001 parts; at most 10000 are allowed"},
      {"many empty parts of a small file", 200000, 0, 10,
       "plan has 200000 parts; at most 10000 are allowed"},
      {"the count before the numbering", kMaxUploadParts + 1, 1, kMaxUploadParts + 1,
       "plan has 10001 parts; at most 10000 are allowed", 7},
      {"an empty part of an empty file", 1, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json items = Json::array();
    for (std::size_t i = 1; i <= c.count; ++i) {
      // value_or(i) numbers the parts 1, 2, … count when no fixed number is given.
      items.push_back(Json{{"number", c.number.value_or(i)},
                           {"size", c.part_size},
                           {"upload_url", "https://s.example/p"}});
    }
    // The first case is usable because 10000 one-byte parts total the 10000-byte file. 200000
    // empty parts fail on the count before the empty-part check. A single 0-byte part is accepted
    // for a 0-byte file, unlike a 0-byte part of a 10-byte file.
    auto plan = check_part_plan("f.bin", Json{{"upload_id", "u"}, {"part_items", items}},
                                c.file_size);
    if (c.reason.empty()) {
      ASSERT_TRUE(plan) << plan.error().message();
      EXPECT_EQ(plan->parts.size(), c.count);
    } else {
      ASSERT_FALSE(plan);
      EXPECT_EQ(plan.error().message(),
                "upload session for f.bin returned an unusable part plan: " + c.reason);
    }
  }
}

// part_etag trims double quotes from both ends and returns nullopt when nothing is left or there
// was no header. So "\"abc\"" gives abc, W/"w" keeps its leading W/ and loses only the trailing
// quote, and a tab is kept. The last two cases expect nullopt.
TEST(LibraryUploadPlan, PartEtag) {
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
      {std::nullopt, std::nullopt},
      {"\"abc\"", "abc"},
      {"abc", "abc"},
      {"\"\"a\"b\"\"", "a\"b"},
      {"\"\"", std::nullopt},
      {"", std::nullopt},
      {"W/\"w\"", "W/\"w"},
      {"a\tb", "a\tb"},
      {"caf\xc3\xa9", std::nullopt},
      {"a\x7f", std::nullopt},
  };
  for (const auto& [header, etag] : cases) {
    SCOPED_TRACE(header.value_or("<none>"));
    EXPECT_EQ(part_etag(header), etag);
  }
}

// The name is the last component of the path once "." components and trailing separators are
// ignored. When that component is "..", or there is none, the result is nullopt. "a/../b" still
// gives "b", and "..." counts as an ordinary name.
TEST(LibraryUploadName, IsTheLastComponentOfThePath) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"report.pdf", "report.pdf"},
      {"./docs/report.pdf", "report.pdf"},
      {"docs/", "docs"},
      {"docs/.", "docs"},
      {"docs//./", "docs"},
      {"/abs/a b.txt", "a b.txt"},
      {"a/../b", "b"},
      {"...", "..."},
      {"", std::nullopt},
      {"/", std::nullopt},
      {".", std::nullopt},
      {"./", std::nullopt},
      {"..", std::nullopt},
      {"a/..", std::nullopt},
      {"a/../", std::nullopt},
      {"bad\xff", std::nullopt},
  };
  for (const auto& [path, name] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(upload_name_from_path(path), name);
  }
}

}  // namespace
}  // namespace tessavorin

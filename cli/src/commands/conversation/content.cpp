/*
 * Turns the three content options of a message append into one JSON array of content blocks.
 * read_content_blocks first settles which source applies, rejecting both JSON options together, a
 * JSON option alongside --text, or no content at all. Plain --text values become TEXT blocks
 * directly. Otherwise the file is read or the inline string is taken, then parsed and handed to
 * checked_blocks. checked_blocks only checks shape (a non-empty array of objects, each with a
 * non-blank string block_type) and returns the blocks unchanged.
 */
#include "commands/conversation/content.hpp"

#include <fmt/format.h>

#include "output/json_output.hpp"
#include "support/text.hpp"
#include "tree/structured_parsers.hpp"

namespace tessavorin {

namespace {

// The block types the service knows, for messages only: a block's type is never compared with
// them.
constexpr std::string_view kBlockTypes = "TEXT, FILE, IMAGE, THINKING, TOOL_USE, TOOL_RESULT";

// Gives the JSON kind by name for the error messages below, as in "found object".
std::string_view kind_of(const record::Json& value) { return json_kind_name(value.type()); }

// The blocks of a parsed JSON source, checked in order.
Result<record::Json> checked_blocks(record::Json blocks, std::string_view source) {
  if (!blocks.is_array()) {
    return failf(
        "{} must hold a JSON array of content blocks, found {}\n"
        "example: [{{\"block_type\": \"TEXT\", \"text\": \"hello\"}}]",
        source, kind_of(blocks));
  }
  if (blocks.empty()) {
    return failf("{} holds an empty array; a message needs at least one content block", source);
  }
  for (std::size_t index = 0; index < blocks.size(); ++index) {
    const record::Json& block = blocks[index];
    if (!block.is_object()) {
      return failf("{}: block {} must be a JSON object, found {}", source, index, kind_of(block));
    }
    // A missing key and a blank string share the "missing" message; a present non-string type is
    // left to the next check, which names its kind, so the string test inside this condition must
    // stay.
    const auto type = block.find("block_type");
    if (type == block.end() ||
        (type->is_string() && text::is_blank(type->get_ref<const std::string&>()))) {
      return failf("{}: block {} is missing a non-empty `block_type` (one of {})", source, index,
                   kBlockTypes);
    }
    if (!type->is_string()) {
      return failf("{}: block {} has a `block_type` of {}, expected a string (one of {})", source,
                   index, kind_of(*type), kBlockTypes);
    }
  }
  return blocks;
}

}  // namespace

Result<record::Json> read_content_blocks(const std::vector<std::string>& texts,
                                         const std::optional<std::string>& content_json,
                                         const std::optional<std::string>& content_file) {
  // Checked before any file is read, so a conflicting pair fails without touching the file system.
  if (content_json && content_file) return fail("pass --content-json or --content-file, not both");

  std::optional<std::string> json;
  std::string source;
  if (content_file) {
    json = TRY(read_text_file(*content_file, "content file"));
    source = fmt::format("content file {}", *content_file);
  } else if (content_json) {
    json = *content_json;
    source = "--content-json";
  }

  // `source` names whichever JSON option was used, e.g. "--text and --content-json both set
  // message content".
  if (json && !texts.empty()) {
    return failf("--text and {} both set message content; pass only one", source);
  }
  if (!json) {
    if (texts.empty()) {
      return fail(
          "message content is required: pass --text <TEXT>, or --content-json / --content-file "
          "for non-text blocks");
    }
    // One {"block_type": "TEXT", "text": ...} object per --text, in command-line order, with the
    // text exactly as typed.
    record::Json blocks = record::Json::array();
    for (const auto& text : texts) {
      blocks.push_back(record::Json{{"block_type", "TEXT"}, {"text", text}});
    }
    return blocks;
  }

  auto parsed = record::parse_json(*json);
  // The parser's error keeps its own message and gains a context naming the source, e.g. "parse
  // JSON from content file blocks.json".
  if (!parsed) {
    return std::unexpected(
        Error(std::move(parsed).error()).context(fmt::format("parse JSON from {}", source)));
  }
  return checked_blocks(std::move(*parsed), source);
}

}  // namespace tessavorin

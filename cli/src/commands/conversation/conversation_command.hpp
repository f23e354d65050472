#pragma once
// The `conversation` command group: its definitions, its command value with the conversion from
// the parsed command line, and its handler.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"
#include "tree/value_enums.hpp"

namespace tessavorin {

// The words of `conversation create --kind`.
enum class ConversationKind : std::uint8_t { Direct, Group };
template <>
struct ValueEnumTable<ConversationKind> {
  static constexpr std::array<args::PossibleValue, 2> kValues{{
      {"DIRECT", "A conversation between two participants"},
      {"GROUP", "A conversation with several participants"},
  }};
};

// `key=value` of `--metadata`: the trimmed key (not empty) and everything after the first "=",
// unchanged.
std::expected<std::pair<std::string, std::string>, std::string> parse_metadata_pair(
    std::string_view text);

// `--metadata key=value` pairs in command-line order; a key may repeat (the last one wins when
// the pairs become a body member).
using MetadataPairs = std::vector<std::pair<std::string, std::string>>;

// The value of `conversation message`. Texts are kept exactly as typed.
struct ConversationMessageCommand {
  struct Append {
    std::string conversation;
    std::string actor;
    std::string custom_id;
    std::vector<std::string> texts;
    std::optional<std::string> content_json;
    std::optional<std::string> content_file;
    std::optional<std::string> parent_message_id;
    std::optional<std::string> timestamp;
    MetadataPairs metadata;
    bool wait = false;
    std::optional<std::string> workspace;  // needed only for the latest-message lookup and --wait
    std::uint64_t timeout = 0;             // seconds
  };
  struct List {
    std::string conversation;
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
  };
  struct Get {
    std::string conversation;
    std::vector<std::string> message_ids;  // 1 to 100, trimmed, repeats kept
  };
  std::variant<Append, List, Get> command;
};

// The value of `conversation`.
struct ConversationCommand {
  // A conversation addressed by id, or by custom id with `--by-custom-id`.
  struct Addressed {
    std::optional<std::string> workspace;
    std::string id;
    bool by_custom_id = false;
  };
  struct Create {
    std::optional<std::string> workspace;
    std::string custom_id;
    std::string project;
    std::optional<std::string> name;
    ConversationKind kind = ConversationKind::Direct;
    std::vector<std::string> actors;
    MetadataPairs metadata;
  };
  struct List {
    std::optional<std::string> workspace;
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
  };
  struct Get {
    Addressed target;
  };
  struct Delete {
    std::optional<std::string> workspace;
    std::string id;
  };
  struct CookStatus {
    Addressed target;
  };
  struct FactActions {
    Addressed target;
    std::optional<std::string> project;  // exactly one of project and actor is given
    std::optional<std::string> actor;
    std::optional<std::string> message;
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
  };
  struct ConsumedMessages {
    Addressed target;
    std::string message;
  };
  std::variant<Create, List, Get, Delete, CookStatus, FactActions, ConsumedMessages,
               ConversationMessageCommand>
      command;
};

// The subcommands of `conversation` with their arguments, for the root command's entry.
const args::Command& build_conversation_commands();

// The `conversation` level of a parse result.
args::Converted<ConversationCommand> conversation_command_from_arg_matches(
    const args::Matches& conversation);

// Runs one `conversation` command with the global `--profile` and `--base-url` values.
Result<void> run_conversation_command(ConversationCommand command,
                                      std::optional<std::string> profile,
                                      std::optional<std::string> base_url);

}  // namespace tessavorin

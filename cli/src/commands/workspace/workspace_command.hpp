#pragma once
// The `workspace` command group: its definitions, its command value with the conversion from
// the parsed command line, and its handler.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "api/common/body.hpp"
#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"

namespace tessavorin {

// `--description`: at most 2000 characters, empty allowed; yields the text unchanged.
std::expected<std::string, std::string> parse_description_text(std::string_view text);
// `--confirm` of `delete`: not blank, asking for the workspace's name; yields the text
// unchanged.
std::expected<std::string, std::string> parse_confirm_name(std::string_view text);

// The value of `workspace`. Texts are kept as the value parsers returned them (only the
// `delete` id is trimmed, by its parser; empty texts are kept).
struct WorkspaceCommand {
  struct List {
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
    std::optional<std::string> name_fuzzy;
  };
  struct Create {
    std::string name;
    std::string custom_id;
    std::optional<std::string> description;
  };
  struct Get {
    std::string id;
    bool by_custom_id = false;
  };
  struct Update {
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<MetadataMap> metadata;
  };
  struct Delete {
    std::string id;
    std::string confirm;
  };
  struct Use {
    std::optional<std::string> id;
    bool clear = false;
  };
  struct Current {};
  std::variant<List, Create, Get, Update, Delete, Use, Current> command;
};

// The subcommands of `workspace` with their arguments, for the root command's `workspace` entry.
const args::Command& build_workspace_commands();

// The `workspace` level of a parse result.
args::Converted<WorkspaceCommand> workspace_command_from_arg_matches(const args::Matches& level);

// Runs one `workspace` command with the global `--profile` and `--base-url` values.
Result<void> run_workspace_command(WorkspaceCommand command, std::optional<std::string> profile,
                                   std::optional<std::string> base_url);

}  // namespace tessavorin

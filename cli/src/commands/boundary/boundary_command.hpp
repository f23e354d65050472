#pragma once
// The `boundary` command group: its definitions, its command value with the conversion from the
// parsed command line, and its handler.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"

namespace tessavorin {

// An id that a `--clear-*` flag can remove instead: not blank, with a hint at those flags;
// yields the trimmed text.
std::expected<std::string, std::string> parse_clearable_id(std::string_view text);

// The value of `boundary`. The value parsers have already trimmed, split and checked the texts
// that their options name; everything else is as typed.
struct BoundaryCommand {
  struct List {
    std::optional<std::string> workspace;  // absent: the remembered workspace
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
    std::optional<std::string> name_fuzzy;
  };
  struct Create {
    std::optional<std::string> workspace;
    std::string name;
    std::optional<std::string> custom_id;
    std::optional<std::vector<std::string>> projects;
    std::optional<std::string> human_actor;
    std::optional<std::string> agent;
  };
  struct Get {
    std::string id;
    bool by_custom_id = false;
  };
  // A value option and its clearing flag are never both given (the parser refuses that).
  struct Update {
    std::string id;
    std::optional<std::string> name;
    std::optional<std::vector<std::string>> projects;
    bool clear_projects = false;
    std::optional<std::string> human_actor;
    bool clear_human_actor = false;
    std::optional<std::string> agent;
    bool clear_agent = false;
  };
  struct Delete {
    std::string id;
  };
  std::variant<List, Create, Get, Update, Delete> command;
};

// The subcommands of `boundary` with their arguments, for the root command's `boundary` entry.
const args::Command& build_boundary_commands();

// The `boundary` level of a parse result.
args::Converted<BoundaryCommand> boundary_command_from_arg_matches(const args::Matches& boundary);

// Runs one `boundary` command with the global `--profile` and `--base-url` values.
Result<void> run_boundary_command(BoundaryCommand command, std::optional<std::string> profile,
                                  std::optional<std::string> base_url);

}  // namespace tessavorin

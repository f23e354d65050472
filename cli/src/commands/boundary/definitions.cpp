// The definitions of the `boundary` subcommands.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "commands/boundary/boundary_command.hpp"
#include "support/text.hpp"
#include "tree/paging_args.hpp"
#include "tree/structured_parsers.hpp"
#include "tree/text_parsers.hpp"
#include "tree/workspace_arg.hpp"

namespace tessavorin {

// Trims the text, then refuses an empty result: "  " gives the error that points at the --clear-*
// flags, and " a1 " gives "a1". Used for `--human-actor` and `--agent` in both create and update.
std::expected<std::string, std::string> parse_clearable_id(std::string_view text) {
  auto trimmed = text::trim(text);
  if (trimmed.empty()) {
    return std::unexpected(
        std::string("must not be empty; use the matching --clear-* flag to remove it"));
  }
  return std::string(trimmed);
}

namespace {

using args::Arg;
using args::Command;

// The option id "name_fuzzy" is typed as `--name`; conversion reads it under its id.
constexpr Arg kListArgs[] = {
    workspace_arg<"Workspace whose boundaries to list">(),
    kPageSize100Arg,
    kContinuationTokenArg,
    Arg::option("name_fuzzy")
        .long_name("name")
        .help("Fuzzy filter by boundary name (partial match)"),
};

// The name is required and limited by parse_bounded_text_n<255>. The projects option is split by
// parse_comma_list, and the ids use parse_clearable_id even though create has no clearing flags.
constexpr Arg kCreateArgs[] = {
    workspace_arg<"Workspace the boundary belongs to. Cannot be changed later">(),
    Arg::option("name")
        .required()
        .parser(args::with<parse_bounded_text_n<255>>())
        .help("Display name"),
    Arg::option("custom_id")
        .parser(args::with<parse_trimmed_text>())
        .help("Caller-defined id, unique within the workspace"),
    Arg::option("projects")
        .value_name("IDS")
        .parser(args::with<parse_comma_list>())
        .help("Projects in scope (comma-separated ids)"),
    Arg::option("human_actor")
        .value_name("ID")
        .parser(args::with<parse_clearable_id>())
        .help("Human actor in scope"),
    Arg::option("agent")
        .value_name("ID")
        .parser(args::with<parse_clearable_id>())
        .help("Agent whose memories are in scope"),
};

// One positional argument is used for both lookups; the flag decides whether it is a boundary id
// or a custom_id.
constexpr Arg kGetArgs[] = {
    Arg::positional("id")
        .required()
        .parser(args::with<parse_trimmed_text>())
        .help("Boundary id (or custom_id when `--by-custom-id` is set)"),
    Arg::flag("by_custom_id").help("Treat the positional argument as a caller-defined custom_id"),
};

// Each scope option conflicts with its clearing flag, so the parser refuses them together. The
// name has no clearing flag. Whether anything changes at all is checked by the handler, not here.
constexpr Arg kUpdateArgs[] = {
    Arg::positional("id").required().parser(args::with<parse_trimmed_text>()).help("Boundary id"),
    Arg::option("name").parser(args::with<parse_bounded_text_n<255>>()).help("New display name"),
    Arg::option("projects")
        .value_name("IDS")
        .parser(args::with<parse_comma_list>())
        .conflicts_with("clear_projects")
        .help("New projects in scope (comma-separated ids). REPLACES the current list — name "
              "every project you want to keep"),
    Arg::flag("clear_projects").help("Remove project scoping"),
    Arg::option("human_actor")
        .value_name("ID")
        .parser(args::with<parse_clearable_id>())
        .conflicts_with("clear_human_actor")
        .help("New human actor in scope"),
    Arg::flag("clear_human_actor").help("Remove the human actor from the scope"),
    Arg::option("agent")
        .value_name("ID")
        .parser(args::with<parse_clearable_id>())
        .conflicts_with("clear_agent")
        .help("New agent in scope"),
    Arg::flag("clear_agent").help("Remove the agent from the scope"),
};

constexpr Arg kDeleteArgs[] = {
    Arg::positional("id").required().parser(args::with<parse_trimmed_text>()).help("Boundary id"),
};

// The names here are the ones boundary_command_from_arg_matches compares against.
constexpr Command kSubcommands[] = {
    Command("list").about("List the boundaries in a workspace").args(kListArgs),
    Command("create")
        .about("Create a boundary")
        .long_about("Create a boundary.\n\nWithout scope flags the boundary scopes nothing. "
                    "Projects must exist in the workspace; the human actor and the agent must be "
                    "bound to it.")
        .args(kCreateArgs),
    Command("get").about("Get a single boundary by id").args(kGetArgs),
    Command("update")
        .about("Update a boundary. Only the flags you pass are changed")
        .args(kUpdateArgs),
    Command("delete").about("Delete a boundary. There is no confirmation prompt").args(kDeleteArgs),
};

// A constexpr object, so build_boundary_commands returns a reference to the same object on every
// call.
constexpr Command kBoundary = Command("boundary").subcommands(kSubcommands);

}  // namespace

const args::Command& build_boundary_commands() { return kBoundary; }

}  // namespace tessavorin

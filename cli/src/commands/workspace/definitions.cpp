// The definitions of the `workspace` subcommands.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "commands/workspace/workspace_command.hpp"
#include "support/text.hpp"
#include "tree/paging_args.hpp"
#include "tree/structured_parsers.hpp"
#include "tree/text_parsers.hpp"

namespace tessavorin {

namespace {
// The `--description` limit, matching its help text. It is counted with text::char_count.
constexpr std::size_t kDescriptionMaxChars = 2000;
}  // namespace

// Accepts any text up to the limit, including the empty string, which the `update` help says
// clears the description. The text is returned untrimmed.
std::expected<std::string, std::string> parse_description_text(std::string_view text) {
  const auto count = text::char_count(text);
  if (count > kDescriptionMaxChars) {
    return std::unexpected(
        fmt::format("must be at most {} characters, got {}", kDescriptionMaxChars, count));
  }
  return std::string(text);
}

// Rejects a value that text::is_blank reports as blank. Any other text is kept exactly, spaces
// included, because run_delete compares it byte for byte with the workspace's name.
std::expected<std::string, std::string> parse_confirm_name(std::string_view text) {
  if (text::is_blank(text)) return std::unexpected(std::string("must repeat the workspace's name"));
  return std::string(text);
}

namespace {

using args::Arg;
using args::Command;

// Here `--name` is a fuzzy filter stored under `name_fuzzy`, unlike the `--name` of `create` and
// `update`.
constexpr Arg kListArgs[] = {
    kPageSizeArg,
    kContinuationTokenArg,
    Arg::option("name_fuzzy")
        .long_name("name")
        .help("Fuzzy filter by workspace name (partial match)"),
};

// Name and custom_id are required and have no value parser of their own. The description is sent
// only when given.
constexpr Arg kCreateArgs[] = {
    Arg::option("name").required().help("Workspace display name"),
    Arg::option("custom_id").required().help("Caller-defined unique external id"),
    Arg::option("description").help("Optional description"),
};

// The single positional is looked up either as an id or, with `--by-custom-id`, as a custom_id.
// run_get picks the endpoint from the flag.
constexpr Arg kGetArgs[] = {
    Arg::positional("id").required().help(
        "Workspace id (or custom_id when `--by-custom-id` is set)"),
    Arg::flag("by_custom_id").help("Treat the positional argument as a caller-defined custom_id"),
};

// Every option is optional here. The handler refuses an update that sets none of them before
// credentials are read. `--metadata` must parse as a JSON object.
constexpr Arg kUpdateArgs[] = {
    Arg::positional("id").required().help("Workspace id"),
    Arg::option("name")
        .parser(args::with<parse_display_name>())
        .help("New display name (1\u2013255 characters)"),
    Arg::option("description")
        .parser(args::with<parse_description_text>())
        .help("New description (at most 2000 characters)"),
    Arg::option("metadata")
        .value_name("JSON")
        .parser(args::with<parse_json_object_arg>())
        .help("Replacement metadata as a JSON object of strings, e.g. '{\"team\":\"core\"}'"),
};

// The id goes through the trimming parser and the confirmation does not, so a stray space in
// `--confirm` makes the name comparison fail.
constexpr Arg kDeleteArgs[] = {
    Arg::positional("id")
        .required()
        .parser(args::with<parse_trimmed_text>())
        .help("Workspace id (`ws-...`, from `workspace list`)"),
    Arg::option("confirm")
        .required()
        .value_name("NAME")
        .parser(args::with<parse_confirm_name>())
        .help("The workspace's current name, repeated exactly"),
};

// Because `--clear` conflicts with the id, `use` either stores a given id, lets the user pick one,
// or forgets the remembered one.
constexpr Arg kUseArgs[] = {
    Arg::positional("id").help("Workspace id to remember. Omit to choose from a list"),
    Arg::flag("clear")
        .conflicts_with("id")
        .help("Forget the remembered workspace instead of setting one"),
};

constexpr Command kSubcommands[] = {
    Command("list").about("List workspaces").args(kListArgs),
    Command("create").about("Create a workspace").args(kCreateArgs),
    Command("get").about("Get a single workspace by id").args(kGetArgs),
    Command("update")
        .about("Update a workspace's name, description or metadata")
        .long_about(
            "Update a workspace's name, description or metadata.\n\nOnly the flags you pass are "
            "sent; at least one is required. `--metadata` replaces the whole stored map rather "
            "than merging into it, so pass every key you want to keep; `--metadata '{}'` clears "
            "it. `--description \"\"` clears the description.")
        .args(kUpdateArgs),
    Command("delete")
        .about("Permanently delete a workspace and everything in it")
        .long_about(
            "Permanently delete a workspace and everything in it.\n\nIrreversible: its projects, "
            "documents and memories go with it. There is no prompt; instead `--confirm` must "
            "repeat the workspace's current name exactly, as `workspace get <id>` prints it, or "
            "nothing is deleted. The team's default workspace (custom_id "
            "`_sys_default_workspace`) is refused.\n\nA profile that remembered this workspace "
            "(`workspace use`) forgets it.")
        .args(kDeleteArgs),
    Command("use")
        .about("Remember a workspace so other commands can omit `--workspace`")
        .long_about(
            "Remember a workspace so other commands can omit `--workspace`.\n\nWithout an id "
            "this lists your workspaces and lets you pick one. The choice is stored on the "
            "active profile in `config.toml`; an explicit `--workspace` on any command still "
            "wins over it.")
        .args(kUseArgs),
    Command("current").about("Show which workspace commands will use, and where it came from"),
};

// `workspace` is declared as a group over these subcommands; the conversion fails when none is
// given.
constexpr Command kWorkspace = args::group("workspace").subcommands(kSubcommands);

}  // namespace

const args::Command& build_workspace_commands() { return kWorkspace; }

}  // namespace tessavorin

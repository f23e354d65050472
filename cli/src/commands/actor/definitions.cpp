// The definitions of the `actor` subcommands.

#include <cstdint>

#include "commands/actor/actor_command.hpp"
#include "tree/paging_args.hpp"
#include "tree/structured_parsers.hpp"
#include "tree/workspace_arg.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;

// The fuzzy filter is stored as "display_name_fuzzy" but typed as `--name`. Giving `--workspace`
// changes both the endpoint and the shape of the returned items.
constexpr Arg kListArgs[] = {
    kPageSizeArg,
    kContinuationTokenArg,
    Arg::option("display_name_fuzzy")
        .long_name("name")
        .help("Fuzzy filter by display name (partial match)"),
    Arg::option("tags")
        .parser(args::with<parse_comma_list>())
        .help("Filter by tag, comma-separated, e.g. `vip,cn`")
        .long_help("Filter by tag, comma-separated, e.g. `vip,cn`.\n\nSeveral tags are combined "
                   "with AND: only actors carrying every one are returned. Matching is exact and "
                   "case-sensitive."),
    Arg::option("workspace")
        .help("List the actors bound to this workspace instead of all actors")
        .long_help("List the actors bound to this workspace instead of all actors.\n\nItems are "
                   "workspace bindings (`actor_id`, `bound_at`, ...), which is a different shape "
                   "from the actor objects returned without this flag."),
};

// custom_id and display_name are required by the parser; metadata must parse as a JSON object.
constexpr Arg kCreateArgs[] = {
    Arg::option("custom_id")
        .required()
        .help("Caller-defined external id. Must be unique account-wide"),
    Arg::option("display_name").required().help("Human-readable name shown in the console"),
    Arg::option("description").help("Optional description of the actor's role or purpose"),
    Arg::option("tags")
        .parser(args::with<parse_comma_list>())
        .help("Labels to attach, comma-separated, e.g. `vip,cn`")
        .long_help("Labels to attach, comma-separated, e.g. `vip,cn`.\n\nUp to 20, each 1-64 "
                   "characters. Use these rather than --metadata for anything you want to filter "
                   "on later."),
    Arg::option("metadata")
        .parser(args::with<parse_any_json_object>())
        .help("Metadata as a JSON object, e.g. '{\"tier\":\"premium\"}'"),
};

// The same positional is either an actor id or a custom_id, depending on the flag.
constexpr Arg kGetArgs[] = {
    Arg::positional("id").required().help("Actor id (or custom_id when `--by-custom-id` is set)"),
    Arg::flag("by_custom_id").help("Treat the positional argument as a caller-defined custom_id"),
};

// Every field but the id is optional, and `--tags` conflicts with `--clear-tags`. The handler
// refuses an update where nothing is given.
constexpr Arg kUpdateArgs[] = {
    Arg::positional("id").required().help("Actor id"),
    Arg::option("display_name").help("New display name"),
    Arg::option("description").help("New description"),
    Arg::option("tags")
        .parser(args::with<parse_comma_list>())
        .conflicts_with("clear_tags")
        .help("New tags, comma-separated. REPLACES the actor's tags entirely — list every tag "
              "you want to keep, because the server does not merge"),
    Arg::flag("clear_tags").help("Remove every tag from the actor"),
    Arg::option("metadata")
        .parser(args::with<parse_any_json_object>())
        .help("Metadata as a JSON object. REPLACES the stored metadata entirely — include every "
              "key you want to keep, because the server does not merge"),
};

constexpr Arg kDeleteArgs[] = {
    Arg::positional("id").required().help("Actor id"),
};

// Shared by `bind` and `unbind`.
constexpr Arg kBindingArgs[] = {
    workspace_arg<"Workspace id">(),
    Arg::option("actor").required().help("Actor id"),
};

// These names must match the strings compared in actor_command_from_arg_matches.
constexpr Command kSubcommands[] = {
    Command("list").about("List actors, or the actors bound to one workspace").args(kListArgs),
    Command("create").about("Create an actor").args(kCreateArgs),
    Command("me")
        .about("Show the actor representing the current API key")
        .long_about("Show the actor representing the current API key.\n\nA result does not mean "
                    "that actor is bound to any workspace -- it often is not. Use `actor list "
                    "--workspace <id>` to see who can write there."),
    Command("get").about("Get a single actor by id").args(kGetArgs),
    Command("update")
        .about("Update an actor. Only the fields you pass are changed")
        .args(kUpdateArgs),
    Command("delete")
        .about("Delete an actor. Irreversible")
        .long_about("Delete an actor. Irreversible.\n\nIts workspace bindings are kept and listed "
                    "with `status: INACTIVE`.")
        .args(kDeleteArgs),
    Command("bind").about("Bind an existing actor to a workspace").args(kBindingArgs),
    Command("unbind")
        .about("Unbind an actor from a workspace. The actor itself is kept")
        .args(kBindingArgs),
};

constexpr Command kActor = Command("actor").subcommands(kSubcommands);

}  // namespace

// Returns a reference to a constexpr namespace-scope object that lives for the whole program.
const args::Command& build_actor_commands() { return kActor; }

}  // namespace tessavorin

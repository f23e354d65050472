// The definitions of the `project` subcommands.

#include "commands/project/project_command.hpp"
#include "tree/paging_args.hpp"
#include "tree/structured_parsers.hpp"
#include "tree/workspace_arg.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;

// `--workspace` of the subcommands that address one project.
constexpr Arg kProjectWorkspaceArg = workspace_arg<"Workspace id that owns the project">();

// `list`'s workspace help speaks of projects in the plural, so it builds its own argument instead
// of using kProjectWorkspaceArg. The filter is typed as `--name` but stored as `name_fuzzy`, the
// id the conversion reads.
constexpr Arg kListArgs[] = {
    workspace_arg<"Workspace id that owns the projects">(),
    kPageSizeArg,
    kContinuationTokenArg,
    Arg::option("name_fuzzy")
        .long_name("name")
        .help("Fuzzy filter by project name (partial match)"),
};

// Name and custom id are required, and the conversion reads them with `required`.
// `parse_comma_list` turns `--opendata-ids a,b` into a list of texts, which is read back as a
// vector of strings.
constexpr Arg kCreateArgs[] = {
    workspace_arg<"Workspace id to create the project in">(),
    Arg::option("name").required().help("Project display name"),
    Arg::option("custom_id")
        .required()
        .help("Caller-defined external id. Must be unique within the workspace"),
    Arg::option("description").help("Optional description"),
    Arg::option("opendata_ids")
        .value_name("IDS")
        .parser(args::with<parse_comma_list>())
        .help("Opendata ids to attach, comma-separated, e.g. "
              "`research/academic,financial/markets`. See `opendata list`"),
};

// `--by-custom-id` changes how the same positional is read; the flag is false when absent.
constexpr Arg kGetArgs[] = {
    kProjectWorkspaceArg,
    Arg::positional("id").required().help(
        "Project id (or custom_id when `--by-custom-id` is set)"),
    Arg::flag("by_custom_id").help("Treat the positional argument as a caller-defined custom_id"),
};

// All changes are optional. `opendata_ids` conflicts with `clear_opendata`, so the conversion
// never sees both, and a given list replaces the attached set rather than adding to it.
constexpr Arg kUpdateArgs[] = {
    kProjectWorkspaceArg,
    Arg::positional("id").required().help("Project id"),
    Arg::option("name").help("New display name"),
    Arg::option("description").help("New description"),
    Arg::option("opendata_ids")
        .value_name("IDS")
        .parser(args::with<parse_comma_list>())
        .conflicts_with("clear_opendata")
        .help("New opendata ids, comma-separated. REPLACES the attached set \u2014 list every "
              "opendata you want to keep"),
    Arg::flag("clear_opendata").help("Detach every opendata from the project"),
};

// `delete` and `stats` take only the workspace and a project id.
constexpr Arg kDeleteArgs[] = {
    kProjectWorkspaceArg,
    Arg::positional("id").required().help("Project id"),
};

// Unlike `get`, `stats` has no `--by-custom-id`, so its id is always a project id.
constexpr Arg kStatsArgs[] = {
    kProjectWorkspaceArg,
    Arg::positional("id").required().help("Project id (custom_ids are not accepted here)"),
};

// `document` (alias `doc`) and `database` (alias `db`) follow `stats` as nested groups.
constexpr Command kSubcommands[] = {
    Command("list").about("List projects in a workspace").args(kListArgs),
    Command("create").about("Create a project").args(kCreateArgs),
    Command("get").about("Get a single project by id").args(kGetArgs),
    Command("update")
        .about("Update a project's name, description, or opendata")
        .long_about("Update a project's name, description, or opendata.\n\nOnly the flags you "
                    "pass are sent; omitted fields are left unchanged.")
        .args(kUpdateArgs),
    Command("delete")
        .about("Permanently delete a project")
        .long_about("Permanently delete a project.\n\nThe project and all of its documents and "
                    "conversations are removed. This cannot be undone, and the command does not "
                    "ask for confirmation.")
        .args(kDeleteArgs),
    Command("stats")
        .aliases("statistics")
        .about("Show how many documents and databases a project holds, and how many of each "
               "are pending, running, okay or in error")
        .args(kStatsArgs),
    args::group("document")
        .aliases("doc")
        .about("Manage the Library files imported into a project")
        .builder(&build_project_document_commands),
    args::group("database")
        .aliases("db")
        .about("Manage the databases a project uses as memory sources")
        .builder(&build_project_database_commands),
};

// The two nested groups point to builder functions instead of listing their subcommands inline.
constexpr Command kProject = args::group("project").subcommands(kSubcommands);

}  // namespace

// Returns the static root; the tree is built at compile time, not on each call.
const args::Command& build_project_commands() { return kProject; }

}  // namespace tessavorin

// The definitions of the `project database` subcommands.

#include "commands/project/database_command.hpp"
#include "tree/paging_args.hpp"
#include "tree/text_parsers.hpp"
#include "tree/workspace_arg.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;
using args::Group;

// One parser value shared by project, datasource, name and instruction. It refuses empty text and,
// as the conversion notes, trims nothing.
constexpr auto kNonEmpty = args::with<parse_nonempty_text>();

// ProjectArgs: first among the options of every subcommand. Their group constrains nothing.
constexpr Arg kWorkspaceArg = workspace_arg<"Workspace id that owns the project">();
// Required, matching the conversion's `required` read of `project`.
constexpr Arg kProjectArg = Arg::option("project").required().parser(kNonEmpty).help("Project id");

// Listed among the groups of every subcommand, create and update included.
constexpr Group kProjectArgsGroup = Group("ProjectArgs", "workspace project").multiple();

// The instruction sources of `create` and `update`: at most one, none required.
constexpr Arg kInstructionArg =
    Arg::option("instruction")
        .parser(kNonEmpty)
        .help("Guidance for answering questions against this database: what the data means, "
              "which tables matter, house conventions. Must not be empty");
// Only a path is parsed here; `-` and the file's content are handled when `read_instruction_file`
// runs.
constexpr Arg kInstructionFileArg =
    Arg::option("instruction_file")
        .value_name("PATH")
        .parser(args::path())
        .help("Read the instruction from this file; `-` reads standard input")
        .long_help("Read the instruction from this file; `-` reads standard input.\n\nOne "
                   "trailing newline is dropped. Empty or blank content is refused, so a failed "
                   "command earlier in a pipe cannot wipe a saved instruction.");

// Groups of the subcommands that have no instruction source.
constexpr Group kProjectGroups[] = {kProjectArgsGroup};
// `create` and `update` add the instruction_source group. Unlike RuleSubject it has no
// `.required()`, so giving neither source is accepted.
constexpr Group kInstructionGroups[] = {
    kProjectArgsGroup,
    Group("instruction_source", "instruction instruction_file"),
};

// The shared positional of every subcommand that names one database memory.
constexpr Arg kDatabaseIdArg =
    Arg::positional("database_id").required().help("Database memory id");

// The 1–100 page size matches the range noted on DatabaseCommand::List.
constexpr Arg kListArgs[] = {kWorkspaceArg, kProjectArg, kPageSize100Arg, kContinuationTokenArg};

// Datasource and name are required, as the conversion reads them. Either instruction source may be
// added.
constexpr Arg kCreateArgs[] = {
    kWorkspaceArg,
    kProjectArg,
    Arg::option("datasource")
        .value_name("DATASOURCE_ID")
        .required()
        .parser(kNonEmpty)
        .help("Datasource to read (see `datasource list`). Must be in the project's workspace"),
    Arg::option("name").required().parser(kNonEmpty).help("Display name"),
    kInstructionArg,
    kInstructionFileArg,
};

// Shared by `get`, `delete`, `reload` and `generate-instruction`.
constexpr Arg kIdArgs[] = {kWorkspaceArg, kProjectArg, kDatabaseIdArg};

// Every change is optional here, and `prepare_database_command` refuses an update that passes
// none. `--clear-instruction` conflicts with both sources, so the flag and a source never arrive
// together.
constexpr Arg kUpdateArgs[] = {
    kWorkspaceArg,
    kProjectArg,
    kDatabaseIdArg,
    Arg::option("name").parser(kNonEmpty).help("New display name"),
    kInstructionArg,
    kInstructionFileArg,
    Arg::flag("clear_instruction")
        .conflicts_with("instruction instruction_file")
        .help("Remove the saved instruction (sends an empty one)"),
};

// These names must match the strings `database_command_from_arg_matches` compares,
// `generate-instruction` included. A name missing there ends in its unrecognized-subcommand error.
constexpr Command kSubcommands[] = {
    Command("list")
        .about("List the database memories in a project")
        .long_about("List the database memories in a project.\n\n`instruction` is not included "
                    "in list items; use `get` to read it.")
        .args(kListArgs)
        .groups(kProjectGroups),
    Command("create")
        .about("Add a workspace datasource to a project as a database memory")
        .args(kCreateArgs)
        .groups(kInstructionGroups),
    Command("get")
        .about("Get a database memory, including its instruction")
        .args(kIdArgs)
        .groups(kProjectGroups),
    Command("update")
        .about("Update a database memory's name or instruction")
        .long_about("Update a database memory's name or instruction.\n\nOnly the flags you pass "
                    "are sent. The datasource cannot be changed.")
        .args(kUpdateArgs)
        .groups(kInstructionGroups),
    Command("delete")
        .about("Remove a database memory from a project")
        .long_about("Remove a database memory from a project.\n\nThe datasource is kept. There "
                    "is no confirmation prompt. The server reports success for an id that does "
                    "not exist, too.")
        .args(kIdArgs)
        .groups(kProjectGroups),
    Command("reload")
        .about("Refresh the database's schema and table metadata")
        .args(kIdArgs)
        .groups(kProjectGroups),
    Command("generate-instruction")
        .about("Draft an instruction for a database memory. Nothing is saved")
        .long_about(
            "Draft an instruction for a database memory. Nothing is saved.\n\n"
            "Prints `{\"instruction\": \"...\"}`. To keep the draft, capture it, and only save "
            "it if that worked:\n\n"
            "draft=$(tessavorin project database generate-instruction --project P DB \\ | jq "
            "-er .instruction) \\ && tessavorin project database update --project P DB "
            "--instruction \"$draft\"\n\n"
            "`jq -e` fails when there is no draft, so a failed generation never reaches "
            "`update`.")
        .args(kIdArgs)
        .groups(kProjectGroups),
};

// Reached through the `database` entry's builder under `project`. Static storage keeps the
// returned reference valid.
constexpr Command kDatabase = Command("database").subcommands(kSubcommands);

}  // namespace

const args::Command& build_project_database_commands() { return kDatabase; }

}  // namespace tessavorin

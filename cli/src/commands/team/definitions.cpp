// The definitions of the `team` subcommands.

#include "commands/team/team_command.hpp"
#include "tree/text_parsers.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;

// One trimming parser shared by every text option in this file.
constexpr auto kTrimmed = args::with<parse_trimmed_text>();

// `rename` takes a required name and an optional idempotency key.
constexpr Arg kRenameArgs[] = {
    Arg::option("name").required().parser(kTrimmed).help("New display name"),
    Arg::option("idempotency_key")
        .parser(kTrimmed)
        .help("Retrying with the same value replays the first result"),
};

// Through `.needs`, passing `--api-key-name` without `--issue-api-key` is a usage error. Without a
// key name the default named in the help text applies.
constexpr Arg kCreateArgs[] = {
    Arg::option("name").required().parser(kTrimmed).help("Display name of the new team"),
    Arg::flag("issue_api_key")
        .help("Also create an owner API key in the new team and print it once"),
    Arg::option("api_key_name")
        .parser(kTrimmed)
        .needs("issue_api_key")
        .help("Display name of that key. Defaults to the team name plus \" API key\""),
    Arg::option("idempotency_key")
        .parser(kTrimmed)
        .help("Retrying with the same value replays the first result instead of creating a "
              "second team"),
};

// `--confirm` is the only argument and it is required. The handler compares it with the team that
// the service reports before anything is deleted.
constexpr Arg kDeleteArgs[] = {
    Arg::option("confirm")
        .value_name("TEAM_ID")
        .required()
        .parser(kTrimmed)
        .help("The id of the team being deleted, as `team get` reports it"),
};

// `new_owner_principal_id` is typed as `--to`. Like delete, this command needs `--confirm` to
// repeat the current team id.
constexpr Arg kTransferOwnershipArgs[] = {
    Arg::option("new_owner_principal_id")
        .long_name("to")
        .value_name("PRINCIPAL_ID")
        .required()
        .parser(kTrimmed)
        .help("Principal id of the new owner (from `member list`)"),
    Arg::option("confirm")
        .value_name("TEAM_ID")
        .required()
        .parser(kTrimmed)
        .help("The id of this team, as `team get` reports it"),
    Arg::option("idempotency_key")
        .parser(kTrimmed)
        .help("Retrying with the same value replays the first result"),
};

// `get` takes no arguments. `update` is an alias of `rename`, so both names reach the same
// subcommand.
constexpr Command kSubcommands[] = {
    Command("get").about("Show the team this API key belongs to"),
    Command("rename")
        .aliases("update")
        .about("Rename the team. Only the team owner may do this")
        .args(kRenameArgs),
    Command("create")
        .about("Create a new org team owned by you. It counts toward your team limit")
        .long_about("Create a new org team owned by you. It counts toward your team limit.\n\n"
                    "The current key stays in its own team. To act in the new one, ask for an "
                    "owner key with --issue-api-key: it is printed exactly once.")
        .args(kCreateArgs),
    Command("delete")
        .about("PERMANENTLY delete this org team. Owner only; irreversible")
        .long_about("PERMANENTLY delete this org team. Owner only; irreversible.\n\nEvery API key "
                    "of the team — including the one running this command — stops working at "
                    "once, and a paid subscription is cancelled first. Personal teams cannot be "
                    "deleted.\n\n--confirm must repeat the id `team get` reports; the command "
                    "reads the team first and refuses on a mismatch.")
        .args(kDeleteArgs),
    Command("transfer-ownership")
        .about("Hand this org team to another member. Owner only")
        .long_about("Hand this org team to another member. Owner only.\n\nThe new owner must be "
                    "an active human member. You become an admin and lose every owner-only "
                    "power, including getting it back yourself.\n\n--confirm must repeat the id "
                    "`team get` reports; the command reads the team first and refuses on a "
                    "mismatch.")
        .args(kTransferOwnershipArgs),
};

// The root of the `team` tree, returned by reference from build_team_commands.
constexpr Command kTeam = Command("team").subcommands(kSubcommands);

}  // namespace

const args::Command& build_team_commands() { return kTeam; }

}  // namespace tessavorin

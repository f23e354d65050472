// The definitions of the `integration` subcommands. Limits named in the help texts (name
// length, dataset count) are the handler's checks, not the parser's.

#include <cstdint>
#include <string_view>

#include "commands/integration/integration_command.hpp"
#include "tree/paging_args.hpp"
#include "tree/text_parsers.hpp"
#include "tree/wait_args.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;
using args::Group;

// The default of `--timeout` (seconds), as the engine reads it: shown in help and parsed as if
// typed when the option is left out.
constexpr std::string_view kDefaultWaitTimeoutSecs = "120";

// This is the parser behind most text options. `card_template_id` and `credentials_env` have no
// parser and take their values as given.
constexpr auto kTrimmed = args::with<parse_trimmed_text>();

// These four channel names match the rows of the credentials field table, and `one_of` refuses any
// other value.
constexpr args::PossibleValue kChannels[] = {
    {"dingtalk"}, {"wecom"}, {"feishu"}, {"slack"}};

// A required positional shared by get, update and delete.
constexpr Arg kIdArg = Arg::positional("id")
                           .required()
                           .value_name("ID")
                           .parser(kTrimmed)
                           .help("Integration id (from `integration list`)");

// Used by update and delete. Create declares its own idempotency option with a longer help text.
constexpr Arg kIdempotencyReplayArg = Arg::option("idempotency_key")
                                          .value_name("IDEMPOTENCY_KEY")
                                          .parser(kTrimmed)
                                          .help("Retrying with the same value replays the first "
                                                "result");

// A repeatable option: every occurrence adds its comma-separated pieces, each trimmed and not
// empty.
constexpr Arg repeated(std::string_view id, std::string_view long_name,
                       std::string_view value_name) {
  // With append and a comma delimiter, `--dataset a,b --dataset c` yields a, b and c, each piece
  // going through `kTrimmed`.
  return Arg::option(id)
      .long_name(long_name)
      .value_name(value_name)
      .append()
      .delimiter(',')
      .parser(kTrimmed);
}

// The credential sources: at most one, none required (what happens without one is the
// handler's decision).
constexpr Arg kCredentialsEnvArg = Arg::option("credentials_env")
                                       .value_name("VAR")
                                       .help("Read the credentials JSON from this environment "
                                             "variable");
// A flag, so it carries no value; its help describes the terminal case, where the user is asked
// without echo.
constexpr Arg kCredentialsStdinArg =
    Arg::flag("credentials_stdin")
        .help("Read the credentials JSON from standard input. At a terminal, asks without echo "
              "instead");
// Uses the path parser rather than `kTrimmed`.
constexpr Arg kCredentialsFileArg = Arg::option("credentials_file")
                                        .value_name("PATH")
                                        .parser(args::path())
                                        .help("Read the credentials JSON from this file");
// The group names its members as one space-separated list of argument ids. Create and update both
// attach it.
constexpr Group kCredentialsSourceGroups[] = {
    Group("credentials_source", "credentials_env credentials_stdin credentials_file"),
};

// Takes the shared wait flag with help text specific to integrations.
constexpr Arg kIntegrationWaitArg =
    kWaitArg.help("Poll until the status leaves `pending`, and fail if it ends in `error`, "
                  "naming its `status_error_code`");
// The timeout must be at least 1. When left out, "120" is parsed as if typed, so the handler
// always receives a value.
constexpr Arg kIntegrationTimeoutArg =
    kTimeoutArg.parser(args::at_least<std::uint64_t>(1))
        .default_value(kDefaultWaitTimeoutSecs)
        .help("Seconds to keep polling. Only meaningful with `--wait`. Giving up leaves the "
              "integration as it is; follow it with `integration get`");

// Shown in the long help of create and update only. The JSON examples list each channel's two
// field names.
constexpr std::string_view kCredentialsAfterHelp =
    "Credentials: a JSON object of the platform's own fields, read from\n"
    "--credentials-env VAR, --credentials-stdin or --credentials-file PATH (never\n"
    "from the command line):\n"
    "  dingtalk  {\"appKey\": \"...\", \"appSecret\": \"...\"}\n"
    "  feishu    {\"appId\": \"...\", \"appSecret\": \"...\"}\n"
    "  slack     {\"botToken\": \"xoxb-...\", \"appToken\": \"xapp-...\"}\n"
    "  wecom     {\"botId\": \"...\", \"secret\": \"...\"}\n"
    "`create` needs both fields. `update` takes only the ones that change, e.g.\n"
    "{\"appSecret\": \"...\"} to rotate a secret; the bot itself (appKey, appId,\n"
    "botId, or the Slack workspace) cannot change.\n"
    "\n"
    "Example:\n"
    "  export SLACK_BOT='{\"botToken\":\"xoxb-...\",\"appToken\":\"xapp-...\"}'\n"
    "  tessavorin im create --channel slack --name Help --agent <agent-id> \\\n"
    "      --read-write-project <project-id> --credentials-env SLACK_BOT --wait";

// This `--workspace` has no default. Leaving it out lists every manageable workspace instead of
// using the remembered one.
constexpr Arg kListArgs[] = {
    Arg::option("workspace")
        .value_name("WORKSPACE")
        .parser(kTrimmed)
        .help("Only this workspace's integrations. Not taken from `workspace use`: without it, "
              "every workspace you may manage is listed"),
    Arg::option("agent")
        .value_name("AGENT_ID")
        .parser(kTrimmed)
        .help("Only integrations answered by this agent"),
    kPageSize100Arg.help("Number of items per page (1–100)"),
    kContinuationTokenArg,
};

constexpr Arg kGetArgs[] = {kIdArg};

// Channel, name, agent and read-write project are required; the rest are optional. The 1–255 name
// limit and 64-dataset limit in the help are enforced by the handler.
constexpr Arg kCreateArgs[] = {
    Arg::option("channel").required().value_name("CHANNEL").parser(args::one_of(kChannels)).help(
        "IM platform"),
    Arg::option("workspace")
        .value_name("WORKSPACE")
        .parser(kTrimmed)
        .help("Workspace the integration belongs to; cannot change later. Defaults to the "
              "workspace remembered by `workspace use`"),
    Arg::option("name")
        .required()
        .value_name("NAME")
        .parser(kTrimmed)
        .help("Display name (1–255 characters)"),
    Arg::option("agent")
        .required()
        .value_name("AGENT_ID")
        .parser(kTrimmed)
        .help("Agent that answers messages sent to the bot (from `agent list`)"),
    Arg::option("read_write_project")
        .required()
        .value_name("PROJECT_ID")
        .parser(kTrimmed)
        .help("Project that memories extracted from IM conversations are written to (from "
              "`project list`, in the same workspace). Anyone who can message the bot can add "
              "to it"),
    repeated("read_only_projects", "read-only-project", "PROJECT_ID")
        .help("Additional project searched read-only. Repeat, or separate with commas, for "
              "several"),
    repeated("datasets", "dataset", "DATASET_ID")
        .help("Open-data dataset the agent may use (from `opendata list`; at most 64). Repeat, "
              "or separate with commas, for several"),
    Arg::option("daily_message_limit")
        .value_name("DAILY_MESSAGE_LIMIT")
        .parser(args::at_least<std::int64_t>(0))
        .help("Messages handled per day; 0 or absent = unlimited"),
    Arg::option("card_template_id")
        .value_name("TEMPLATE_ID")
        .help("DingTalk only: AI card template id, to stream replies into an interactive card"),
    kCredentialsEnvArg,
    kCredentialsStdinArg,
    kCredentialsFileArg,
    Arg::option("idempotency_key")
        .value_name("IDEMPOTENCY_KEY")
        .parser(kTrimmed)
        .help("Retrying with the same value replays the first result instead of connecting a "
              "second time. Credential values are not compared"),
    kIntegrationWaitArg,
    kIntegrationTimeoutArg,
};

// Apart from the id, every option is optional and only the ones given change. conflicts_with pairs
// each replacement list with its `no_` flag, and `--enable` with `--disable`.
constexpr Arg kUpdateArgs[] = {
    kIdArg,
    Arg::option("name").value_name("NAME").parser(kTrimmed).help("New display name"),
    Arg::option("agent")
        .value_name("AGENT_ID")
        .parser(kTrimmed)
        .help("Switch the answering agent; ongoing conversations start over"),
    Arg::option("read_write_project")
        .value_name("PROJECT_ID")
        .parser(kTrimmed)
        .help("New project for extracted memories"),
    repeated("read_only_projects", "read-only-project", "PROJECT_ID")
        .conflicts_with("no_read_only_projects")
        .help("Replace the read-only projects with these"),
    Arg::flag("no_read_only_projects").help("Remove every read-only project"),
    repeated("datasets", "dataset", "DATASET_ID")
        .conflicts_with("no_datasets")
        .help("Replace the datasets with these"),
    Arg::flag("no_datasets").help("Remove every dataset"),
    Arg::option("daily_message_limit")
        .value_name("DAILY_MESSAGE_LIMIT")
        .parser(args::at_least<std::int64_t>(0))
        .help("Messages handled per day; 0 = unlimited"),
    Arg::option("card_template_id")
        .value_name("TEMPLATE_ID")
        .help("DingTalk only: AI card template id; \"\" goes back to plain messages"),
    Arg::flag("enable")
        .conflicts_with("disable")
        .help("Connect the bot again after --disable. Enabling an integration that is already "
              "enabled starts no reconnection"),
    Arg::flag("disable").help("Disconnect the bot, keeping everything else"),
    kCredentialsEnvArg,
    kCredentialsStdinArg,
    kCredentialsFileArg,
    kIdempotencyReplayArg,
    kIntegrationWaitArg,
    kIntegrationTimeoutArg,
};

// Delete takes the id and, optionally, the replay key.
constexpr Arg kDeleteArgs[] = {kIdArg, kIdempotencyReplayArg};

// Each command name here must equal a name tested in the conversion function. A name with no
// branch there ends in its unrecognized-subcommand error.
constexpr Command kSubcommands[] = {
    Command("list")
        .about("List the integrations in the workspaces you may manage, newest first. "
               "Credentials are never returned")
        .args(kListArgs),
    Command("get")
        .about("Get one integration. Its `status` goes pending → connected or error; "
               "`status_error_code` says why")
        .args(kGetArgs),
    Command("create")
        .about("Connect a bot to an agent. DingTalk, Feishu and Slack credentials are verified "
               "with the platform before anything is saved; WeCom's are checked by connecting, "
               "so follow the status (or pass --wait). A bot can be connected only once")
        .after_long_help(kCredentialsAfterHelp)
        .args(kCreateArgs)
        .groups(kCredentialsSourceGroups),
    Command("update")
        .about("Change an integration. Only the flags given change. Credentials not given are "
               "kept; give only the values that change to rotate a secret. The bot's identifier "
               "cannot change: delete and recreate instead")
        .after_long_help(kCredentialsAfterHelp)
        .args(kUpdateArgs)
        .groups(kCredentialsSourceGroups),
    Command("delete")
        .about("Disconnect the bot and delete the integration with its conversation mappings. "
               "Conversation history is kept. There is no confirmation prompt")
        .args(kDeleteArgs),
};

}  // namespace

const args::Command& build_integration_commands() {
  // Built once as a static constexpr value, so every call returns a reference to the same command
  // tree.
  static constexpr Command kGroup = Command("integration").subcommands(kSubcommands);
  return kGroup;
}

}  // namespace tessavorin

// The definitions of the `agent` subcommands, `agent version` and `agent task` included.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "commands/agent/agent_command.hpp"
#include "support/text.hpp"
#include "tree/value_enums.hpp"
#include "tree/paging_args.hpp"
#include "tree/structured_parsers.hpp"
#include "tree/text_parsers.hpp"
#include "tree/workspace_arg.hpp"

namespace tessavorin {

// Examples: "  +42 " trims to "+42", loses the plus, and gives `of(42)`. "LaTeSt" gives
// `latest()`. "+" is empty after the plus is removed and is refused. "-1" and "++1" are refused at
// their first non-digit, since only one leading plus is removed.
std::expected<VersionSelector, std::string> parse_version_selector(std::string_view text) {
  // The message quotes the text as typed, before trimming.
  auto refuse = [&] {
    return std::unexpected(fmt::format("expected `latest` or a version number, found `{}`", text));
  };
  auto word = text::trim(text);
  if (text::equals_ignore_ascii_case(word, "latest")) return VersionSelector::latest();
  if (word.starts_with('+')) word.remove_prefix(1);
  if (word.empty()) return refuse();
  std::uint64_t number = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return refuse();
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // This test keeps `number*10+digit` at or below `UINT64_MAX` without overflowing. For example,
    // "18446744073709551615" is accepted: at the last digit 5, the number 1844674407370955161 is
    // not above (MAX−5)/10 = 1844674407370955161. "…616" is refused, since (MAX−6)/10 =
    // 1844674407370955160.
    if (number > (UINT64_MAX - digit) / 10) return refuse();
    number = number * 10 + digit;
  }
  return VersionSelector::of(number);
}

namespace {

using args::Arg;
using args::Command;

// The argument id stays `name_fuzzy`, which is what `list_options` reads, while the user types
// `--name`.
constexpr Arg kNameFuzzyArg =
    Arg::option("name_fuzzy").long_name("name").help("Fuzzy filter by agent name (partial match)");

// `--workspace` of the commands that act on an agent bound in a workspace.
constexpr Arg kBoundWorkspaceArg = workspace_arg<"Workspace the agent is bound in">();

// Also reused by `agent version list`, in part, and by `agent bindings`. The ids must stay in step
// with `list_options`.
constexpr Arg kListArgs[] = {kPageSizeArg, kContinuationTokenArg, kNameFuzzyArg};

// No option here is marked required, so a bare `agent create` parses. `config` is parsed as a
// path.
constexpr Arg kCreateArgs[] = {
    Arg::option("name").help("Agent display name"),
    Arg::option("custom_id").help("Caller-defined unique external id"),
    Arg::option("description").help("Optional description"),
    Arg::option("model").help("Model identifier (e.g. `claude-sonnet-4-20250514`)"),
    Arg::option("system_prompt").help("Agent instruction prompt"),
    Arg::option("config")
        .value_name("FILE")
        .parser(args::path())
        .help("JSON file holding the full request body"),
};

// When the flag is set, the positional `id` holds a custom id instead of an agent id.
constexpr Arg kGetArgs[] = {
    Arg::positional("id").required().help("Agent id (or custom_id when `--by-custom-id` is set)"),
    Arg::flag("by_custom_id").help("Treat the positional argument as a caller-defined custom_id"),
};

// Unlike `create`, this offers no `model` or `system_prompt` flags.
constexpr Arg kUpdateArgs[] = {
    Arg::positional("id").required().help("Agent id"),
    Arg::option("name").help("New display name"),
    Arg::option("description").help("New description"),
    Arg::option("config")
        .value_name("FILE")
        .parser(args::path())
        .help("JSON file holding identity fields (use this to set `metadata`)"),
};

constexpr Arg kDeleteArgs[] = {
    Arg::positional("id").required().help("Agent id"),
};

// `custom_id` is trimmed by `parse_trimmed_text`, `name` is checked by `parse_display_name`, and
// `metadata` is parsed into the `MetadataMap` that the conversion reads. All of this happens
// before conversion.
constexpr Arg kForkArgs[] = {
    Arg::positional("id").required().help("Id of the agent to copy"),
    Arg::option("custom_id")
        .required()
        .parser(args::with<parse_trimmed_text>())
        .help("Caller-defined unique id for the copy"),
    Arg::option("name")
        .parser(args::with<parse_display_name>())
        .help("Display name of the copy (1\u2013255 characters). Defaults to the source's name "
              "followed by ` (copy)`"),
    Arg::option("metadata")
        .value_name("JSON")
        .parser(args::with<parse_json_object_arg>())
        .help("Metadata for the copy as a JSON object of strings, e.g. '{\"team\":\"core\"}'"),
};

// `from_version` is parsed into a `VersionSelector` at parse time, so "latest", "3" or "+3" are
// accepted, and any other word fails before any handler runs.
constexpr Arg kVersionCreateArgs[] = {
    Arg::positional("id").required().help("Agent id"),
    Arg::option("model").help("Model identifier"),
    Arg::option("system_prompt").help("Agent instruction prompt"),
    Arg::option("config")
        .value_name("FILE")
        .parser(args::path())
        .help("JSON file holding the version configuration"),
    Arg::option("from_version")
        .value_name("latest|N")
        .parser(args::with<parse_version_selector>())
        .help("Start from an existing version and apply overrides on top")
        .long_help("Start from an existing version and apply overrides on top.\n\nOverrides "
                   "replace whole top-level keys; nested objects are not merged. Without this "
                   "flag only the values you supply are sent."),
};

// Combines a required `id` with the shared paging options, which `version_command` reads as
// `page_size` and `continuation_token`.
constexpr Arg kVersionListArgs[] = {
    Arg::positional("id").required().help("Agent id"),
    kPageSizeArg,
    kContinuationTokenArg,
};

// The number is parsed as an unsigned 64-bit integer, to match
// `required<std::uint64_t>("version")` in the conversion.
constexpr Arg kVersionGetArgs[] = {
    Arg::positional("id").required().help("Agent id"),
    Arg::positional("version")
        .required()
        .parser(args::integer<std::uint64_t>())
        .help("Version number"),
};

// These three names are the strings `version_command` compares against.
constexpr Command kVersionSubcommands[] = {
    Command("create").about("Create a new configuration version").args(kVersionCreateArgs),
    Command("list").about("List an agent's versions").args(kVersionListArgs),
    Command("get").about("Get one version of an agent").args(kVersionGetArgs),
};

// `bind` and `unbind` each define their own `workspace` argument with their own help text. They
// keep the id `workspace`, which `agent_in_workspace` reads.
constexpr Arg kBindArgs[] = {
    Arg::positional("agent_id").required().help("Agent id to bind"),
    workspace_arg<"Workspace to bind the agent into">(),
};

constexpr Arg kUnbindArgs[] = {
    Arg::positional("agent_id").required().help("Agent id to unbind"),
    workspace_arg<"Workspace to remove the agent from">(),
};

// There is no positional. Besides `workspace`, this reuses the `list` options, so `list_options`
// reads them the same way.
constexpr Arg kBindingsArgs[] = {
    workspace_arg<"Workspace whose bindings to list">(),
    kPageSizeArg,
    kContinuationTokenArg,
    kNameFuzzyArg,
};

constexpr Arg kCardArgs[] = {
    Arg::positional("agent_id").required().help("Agent id (must be bound to the workspace)"),
    kBoundWorkspaceArg,
};

// The parser enforces the conflict between `stream` and `no_wait`. `read_only_projects` is typed
// in the singular as `--read-only-project` and collects each repetition.
constexpr Arg kSendArgs[] = {
    Arg::positional("agent_id")
        .required()
        .help("Agent to talk to (must be bound to the workspace)"),
    Arg::option("text").append().help("Message text. Repeat for several text parts"),
    Arg::option("message_json")
        .value_name("JSON")
        .help("Full A2A message parts as an inline JSON array, for non-text parts"),
    Arg::option("message_file")
        .value_name("PATH")
        .parser(args::path())
        .help("Full A2A message parts read from a JSON file"),
    Arg::option("context")
        .value_name("CONTEXT_ID")
        .help("Continue an existing conversation thread"),
    Arg::option("task")
        .value_name("TASK_ID")
        .help("Reply to a task that stopped in `TASK_STATE_INPUT_REQUIRED`"),
    Arg::flag("stream").conflicts_with("no_wait").help("Print the agent's reply as it is produced"),
    Arg::flag("no_wait")
        .help("Return as soon as the task exists instead of waiting for the answer")
        .long_help("Return as soon as the task exists instead of waiting for the answer.\n\n"
                   "Prints the task as JSON; follow it with `agent task get`."),
    Arg::flag("raw").help("Print the protocol response as JSON instead of the reply text"),
    Arg::option("actor")
        .value_name("ACTOR_ID")
        .help("Actor the message is attributed to (`metadata.tessavorin.actorId`)"),
    Arg::option("project")
        .value_name("PROJECT_ID")
        .help("Project the agent reads from and writes memories to"),
    Arg::option("read_only_projects")
        .long_name("read-only-project")
        .value_name("PROJECT_ID")
        .append()
        .help("Project the agent may read but not write. Repeatable"),
    Arg::flag("skip_memory").help("Do not extract memories from this exchange"),
    Arg::option("metadata_json")
        .value_name("JSON")
        .help("Extra `metadata.tessavorin` keys as a JSON object (e.g. `overrides`)")
        .long_help("Extra `metadata.tessavorin` keys as a JSON object (e.g. `overrides`).\n\n"
                   "Merged under the flags above; a key set both ways is rejected."),
    kBoundWorkspaceArg,
};

// ---- agent task ----

constexpr Arg kAgentOfTaskArg = Arg::positional("agent_id").required().help(
    "Agent that owns the task");
// Shared by every task subcommand except `list`.
constexpr Arg kTaskIdArg = Arg::positional("task_id").required().help("Task id");

// `list` defines its own `agent_id`, with different help but the same id. It also defines its own
// page options: `page_size` is limited to 1 to 100 by a range parser, and the token option is
// `page_token`, not `continuation_token`.
constexpr Arg kTaskListArgs[] = {
    Arg::positional("agent_id").required().help("Agent whose tasks to list"),
    Arg::option("context")
        .value_name("CONTEXT_ID")
        .help("Only tasks in this conversation thread"),
    Arg::option("status")
        .value_name("STATE")
        .help("Only tasks in this state (e.g. `TASK_STATE_WORKING`)"),
    Arg::option("page_size")
        .parser(args::range<std::uint32_t>(1, 100))
        .help("Tasks per page (1\u2013100)"),
    Arg::option("page_token").help("`nextPageToken` from the previous page"),
    Arg::option("after")
        .value_name("TIMESTAMP")
        .help("Only tasks whose status changed after this ISO 8601 instant"),
    Arg::option("history_length")
        .parser(args::integer<std::uint32_t>())
        .help("History messages to include per task"),
    Arg::flag("artifacts").help("Include each task's artifacts"),
    kBoundWorkspaceArg,
};

// `history_length` is an unsigned 32-bit integer, as is the matching option of `list`.
constexpr Arg kTaskGetArgs[] = {
    kAgentOfTaskArg,
    kTaskIdArg,
    Arg::option("history_length")
        .parser(args::integer<std::uint32_t>())
        .help("History messages to include"),
    kBoundWorkspaceArg,
};

// `cancel` needs nothing beyond the agent, the task and the workspace.
constexpr Arg kTaskCancelArgs[] = {kAgentOfTaskArg, kTaskIdArg, kBoundWorkspaceArg};

constexpr Arg kTaskSubscribeArgs[] = {
    kAgentOfTaskArg,
    kTaskIdArg,
    Arg::flag("raw").help("Print each protocol event as one line of JSON instead of the text"),
    kBoundWorkspaceArg,
};

// `rating` is required and parsed through the `FeedbackRating` value table, so only "up" or "down"
// reach the conversion.
constexpr Arg kTaskFeedbackArgs[] = {
    kAgentOfTaskArg,
    kTaskIdArg,
    Arg::option("rating")
        .required()
        .parser(value_enum_parser<FeedbackRating>())
        .help("Thumbs up or down"),
    Arg::option("comment").help("Free-text comment (at most 2000 characters)"),
    kBoundWorkspaceArg,
};

// These names are the strings `agent_task_command_from_arg_matches` compares against.
constexpr Command kTaskSubcommands[] = {
    Command("list").about("List an agent's tasks, newest first").args(kTaskListArgs),
    Command("get").about("Get one task").args(kTaskGetArgs),
    Command("cancel").about("Cancel a running task").args(kTaskCancelArgs),
    Command("subscribe")
        .about("Follow a task's events and print its reply as it is produced")
        .long_about("Follow a task's events and print its reply as it is produced.\n\nThe output "
                    "matches `agent send --stream`: the reply text on stdout, task, context and "
                    "final state on stderr, or one JSON event per line with `--raw`. Use it to "
                    "re-attach to a task started with `send --no-wait`. A task that already "
                    "finished is replayed from the start.")
        .args(kTaskSubscribeArgs),
    Command("feedback").about("Rate a task's result").args(kTaskFeedbackArgs),
};

// Kept as its own constant so that `build_agent_task_commands` and the `agent` group share one
// definition. The about text is attached only to the copy that `kTask.about(...)` places in
// `kSubcommands`.
constexpr Command kTask = args::group("task").subcommands(kTaskSubcommands);

// ---- agent ----

constexpr Command kSubcommands[] = {
    Command("list").about("List agents").args(kListArgs),
    Command("create")
        .about("Create an agent")
        .long_about("Create an agent.\n\nNested configuration (`policies`, `output`, "
                    "`subagents`, `skills`, `metadata`, `capabilities`, `model_settings`, "
                    "`runtime_bindings`) is supplied through `--config`. Scalar flags override "
                    "same-named keys in that file, and unrecognized keys are forwarded to the API "
                    "unchanged.")
        .args(kCreateArgs),
    Command("get").about("Get a single agent by id").args(kGetArgs),
    Command("update")
        .about("Update an agent's identity fields")
        .long_about("Update an agent's identity fields.\n\nAccepts `name`, `description`, and "
                    "`metadata` only; `metadata` replaces the stored object outright. "
                    "Configuration changes require `agent version create`.")
        .args(kUpdateArgs),
    Command("delete")
        .about("Delete an agent")
        .long_about("Delete an agent.\n\nIrreversible: removes the agent, every one of its "
                    "versions, and all of its workspace bindings. There is no confirmation "
                    "prompt.")
        .args(kDeleteArgs),
    Command("fork")
        .about("Copy an agent into a new, independent agent")
        .long_about("Copy an agent into a new, independent agent.\n\nThe copy gets its own id "
                    "and actor and starts from the source's current configuration; editing "
                    "either afterwards does not affect the other. Workspace bindings and metadata "
                    "are not copied. `--custom-id` is required, so running the same fork twice "
                    "conflicts instead of creating a second copy. EXTERNAL agents cannot be "
                    "copied.")
        .args(kForkArgs),
    args::group("version")
        .about("Manage agent configuration versions")
        .subcommands(kVersionSubcommands),
    Command("bind").about("Bind an agent to a workspace").args(kBindArgs),
    Command("unbind")
        .about("Unbind an agent from a workspace")
        .long_about("Unbind an agent from a workspace.\n\nRemoves the binding only; the agent "
                    "definition is left intact.")
        .args(kUnbindArgs),
    Command("bindings").about("List the agents bound to a workspace").args(kBindingsArgs),
    Command("card")
        .about("Show an agent's A2A card: capabilities, protocol bindings, extensions")
        .args(kCardArgs),
    Command("send")
        .about("Send a message to an agent and print its reply")
        .long_about("Send a message to an agent and print its reply.\n\nWaits for the answer by "
                    "default. The reply text goes to stdout; the task and context ids needed to "
                    "continue go to stderr.")
        .args(kSendArgs),
    kTask.about("Inspect, follow, cancel and rate the tasks an agent has run"),
};

// The root command's `agent` entry, holding every subcommand above.
constexpr Command kAgentGroup = Command("agent").subcommands(kSubcommands);

}  // namespace

// Returns a reference to a namespace-scope constant, which stays valid for the whole program.
const args::Command& build_agent_commands() { return kAgentGroup; }

// Returns `kTask` itself, without the about text attached in `kSubcommands`.
const args::Command& build_agent_task_commands() { return kTask; }

}  // namespace tessavorin

// The definitions of the `conversation` subcommands.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "commands/conversation/conversation_command.hpp"
#include "support/text.hpp"
#include "tree/paging_args.hpp"
#include "tree/structured_parsers.hpp"
#include "tree/text_parsers.hpp"
#include "tree/value_enums.hpp"
#include "tree/wait_args.hpp"
#include "tree/workspace_arg.hpp"

namespace tessavorin {

// Delegates to parse_keyed_pair, passing the wording it uses in errors. For "a = b=c" the key is
// "a" and the value " b=c", since only the first "=" splits.
std::expected<std::pair<std::string, std::string>, std::string> parse_metadata_pair(
    std::string_view text) {
  return parse_keyed_pair(text, "key=value", "metadata key");
}

namespace {

using args::Arg;
using args::Command;

// The default of `message append --timeout` (seconds to keep polling with `--wait`), as the
// engine reads it: shown in help and parsed as if typed when the option is left out.
constexpr std::string_view kDefaultAppendTimeoutSecs = "600";

// Shared by create and append. append() collects every occurrence, so repeated --metadata options
// accumulate in order instead of replacing one another.
constexpr Arg kMetadataArg = Arg::option("metadata")
                                 .value_name("KEY=VALUE")
                                 .append()
                                 .parser(args::with<parse_metadata_pair>())
                                 .help("Metadata entry, repeatable (`--metadata key=value`)");

// `--workspace` of the subcommands that address one conversation.
constexpr Arg kOwnerWorkspaceArg = workspace_arg<"Workspace id that owns the conversation">();
// Shared by get, cook-status, fact-actions and consumed-messages. delete declares its own id with
// plain wording because it takes no --by-custom-id.
constexpr Arg kIdArg = Arg::positional("id").required().help(
    "Conversation id (or custom_id when `--by-custom-id` is set)");
// Two flags share the name by_custom_id and differ only in help. This one serves get and
// cook-status.
constexpr Arg kByCustomIdArg =
    Arg::flag("by_custom_id").help("Treat the positional argument as a caller-defined custom_id");
// Used where a --message id is also taken, so the help ties the flag to the conversation only.
constexpr Arg kConversationByCustomIdArg =
    Arg::flag("by_custom_id").help("Treat the positional argument as the conversation's custom_id");

// custom_id, project and actors are required. kind defaults to the DIRECT word, so the converter's
// required read of kind succeeds when --kind is left out.
constexpr Arg kCreateArgs[] = {
    workspace_arg<"Workspace id to create the conversation in">(),
    Arg::option("custom_id")
        .required()
        .help("Caller-defined id. Must be unique within the project"),
    Arg::option("project").required().help(
        "Project scope this conversation may read from and write to"),
    Arg::option("name").help("Conversation title"),
    Arg::option("kind")
        .parser(value_enum_parser<ConversationKind>())
        .default_value(value_name(ConversationKind::Direct))
        .help("Whether the conversation is DIRECT or GROUP"),
    Arg::option("actors")
        .value_name("IDS")
        .required()
        .parser(args::with<parse_comma_list>())
        .help("Actors participating in the conversation (comma-separated)")
        .long_help("Actors participating in the conversation (comma-separated).\n\nRequired: the "
                   "API rejects a conversation with no actors."),
    kMetadataArg,
};

// No filter beyond paging: the workspace plus the shared page size and continuation token.
constexpr Arg kListArgs[] = {
    workspace_arg<"Workspace id that owns the conversations">(),
    kPageSizeArg,
    kContinuationTokenArg,
};

// Serves both get and cook-status, so cook-status also accepts --by-custom-id and an owner
// workspace.
constexpr Arg kGetArgs[] = {kOwnerWorkspaceArg, kIdArg, kByCustomIdArg};

constexpr Arg kDeleteArgs[] = {
    kOwnerWorkspaceArg,
    Arg::positional("id").required().help("Conversation id"),
};

// project is required unless actor is given and conflicts with it, while actor is required unless
// project is given, so together exactly one of the two must be passed. page_size has its own range
// parser, so 0 or 101 fail during parsing rather than at the server.
constexpr Arg kFactActionsArgs[] = {
    kOwnerWorkspaceArg,
    kIdArg,
    Arg::option("project")
        .value_name("PROJECT_ID")
        .required_unless("actor")
        .conflicts_with("actor")
        .help("Report changes to this project's memory"),
    Arg::option("actor")
        .value_name("ACTOR_ID")
        .required_unless("project")
        .help("Report changes to this actor's memory"),
    Arg::option("message")
        .value_name("MESSAGE_ID")
        .help("Only the changes drawn from this message (a message id, never a custom_id)"),
    kConversationByCustomIdArg,
    Arg::option("page_size")
        .parser(args::range<std::uint32_t>(1, 100))
        .help("Number of changes per page (1–100)"),
    kContinuationTokenArg,
};

// The conversation may be named by custom id, but --message is required and always a message id.
constexpr Arg kConsumedMessagesArgs[] = {
    kOwnerWorkspaceArg,
    kIdArg,
    Arg::option("message")
        .value_name("MESSAGE_ID")
        .required()
        .help("The message to look up (a message id, never a custom_id)"),
    kConversationByCustomIdArg,
};

// No content option is required here. read_content_blocks decides at run time when content is
// missing or conflicting. The field names differ from the long names: `texts` is --text and
// `parent_message_id` is --parent. The timeout default is filled in as if typed.
constexpr Arg kAppendArgs[] = {
    Arg::positional("conversation").required().help("Conversation id to append to"),
    Arg::option("actor").required().help("Actor sending the message"),
    Arg::option("custom_id")
        .required()
        .help("Caller-defined id. Must be unique within the conversation, and makes a retry "
              "idempotent"),
    Arg::option("texts").long_name("text").value_name("TEXT").append().help(
        "Text content, repeatable; each becomes one TEXT block"),
    Arg::option("content_json").value_name("JSON").help("Content blocks as an inline JSON array"),
    Arg::option("content_file")
        .value_name("PATH")
        .parser(args::path())
        .help("Content blocks read from a JSON file"),
    Arg::option("parent_message_id")
        .long_name("parent")
        .value_name("MESSAGE_ID")
        .help("Message this one replies to. Defaults to the conversation's latest"),
    Arg::option("timestamp").help("Message timestamp (ISO 8601). Defaults to server time"),
    kMetadataArg,
    kWaitArg.help("Poll until the conversation's memory finishes building")
        .long_help("Poll until the conversation's memory finishes building.\n\nNeeds a workspace, "
                   "even with `--parent`: the status lives on a workspace-scoped endpoint. "
                   "`--workspace`, a remembered one from `workspace use`, or TESSAVORIN_WORKSPACE "
                   "all satisfy it.\n\nThe wait covers the whole conversation, not this message "
                   "alone, so a concurrent writer can keep it unfinished."),
    Arg::option("workspace").help(
        "Workspace that owns the conversation. Needed unless --parent is given (to look up the "
        "latest message), and with --wait"),
    kTimeoutArg.default_value(kDefaultAppendTimeoutSecs)
        .help("Seconds to keep polling. Only meaningful with `--wait`")
        .long_help("Seconds to keep polling. Only meaningful with `--wait`.\n\nGiving up does not "
                   "undo the append or stop the processing; both carry on server-side."),
};

// Paging only. The conversation is a required positional and always an id.
constexpr Arg kMessageListArgs[] = {
    Arg::positional("conversation").required().help("Conversation id to list"),
    kPageSizeArg,
    kContinuationTokenArg,
};

// values(1, 100) bounds how many ids may be given, and each is trimmed by parse_trimmed_text.
// Repeated ids are passed on as given.
constexpr Arg kMessageGetArgs[] = {
    Arg::positional("conversation").required().help("Conversation the messages belong to"),
    Arg::positional("message_ids")
        .value_name("MESSAGE_ID")
        .required()
        .values(1, 100)
        .parser(args::with<parse_trimmed_text>())
        .help("Message ids (1–100)"),
};

// The order of these entries has no effect on dispatch; the converter matches by name.
constexpr Command kMessageSubcommands[] = {
    Command("append")
        .about("Append a message to a conversation")
        .long_about(
            "Append a message to a conversation.\n\nContent comes either from one or more "
            "`--text` flags, one `TEXT` block each, or from a JSON array of blocks "
            "(`--content-json` / `--content-file`) for the types `--text` cannot express: "
            "`FILE`, `IMAGE`, `THINKING`, `TOOL_USE`, `TOOL_RESULT`.\n\nAppends to one "
            "conversation are serialized server-side, so two at once leave one caller with a "
            "409. Retrying is safe: the same `--custom-id` returns the message created the first "
            "time instead of duplicating it. After a 409, re-read `message list` and retry with "
            "`--parent` set to the current last message.\n\nThe message is stored the moment "
            "this returns, but the facts drawn from it are extracted in the background. Pass "
            "`--wait` (with `--workspace`) to keep polling until the conversation reports its "
            "memory finished.")
        .args(kAppendArgs),
    Command("list").about("List the messages in a conversation").args(kMessageListArgs),
    Command("get")
        .about("Fetch messages by id")
        .long_about("Fetch messages by id.\n\nPrints them in the order given; a repeated id is "
                    "returned once. Every id must belong to the conversation, or the whole "
                    "request fails.")
        .args(kMessageGetArgs),
};

// Each name here must match a string compared in conversation_command_from_arg_matches. Any name
// without a branch there reaches its unrecognised-subcommand error.
constexpr Command kSubcommands[] = {
    Command("create")
        .about("Create a conversation")
        .long_about(
            "Create a conversation.\n\n`--project` is the scope the conversation may read "
            "context from and write to; the caller needs `mem_add` and `doc_add` on it, and the "
            "API accepts exactly one such project today. It does not decide where the facts "
            "extracted from the conversation end up — the server attributes each of those to an "
            "actor or a project on its own.")
        .args(kCreateArgs),
    Command("list")
        .about("List conversations in a workspace")
        .long_about("List conversations in a workspace.\n\nThe API offers no server-side filter "
                    "here — not by project, not by actor — so this returns the workspace's "
                    "conversations as they come.")
        .args(kListArgs),
    Command("get").about("Get a single conversation").args(kGetArgs),
    Command("delete")
        .about("Permanently delete a conversation and every message in it")
        .long_about("Permanently delete a conversation and every message in it.\n\nThis cannot "
                    "be undone, and the command does not ask for confirmation. The endpoint "
                    "takes a conversation id only; resolve a custom_id with `conversation get "
                    "--by-custom-id` first.")
        .args(kDeleteArgs),
    Command("cook-status")
        .about("Report whether a conversation's memory has finished building")
        .long_about(
            "Report whether a conversation's memory has finished building.\n\nMessages are "
            "stored immediately but turned into memory in the background, so a conversation is "
            "not searchable the moment it is appended to. Poll this to find out when it is — "
            "with a timeout of your own, because not every conversation reaches a finished "
            "state.")
        .args(kGetArgs),
    Command("fact-actions")
        .about("List the facts a conversation added, updated or forgot, newest first")
        .long_about(
            "List the facts a conversation added, updated or forgot, newest first.\n\nAnswers "
            "for one memory at a time: a project's (`--project`) or an actor's (`--actor`). An "
            "agent's memory is the actor's that backs it, so pass the agent's `actor_id`. "
            "Memory is built in the background; an empty list can simply mean nothing has been "
            "processed yet.")
        .args(kFactActionsArgs),
    Command("consumed-messages")
        .aliases("consumed")
        .about("List the messages read in the same extraction batch as one message")
        .long_about(
            "List the messages read in the same extraction batch as one message.\n\nFacts are "
            "drawn from batches of messages, not one message at a time; this shows the context "
            "a message's facts came from, the message itself included, in reading order. Empty "
            "until the message is read.")
        .args(kConsumedMessagesArgs),
    args::group("message")
        .aliases("msg")
        .about("Append and list the messages of a conversation")
        .subcommands(kMessageSubcommands),
};

// The root entry of the group has subcommands only and no arguments of its own.
constexpr Command kConversation = Command("conversation").subcommands(kSubcommands);

}  // namespace

// Returns a reference to a namespace-scope constexpr object, so it stays valid for the whole run.
const args::Command& build_conversation_commands() { return kConversation; }

}  // namespace tessavorin

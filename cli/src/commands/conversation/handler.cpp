// `run_conversation_command`: the login comes first (so a missing one is reported before any
// argument problem), then one subcommand; every subcommand but `message` acts in a workspace.

#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/conversations/conversations.hpp"
#include "commands/conversation/conversation_command.hpp"
#include "commands/conversation/message.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "support/overloaded.hpp"

namespace tessavorin {

namespace {
using Cmd = ConversationCommand;
}  // namespace

// Runs one parsed conversation command. The client setup is built before the variant is visited,
// so a failed login ends the command before any subcommand argument is looked at. Each branch then
// resolves its own workspace and makes its own request. The message branch is the exception: it
// passes the whole setup on.
Result<void> run_conversation_command(ConversationCommand command,
                                      std::optional<std::string> profile,
                                      std::optional<std::string> base_url) {
  // Both global options are moved in here and used nowhere else. The returned setup owns the
  // client that every branch below uses.
  const auto setup =
      TRY(client_and_credentials_from_profile(std::move(profile), std::move(base_url)));
  // The client is a reference into `setup`, which outlives the whole visit, so every lambda can
  // capture it by reference.
  const ApiClient& client = setup.client;

  return std::visit(
      Overloaded{
          [&](Cmd::Create& create) -> Result<void> {
            // The optional `--workspace` value goes to `setup.workspace`, which falls back when it
            // is absent. A failure is returned as is, with no context added.
            const auto workspace = TRY(setup.workspace(create.workspace));
            // The body is built with its metadata absent (the trailing nullopt). The kind enum
            // becomes its name string through `value_name`.
            ConversationCreate body{
                std::move(create.custom_id), std::string(value_name(create.kind)),
                std::move(create.project),   std::move(create.name),
                std::move(create.actors),    std::nullopt};
            // Metadata is filled in only when pairs were given, so no `--metadata` leaves the
            // field absent rather than sending an empty map.
            if (!create.metadata.empty()) body.metadata = metadata_map(create.metadata);
            return print_result(create_conversation(client, workspace, body),
                                "create conversation");
          },
          [&](Cmd::List& list) -> Result<void> {
            const auto workspace = TRY(setup.workspace(list.workspace));
            // Both the page size and the token are passed as given and may be absent.
            const ConversationPaging paging{list.page_size, std::move(list.continuation_token)};
            return print_result(list_conversations(client, workspace, paging),
                                "list conversations");
          },
          [&](Cmd::Get& get) -> Result<void> {
            // The three parts of the target are bound by reference: the workspace option, the
            // positional id, and whether that id is a custom id.
            const auto& [workspace_arg, id, by_custom_id] = get.target;
            const auto workspace = TRY(setup.workspace(workspace_arg));
            // The flag picks between two lookups that return the same type, so one `print_result`
            // call serves both.
            auto conversation = by_custom_id ? get_conversation_by_custom_id(client, workspace, id)
                                             : get_conversation(client, workspace, id);
            return print_result(std::move(conversation), fmt::format("get conversation `{}`", id));
          },
          [&](Cmd::Delete& del) -> Result<void> {
            const auto workspace = TRY(setup.workspace(del.workspace));
            // Only a failure matters here, wrapped with the id. Success writes one plain text line
            // instead of JSON.
            TRY(with_context(delete_conversation(client, workspace, del.id),
                             fmt::format("delete conversation `{}`", del.id)));
            return write_stdout(fmt::format("deleted conversation {}\n", del.id));
          },
          [&](Cmd::CookStatus& cook) -> Result<void> {
            const auto& [workspace_arg, id, by_custom_id] = cook.target;
            const auto workspace = TRY(setup.workspace(workspace_arg));
            // The same id-or-custom-id choice as `get`, against the cook status endpoints.
            auto status = by_custom_id ? get_cook_status_by_custom_id(client, workspace, id)
                                       : get_cook_status(client, workspace, id);
            return print_result(std::move(status),
                                fmt::format("get cook status of conversation `{}`", id));
          },
          [&](Cmd::FactActions& actions) -> Result<void> {
            const auto& [workspace_arg, id, by_custom_id] = actions.target;
            const auto workspace = TRY(setup.workspace(workspace_arg));
            // The command line lets exactly one of --project and --actor through.
            const bool project_owner = actions.project.has_value();
            // The fields are, in order: whether the owner is the project, the owner's value (an
            // absent actor becomes an empty string through `value_or`), the message filter, the
            // custom id flag, and the nested paging.
            FactActionQuery query{
                project_owner,
                project_owner ? std::move(*actions.project) : std::move(actions.actor).value_or(""),
                std::move(actions.message),
                by_custom_id,
                {actions.page_size, std::move(actions.continuation_token)}};
            return print_result(list_fact_actions(client, workspace, id, query),
                                fmt::format("list fact changes of conversation `{}`", id));
          },
          [&](Cmd::ConsumedMessages& consumed) -> Result<void> {
            const auto& [workspace_arg, id, by_custom_id] = consumed.target;
            const auto workspace = TRY(setup.workspace(workspace_arg));
            // Unlike `get`, the custom id choice is passed down as a flag rather than made by
            // calling a different function.
            return print_result(
                list_consumed_messages(client, workspace, id, consumed.message, by_custom_id),
                fmt::format("list messages read with `{}` in conversation `{}`", consumed.message,
                            id));
          },
          [&](ConversationMessageCommand& message) {
            // No workspace is resolved here. The message command gets the setup and the real
            // clock, which paces `append --wait`.
            return run_message_command(setup, std::move(message), real_clock());
          },
      },
      command.command);
}

}  // namespace tessavorin

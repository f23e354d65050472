// `conversation message`: the messages endpoints take the conversation id alone, so `list` and
// `get` never resolve a workspace; `append` does only to look up the latest message or to wait.

#include "commands/conversation/message.hpp"

#include <fmt/format.h>

#include "api/conversations/conversations.hpp"
#include "commands/conversation/content.hpp"
#include "commands/conversation/wait.hpp"
#include "output/json_output.hpp"
#include "support/overloaded.hpp"

namespace tessavorin {

namespace {

using MessageCmd = ConversationMessageCommand;

// The workspace `append` needs: for the latest-message lookup when no parent is given, and for
// polling the cook status with `--wait`. Each failure says which of the two needed it.
Result<std::string> append_workspace(const ClientSetup& setup, const MessageCmd::Append& append) {
  auto workspace = setup.workspace(append.workspace);
  if (workspace) return workspace;
  return std::unexpected(std::move(workspace).error().context(
      append.parent_message_id
          ? "--wait needs a workspace to poll the conversation's cook status"
          : "appending after the conversation's latest message needs a workspace to look that "
            "message up; name it with --parent <MESSAGE_ID> to skip the lookup"));
}

Result<void> run_append(const ClientSetup& setup, MessageCmd::Append& append, Clock& clock) {
  const ApiClient& client = setup.client;
  const std::string& conversation = append.conversation;
  AppendMessageRequest request{
      append.actor,
      append.custom_id,
      TRY(read_content_blocks(append.texts, append.content_json, append.content_file)),
      append.parent_message_id,
      append.timestamp,
      std::nullopt};
  if (!append.metadata.empty()) request.metadata = metadata_map(append.metadata);

  std::optional<std::string> workspace;
  if (!append.parent_message_id || append.wait) workspace = TRY(append_workspace(setup, append));
  if (!append.parent_message_id) {
    const auto current = TRY(
        with_context(get_conversation(client, *workspace, conversation),
                     fmt::format("look up the latest message in conversation `{}`", conversation)));
    if (auto latest = record::get_string(current, "current_message_id")) {
      request.parent_message_id = std::string(*latest);
    }
  }

  const auto message =
      TRY(with_context(append_message(client, conversation, request),
                       fmt::format("append message to conversation `{}`", conversation)));
  // Printed (and flushed) before any waiting, so the message is out even when the wait fails.
  TRY(print_json_value(message));
  if (!append.wait) return {};
  return wait_for_conversation_memory(client, *workspace, conversation, append.timeout, clock);
}

}  // namespace

MetadataMap metadata_map(const MetadataPairs& pairs) {
  MetadataMap map;
  for (const auto& [key, value] : pairs) map.insert_or_assign(key, value);
  return map;
}

Result<void> run_message_command(const ClientSetup& setup, ConversationMessageCommand command,
                                 Clock& clock) {
  const ApiClient& client = setup.client;
  return std::visit(
      Overloaded{
          [&](MessageCmd::Append& append) { return run_append(setup, append, clock); },
          [&](MessageCmd::List& list) -> Result<void> {
            const ConversationPaging paging{list.page_size, std::move(list.continuation_token)};
            return print_result(
                list_messages(client, list.conversation, paging),
                fmt::format("list messages of conversation `{}`", list.conversation));
          },
          [&](MessageCmd::Get& get) -> Result<void> {
            return print_result(batch_get_messages(client, get.conversation, get.message_ids),
                                fmt::format("get messages of conversation `{}`", get.conversation));
          },
      },
      command.command);
}

}  // namespace tessavorin

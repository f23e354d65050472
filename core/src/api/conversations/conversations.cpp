/*
 * Turns conversation, message and fact-action calls into HTTP requests. Helpers here build each
 * path, query and JSON body, and the shared get_and_decode, send_and_decode and api_delete calls
 * send it and decode the reply with the header's schema. Workspace calls hang below
 * conversation_path, with cook-status, fact-actions and consumed-messages added as further
 * segments, while message calls use a path keyed by the conversation id alone. The custom-id
 * variants reuse the same item path and only add the by_custom_id query. Each POST is first built
 * with api_post, and TRY returns its error before anything is sent.
 */
#include "api/conversations/conversations.hpp"

#include <fmt/format.h>

#include "api/common/calls.hpp"
#include "client/paging.hpp"
#include "client/path.hpp"
#include "client/request.hpp"

namespace tessavorin {

namespace {

// The query that makes the service read an item path's id segment as a custom id.
QueryPairs by_custom_id_query(bool by_custom_id) {
  // False yields no pair at all, so plain-id calls send no by_custom_id key rather than "false".
  if (!by_custom_id) return {};
  return {{"by_custom_id", "true"}};
}

// The conversation segment is encoded once, inside conversation_path, whether it holds an id or a
// custom id; the suffix is a literal.
std::string cook_status_path(std::string_view workspace, std::string_view conversation) {
  return conversation_path(workspace, conversation) + "/cook-status";
}

// There is no workspace segment here: the path is keyed by the conversation id alone, encoded as
// one segment.
std::string messages_path(std::string_view conversation) {
  return fmt::format("/api/v3/conversations/{}/messages", encode_path_segment(conversation));
}

// page_query appends to the list it is given, so a paging with neither member set gives an empty
// query.
QueryPairs paging_query(const ConversationPaging& paging) {
  QueryPairs query;
  page_query(query, paging.page_size, paging.continuation_token);
  return query;
}

}  // namespace

std::string conversations_path(std::string_view workspace) {
  return fmt::format("/api/v3/workspaces/{}/memories/conversations",
                     encode_path_segment(workspace));
}

std::string conversation_path(std::string_view workspace, std::string_view conversation) {
  return fmt::format("{}/{}", conversations_path(workspace), encode_path_segment(conversation));
}

// The single project becomes a one-element rw_project_ids array, e.g. project "p1" gives ["p1"].
// actor_ids is always written, so an empty list is sent too, while name and metadata appear only
// when set.
record::Json conversation_create_body(const ConversationCreate& create) {
  record::Json body = record::Json::object();
  body["custom_id"] = create.custom_id;
  body["kind"] = create.kind;
  body["rw_project_ids"] = record::Json::array({create.project});
  if (create.name) body["name"] = *create.name;
  body["actor_ids"] = create.actor_ids;
  if (create.metadata) write_string_metadata_field(body, *create.metadata);
  return body;
}

record::Json append_message_body(const AppendMessageRequest& request) {
  record::Json body = record::Json::object();
  body["actor_id"] = request.actor_id;
  body["custom_id"] = request.custom_id;
  // Content is copied before its keys are sorted, so the caller's request stays unchanged.
  record::Json content = request.content;
  record::sort_keys(content);
  body["content"] = std::move(content);
  // An absent parent is written as an explicit null, unlike timestamp and metadata below, which
  // are left out when unset.
  body["parent_message_id"] =
      request.parent_message_id ? record::Json(*request.parent_message_id) : record::Json(nullptr);
  if (request.timestamp) body["timestamp"] = *request.timestamp;
  if (request.metadata) write_string_metadata_field(body, *request.metadata);
  return body;
}

CoreResult<record::Json> list_conversations(const ApiClient& client, std::string_view workspace,
                                            const ConversationPaging& paging) {
  return get_and_decode(client, conversations_path(workspace), kConversationList,
                        paging_query(paging));
}

CoreResult<record::Json> create_conversation(const ApiClient& client, std::string_view workspace,
                                             const ConversationCreate& create) {
  auto request =
      TRY(api_post(client, conversations_path(workspace), conversation_create_body(create)));
  return send_and_decode(client, std::move(request), kConversation);
}

CoreResult<record::Json> get_conversation(const ApiClient& client, std::string_view workspace,
                                          std::string_view conversation) {
  return get_and_decode(client, conversation_path(workspace, conversation), kConversation);
}

CoreResult<record::Json> get_conversation_by_custom_id(const ApiClient& client,
                                                       std::string_view workspace,
                                                       std::string_view custom_id) {
  // The custom id goes where the id segment would, and by_custom_id=true tells the service to read
  // that segment as a custom id.
  return get_and_decode(client, conversation_path(workspace, custom_id), kConversation,
                        by_custom_id_query(true));
}

CoreResult<void> delete_conversation(const ApiClient& client, std::string_view workspace,
                                     std::string_view conversation) {
  return api_delete(client, conversation_path(workspace, conversation));
}

CoreResult<record::Json> get_cook_status(const ApiClient& client, std::string_view workspace,
                                         std::string_view conversation) {
  return get_and_decode(client, cook_status_path(workspace, conversation), kCookStatus);
}

CoreResult<record::Json> get_cook_status_by_custom_id(const ApiClient& client,
                                                      std::string_view workspace,
                                                      std::string_view custom_id) {
  return get_and_decode(client, cook_status_path(workspace, custom_id), kCookStatus,
                        by_custom_id_query(true));
}

CoreResult<record::Json> list_fact_actions(const ApiClient& client, std::string_view workspace,
                                           std::string_view conversation,
                                           const FactActionQuery& query) {
  // Pairs go in a fixed order: owner_type, owner_id, message_id when given, by_custom_id when set,
  // then paging. owner_id is sent even when empty.
  QueryPairs pairs;
  pairs.emplace_back("owner_type", query.project_owner ? "project" : "actor");
  pairs.emplace_back("owner_id", query.owner_id);
  if (query.message_id) pairs.emplace_back("message_id", *query.message_id);
  for (auto& pair : by_custom_id_query(query.by_custom_id)) pairs.push_back(std::move(pair));
  page_query(pairs, query.paging.page_size, query.paging.continuation_token);
  return get_and_decode(client, conversation_path(workspace, conversation) + "/fact-actions",
                        kFactActionList, pairs);
}

CoreResult<record::Json> list_consumed_messages(const ApiClient& client, std::string_view workspace,
                                                std::string_view conversation,
                                                std::string_view message_id, bool by_custom_id) {
  // message_id is always the first pair, followed by by_custom_id only when it is set.
  QueryPairs pairs{{"message_id", std::string(message_id)}};
  for (auto& pair : by_custom_id_query(by_custom_id)) pairs.push_back(std::move(pair));
  return get_and_decode(client, conversation_path(workspace, conversation) + "/consumed-messages",
                        kConsumedMessages, pairs);
}

CoreResult<record::Json> list_messages(const ApiClient& client, std::string_view conversation,
                                       const ConversationPaging& paging) {
  return get_and_decode(client, messages_path(conversation), kMessageList, paging_query(paging));
}

CoreResult<record::Json> append_message(const ApiClient& client, std::string_view conversation,
                                        const AppendMessageRequest& request) {
  auto post = TRY(api_post(client, messages_path(conversation), append_message_body(request)));
  return send_and_decode(client, std::move(post), kMessage);
}

CoreResult<record::Json> batch_get_messages(const ApiClient& client, std::string_view conversation,
                                            const std::vector<std::string>& message_ids) {
  record::Json body = record::Json::object();
  // The ids travel under entry_ids exactly as given, with duplicates and order kept.
  body["entry_ids"] = message_ids;
  auto request = TRY(api_post(client, messages_path(conversation) + "/batch-get", body));
  return send_and_decode(client, std::move(request), kMessages);
}

}  // namespace tessavorin

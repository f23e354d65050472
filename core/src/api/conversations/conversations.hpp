#pragma once
// Conversations of a workspace and their messages: the records the service returns about them
// and the calls that read, create, list and delete them.
//
// A decoded record is already the printable value: `print_json_value` of one gives the
// command's output. The records are read from JSON objects only (no array form).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/common/body.hpp"
#include "client/api_client.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// One conversation: every key always prints (an absent text or `metadata` as null, an absent
// list as []); unknown members are dropped. `metadata` holds texts only.
inline constexpr record::Field kConversationFields[] = {
    record::required("id", record::kString),
    record::optional("name", record::kString, record::Absent::Null),
    record::optional("kind", record::kString, record::Absent::Null),
    record::optional("custom_id", record::kString, record::Absent::Null),
    record::defaulted("rw_project_ids", record::array_of(record::Kind::String)),
    record::defaulted("actor_ids", record::array_of(record::Kind::String)),
    record::optional("current_message_id", record::kString, record::Absent::Null),
    record::optional("metadata", record::map_of(record::Kind::String), record::Absent::Null),
    record::optional("created_at", record::kString, record::Absent::Null),
    record::optional("updated_at", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kConversation{"Conversation", kConversationFields};

// Whether a conversation's memory has finished building: `cook_finished` reads false when
// absent (null is refused); `conversation_id` prints null when absent.
inline constexpr record::Field kCookStatusFields[] = {
    record::optional("conversation_id", record::kString, record::Absent::Null),
    record::defaulted("cook_finished", record::kBool),
};
inline constexpr record::RecordSchema kCookStatus{"CookStatus", kCookStatusFields};

// One change a conversation made to a memory's facts; absent fields are left out, unknown
// members kept.
inline constexpr record::Field kFactActionFields[] = {
    record::optional("event", record::kString),
    record::optional("history_id", record::kString),
    record::optional("fact_id", record::kString),
    record::optional("old_fact", record::kString),
    record::optional("new_fact", record::kString),
    record::optional("changed_at", record::kString),
};
inline constexpr record::RecordSchema kFactAction{"FactAction", kFactActionFields,
                                                  record::Unknown::Keep};

// One message: only an absent `agent_id` is left out, every other absent field prints null;
// `content` is a list of JSON objects (printed with sorted keys), [] when absent; unknown
// members kept.
inline constexpr record::Field kMessageFields[] = {
    record::required("id", record::kString),
    record::defaulted("content", record::array_of(record::Kind::Object)),
    record::optional("conversation_id", record::kString, record::Absent::Null),
    record::optional("sequence_no", record::kI64, record::Absent::Null),
    record::optional("actor_id", record::kString, record::Absent::Null),
    record::optional("agent_id", record::kString),
    record::optional("actor_type", record::kString, record::Absent::Null),
    record::optional("timestamp", record::kString, record::Absent::Null),
    record::optional("metadata", record::map_of(record::Kind::String), record::Absent::Null),
    record::optional("created_at", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kMessage{"Message", kMessageFields, record::Unknown::Keep};

// One message of an extraction batch; absent fields are left out, unknown members kept.
inline constexpr record::Field kConsumedMessageFields[] = {
    record::optional("message_id", record::kString),
    record::optional("custom_id", record::kString),
    record::optional("sequence_no", record::kI64),
};
inline constexpr record::RecordSchema kConsumedMessage{"ConsumedMessage", kConsumedMessageFields,
                                                       record::Unknown::Keep};

// Pages: `items` ([] when absent), `total` and `continuation_token`. Conversation and message
// pages print the last two as null when absent; the fact-action page leaves them out.
template <const record::RecordSchema& Item, record::Absent PagingAbsent>
inline constexpr record::Field kConversationPageFields[] = {
    record::defaulted("items", record::array_of(Item)),
    record::optional("total", record::kU64, PagingAbsent),
    record::optional("continuation_token", record::kString, PagingAbsent),
};
inline constexpr record::RecordSchema kConversationList{
    "ConversationList", kConversationPageFields<kConversation, record::Absent::Null>};
inline constexpr record::RecordSchema kMessageList{
    "MessageList", kConversationPageFields<kMessage, record::Absent::Null>};
inline constexpr record::RecordSchema kFactActionList{
    "FactActionList", kConversationPageFields<kFactAction, record::Absent::Omit>};

// The bare-array replies: consumed messages and the batch-get of messages.
inline constexpr record::Type kConsumedMessages = record::array_of(kConsumedMessage);
inline constexpr record::Type kMessages = record::array_of(kMessage);

// The collection of a workspace's conversations, and one conversation in it; every id is one
// encoded path segment.
std::string conversations_path(std::string_view workspace);
std::string conversation_path(std::string_view workspace, std::string_view conversation);

// Paging of the lists; each member is sent only when given.
struct ConversationPaging {
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> continuation_token;
};

struct ConversationCreate {
  std::string custom_id;
  std::string kind;  // "DIRECT" or "GROUP"
  std::string project;
  std::optional<std::string> name;
  std::vector<std::string> actor_ids;
  std::optional<MetadataMap> metadata;
};

// The memory whose fact changes are listed, and the filters of that list.
struct FactActionQuery {
  bool project_owner = false;  // the owner is a project, else an actor
  std::string owner_id;
  std::optional<std::string> message_id;
  bool by_custom_id = false;
  ConversationPaging paging;
};

struct AppendMessageRequest {
  std::string actor_id;
  std::string custom_id;
  record::Json content = record::Json::array();  // the content blocks, each a JSON object
  std::optional<std::string> parent_message_id;  // sent as null when absent
  std::optional<std::string> timestamp;
  std::optional<MetadataMap> metadata;
};

// The compact bodies, members in the order the service documents.
record::Json conversation_create_body(const ConversationCreate& create);
record::Json append_message_body(const AppendMessageRequest& request);

// None of these calls adds a context of its own; the command names the operation.

CoreResult<record::Json> list_conversations(const ApiClient& client, std::string_view workspace,
                                            const ConversationPaging& paging);
CoreResult<record::Json> create_conversation(const ApiClient& client, std::string_view workspace,
                                             const ConversationCreate& create);
CoreResult<record::Json> get_conversation(const ApiClient& client, std::string_view workspace,
                                          std::string_view conversation);
// The conversation whose caller-defined custom id this is (`by_custom_id=true`).
CoreResult<record::Json> get_conversation_by_custom_id(const ApiClient& client,
                                                       std::string_view workspace,
                                                       std::string_view custom_id);
// DELETE of one conversation; the reply's `data` is dropped.
CoreResult<void> delete_conversation(const ApiClient& client, std::string_view workspace,
                                     std::string_view conversation);
CoreResult<record::Json> get_cook_status(const ApiClient& client, std::string_view workspace,
                                         std::string_view conversation);
CoreResult<record::Json> get_cook_status_by_custom_id(const ApiClient& client,
                                                      std::string_view workspace,
                                                      std::string_view custom_id);
CoreResult<record::Json> list_fact_actions(const ApiClient& client, std::string_view workspace,
                                           std::string_view conversation,
                                           const FactActionQuery& query);
// The messages read in the same extraction batch as `message_id`, in reading order.
CoreResult<record::Json> list_consumed_messages(const ApiClient& client, std::string_view workspace,
                                                std::string_view conversation,
                                                std::string_view message_id, bool by_custom_id);

// The messages of a conversation, addressed by its id alone (no workspace).
CoreResult<record::Json> list_messages(const ApiClient& client, std::string_view conversation,
                                       const ConversationPaging& paging);
CoreResult<record::Json> append_message(const ApiClient& client, std::string_view conversation,
                                        const AppendMessageRequest& request);
// The messages with these ids, sent in the order given, repeats included.
CoreResult<record::Json> batch_get_messages(const ApiClient& client, std::string_view conversation,
                                            const std::vector<std::string>& message_ids);

}  // namespace tessavorin

#pragma once
// Chat-bot integrations: the record the administration API returns, the bodies of a creation
// and of an update, and the calls on "/admin/v1/integrations".
//
// The bot's credentials travel only in request bodies, under the member `credentials`, which
// the trace and every error detail redact whole; the service never returns them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/api_client.hpp"
#include "client/page.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

inline constexpr std::string_view kIntegrationsPath = "/admin/v1/integrations";

// `card_template_id` (left out when none), then the other members sorted by key.
inline constexpr record::Field kIntegrationSettingsFields[] = {
    record::optional("card_template_id", record::kString),
};
inline constexpr record::RecordSchema kIntegrationSettings{
    "IntegrationSettings", kIntegrationSettingsFields, record::Unknown::Keep, false};

// One integration, printed in this order. The two id lists print null when none;
// `status_error` and `status_error_code` are left out when none. `status` is "pending",
// "connected" or "error", but any text is kept as received.
inline constexpr record::Field kIntegrationFields[] = {
    record::required("id", record::kString),
    record::required("channel", record::kString),
    record::required("name", record::kString),
    record::required("agent_id", record::kString),
    record::required("workspace_id", record::kString),
    record::required("read_write_project_id", record::kString),
    record::optional("read_only_project_ids", record::array_of(record::Kind::String),
                     record::Absent::Null),
    record::optional("dataset_ids", record::array_of(record::Kind::String), record::Absent::Null),
    record::required("external_app_id", record::kString),
    record::required("credentials_configured", record::kBool),
    record::required("settings", record::nested(kIntegrationSettings)),
    record::required("daily_message_limit", record::kI64),
    record::required("enabled", record::kBool),
    record::required("status", record::kString),
    record::optional("status_error", record::kString),
    record::optional("status_error_code", record::kString),
    record::required("created_at", record::kI64),
    record::required("updated_at", record::kI64),
};
inline constexpr record::RecordSchema kIntegration{"Integration", kIntegrationFields,
                                                   record::Unknown::Keep, false};

// The `data` of the list: `items`, `total` only when sent, `continuation_token` (null when
// none).
inline constexpr const record::RecordSchema& kIntegrationPage = kPage<kIntegration>;

// The bot's credentials: the chat platform's field names and their texts, in key order.
using BotCredentials = std::map<std::string, std::string>;

// The settings a request body sets: only the card template (the empty text means plain
// messages).
struct IntegrationSettings {
  std::optional<std::string> card_template_id;
};

// Members that a creation and an update both carry, each written only when given.
struct IntegrationFields {
  std::optional<std::string> name;
  std::optional<std::string> agent_id;
  std::optional<std::string> read_write_project_id;
  std::optional<std::vector<std::string>> read_only_project_ids;  // [] removes them all
  std::optional<std::vector<std::string>> dataset_ids;            // [] removes them all
  std::optional<std::int64_t> daily_message_limit;                // 0 = unlimited
  std::optional<IntegrationSettings> settings;
};

// A creation: every field of IntegrationFields that a creation needs is set by the caller.
struct NewIntegration {
  std::string channel;
  std::string workspace_id;
  IntegrationFields fields;
  BotCredentials credentials;
};

// An update: only what is given changes.
struct IntegrationUpdate {
  IntegrationFields fields;
  std::optional<bool> enabled;
  std::optional<BotCredentials> credentials;  // only the fields that change

  bool changes_nothing() const;
};

// Adds the member "settings": an object holding `card_template_id` when present, else {}.
void write_integration_settings(record::Json& body, const IntegrationSettings& settings);

// `channel`, `workspace_id`, `name`, `agent_id`, `read_write_project_id`, then
// `read_only_project_ids`, `dataset_ids`, `daily_message_limit` and `settings` when given, then
// `credentials` with its keys in ascending order.
record::Json new_integration_body(const NewIntegration& integration);
// `name`, `agent_id`, `read_write_project_id`, `read_only_project_ids`, `dataset_ids`,
// `daily_message_limit`, `settings`, `enabled`, `credentials`: each only when given.
record::Json integration_update_body(const IntegrationUpdate& update);

// The path of one integration: the collection, "/" and the id as one encoded segment.
std::string integration_path(std::string_view id);

// The query of a list page, each pair only when given: `page_size`, `continuation_token`,
// `workspace_id`, `agent_id`.
struct IntegrationListQuery {
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> continuation_token;
  std::optional<std::string> workspace_id;  // none: every workspace the caller may manage
  std::optional<std::string> agent_id;
};

// The calls. Each returns the decoded record (ready to print) or the pipeline's error; none
// adds a context. An idempotency key is sent as "Idempotency-Key" only when given.
CoreResult<record::Json> list_integrations(const ApiClient& client,
                                           const IntegrationListQuery& query);
CoreResult<record::Json> get_integration(const ApiClient& client, std::string_view id);
CoreResult<record::Json> create_integration(const ApiClient& client,
                                            const NewIntegration& integration,
                                            const std::optional<std::string>& idempotency_key);
CoreResult<record::Json> update_integration(const ApiClient& client, std::string_view id,
                                            const IntegrationUpdate& update,
                                            const std::optional<std::string>& idempotency_key);
// DELETE; the reply's data is dropped.
CoreResult<void> delete_integration(const ApiClient& client, std::string_view id,
                                    const std::optional<std::string>& idempotency_key);

}  // namespace tessavorin

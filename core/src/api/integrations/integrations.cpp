/*
 * Turns integration requests into paths and JSON bodies and hands them to the shared call helpers,
 * which send each request and decode the reply against kIntegration or kIntegrationPage. Creation
 * and update bodies both go through write_fields, which writes only the optional members that are
 * set. Creation then always adds credentials, while an update adds enabled and credentials only
 * when they are given. Every call that names one integration builds its path with
 * integration_path.
 */
#include "api/integrations/integrations.hpp"

#include <fmt/format.h>

#include "api/common/calls.hpp"
#include "api/common/headers.hpp"
#include "client/path.hpp"
#include "client/paging.hpp"

namespace tessavorin {

namespace {

// Each member is written only when its optional holds a value, so an update that leaves name unset
// sends no name at all. An id list that is set but empty is still written, as [].
void write_fields(record::Json& body, const IntegrationFields& fields) {
  if (fields.name) body["name"] = *fields.name;
  if (fields.agent_id) body["agent_id"] = *fields.agent_id;
  if (fields.read_write_project_id) body["read_write_project_id"] = *fields.read_write_project_id;
  if (fields.read_only_project_ids) body["read_only_project_ids"] = *fields.read_only_project_ids;
  if (fields.dataset_ids) body["dataset_ids"] = *fields.dataset_ids;
  if (fields.daily_message_limit) body["daily_message_limit"] = *fields.daily_message_limit;
  // Settings given with no card template still write "settings": {}, because
  // write_integration_settings always adds the object.
  if (fields.settings) write_integration_settings(body, *fields.settings);
}

// A std::map iterates in ascending key order, so the object's members follow it.
void write_credentials(record::Json& body, const BotCredentials& credentials) {
  // An empty map still writes "credentials": {}.
  record::Json object = record::Json::object();
  for (const auto& [key, value] : credentials) object[key] = value;
  body["credentials"] = std::move(object);
}

}  // namespace

// Reports an update in which no optional is set. A set optional counts even when its value is
// empty: credentials holding an empty map, or settings with no card template, make this false.
bool IntegrationUpdate::changes_nothing() const {
  const auto& f = fields;
  return !f.name && !f.agent_id && !f.read_write_project_id && !f.read_only_project_ids &&
         !f.dataset_ids && !f.daily_message_limit && !f.settings && !enabled && !credentials;
}

void write_integration_settings(record::Json& body, const IntegrationSettings& settings) {
  record::Json object = record::Json::object();
  if (settings.card_template_id) object["card_template_id"] = *settings.card_template_id;
  body["settings"] = std::move(object);
}

record::Json new_integration_body(const NewIntegration& integration) {
  record::Json body = record::Json::object();
  // Channel and workspace are plain strings, so they are always written, even when empty;
  // credentials follow the fields and are also always written, even as an empty map.
  body["channel"] = integration.channel;
  body["workspace_id"] = integration.workspace_id;
  write_fields(body, integration.fields);
  write_credentials(body, integration.credentials);
  return body;
}

record::Json integration_update_body(const IntegrationUpdate& update) {
  record::Json body = record::Json::object();
  write_fields(body, update.fields);
  // enabled = false is written as false; only an unset optional leaves the member out.
  if (update.enabled) body["enabled"] = *update.enabled;
  if (update.credentials) write_credentials(body, *update.credentials);
  return body;
}

std::string integration_path(std::string_view id) {
  // For id "ab" this gives "/admin/v1/integrations/ab".
  return fmt::format("{}/{}", kIntegrationsPath, encode_path_segment(id));
}

CoreResult<record::Json> list_integrations(const ApiClient& client,
                                           const IntegrationListQuery& query) {
  QueryPairs pairs;
  // page_query adds the paging pairs first, so the workspace and agent filters follow them in this
  // order.
  page_query(pairs, query.page_size, query.continuation_token);
  if (query.workspace_id) pairs.emplace_back("workspace_id", *query.workspace_id);
  if (query.agent_id) pairs.emplace_back("agent_id", *query.agent_id);
  return get_and_decode(client, kIntegrationsPath, kIntegrationPage, pairs);
}

CoreResult<record::Json> get_integration(const ApiClient& client, std::string_view id) {
  return get_and_decode(client, integration_path(id), kIntegration);
}

CoreResult<record::Json> create_integration(const ApiClient& client,
                                            const NewIntegration& integration,
                                            const std::optional<std::string>& idempotency_key) {
  return send_json_body(client, Method::Post, kIntegrationsPath,
                        idempotency_header(idempotency_key), new_integration_body(integration),
                        kIntegration);
}

CoreResult<record::Json> update_integration(const ApiClient& client, std::string_view id,
                                            const IntegrationUpdate& update,
                                            const std::optional<std::string>& idempotency_key) {
  // The PATCH carries only what integration_update_body wrote, so an update for which
  // changes_nothing is true sends {}.
  return send_json_body(client, Method::Patch, integration_path(id),
                        idempotency_header(idempotency_key), integration_update_body(update),
                        kIntegration);
}

CoreResult<void> delete_integration(const ApiClient& client, std::string_view id,
                                    const std::optional<std::string>& idempotency_key) {
  return api_delete(client, integration_path(id), idempotency_header(idempotency_key));
}

}  // namespace tessavorin

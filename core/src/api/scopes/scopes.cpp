/*
 * Turns an `AccessScopeUpdate` into the JSON body of a scope replacement, and wraps the two calls
 * of a guarded update. `get_with_etag` reads a scope record together with its ETag.
 * `put_access_scope` then sends the replacement, with that ETag as If-Match when the caller passes
 * it.
 */
#include "api/scopes/scopes.hpp"

#include "api/common/calls.hpp"
#include "api/common/headers.hpp"
#include "client/envelope.hpp"
#include "client/send.hpp"

namespace tessavorin {

namespace {

// Only `id` is always written; each optional member appears only when set, so an instance with
// just an id becomes {"id": ...}. `shadowed_actions` is never copied into the body.
record::Json instance_body(const ScopeInstanceInput& instance) {
  record::Json out = record::Json::object();
  out["id"] = instance.id;
  if (instance.workspace_id) out["workspace_id"] = *instance.workspace_id;
  if (instance.actions) out["actions"] = *instance.actions;
  if (instance.via_permission_level) out["via_permission_level"] = *instance.via_permission_level;
  return out;
}

}  // namespace

record::Json scope_set_body(const AccessScopeUpdate& update) {
  record::Json scopes = record::Json::array();
  for (const auto& entry : update.scopes) {
    record::Json out = record::Json::object();
    out["resource_type"] = entry.resource_type;
    out["mode"] = entry.mode;
    // An absent list leaves `instances` out, while an empty vector still writes "instances": [].
    if (entry.instances) {
      record::Json instances = record::Json::array();
      for (const auto& instance : *entry.instances) instances.push_back(instance_body(instance));
      out["instances"] = std::move(instances);
    }
    scopes.push_back(std::move(out));
  }
  record::Json body = record::Json::object();
  body["reason"] = update.reason;
  body["scopes"] = std::move(scopes);
  return body;
}

CoreResult<RecordWithEtag> get_with_etag(const ApiClient& client, std::string_view path,
                                         const record::RecordSchema& schema) {
  auto request = TRY(api_request(client, Method::Get, path));
  auto reply = TRY(send_with_retry(client, std::move(request)));
  // The header is taken before the reply is moved into `read_api_response` on the next line.
  auto etag = reply.printable_header("ETag");
  const auto judged = TRY(read_api_response(std::move(reply)));
  // Any failure while judging or decoding returns an error, and the ETag read above is discarded
  // with it.
  return RecordWithEtag{TRY(decode_api_data(judged, schema)), std::move(etag)};
}

CoreResult<record::Json> put_access_scope(const ApiClient& client, std::string_view path,
                                          const AccessScopeUpdate& update,
                                          const std::optional<std::string>& if_match,
                                          const record::RecordSchema& schema) {
  return send_json_body(client, Method::Put, path, optional_header(kIfMatch, if_match),
                        scope_set_body(update), schema);
}

}  // namespace tessavorin

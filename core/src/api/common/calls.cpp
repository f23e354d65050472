/*
 * Implements the shared call shapes declared in calls.hpp. Enveloped calls go through `send_api`
 * and then `decode_api_data`, which reads the reply's `data`. Plain-JSON calls go through
 * `send_with_retry` and `read_json_response`, which read the whole body. The schema overloads wrap
 * the table with `record::nested` and delegate to the type overloads. Each step is wrapped in
 * `TRY`, so a failure to build or send returns its error before any decoding.
 */
#include "api/common/calls.hpp"

#include <utility>

#include "client/send.hpp"

namespace tessavorin {

CoreResult<record::Json> send_and_decode(const ApiClient& client, RequestBuilder request,
                                         const record::Type& type, SecretMembers secret_members) {
  // `secret_members` goes with the send, so the members it names are kept out of the trace and the
  // error texts.
  const auto reply = TRY(send_api(client, std::move(request), secret_members));
  return decode_api_data(reply, type);
}

CoreResult<record::Json> send_and_decode(const ApiClient& client, RequestBuilder request,
                                         const record::RecordSchema& schema,
                                         SecretMembers secret_members) {
  return send_and_decode(client, std::move(request), record::nested(schema), secret_members);
}

CoreResult<void> send_ignoring_data(const ApiClient& client, RequestBuilder request) {
  // The reply is still judged, so an error reply fails the call; only its data is dropped.
  TRY(send_api(client, std::move(request)));
  return {};
}

CoreResult<record::Json> get_and_decode(const ApiClient& client, std::string_view path,
                                        const record::Type& type, const QueryPairs& query) {
  const auto reply = TRY(api_get(client, path, query));
  return decode_api_data(reply, type);
}

CoreResult<record::Json> get_and_decode(const ApiClient& client, std::string_view path,
                                        const record::RecordSchema& schema,
                                        const QueryPairs& query) {
  return get_and_decode(client, path, record::nested(schema), query);
}

CoreResult<ApiReply> api_get(const ApiClient& client, std::string_view path,
                             const QueryPairs& query, const HeaderList& extra) {
  auto request = TRY(api_request(client, Method::Get, path, extra));
  // An empty pair list adds no query string.
  request.query(query);
  return send_api(client, std::move(request));
}

CoreResult<void> api_delete(const ApiClient& client, std::string_view path,
                            const HeaderList& extra) {
  // `TRY` sits inside the argument, so when the request cannot be built the function returns
  // before `send_ignoring_data` is called.
  return send_ignoring_data(client, TRY(api_request(client, Method::Delete, path, extra)));
}

CoreResult<ApiReply> api_delete_with_reason(const ApiClient& client, std::string_view path,
                                            const std::optional<std::string>& reason,
                                            const HeaderList& extra) {
  auto request = TRY(api_request(client, Method::Delete, path, extra));
  // With no reason, the DELETE goes out without any query pair.
  if (reason) request.query({{"reason", *reason}});
  return send_api(client, std::move(request));
}

CoreResult<record::Json> send_json_body(const ApiClient& client, Method method,
                                        std::string_view path, const HeaderList& extra,
                                        const record::Json& body,
                                        const record::RecordSchema& schema) {
  auto request = TRY(api_request(client, method, path, extra));
  // The body is sent in the member order the caller built it; unlike `json_body_request`, its keys
  // are not sorted.
  request.json(body);
  return send_and_decode(client, std::move(request), schema);
}

CoreResult<RequestBuilder> json_body_request(const ApiClient& client, Method method,
                                             std::string_view path, record::Json body) {
  auto request = TRY(api_request(client, method, path));
  // `body` is taken by value, so sorting changes only this copy. The sort orders the members of
  // every object, whatever its depth.
  record::sort_keys(body);
  request.json(body);
  return request;
}

CoreResult<RequestBuilder> post_json_body(const ApiClient& client, std::string_view path,
                                          record::Json body) {
  return json_body_request(client, Method::Post, path, std::move(body));
}

CoreResult<record::Json> api_get_value(const ApiClient& client, std::string_view path,
                                       const QueryPairs& query, const HeaderList& extra) {
  auto request = TRY(api_request(client, Method::Get, path, extra));
  request.query(query);
  // These plain-JSON endpoints use `send_with_retry` rather than `send_api`, and their replies are
  // read whole rather than through the envelope's `data`.
  auto reply = TRY(send_with_retry(client, std::move(request)));
  return read_json_response(std::move(reply));
}

CoreResult<record::Json> api_post_value(const ApiClient& client, std::string_view path,
                                        const record::Json& body, const HeaderList& extra) {
  // `api_post` builds the POST with the body and extra headers; a failure to build returns before
  // any send.
  auto request = TRY(api_post(client, path, body, extra));
  auto reply = TRY(send_with_retry(client, std::move(request)));
  return read_json_response(std::move(reply));
}

}  // namespace tessavorin

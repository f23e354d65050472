#include "api/common/calls.hpp"

#include <utility>

#include "client/paging.hpp"
#include "client/request.hpp"
#include "client/send.hpp"

namespace tessavorin {

CoreResult<record::Json> send_and_decode(const ApiClient& client, RequestBuilder request,
                                         const record::Type& type) {
  const auto reply = TRY(send_api(client, std::move(request)));
  return decode_api_data(reply, type);
}

CoreResult<record::Json> send_and_decode(const ApiClient& client, RequestBuilder request,
                                         const record::RecordSchema& schema) {
  return send_and_decode(client, std::move(request), record::nested(schema));
}

CoreResult<record::Json> get_and_decode(const ApiClient& client, std::string_view path,
                                        const record::RecordSchema& schema,
                                        const QueryPairs& query) {
  const auto reply = TRY(api_get(client, path, query));
  return decode_api_data(reply, schema);
}

CoreResult<record::Json> send_json_body(const ApiClient& client, Method method,
                                        std::string_view path, const HeaderList& extra,
                                        const record::Json& body,
                                        const record::RecordSchema& schema) {
  auto request = TRY(api_request(client, method, path, extra));
  request.json(body);
  return send_and_decode(client, std::move(request), schema);
}

CoreResult<ApiReply> api_delete_with_reason(const ApiClient& client, std::string_view path,
                                            const std::optional<std::string>& reason,
                                            const HeaderList& extra) {
  auto request = TRY(api_request(client, Method::Delete, path, extra));
  if (reason) request.query({{"reason", *reason}});
  return send_api(client, std::move(request));
}

CoreResult<RequestBuilder> json_body_request(const ApiClient& client, Method method,
                                             std::string_view path, record::Json body) {
  auto request = TRY(api_request(client, method, path));
  record::sort_keys(body);
  request.json(body);
  return request;
}

CoreResult<RequestBuilder> post_json_body(const ApiClient& client, std::string_view path,
                                          record::Json body) {
  return json_body_request(client, Method::Post, path, std::move(body));
}

}  // namespace tessavorin

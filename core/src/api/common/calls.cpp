#include "api/common/calls.hpp"

#include "client/request.hpp"
#include "client/send.hpp"

namespace tessavorin {

CoreResult<record::Json> send_json_body(const ApiClient& client, Method method,
                                        std::string_view path, const HeaderList& extra,
                                        const record::Json& body,
                                        const record::RecordSchema& schema) {
  auto request = TRY(api_request(client, method, path, extra));
  request.json(body);
  const auto reply = TRY(send_api(client, std::move(request)));
  return decode_api_data(reply, schema);
}

CoreResult<ApiReply> api_delete_with_reason(const ApiClient& client, std::string_view path,
                                            const std::optional<std::string>& reason,
                                            const HeaderList& extra) {
  auto request = TRY(api_request(client, Method::Delete, path, extra));
  if (reason) request.query({{"reason", *reason}});
  return send_api(client, std::move(request));
}

}  // namespace tessavorin

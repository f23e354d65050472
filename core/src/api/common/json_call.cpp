/*
 * Sends an enveloped API call with a JSON body. The request is built with the extra headers, the
 * compact body is attached, and the reply is sent with `send_api` and decoded with
 * `decode_api_data` against the table.
 */
#include "api/common/json_call.hpp"

#include "client/envelope.hpp"
#include "client/request.hpp"
#include "client/send.hpp"

namespace tessavorin {

CoreResult<record::Json> send_json_body(const ApiClient& client, Method method,
                                        std::string_view path, const HeaderList& extra,
                                        const record::Json& body,
                                        const record::RecordSchema& schema) {
  auto request = TRY(api_request(client, method, path, extra));
  request.json(body);
  // A failed send or error reply returns through `TRY` before any decoding.
  const auto reply = TRY(send_api(client, std::move(request)));
  return decode_api_data(reply, schema);
}

}  // namespace tessavorin

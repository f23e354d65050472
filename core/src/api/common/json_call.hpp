#pragma once
// One call of the enveloped API with a JSON body: the path guard, the method, the extra headers
// (such as an optional "Idempotency-Key"), the authorization and the compact body, then the
// reply's `data` decoded against a record's table.
//
//   return send_json_body(client, Method::Patch, thing_path(id),
//                         optional_header(kIdempotencyKey, key), body, kThing);

#include <string_view>

#include "client/api_client.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

CoreResult<record::Json> send_json_body(const ApiClient& client, Method method,
                                        std::string_view path, const HeaderList& extra,
                                        const record::Json& body,
                                        const record::RecordSchema& schema);

}  // namespace tessavorin

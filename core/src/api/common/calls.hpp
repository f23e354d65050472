#pragma once
// Calls of the enveloped API in shapes that administration writes share.
//
// A built request sent, then the reply's `data` decoded against a record's table:
//
//   return send_and_decode(client, std::move(request), kThing);
//
// The same for a GET:
//
//   return get_and_decode(client, thing_path(id), kThing, query);
//
// A JSON body: the path guard, the method, the extra headers (such as an optional
// "Idempotency-Key"), the authorization and the compact body, then the reply's `data` decoded
// against a record's table.
//
//   return send_json_body(client, Method::Patch, thing_path(id),
//                         idempotency_header(key), body, kThing);
//
// A removal whose audit reason travels as the query pair `reason`:
//
//   const auto reply = TRY(api_delete_with_reason(client, path, reason, extra));

#include <optional>
#include <string>
#include <string_view>

#include "client/api_client.hpp"
#include "client/envelope.hpp"
#include "client/request.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

CoreResult<record::Json> send_and_decode(const ApiClient& client, RequestBuilder request,
                                         const record::RecordSchema& schema);
// The same, with `data` decoded as any type (a list of records, say).
CoreResult<record::Json> send_and_decode(const ApiClient& client, RequestBuilder request,
                                         const record::Type& type);

// GET of the path with the query pairs (none: no query string), then the reply's `data`
// decoded against a record's table.
CoreResult<record::Json> get_and_decode(const ApiClient& client, std::string_view path,
                                        const record::RecordSchema& schema,
                                        const QueryPairs& query = {});

CoreResult<record::Json> send_json_body(const ApiClient& client, Method method,
                                        std::string_view path, const HeaderList& extra,
                                        const record::Json& body,
                                        const record::RecordSchema& schema);

// DELETE without body, with the pair `reason` (sent as typed, form-encoded) only when a reason
// is given; the judged reply.
CoreResult<ApiReply> api_delete_with_reason(const ApiClient& client, std::string_view path,
                                            const std::optional<std::string>& reason,
                                            const HeaderList& extra);

// A request whose body is an untyped JSON object (a configuration read from a file, say): the
// path guard, the authorization, then the body as compact JSON with the members of every
// object in ascending byte order of their names, and the content type "application/json".
// Built, not sent: the caller sends it and decodes the reply as its record.
CoreResult<RequestBuilder> json_body_request(const ApiClient& client, Method method,
                                             std::string_view path, record::Json body);
// The same as a POST.
CoreResult<RequestBuilder> post_json_body(const ApiClient& client, std::string_view path,
                                          record::Json body);

}  // namespace tessavorin

#pragma once
// The calls of the service's API, in the shapes every area shares: one helper per shape, so an
// area's call is a path, a body and the record its reply holds.
//
// A built request sent, then the reply's `data` decoded against a record's table:
//
//   return send_and_decode(client, TRY(api_post(client, path, body)), kThing);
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
// A request whose reply is judged but whose `data` is not read:
//
//   return send_ignoring_data(client, std::move(request));
//
// A removal whose audit reason travels as the query pair `reason`:
//
//   const auto reply = TRY(api_delete_with_reason(client, path, reason, extra));

#include <optional>
#include <string>
#include <string_view>

#include "client/api_client.hpp"
#include "client/envelope.hpp"
#include "client/query.hpp"
#include "client/request.hpp"
#include "client/secret_members.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// Sends the request and decodes the reply's `data` against a record's table. `secret_members`
// names the call's own secret members (secret_members.hpp), kept out of the trace and of every
// error text of the call.
CoreResult<record::Json> send_and_decode(const ApiClient& client, RequestBuilder request,
                                         const record::RecordSchema& schema,
                                         SecretMembers secret_members = {});
// The same, with `data` decoded as any type (a list of records, say).
CoreResult<record::Json> send_and_decode(const ApiClient& client, RequestBuilder request,
                                         const record::Type& type,
                                         SecretMembers secret_members = {});

// Sends the request and judges the reply; whatever `data` a successful reply carries is dropped.
CoreResult<void> send_ignoring_data(const ApiClient& client, RequestBuilder request);

// GET of the path with the query pairs (none: no query string), then the reply's `data`
// decoded against a record's table.
CoreResult<record::Json> get_and_decode(const ApiClient& client, std::string_view path,
                                        const record::RecordSchema& schema,
                                        const QueryPairs& query = {});
// The same, with `data` decoded as any type (a list of records, say).
CoreResult<record::Json> get_and_decode(const ApiClient& client, std::string_view path,
                                        const record::Type& type, const QueryPairs& query = {});

// GET with the query pairs and extra headers; the judged reply of the enveloped API.
CoreResult<ApiReply> api_get(const ApiClient& client, std::string_view path,
                             const QueryPairs& query = {}, const HeaderList& extra = {});

// DELETE without body or query, with optional extra headers; the reply's `data` is dropped.
CoreResult<void> api_delete(const ApiClient& client, std::string_view path,
                            const HeaderList& extra = {});

// DELETE without body, with the pair `reason` (sent as typed, form-encoded) only when a reason
// is given; the judged reply.
CoreResult<ApiReply> api_delete_with_reason(const ApiClient& client, std::string_view path,
                                            const std::optional<std::string>& reason,
                                            const HeaderList& extra);

CoreResult<record::Json> send_json_body(const ApiClient& client, Method method,
                                        std::string_view path, const HeaderList& extra,
                                        const record::Json& body,
                                        const record::RecordSchema& schema);

// A request whose body is an untyped JSON object (a configuration read from a file, say): the
// path guard, the authorization, then the body as compact JSON with the members of every
// object in ascending byte order of their names, and the content type "application/json".
// Built, not sent: the caller sends it and decodes the reply as its record.
CoreResult<RequestBuilder> json_body_request(const ApiClient& client, Method method,
                                             std::string_view path, record::Json body);
// The same as a POST.
CoreResult<RequestBuilder> post_json_body(const ApiClient& client, std::string_view path,
                                          record::Json body);

// GET of a plain-JSON endpoint (agent-to-agent calls): the whole body as a JSON value, read by
// `read_json_response`.
CoreResult<record::Json> api_get_value(const ApiClient& client, std::string_view path,
                                       const QueryPairs& query = {}, const HeaderList& extra = {});

// POST of a JSON body (compact, members in the order the value holds them) to a plain-JSON
// endpoint, with optional extra headers: the whole reply as a JSON value, read by
// `read_json_response`.
CoreResult<record::Json> api_post_value(const ApiClient& client, std::string_view path,
                                        const record::Json& body, const HeaderList& extra = {});

}  // namespace tessavorin

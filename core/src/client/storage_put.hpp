#pragma once
// Requests to object storage at a pre-signed URL that the service handed out (the parts of a
// library upload, a skill package). The URL is the credential, so such a request is built apart
// from the API's pipeline: the URL exactly as received (no path guard), only the headers the
// caller sets (never the authorization or any other header of the API, whatever host the URL
// names), only an http or https URL, sent exactly once; its failures never show the URL, and its
// trace line shows it with the pre-signed parameters redacted.
//
//   RequestBuilder put = new_request(client, Method::Put, slot_url);
//   put.header("content-type", "application/zip");
//   put.body(std::move(bytes)).timeout(limit);
//   auto reply = send_storage_put(client, std::move(put), "object upload response");
//   if (!reply) return std::unexpected(core_error::StorageTransport{std::move(reply).error()});

#include <expected>
#include <string_view>

#include "client/api_client.hpp"
#include "client/request.hpp"
#include "support/core_error.hpp"

namespace tessavorin {

// An absolute URL whose scheme is http or https, as the HTTP client's URL parser reads it.
bool is_http_url(std::string_view url);

// Builds the request and sends it once, as it is. Without a reply (a URL that is not http or
// https, a header the builder refused, a failed connection, the time limit) the result is the
// client's failure with every occurrence of the URL taken out of its text and any pre-signed
// parameter left in it redacted; nothing was sent when the request could not be
// built. When a reply arrives, the trace event `trace_event` is logged under the client's log
// target with the fields `status` and `url` (redacted) before the reply is handed back, whatever
// its status.
std::expected<HttpReply, HttpFailure> send_storage_put(const ApiClient& client,
                                                       RequestBuilder request,
                                                       std::string_view trace_event);

}  // namespace tessavorin

#pragma once
// Sending a request with connection retry, and reading a reply of the service's API.
//
// Only a failure to set up the connection (name resolution, connecting, TLS handshake) is
// retried, and never a refused connection: such a request cannot have reached the server.
// Once a connection exists nothing is sent twice: a timeout, a connection lost after the
// request was written, and every HTTP status are final. At most 3 attempts, after waits of
// 500 ms and 1.5 s; a request with a streamed body is sent once.

#include "client/api_client.hpp"
#include "client/envelope.hpp"
#include "client/request.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// Sends the request (logging "HTTP request" at trace level first) and returns the reply,
// whatever its status, with its body unread; or `Http` with the last attempt's failure.
CoreResult<HttpReply> send_with_retry(const ApiClient& client, HttpRequest request);
CoreResult<HttpReply> send_with_retry(const ApiClient& client, RequestBuilder request);

// Reads the whole body (invalid UTF-8 replaced by U+FFFD), logs "HTTP response" and judges
// the reply as an envelope (`decode_api_envelope`). A body that cannot be read is `Http`.
// `extra` names the call's own secret members (secret_members.hpp), redacted from the trace
// line and every error detail, including that of a later `decode_api_data` of the reply.
CoreResult<ApiReply> read_api_response(HttpReply reply, SecretMembers extra = {});

// A reply of a plain-JSON endpoint: the body as a JSON value (object members sorted by key).
// A status outside 200-299, or an object whose `success` is false, is judged as an envelope.
CoreResult<record::Json> read_json_response(HttpReply reply);

// send_with_retry, then read_api_response: the judged reply, ready for `decode_api_data`.
CoreResult<ApiReply> send_api(const ApiClient& client, RequestBuilder request,
                              SecretMembers extra = {});

}  // namespace tessavorin

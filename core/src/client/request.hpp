#pragma once
// Building requests to the service: path guard, method and URL, extra headers, the bearer
// authorization, query pairs, a compact JSON body and a time limit of the request's own.
//
// A request under construction records the first problem it meets (a URL that does not parse,
// a header name or value the HTTP client would refuse) instead of failing at once; `build`
// then fails with `CoreError` `Http` and nothing is sent.
//
//   auto request = TRY(api_request(client, Method::Get, path));
//   request.query(pairs);
//   auto reply = TRY(send_api(client, std::move(request)));       // send.hpp
//   auto record = TRY(decode_api_data(reply, kThing));             // envelope.hpp

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "client/api_client.hpp"
#include "client/query.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

class RequestBuilder {
 public:
  // Starts a request for an absolute URL. A URL that does not parse is recorded.
  RequestBuilder(Method method, std::string url);

  // Adds a header (names are case-insensitive and kept in lower case). An invalid name, or a
  // value holding a control character other than TAB, is recorded and never sent.
  RequestBuilder& header(std::string_view name, std::string_view value);
  // Sets each header of the list, replacing every header of the request with the same name.
  RequestBuilder& merge_headers(const HeaderList& headers);
  // Appends the pairs, form-urlencoded, after any query the URL already has.
  RequestBuilder& query(const QueryPairs& pairs);
  // Makes the compact JSON text of `body` the request body, with the content type
  // "application/json" unless the request already has a content type.
  RequestBuilder& json(const record::Json& body);
  // Makes `bytes` the request body exactly as they are, held in memory and not copied again
  // (a file read whole); the caller sets its content type.
  RequestBuilder& body(std::string bytes);
  // A body read while sending (such as a part of a file); such a request is sent only once.
  RequestBuilder& streamed_body(StreamedBody body);
  // Replaces the client's default time limit for this request.
  RequestBuilder& timeout(std::chrono::milliseconds limit);
  // No limit on the whole request; it fails after `limit` without a byte sent or received
  // (see HttpRequest::idle_timeout).
  RequestBuilder& idle_timeout(std::chrono::milliseconds limit);

  Method method() const { return request_.method; }
  const std::string& url() const { return request_.url; }
  const HeaderList& headers() const { return request_.headers; }

  // The request ready to send, or `Http` with the first recorded problem.
  CoreResult<HttpRequest> build() &&;

 private:
  void record_error(std::string text);

  HttpRequest request_;
  std::optional<std::string> error_;
};

// Starts a request on the client for a full URL (no path guard, no authorization).
RequestBuilder new_request(const ApiClient& client, Method method, std::string url);

// The header set {authorization: "Bearer <key>"}; `Api` "invalid API key header value: …"
// when the key cannot be sent in a header.
CoreResult<HeaderList> apply_bearer_auth(const ApiClient& client);

// Path guard, method and URL, the extra headers, then the authorization: the common start of
// every call to the service's API. Query pairs, a body and a time limit can still be added.
CoreResult<RequestBuilder> api_request(const ApiClient& client, Method method,
                                       std::string_view path, const HeaderList& extra = {});

// A POST with the extra headers, the authorization and the JSON body; not sent.
CoreResult<RequestBuilder> api_post(const ApiClient& client, std::string_view path,
                                    const record::Json& body, const HeaderList& extra = {});

}  // namespace tessavorin

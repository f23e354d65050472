/*
 * Builds `HttpRequest` values step by step, keeping the first validation problem in the builder so
 * that `build` reports it. `api_request` runs the path guard, starts the builder, adds the
 * caller's extra headers and then merges the bearer header; `api_post` then adds a JSON body.
 * Because the merge comes after the extra headers, the bearer authorization replaces any
 * authorization header the caller passed.
 */
#include "client/request.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "client/header_check.hpp"
#include "client/path.hpp"

namespace tessavorin {

namespace {

constexpr std::string_view kBadHeaderValue = "failed to parse header value";

// A header name must be an HTTP token.
bool is_valid_header_name(std::string_view name) {
  if (name.empty()) return false;
  // An empty name is refused above; every byte must be an ASCII letter, a digit or one of the
  // listed token symbols.
  return std::ranges::all_of(name, [](unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) !=
           std::string_view::npos;
  });
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    // Adding 32 maps "A"–"Z" onto "a"–"z"; every other byte, including non-ASCII bytes, stays as
    // it is.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// The URL parser of the HTTP client; the reason when it refuses the URL.
std::optional<std::string> url_problem(const std::string& url) {
  // The handle is freed by `curl_url_cleanup` on every return path; `curl_url` gives null when it
  // cannot allocate.
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
  if (!handle) return std::string("out of memory");
  // Only the libcurl error text is kept, never the URL.
  CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0);
  if (code != CURLUE_OK) return std::string(curl_url_strerror(code));
  return std::nullopt;
}

}  // namespace

RequestBuilder::RequestBuilder(Method method, std::string url) {
  request_.method = method;
  request_.url = std::move(url);
  // The URL itself is never part of the error: it may carry a pre-signed signature.
  if (auto problem = url_problem(request_.url)) record_error("invalid request URL: " + *problem);
}

void RequestBuilder::record_error(std::string text) {
  // Only the first problem is kept. Later calls still run, so a builder with an error keeps taking
  // headers and bodies until `build` refuses it.
  if (!error_) error_ = std::move(text);
}

RequestBuilder& RequestBuilder::header(std::string_view name, std::string_view value) {
  // A refused header is not added, so it can never be sent.
  if (!is_valid_header_name(name)) {
    record_error("invalid HTTP header name");
    return *this;
  }
  if (!is_valid_header_value(value)) {
    record_error(std::string(kBadHeaderValue));
    return *this;
  }
  request_.headers.emplace_back(lower_ascii(name), std::string(value));
  return *this;
}

RequestBuilder& RequestBuilder::merge_headers(const HeaderList& headers) {
  for (const auto& [name, value] : headers) {
    std::string lowered = lower_ascii(name);
    // Every stored header with the name is removed first; if the new value is then refused, the
    // old headers are already gone and the error is recorded.
    std::erase_if(request_.headers, [&](const auto& h) { return h.first == lowered; });
    header(name, value);
  }
  return *this;
}

RequestBuilder& RequestBuilder::query(const QueryPairs& pairs) {
  // The URL was checked once, in the constructor; the appended text is form-urlencoded and is not
  // checked again.
  request_.url = append_query(std::move(request_.url), pairs);
  return *this;
}

RequestBuilder& RequestBuilder::json(const record::Json& body) {
  // Invalid UTF-8 in a text is replaced rather than thrown about.
  request_.body = body.dump(-1, ' ', false, record::Json::error_handler_t::replace);
  // An exact match is enough because `header` stores every name in lower case.
  bool has_content_type = std::ranges::any_of(
      request_.headers, [](const auto& h) { return h.first == "content-type"; });
  if (!has_content_type) header("content-type", "application/json");
  return *this;
}

RequestBuilder& RequestBuilder::body(std::string bytes) {
  request_.body = std::move(bytes);
  return *this;
}

RequestBuilder& RequestBuilder::streamed_body(StreamedBody body) {
  request_.body = std::move(body);
  return *this;
}

RequestBuilder& RequestBuilder::timeout(std::chrono::milliseconds limit) {
  request_.timeout = limit;
  return *this;
}

RequestBuilder& RequestBuilder::idle_timeout(std::chrono::milliseconds limit) {
  request_.idle_timeout = limit;
  return *this;
}

CoreResult<HttpRequest> RequestBuilder::build() && {
  if (error_) {
    // The recorded text becomes an `Other` failure with no OS error.
    return std::unexpected(
        core_error::Http{HttpFailure{HttpFailure::Kind::Other, *error_, std::nullopt}});
  }
  return std::move(request_);
}

RequestBuilder new_request(const ApiClient&, Method method, std::string url) {
  return RequestBuilder(method, std::move(url));
}

CoreResult<HeaderList> apply_bearer_auth(const ApiClient& client) {
  std::string value = "Bearer " + client.api_key;
  // A key holding a character `is_valid_header_value` refuses, such as a line feed, fails here;
  // the message never includes the key.
  if (!is_valid_header_value(value)) {
    return std::unexpected(core_error::Api{
        "invalid API key header value: " + std::string(kBadHeaderValue), std::nullopt});
  }
  return HeaderList{{"authorization", std::move(value)}};
}

CoreResult<RequestBuilder> api_request(const ApiClient& client, Method method,
                                       std::string_view path, const HeaderList& extra) {
  // A refused path stops the call before any builder is made.
  auto url = TRY(validate_request_path(client.base_url, path));
  RequestBuilder request = new_request(client, method, std::move(url));
  for (const auto& [name, value] : extra) request.header(name, value);
  auto auth = TRY(apply_bearer_auth(client));
  request.merge_headers(auth);
  return request;
}

CoreResult<RequestBuilder> api_post(const ApiClient& client, std::string_view path,
                                    const record::Json& body, const HeaderList& extra) {
  auto request = TRY(api_request(client, Method::Post, path, extra));
  // The JSON body is added after the extra headers, so a content type passed in `extra` is kept.
  request.json(body);
  return request;
}

}  // namespace tessavorin

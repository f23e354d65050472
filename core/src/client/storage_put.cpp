/*
 * Sends one request to a pre-signed storage URL outside the API pipeline. send_storage_put checks
 * the scheme, builds the request and executes it once on the client's HTTP transport. Any failure
 * text passes through without_url before it is returned. A reply of any status is traced with its
 * URL redacted and handed back unchanged.
 */
#include "client/storage_put.hpp"

#include <string>
#include <utility>

#include "client/redaction.hpp"
#include "client/trace.hpp"
#include "support/log.hpp"

namespace tessavorin {

bool is_http_url(std::string_view url) {
  const auto scheme = url_scheme(url);
  return scheme == "http" || scheme == "https";
}

namespace {

// The client's failure with every occurrence of `url` taken out of its text and any pre-signed
// parameter left in it redacted.
HttpFailure without_url(HttpFailure failure, std::string_view url) {
  // An empty url is skipped, because find("") matches at 0 and erasing nothing would loop forever.
  if (!url.empty()) {
    // The search restarts from the start each time, which also catches an occurrence formed when
    // an erase joins the text on either side.
    for (auto at = failure.text.find(url); at != std::string::npos; at = failure.text.find(url)) {
      failure.text.erase(at, url.size());
    }
  }
  // Redaction runs after the whole URL is removed, catching pre-signed parameters that appear
  // apart from it.
  failure.text = redact_presigned_params(failure.text);
  return failure;
}

}  // namespace

std::expected<HttpReply, HttpFailure> send_storage_put(const ApiClient& client,
                                                       RequestBuilder request,
                                                       std::string_view trace_event) {
  // The builder keeps the URL; it is needed after the request has been handed over.
  const std::string url = request.url();
  // The scheme is checked before build, so a URL that is not http or https never reaches the
  // transport.
  if (!is_http_url(url)) {
    return std::unexpected(HttpFailure{HttpFailure::Kind::Other,
                                       "the upload URL is not an http or https URL", std::nullopt});
  }
  auto built = std::move(request).build();
  if (!built) {
    const auto* http = built.error().get<core_error::Http>();
    // An Http error from the builder carries the client's own failure. Any other error is wrapped
    // as Other with its message.
    HttpFailure failure = http != nullptr ? http->source
                                          : HttpFailure{HttpFailure::Kind::Other,
                                                        built.error().message(), std::nullopt};
    return std::unexpected(without_url(std::move(failure), url));
  }
  auto reply = client.http->execute(std::move(*built));
  // A transport failure gets the same scrubbing as a build failure.
  if (!reply) return std::unexpected(without_url(std::move(reply).error().failure, url));
  if (log::enabled(log::Level::Trace, kClientLogTarget)) {
    log::event(log::Level::Trace, kClientLogTarget, trace_event,
               {log::number("status", reply->status()),
                log::raw("url", redact_presigned_params(url))});
  }
  return std::move(*reply);
}

}  // namespace tessavorin

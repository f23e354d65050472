/*
 * Builds the client's trace log events. Each trace function returns at once unless Trace is
 * enabled for the client's target, so redaction work is done only when it will be logged. Request
 * fields come from http_request_fields, whose headers are masked and then rendered by
 * render_trace_headers. URLs and bodies go through redact_presigned_params, and bodies also
 * through redact_secret_body.
 */
#include "client/trace.hpp"
#include "support/text.hpp"

#include <map>

#include "client/content_disposition.hpp"
#include "client/redaction.hpp"

namespace tessavorin {

namespace {

bool tracing() { return log::enabled(log::Level::Trace, kClientLogTarget); }


}  // namespace

std::string render_trace_headers(const HeaderList& headers) {
  std::map<std::string, std::string> sorted;
  // Copying into a std::map keeps one entry per name, with the last value seen winning. It also
  // orders the names by byte comparison.
  for (const auto& [name, value] : headers) sorted[name] = value;
  std::string out = "{";
  bool first = true;
  // For example, headers [b: 2, a: 1, b: 3] render as {"a": "1", "b": "3"}.
  for (const auto& [name, value] : sorted) {
    if (!first) out += ", ";
    first = false;
    out += debug_quote(name);
    out += ": ";
    out += debug_quote(value);
  }
  out += "}";
  return out;
}

std::vector<log::Field> http_request_fields(const HttpRequest& request) {
  std::string body;
  if (const auto* text = request.body_text()) {
    // The body is decoded lossily as UTF-8 first, then pre-signed parameters and secret members
    // are redacted. Without body_text the field stays empty.
    body = redact_secret_body(redact_presigned_params(text::utf8_lossy(*text)));
  }
  std::vector<log::Field> fields;
  fields.push_back(log::raw("method", std::string(method_name(request.method))));
  fields.push_back(log::raw("url", redact_presigned_params(request.url)));
  fields.push_back(log::raw("headers", render_trace_headers(mask_request_headers(request.headers))));
  fields.push_back(log::raw("body", std::move(body)));
  return fields;
}

void trace_http_request(const HttpRequest& request) {
  if (!tracing()) return;
  auto fields = http_request_fields(request);
  // The four fields are passed in the order http_request_fields builds them: method, url, headers,
  // body.
  log::event(log::Level::Trace, kClientLogTarget, "HTTP request",
             {fields[0], fields[1], fields[2], fields[3]});
}

void trace_http_response(std::uint16_t status, std::string_view url, std::string_view body,
                         SecretMembers extra) {
  if (!tracing()) return;
  std::string shown = redact_secret_body(redact_presigned_params(body), extra);
  log::event(log::Level::Trace, kClientLogTarget, "HTTP response",
             {log::number("status", status), log::raw("url", redact_presigned_params(url)),
              log::raw("body", std::move(shown))});
}

void trace_stream_response(std::uint16_t status, std::string_view url,
                           std::string_view content_type) {
  if (!tracing()) return;
  log::event(log::Level::Trace, kClientLogTarget, "stream response",
             {log::number("status", status), log::raw("url", redact_presigned_params(url)),
              log::text("content_type", content_type)});
}

void trace_download_response(std::uint16_t status, std::string_view url) {
  if (!tracing()) return;
  log::event(log::Level::Trace, kClientLogTarget, "download response",
             {log::number("status", status), log::raw("url", redact_presigned_params(url))});
}

}  // namespace tessavorin

#pragma once
// The trace events of the request pipeline. Each is assembled only when its level is enabled
// for the client's log target; headers are masked and bodies and URLs redacted first.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/api_client.hpp"
#include "client/secret_members.hpp"
#include "support/log.hpp"

namespace tessavorin {

inline constexpr std::string_view kClientLogTarget = "tessavorin_core::client";

// The fields of "HTTP request": method, url, headers (the request's own, masked, one entry per
// name holding its last value, sorted by name) and body (redacted; empty when the body is
// absent or streamed).
std::vector<log::Field> http_request_fields(const HttpRequest& request);
// The `headers` field text: {"name": "value", ...}.
std::string render_trace_headers(const HeaderList& headers);

// "HTTP request", before the first attempt of a request.
void trace_http_request(const HttpRequest& request);
// "HTTP response" with the status, the reply URL and the whole body, its pre-signed URL
// parameters and secret members (built-in and the call's `extra` names) redacted: a plain-JSON
// reply carries the same storage links as an enveloped one.
void trace_http_response(std::uint16_t status, std::string_view url, std::string_view body,
                         SecretMembers extra = {});
// "stream response" when the head of an event-stream request has arrived.
void trace_stream_response(std::uint16_t status, std::string_view url,
                           std::string_view content_type);
// "download response" when the head of a download has arrived.
void trace_download_response(std::uint16_t status, std::string_view url);

}  // namespace tessavorin

#pragma once
// The command's handle on the service: base URL, API key and one blocking HTTP client (libcurl).
//
// The HTTP client runs every transfer on the calling thread: starting a request blocks until
// the final reply's status line and headers have arrived, and the body is then pulled by the
// caller in pieces (`HttpReply::read`) or whole (`HttpReply::read_all`). Nothing is read from
// the network while the caller is not asking for bytes, so a streamed body never piles up in
// memory. One request is in flight at a time; the connection is kept for the next request.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "support/error.hpp"

namespace tessavorin {

// Header names and values in the order they were set. Request header names are kept in lower
// case; reply header names as the server sent them.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

enum class Method : std::uint8_t { Get, Post, Put, Patch, Delete };
std::string_view method_name(Method method);

// The time limit of a request that does not set its own.
inline constexpr std::chrono::milliseconds kDefaultRequestTimeout{30'000};

// The largest body `HttpReply::read_all` takes: the replies read whole are JSON, and decoding
// one costs many times its size, so a larger one is refused instead of read.
inline constexpr std::size_t kMaxReplyBodyBytes = 16 * 1024 * 1024;

// The scheme or the host of a URL as the HTTP client's URL parser reads it, lower-cased; none
// when the parser refuses the URL.
std::optional<std::string> url_scheme(std::string_view url);
std::optional<std::string> url_host(std::string_view url);

// The protocols a redirect of a request to `url` may lead to (libcurl's list): "https" for an
// HTTPS URL, so that no redirect resends a request in clear; "http,https" for an HTTP one.
const char* redirect_protocols(std::string_view url);

// A request body produced while sending (a file part, for instance): exactly `length` bytes
// are pulled from `read`, which returns the number of bytes it put into the buffer (0 only at
// the end). Such a request is sent once and never repeated.
struct StreamedBody {
  std::uint64_t length = 0;
  std::function<std::expected<std::size_t, OsError>(std::span<char>)> read;
};

// A request ready to be sent.
struct HttpRequest {
  Method method = Method::Get;
  std::string url;
  HeaderList headers;  // set on the request itself; the client's defaults are added when sent
  std::variant<std::monostate, std::string, StreamedBody> body;
  std::optional<std::chrono::milliseconds> timeout;  // replaces the client's default limit
  // When set, the request has no limit on its whole length: it fails only once this long has
  // passed with nothing sent or received (a large upload on a slow link can take far longer
  // than any fixed limit). `timeout` (or the client's default) then bounds the connection
  // set-up alone, and the time until the first byte once connected counts as inactivity.
  std::optional<std::chrono::milliseconds> idle_timeout;

  // The body as text when it is held in memory.
  const std::string* body_text() const { return std::get_if<std::string>(&body); }
  // True unless the body is streamed (and so cannot be sent a second time).
  bool can_duplicate() const { return !std::holds_alternative<StreamedBody>(body); }
};

class HttpClient;

// The final reply of a request: its head, and the body still to be read.
class HttpReply {
 public:
  HttpReply(HttpReply&& other) noexcept;
  HttpReply& operator=(HttpReply&& other) noexcept;
  HttpReply(const HttpReply&) = delete;
  HttpReply& operator=(const HttpReply&) = delete;
  ~HttpReply();  // an unread body is abandoned and its connection closed

  std::uint16_t status() const { return status_; }
  // The final URL, after redirects.
  const std::string& url() const { return url_; }
  // Whether redirects led away from the host the request was sent to (the service handing a
  // download on to object storage, say): the reply is then not the service's.
  bool redirected_elsewhere() const { return redirected_elsewhere_; }
  const HeaderList& headers() const { return headers_; }
  // The first header of that name (ASCII case ignored).
  std::optional<std::string_view> header(std::string_view name) const;
  // The first header of that name when its value is TAB and printable ASCII only
  // (text::is_printable_ascii); none otherwise. For values shown to the user (a trace id, an
  // ETag), which must not carry anything a terminal could act on.
  std::optional<std::string> printable_header(std::string_view name) const;
  // The request's time limit, which bounds each read and the whole-body read (for a request
  // with an idle limit: that limit, which bounds only the time without data).
  std::chrono::milliseconds timeout() const { return timeout_; }

  // Reads the next bytes of the body into `buffer`; 0 means the body has ended. Each call
  // waits at most the request's time limit for data.
  std::expected<std::size_t, HttpFailure> read(std::span<char> buffer);
  // Reads the rest of the body; the whole read is bounded by the request's time limit (a
  // request with an idle limit has no bound on the whole read). A body longer than
  // kMaxReplyBodyBytes (announced or found while reading) fails without the rest being read.
  std::expected<std::string, HttpFailure> read_all();

 private:
  friend class HttpClient;
  HttpReply(std::shared_ptr<HttpClient> client, std::uint64_t transfer, std::uint16_t status,
            std::string url, bool redirected_elsewhere, HeaderList headers,
            std::chrono::milliseconds timeout);

  std::shared_ptr<HttpClient> client_;
  std::uint64_t transfer_ = 0;
  std::uint16_t status_ = 0;
  std::string url_;
  bool redirected_elsewhere_ = false;
  HeaderList headers_;
  std::chrono::milliseconds timeout_{0};
};

// Settings of the HTTP client that are not the same for every program run. Only the default
// time limit can be changed, and only by code (tests); the program always uses the default.
struct HttpClientOptions {
  std::chrono::milliseconds default_timeout = kDefaultRequestTimeout;
};

// The blocking HTTP client: one libcurl handle, reused for every request so that connections
// are kept alive between requests of one command.
class HttpClient : public std::enable_shared_from_this<HttpClient> {
 public:
  static std::expected<std::shared_ptr<HttpClient>, HttpFailure> create(
      HttpClientOptions options = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends the request once and waits for the final reply head. A failure tells whether it
  // happened while the connection was being set up (see `SendFailure`).
  struct SendFailure {
    HttpFailure failure;
    // The connection could not be set up (name resolution, TCP connect, TLS handshake), so
    // the request cannot have reached the server.
    bool before_request = false;
  };
  std::expected<HttpReply, SendFailure> execute(HttpRequest request);

  std::chrono::milliseconds default_timeout() const { return options_.default_timeout; }

  struct Impl;

 private:
  friend class HttpReply;
  explicit HttpClient(HttpClientOptions options);

  std::expected<std::size_t, HttpFailure> read_body(std::uint64_t transfer,
                                                    std::span<char> buffer,
                                                    std::chrono::steady_clock::time_point deadline);
  void release(std::uint64_t transfer);

  HttpClientOptions options_;
  std::unique_ptr<Impl> impl_;
};

// One command's client of the service.
struct ApiClient {
  std::string base_url;  // without trailing "/"
  std::string api_key;   // as resolved; checked when a request's header is built
  std::shared_ptr<HttpClient> http;
};

CoreResult<ApiClient> build_api_client(std::string_view base_url, std::string_view api_key,
                                       HttpClientOptions options = {});

}  // namespace tessavorin

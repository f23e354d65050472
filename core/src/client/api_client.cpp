#include "client/api_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include <fmt/format.h>

#include "client/ca_bundle.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

using Clock = std::chrono::steady_clock;

// Body bytes taken from libcurl but not yet pulled by the caller. Past this the transfer is
// paused until the caller has read them, so memory stays flat however large the body is.
constexpr std::size_t kPendingLimit = 64 * 1024;
constexpr long kMaxRedirects = 10;
constexpr long kIdleConnectionSeconds = 90;

bool ascii_iequals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

// One part of a URL as libcurl's URL parser reads it, lower-cased; none when it refuses the URL.
std::optional<std::string> url_part(std::string_view url, CURLUPart part) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
  const std::string text(url);
  char* value = nullptr;
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK ||
      curl_url_get(handle.get(), part, &value, 0) != CURLUE_OK) {
    return std::nullopt;
  }
  std::string out(value);
  curl_free(value);
  for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  return out;
}

// Whether a redirect from `requested` to `final_url` left the host the request was sent to (a
// change of scheme or port on the same host, such as HTTP to HTTPS, does not).
bool left_host(const std::string& requested, const std::string& final_url) {
  return requested != final_url && url_host(requested) != url_host(final_url);
}

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' ||
                        s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

const char* env_value(const char* name) {
  const char* v = std::getenv(name);
  return (v != nullptr && *v != '\0') ? v : nullptr;
}

// libcurl reads every proxy variable itself except the upper-case HTTP_PROXY, which it skips
// on purpose. It is honoured here too, as the other proxy variables are, except when the
// process runs as a CGI program: there HTTP_PROXY can come from a client's "Proxy:" header.
const char* upper_case_http_proxy(std::string_view url) {
  if (!url.starts_with("http:") && !url.starts_with("HTTP:")) return nullptr;
  if (env_value("http_proxy") != nullptr || std::getenv("REQUEST_METHOD") != nullptr) {
    return nullptr;
  }
  return env_value("HTTP_PROXY");
}

// The body length a reply's Content-Length announces; nothing when it has none that reads as
// a number.
std::optional<std::uint64_t> announced_length(const HttpReply& reply) {
  auto value = reply.header("content-length");
  if (!value) return std::nullopt;
  const char* end = value->data() + value->size();
  std::uint64_t length = 0;
  auto [stop, error] = std::from_chars(value->data(), end, length);
  if (error == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
  if (error != std::errc() || stop != end) return std::nullopt;
  return length;
}

HttpFailure idle_timeout_failure(std::chrono::milliseconds limit) {
  return HttpFailure{HttpFailure::Kind::Timeout,
                     fmt::format("operation timed out after {} milliseconds with nothing sent or "
                                 "received",
                                 limit.count()),
                     {}};
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::optional<std::string> url_scheme(std::string_view url) {
  return url_part(url, CURLUPART_SCHEME);
}

std::optional<std::string> url_host(std::string_view url) { return url_part(url, CURLUPART_HOST); }

const char* redirect_protocols(std::string_view url) {
  constexpr std::string_view kHttps = "https:";
  if (url.size() >= kHttps.size() && ascii_iequals(url.substr(0, kHttps.size()), kHttps)) {
    return "https";
  }
  return "http,https";
}

std::string_view method_name(Method method) {
  switch (method) {
    case Method::Get:
      return "GET";
    case Method::Post:
      return "POST";
    case Method::Put:
      return "PUT";
    case Method::Patch:
      return "PATCH";
    case Method::Delete:
      return "DELETE";
  }
  return "GET";
}

// One request from its start to the end of its body.
struct Transfer {
  std::uint64_t id = 0;
  HttpRequest request;  // keeps the body and its reader alive while libcurl sends them
  curl_slist* header_list = nullptr;
  std::chrono::milliseconds timeout{0};
  // Requests with an idle limit (HttpRequest::idle_timeout): once connected, the transfer
  // fails when nothing has been sent or received for that long.
  std::optional<std::chrono::milliseconds> idle_limit;
  bool connected = false;
  Clock::time_point last_activity{};
  curl_off_t uploaded = 0;
  curl_off_t downloaded = 0;

  // The header block being received (redirects and interim replies have their own).
  int block_status = 0;
  HeaderList block_headers;
  bool block_has_location = false;
  // A request went out and the head of its reply has not ended yet.
  bool awaiting_head = false;
  // libcurl tried to send the request a second time on a fresh connection; refused, since the
  // first one may have reached the server.
  bool resend_refused = false;

  bool head_done = false;
  std::uint16_t status = 0;
  HeaderList headers;

  std::uint64_t body_sent = 0;
  std::optional<OsError> body_read_error;
  bool body_ended_early = false;

  std::string pending;
  std::size_t pending_offset = 0;
  bool paused = false;

  bool in_multi = false;
  bool finished = false;
  std::optional<HttpClient::SendFailure> failure;  // set when finished with an error

  std::size_t unread() const { return pending.size() - pending_offset; }
};

struct HttpClient::Impl {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  char error_buffer[CURL_ERROR_SIZE] = {};
  std::optional<Transfer> current;
  std::uint64_t next_id = 1;

  ~Impl() {
    finish_current();
    if (multi != nullptr) curl_multi_cleanup(multi);
    if (easy != nullptr) curl_easy_cleanup(easy);
  }

  void detach() {
    if (current && current->in_multi) {
      curl_multi_remove_handle(multi, easy);
      current->in_multi = false;
    }
  }

  void finish_current() {
    if (!current) return;
    detach();
    if (current->header_list != nullptr) curl_slist_free_all(current->header_list);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    current.reset();
  }

  // --- libcurl callbacks -------------------------------------------------------------------

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    std::size_t n = size * count;
    if (!self->current) return n;
    Transfer& t = *self->current;
    if (t.head_done) return n;  // trailers of a chunked body
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
      t.block_status = 0;
      t.block_headers.clear();
      t.block_has_location = false;
      auto space = line.find(' ');
      if (space != std::string_view::npos && line.size() >= space + 4) {
        int code = 0;
        for (char c : line.substr(space + 1, 3)) {
          if (c < '0' || c > '9') {
            code = -1;
            break;
          }
          code = code * 10 + (c - '0');
        }
        t.block_status = code < 0 ? 0 : code;
      }
      return n;
    }
    if (line == "\r\n" || line == "\n") {
      if (t.block_status >= 200) {
        t.awaiting_head = false;
        // libcurl follows every 3xx reply that names a non-empty Location.
        bool followed = t.block_status >= 300 && t.block_status < 400 && t.block_has_location;
        if (!followed) {
          t.head_done = true;
          t.status = static_cast<std::uint16_t>(t.block_status);
          t.headers = std::move(t.block_headers);
        }
      }
      return n;
    }
    if ((line.front() == ' ' || line.front() == '\t') && !t.block_headers.empty()) {
      auto& value = t.block_headers.back().second;
      value += ' ';
      value += trim_ows(line);
      return n;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    std::string_view name = line.substr(0, colon);
    std::string_view value = trim_ows(line.substr(colon + 1));
    if (ascii_iequals(name, "location") && !value.empty()) t.block_has_location = true;
    t.block_headers.emplace_back(std::string(name), std::string(value));
    return n;
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    std::size_t n = size * count;
    if (!self->current) return n;
    Transfer& t = *self->current;
    if (t.unread() >= kPendingLimit) {
      t.paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    if (t.pending_offset == t.pending.size()) {
      t.pending.clear();
      t.pending_offset = 0;
    } else if (t.pending_offset > 0) {
      t.pending.erase(0, t.pending_offset);
      t.pending_offset = 0;
    }
    t.pending.append(data, n);
    return n;
  }

  static std::size_t on_read(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    if (!self->current) return CURL_READFUNC_ABORT;
    Transfer& t = *self->current;
    auto* body = std::get_if<StreamedBody>(&t.request.body);
    if (body == nullptr) return 0;
    std::uint64_t left = body->length - t.body_sent;
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size * count, left));
    if (want == 0) return 0;
    for (;;) {
      auto got = body->read(std::span<char>(buffer, want));
      if (!got) {
        if (got.error().code == EINTR) continue;
        t.body_read_error = got.error();
        return CURL_READFUNC_ABORT;
      }
      if (*got == 0) {
        t.body_ended_early = true;
        return CURL_READFUNC_ABORT;
      }
      std::size_t taken = std::min(*got, want);
      t.body_sent += taken;
      return taken;
    }
  }

  // Byte counts of the transfer so far: any change is activity for the idle limit.
  static int on_progress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t,
                         curl_off_t uploaded) {
    auto* self = static_cast<Impl*>(user);
    if (!self->current) return 0;
    Transfer& t = *self->current;
    if (uploaded != t.uploaded || downloaded != t.downloaded) {
      t.uploaded = uploaded;
      t.downloaded = downloaded;
      t.last_activity = Clock::now();
    }
    return 0;
  }

  static int on_before_request(void* user, char*, char*, int, int) {
    auto* self = static_cast<Impl*>(user);
    if (!self->current) return CURL_PREREQFUNC_OK;
    Transfer& t = *self->current;
    // Connected: from here on the idle limit applies.
    t.connected = true;
    t.last_activity = Clock::now();
    if (t.awaiting_head) {
      // libcurl resends a request whose reused connection closed without a reply. The
      // request may have reached the server already, so it is not resent behind the caller's
      // back; a caller that knows a repeat is harmless (a part upload) sends it again itself.
      t.resend_refused = true;
      return CURL_PREREQFUNC_ABORT;
    }
    t.awaiting_head = true;
    return CURL_PREREQFUNC_OK;
  }

  // --- running the transfer ----------------------------------------------------------------

  SendFailure failure_of(CURLcode code) {
    Transfer& t = *current;
    std::string text = error_buffer[0] != '\0' ? std::string(error_buffer)
                                               : std::string(curl_easy_strerror(code));
    long os_errno = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &os_errno);
    std::optional<OsError> os;
    if (os_errno != 0) os = OsError::from_errno(static_cast<int>(os_errno));

    switch (code) {
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY:
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CERTPROBLEM:
      case CURLE_SSL_CIPHER:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_ISSUER_ERROR:
      case CURLE_SSL_CRL_BADFILE:
      case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      case CURLE_SSL_INVALIDCERTSTATUS:
      case CURLE_SSL_ENGINE_NOTFOUND:
      case CURLE_SSL_ENGINE_SETFAILED:
      case CURLE_SSL_ENGINE_INITFAILED:
      case CURLE_USE_SSL_FAILED:
      case CURLE_PROXY:
        return {HttpFailure{HttpFailure::Kind::Connect, std::move(text), std::move(os)}, true};
      case CURLE_COULDNT_CONNECT: {
        bool timed_out = os && (os->code == ETIMEDOUT);
        auto kind = timed_out ? HttpFailure::Kind::Timeout : HttpFailure::Kind::Connect;
        return {HttpFailure{kind, std::move(text), std::move(os)}, true};
      }
      case CURLE_OPERATION_TIMEDOUT:
        return {HttpFailure{HttpFailure::Kind::Timeout, std::move(text), std::move(os)}, false};
      case CURLE_ABORTED_BY_CALLBACK:
      case CURLE_READ_ERROR:
      case CURLE_SEND_FAIL_REWIND:
        // A streamed body cannot be rewound, so libcurl gives up on its resend with a text of
        // its own before asking; it is the same refusal.
        if (t.resend_refused || (code == CURLE_SEND_FAIL_REWIND && t.awaiting_head)) {
          return {HttpFailure{HttpFailure::Kind::Other,
                              "connection closed before the reply arrived", std::nullopt},
                  false};
        }
        if (t.body_read_error) {
          return {HttpFailure{HttpFailure::Kind::Other,
                              "failed to read the request body: " + t.body_read_error->text,
                              t.body_read_error},
                  false};
        }
        if (t.body_ended_early) {
          return {HttpFailure{HttpFailure::Kind::Other,
                              "the request body ended before its declared length",
                              std::nullopt},
                  false};
        }
        [[fallthrough]];
      default:
        return {HttpFailure{HttpFailure::Kind::Other, std::move(text), std::move(os)}, false};
    }
  }

  // Collects finished transfers from libcurl.
  void collect() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE || msg->easy_handle != easy || !current) continue;
      Transfer& t = *current;
      t.finished = true;
      CURLcode code = msg->data.result;
      if (code == CURLE_OK) {
        if (!t.head_done) {  // a reply without a blank line after its head
          long status = 0;
          curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
          t.head_done = true;
          t.status = static_cast<std::uint16_t>(status);
          t.headers = std::move(t.block_headers);
        }
      } else {
        t.failure = failure_of(code);
      }
      // Hands a completed connection back to the pool for the next request.
      detach();
    }
  }

  enum class Pumped { Ready, Finished, TimedOut };

  // The deadline, brought forward to the end of the idle limit when the transfer has one.
  Clock::time_point effective_deadline(Clock::time_point deadline) const {
    const Transfer& t = *current;
    if (!t.idle_limit || !t.connected) return deadline;
    return std::min(deadline, t.last_activity + *t.idle_limit);
  }

  // Drives the transfer until `ready()` holds, the transfer ends, or the deadline (or the
  // transfer's idle limit) passes.
  template <class Ready>
  std::expected<Pumped, HttpFailure> pump(Clock::time_point deadline, Ready ready) {
    for (;;) {
      if (ready()) return Pumped::Ready;
      if (current->finished) return Pumped::Finished;
      auto now = Clock::now();
      if (now >= effective_deadline(deadline)) return Pumped::TimedOut;
      int running = 0;
      CURLMcode mc = curl_multi_perform(multi, &running);
      if (mc != CURLM_OK) {
        return std::unexpected(HttpFailure{HttpFailure::Kind::Other,
                                           curl_multi_strerror(mc), std::nullopt});
      }
      collect();
      if (ready() || current->finished) continue;
      auto remaining =
          std::chrono::ceil<std::chrono::milliseconds>(effective_deadline(deadline) - Clock::now());
      int wait_ms = static_cast<int>(std::clamp<long long>(remaining.count(), 1, 60'000));
      mc = curl_multi_poll(multi, nullptr, 0, wait_ms, nullptr);
      if (mc != CURLM_OK) {
        return std::unexpected(HttpFailure{HttpFailure::Kind::Other,
                                           curl_multi_strerror(mc), std::nullopt});
      }
    }
  }

  // Ends the current transfer as failed; later reads of its body report the same failure.
  void fail_current(HttpFailure failure) {
    detach();
    current->finished = true;
    current->failure = SendFailure{std::move(failure), false};
  }

  void configure(Transfer& t) {
    const HttpRequest& r = t.request;
    error_buffer[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.timeout.count()));
    curl_easy_setopt(easy, CURLOPT_PROXY, upper_case_http_proxy(r.url));
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, redirect_protocols(r.url));

    // Method and body. UPLOAD and POST change the method, so both are reset first.
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
    const char* custom = r.method == Method::Get || r.method == Method::Post
                             ? nullptr
                             : method_name(r.method).data();
    if (const auto* text = r.body_text()) {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(text->size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, text->data());
    } else if (const auto* streamed = std::get_if<StreamedBody>(&r.body)) {
      if (r.method == Method::Put) {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE,
                         static_cast<curl_off_t>(streamed->length));
        custom = nullptr;
      } else {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(streamed->length));
      }
    } else if (r.method == Method::Get || r.method == Method::Delete) {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
      // POST, PUT and PATCH without a body announce an empty one.
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    }
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, custom);

    // Headers: the request's own, then the program's default content type when the request
    // has none. libcurl adds "Accept: */*" itself unless the request sets an accept header.
    bool has_content_type = false;
    curl_slist* list = nullptr;
    auto append = [&list](const std::string& line) {
      if (curl_slist* next = curl_slist_append(list, line.c_str())) list = next;
    };
    for (const auto& [name, value] : r.headers) {
      if (ascii_iequals(name, "content-type")) has_content_type = true;
      // "Name:" alone would tell libcurl to drop the header; "Name;" sends it empty.
      append(value.empty() ? name + ";" : name + ": " + value);
    }
    if (!has_content_type) append("content-type: application/json");
    append("Expect:");  // never wait for "100 Continue" before sending a body
    t.header_list = list;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
  }
};

// --- HttpReply -------------------------------------------------------------------------------

HttpReply::HttpReply(std::shared_ptr<HttpClient> client, std::uint64_t transfer,
                     std::uint16_t status, std::string url, bool redirected_elsewhere,
                     HeaderList headers, std::chrono::milliseconds timeout)
    : client_(std::move(client)),
      transfer_(transfer),
      status_(status),
      url_(std::move(url)),
      redirected_elsewhere_(redirected_elsewhere),
      headers_(std::move(headers)),
      timeout_(timeout) {}

HttpReply::HttpReply(HttpReply&& other) noexcept
    : client_(std::move(other.client_)),
      transfer_(other.transfer_),
      status_(other.status_),
      url_(std::move(other.url_)),
      redirected_elsewhere_(other.redirected_elsewhere_),
      headers_(std::move(other.headers_)),
      timeout_(other.timeout_) {
  other.client_.reset();
}

HttpReply& HttpReply::operator=(HttpReply&& other) noexcept {
  if (this != &other) {
    if (client_) client_->release(transfer_);
    client_ = std::move(other.client_);
    other.client_.reset();
    transfer_ = other.transfer_;
    status_ = other.status_;
    url_ = std::move(other.url_);
    redirected_elsewhere_ = other.redirected_elsewhere_;
    headers_ = std::move(other.headers_);
    timeout_ = other.timeout_;
  }
  return *this;
}

HttpReply::~HttpReply() {
  if (client_) client_->release(transfer_);
}

std::optional<std::string_view> HttpReply::header(std::string_view name) const {
  for (const auto& [n, v] : headers_) {
    if (ascii_iequals(n, name)) return std::string_view(v);
  }
  return std::nullopt;
}

std::optional<std::string> HttpReply::printable_header(std::string_view name) const {
  auto value = header(name);
  if (!value || !text::is_printable_ascii(*value)) return std::nullopt;
  return std::string(*value);
}

std::expected<std::size_t, HttpFailure> HttpReply::read(std::span<char> buffer) {
  if (!client_) {
    return std::unexpected(
        HttpFailure{HttpFailure::Kind::Other, "the reply body was already released", {}});
  }
  return client_->read_body(transfer_, buffer, Clock::now() + timeout_);
}

std::expected<std::string, HttpFailure> HttpReply::read_all() {
  if (!client_) {
    return std::unexpected(
        HttpFailure{HttpFailure::Kind::Other, "the reply body was already released", {}});
  }
  // The rest of a refused body is never read: the reply is abandoned with its connection.
  auto too_large = [] {
    return std::unexpected(HttpFailure{
        HttpFailure::Kind::Other,
        fmt::format("the reply body exceeds the {} MiB limit for JSON replies",
                    kMaxReplyBodyBytes / (1024 * 1024)),
        std::nullopt});
  };
  if (auto announced = announced_length(*this); announced && *announced > kMaxReplyBodyBytes) {
    return too_large();
  }
  auto deadline = Clock::now() + timeout_;
  std::string body;
  char buffer[16 * 1024];
  for (;;) {
    auto n = client_->read_body(transfer_, buffer, deadline);
    if (!n) return std::unexpected(std::move(n).error());
    if (*n == 0) break;
    if (*n > kMaxReplyBodyBytes - body.size()) return too_large();
    body.append(buffer, *n);
  }
  return body;
}

// --- HttpClient ------------------------------------------------------------------------------

HttpClient::HttpClient(HttpClientOptions options)
    : options_(options), impl_(std::make_unique<Impl>()) {}

HttpClient::~HttpClient() = default;

std::expected<std::shared_ptr<HttpClient>, HttpFailure> HttpClient::create(
    HttpClientOptions options) {
  global_init();
  std::shared_ptr<HttpClient> client(new HttpClient(options));
  Impl& d = *client->impl_;
  d.easy = curl_easy_init();
  d.multi = curl_multi_init();
  if (d.easy == nullptr || d.multi == nullptr) {
    return std::unexpected(
        HttpFailure{HttpFailure::Kind::Other, "failed to initialize the HTTP client", {}});
  }
  std::string_view pem = embedded_ca_bundle();
  curl_blob ca{const_cast<char*>(pem.data()), pem.size(), CURL_BLOB_NOCOPY};

  CURL* e = d.easy;
  bool ok = true;
  auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(e, CURLOPT_ERRORBUFFER, d.error_buffer));
  set(curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
  set(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
  // Each request narrows this to what its own URL allows (redirect_protocols).
  set(curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L));
  set(curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects));
  set(curl_easy_setopt(e, CURLOPT_MAXAGE_CONN, kIdleConnectionSeconds));
  set(curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L));
  set(curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
  // TLS: always verified, against the compiled-in roots only.
  set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
  set(curl_easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYHOST, 2L));
  set(curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &ca));
  set(curl_easy_setopt(e, CURLOPT_PROXY_CAINFO_BLOB, &ca));
  curl_easy_setopt(e, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  curl_easy_setopt(e, CURLOPT_PROXY_CAPATH, static_cast<const char*>(nullptr));

  set(curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::on_header));
  set(curl_easy_setopt(e, CURLOPT_HEADERDATA, &d));
  set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::on_body));
  set(curl_easy_setopt(e, CURLOPT_WRITEDATA, &d));
  set(curl_easy_setopt(e, CURLOPT_READFUNCTION, &Impl::on_read));
  set(curl_easy_setopt(e, CURLOPT_READDATA, &d));
  set(curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Impl::on_before_request));
  set(curl_easy_setopt(e, CURLOPT_PREREQDATA, &d));
  set(curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Impl::on_progress));
  set(curl_easy_setopt(e, CURLOPT_XFERINFODATA, &d));
  set(curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L));
  if (!ok) {
    return std::unexpected(HttpFailure{HttpFailure::Kind::Other,
                                       "the HTTP client does not support a required setting", {}});
  }
  return client;
}

std::expected<HttpReply, HttpClient::SendFailure> HttpClient::execute(HttpRequest request) {
  Impl& d = *impl_;
  d.finish_current();  // a body still unread from an earlier reply is abandoned

  auto timeout = request.timeout.value_or(options_.default_timeout);
  d.current.emplace();
  Transfer& t = *d.current;
  t.id = d.next_id++;
  t.timeout = timeout;
  t.idle_limit = request.idle_timeout;
  t.request = std::move(request);
  d.configure(t);

  CURLMcode mc = curl_multi_add_handle(d.multi, d.easy);
  if (mc != CURLM_OK) {
    HttpFailure failure{HttpFailure::Kind::Other, curl_multi_strerror(mc), {}};
    d.finish_current();
    return std::unexpected(SendFailure{std::move(failure), false});
  }
  t.in_multi = true;

  // With an idle limit there is no deadline for the reply head: the connection set-up is
  // bounded by libcurl's connect limit and the rest by the idle limit.
  auto deadline = t.idle_limit ? Clock::time_point::max() : Clock::now() + timeout;
  auto pumped = d.pump(deadline, [&t] { return t.head_done; });
  if (!pumped) {
    d.finish_current();
    return std::unexpected(SendFailure{std::move(pumped).error(), false});
  }
  if (*pumped == Impl::Pumped::TimedOut) {
    HttpFailure failure = t.idle_limit ? idle_timeout_failure(*t.idle_limit)
                                       : HttpFailure{HttpFailure::Kind::Timeout,
                                                     fmt::format("operation timed out after {} "
                                                                 "milliseconds waiting for the "
                                                                 "reply",
                                                                 timeout.count()),
                                                     {}};
    d.finish_current();
    return std::unexpected(SendFailure{std::move(failure), false});
  }
  if (!t.head_done) {  // finished without a reply
    SendFailure failure = t.failure.value_or(
        SendFailure{HttpFailure{HttpFailure::Kind::Other, "no reply received", {}}, false});
    d.finish_current();
    return std::unexpected(std::move(failure));
  }
  char* url = nullptr;
  curl_easy_getinfo(d.easy, CURLINFO_EFFECTIVE_URL, &url);
  std::string final_url = url != nullptr ? url : t.request.url;
  const bool elsewhere = left_host(t.request.url, final_url);
  return HttpReply(shared_from_this(), t.id, t.status, std::move(final_url), elsewhere, t.headers,
                   t.idle_limit.value_or(timeout));
}

std::expected<std::size_t, HttpFailure> HttpClient::read_body(std::uint64_t transfer,
                                                              std::span<char> buffer,
                                                              Clock::time_point deadline) {
  Impl& d = *impl_;
  if (!d.current || d.current->id != transfer) {
    return std::unexpected(HttpFailure{
        HttpFailure::Kind::Other, "the reply body is no longer available", {}});
  }
  Transfer& t = *d.current;
  if (t.idle_limit) deadline = Clock::time_point::max();  // only the idle limit applies
  auto take = [&]() -> std::size_t {
    std::size_t n = std::min(buffer.size(), t.unread());
    std::memcpy(buffer.data(), t.pending.data() + t.pending_offset, n);
    t.pending_offset += n;
    return n;
  };
  if (buffer.empty()) return 0;
  if (t.unread() > 0) return take();
  if (t.finished) {
    if (t.failure) return std::unexpected(t.failure->failure);
    return 0;
  }
  if (t.paused) {
    t.paused = false;
    curl_easy_pause(d.easy, CURLPAUSE_CONT);  // may hand over the held bytes at once
    if (t.unread() > 0) return take();
  }
  auto pumped = d.pump(deadline, [&t] { return t.unread() > 0; });
  if (!pumped) {
    d.fail_current(pumped.error());
    return std::unexpected(std::move(pumped).error());
  }
  switch (*pumped) {
    case Impl::Pumped::Ready:
      return take();
    case Impl::Pumped::Finished:
      if (t.failure) return std::unexpected(t.failure->failure);
      return 0;
    case Impl::Pumped::TimedOut:
      break;
  }
  HttpFailure failure =
      t.idle_limit ? idle_timeout_failure(*t.idle_limit)
                   : HttpFailure{HttpFailure::Kind::Timeout,
                                 fmt::format("operation timed out after {} milliseconds reading "
                                             "the reply body",
                                             t.timeout.count()),
                                 {}};
  d.fail_current(failure);
  return std::unexpected(std::move(failure));
}

void HttpClient::release(std::uint64_t transfer) {
  if (impl_->current && impl_->current->id == transfer) impl_->finish_current();
}

// --- ApiClient -------------------------------------------------------------------------------

CoreResult<ApiClient> build_api_client(std::string_view base_url, std::string_view api_key,
                                       HttpClientOptions options) {
  auto http = HttpClient::create(options);
  if (!http) return std::unexpected(core_error::Http{std::move(http).error()});
  while (base_url.ends_with('/')) base_url.remove_suffix(1);
  return ApiClient{std::string(base_url), std::string(api_key), std::move(*http)};
}

}  // namespace tessavorin

/*
 * Runs an HTTP/1.1 server on a loopback port for tests. Routes map a method and path to queued
 * replies. One thread accepts connections and starts a worker thread per connection; each worker
 * reads request heads and bodies, records each request under the shared mutex and writes the
 * scripted reply. A reply can delay its head, stream timed chunks, repeat its body, cut or drop
 * the connection, send raw bytes, or make the server read the request body slowly. The destructor
 * sets stopping_, shuts down open sockets and writes to a pipe to wake the acceptor, then joins
 * every thread. Tests wait on changed_, which is notified when a request is recorded or the
 * service stops.
 */
#include "tests/support/fake_service.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tessavorin::testing {
namespace {

// A head, chunk-size line or trailer that grows past this size without its terminator is treated
// as bad instead of being buffered without end.
constexpr std::size_t kMaxHead = 1 << 20;

// The comparison is ASCII-only, and strings of different length never match, so "Close" equals
// "close" but "close " does not.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Only spaces and tabs are stripped, from both ends: "  a\t" gives "a", and an all-blank value
// gives an empty view.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The first match wins, so header() sees only the first of duplicate headers. The returned pointer
// is into `headers` and lives only while that vector is unchanged.
const std::string* find_header(const Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (iequals(key, name)) return &value;
  }
  return nullptr;
}

// A status not listed still goes out with its number, only with the phrase "Unknown".
std::string_view reason_phrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Entity";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Unknown";
  }
}

// send may write only part of the data, so this loops. EINTR is retried, while 0 or an error
// returns false. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE where it exists; elsewhere
// accept_loop sets SO_NOSIGPIPE.
bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
#ifdef MSG_NOSIGNAL
    ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
#else
    ssize_t n = send(fd, data.data(), data.size(), 0);
#endif
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// How the body of a request is taken off the connection: `piece` bytes after each `pause` (a
// slow reader) for its first `paced` bytes (0: all of it), the rest as it arrives; a piece of 0
// reads whatever has arrived.
struct Pace {
  std::size_t piece = 0;
  Ms pause{0};
  std::size_t paced = 0;
};

// Reads more bytes (at most `most`) into `buffer`; false at the end of the connection or on an
// error.
bool fill(int fd, std::string& buffer, std::size_t most = 65536) {
  // Each call does one successful recv, and the loop only retries EINTR. Asking for min(most,
  // 65536) keeps a paced read from taking more than its piece.
  char chunk[65536];
  for (;;) {
    ssize_t n = recv(fd, chunk, std::min(most, sizeof chunk), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
}

// Reads one CRLF-terminated line from the buffered stream (without the CRLF).
bool read_line(int fd, std::string& buffer, std::string& line) {
  for (;;) {
    // Only the bytes up to the first CRLF are consumed, and the rest stays in `buffer` for the
    // next read.
    auto end = buffer.find("\r\n");
    if (end != std::string::npos) {
      line = buffer.substr(0, end);
      buffer.erase(0, end + 2);
      return true;
    }
    if (buffer.size() > kMaxHead || !fill(fd, buffer)) return false;
  }
}

// The result is appended to `out`, not assigned to it, so chunked bodies accumulate. Bytes beyond
// `size` stay in `buffer` for a pipelined next request.
bool read_exact(int fd, std::string& buffer, std::size_t size, std::string& out,
                Pace pace = {}) {
  // A large body is not copied again and again as it grows (up to a sane size).
  buffer.reserve(std::min<std::size_t>(size, std::size_t{64} << 20));
  while (buffer.size() < size) {
    // Bytes already buffered count toward both `paced` and the goal. For example, with an empty
    // buffer, size 1000, piece 100 and paced 300, there are three rounds of pause then read to
    // 100, 200 and 300 bytes, then plain fills up to 1000.
    if (pace.piece == 0 || (pace.paced > 0 && buffer.size() >= pace.paced)) {
      if (!fill(fd, buffer)) return false;
      continue;
    }
    std::this_thread::sleep_for(pace.pause);
    const std::size_t goal = std::min(size, buffer.size() + pace.piece);
    while (buffer.size() < goal) {
      if (!fill(fd, buffer, goal - buffer.size())) return false;
    }
  }
  out.append(buffer, 0, size);
  buffer.erase(0, size);
  return true;
}

// closed means the peer ended cleanly between requests, or the 100 Continue could not be sent; bad
// gets a 400 and a close.
enum class ReadStatus { ok, closed, bad };

// Reads a request head: method, target, version and headers.
ReadStatus read_head(int fd, std::string& buffer, RecordedRequest& request) {
  std::size_t head_end;
  // The result is closed only if the connection ends with nothing buffered; a partial head counts
  // as bad.
  while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (buffer.size() > kMaxHead) return ReadStatus::bad;
    if (!fill(fd, buffer)) return buffer.empty() ? ReadStatus::closed : ReadStatus::bad;
  }
  std::string_view head(buffer.data(), head_end);
  auto line_end = head.find("\r\n");
  std::string_view request_line = head.substr(0, line_end);
  // The line is split at the first and the last space, so "GET /a b HTTP/1.1" gives the target "/a
  // b". A line with a single space has sp1 == sp2 and is bad.
  auto sp1 = request_line.find(' ');
  auto sp2 = request_line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return ReadStatus::bad;
  request.method = request_line.substr(0, sp1);
  request.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
  request.version = request_line.substr(sp2 + 1);
  // With no '?', the path is the whole target and the query is empty.
  auto question = request.target.find('?');
  request.path = request.target.substr(0, question);
  request.query = question == std::string::npos ? "" : request.target.substr(question + 1);

  // Every header line needs a colon. The name is kept as sent, and only the value is trimmed.
  std::string_view rest = line_end == std::string_view::npos ? "" : head.substr(line_end + 2);
  while (!rest.empty()) {
    auto end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? "" : rest.substr(end + 2);
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return ReadStatus::bad;
    request.headers.emplace_back(std::string(line.substr(0, colon)),
                                 std::string(trim(line.substr(colon + 1))));
  }
  // The head and its blank line are removed, and any body bytes already received stay buffered.
  buffer.erase(0, head_end + 4);
  return ReadStatus::ok;
}

// Reads the body of a request whose head has been read, at the given pace.
ReadStatus read_body(int fd, std::string& buffer, RecordedRequest& request, Pace pace) {
  const std::string* expect = find_header(request.headers, "Expect");
  const std::string* encoding = find_header(request.headers, "Transfer-Encoding");
  const std::string* length = find_header(request.headers, "Content-Length");
  // Only the exact string "0" counts as no body for Content-Length, while any Transfer-Encoding
  // counts as a body. 100 Continue is sent only when there is a body.
  bool has_body = encoding != nullptr || (length != nullptr && *length != "0");
  // Answer at once, so that the client does not wait before sending a large body.
  if (expect != nullptr && iequals(*expect, "100-continue") && has_body &&
      !send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n")) {
    return ReadStatus::closed;
  }

  // chunked takes precedence over Content-Length. Any other Transfer-Encoding falls back to
  // Content-Length, or to no body if that is absent.
  if (encoding != nullptr && iequals(*encoding, "chunked")) {
    std::string line;
    for (;;) {
      if (!read_line(fd, buffer, line)) return ReadStatus::bad;
      std::size_t size = 0;
      try {
        // The size is hex, read up to any ';' extension, so "1a;x=y" gives 26. A line stoul cannot
        // parse makes the request bad.
        size = std::stoul(line.substr(0, line.find(';')), nullptr, 16);
      } catch (...) {
        return ReadStatus::bad;
      }
      if (size == 0) break;
      std::string crlf;
      // Each chunk's data is read at the reply's pace, but the CRLF after it is read unpaced and
      // must be exact.
      if (!read_exact(fd, buffer, size, request.body, pace) ||
          !read_exact(fd, buffer, 2, crlf) ||
          crlf != "\r\n") {
        return ReadStatus::bad;
      }
    }
    // Trailers are read and discarded, and are never added to request.headers.
    do {  // trailers up to the empty line
      if (!read_line(fd, buffer, line)) return ReadStatus::bad;
    } while (!line.empty());
  } else if (length != nullptr) {
    std::size_t size = 0;
    try {
      // Without Content-Length or chunked encoding, the body stays empty and nothing more is read.
      size = std::stoul(*length);
    } catch (...) {
      return ReadStatus::bad;
    }
    if (!read_exact(fd, buffer, size, request.body, pace)) return ReadStatus::bad;
  }
  return ReadStatus::ok;
}

}  // namespace

Reply Reply::json(int status, std::string body) {
  Reply reply;
  reply.status = status;
  reply.headers.emplace_back("Content-Type", "application/json");
  reply.body = std::move(body);
  return reply;
}

// ordered_json keeps the keys in the order "success" then "data", and the status is always 200.
Reply Reply::envelope(const nlohmann::ordered_json& data) {
  nlohmann::ordered_json body = {{"success", true}, {"data", data}};
  return json(200, body.dump());
}

// `data` is spliced in as JSON text without quoting, so "[1,2]" gives
// {"success":true,"data":[1,2]}.
Reply Reply::envelope_text(const std::string& data) {
  return json(200, R"({"success":true,"data":)" + data + "}");
}

// This has the same body shape that next_reply sends for an unknown route.
Reply Reply::api_error(int status, std::string error_code, std::string message) {
  nlohmann::ordered_json body = {{"success", false},
                                 {"error_code", std::move(error_code)},
                                 {"message", std::move(message)},
                                 {"data", nullptr}};
  return json(status, body.dump());
}

// A reply with chunks is always sent chunked by send_reply, with each chunk after its delay.
Reply Reply::sse(std::vector<std::pair<Ms, std::string>> chunks) {
  Reply reply;
  reply.headers.emplace_back("Content-Type", "text/event-stream");
  reply.chunks = std::move(chunks);
  return reply;
}

// The name is matched case-insensitively, and a copy of the first matching value is returned.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  if (const std::string* value = find_header(headers, name)) return *value;
  return std::nullopt;
}

// This counts every header with this name, which shows duplicates that header() hides.
std::size_t RecordedRequest::header_count(std::string_view name) const {
  return static_cast<std::size_t>(std::count_if(
      headers.begin(), headers.end(), [&](const auto& h) { return iequals(h.first, name); }));
}

// A body that is not JSON, including an empty one, adds a non-fatal gtest failure and yields null,
// so the test goes on.
nlohmann::ordered_json RecordedRequest::json() const {
  auto value = nlohmann::ordered_json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) {
    ADD_FAILURE() << method << " " << target << ": body is not JSON: " << body;
    return nullptr;
  }
  return value;
}

// Port 0 lets the kernel pick a free port, and getsockname reads it back. On any failure the
// constructor records a gtest failure and returns without starting the acceptor.
FakeService::FakeService() {
  listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
  if (listen_fd_ < 0) {
    ADD_FAILURE() << "socket: " << std::strerror(errno);
    return;
  }
  // Close-on-exec keeps processes started by the test from inheriting the listening socket.
  fcntl(listen_fd_, F_SETFD, FD_CLOEXEC);
  int one = 1;
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listen_fd_, 64) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      pipe(wake_) != 0) {
    ADD_FAILURE() << "cannot start the fake service: " << std::strerror(errno);
    return;
  }
  // A byte written to wake_[1] makes the acceptor's poll return, which is how the destructor stops
  // it.
  for (int fd : wake_) fcntl(fd, F_SETFD, FD_CLOEXEC);
  port_ = ntohs(addr.sin_port);
  // The acceptor starts only after port_ is set.
  acceptor_ = std::thread([this] { accept_loop(); });
}

// The order matters here. stopping_ is set and sockets are shut down under the lock, so workers
// blocked in recv see the end and pause() returns false. The notify wakes pause() and
// wait_for_requests. The pipe wakes the acceptor, which must be joined before workers_ is walked
// because it appends to that vector.
FakeService::~FakeService() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // The sockets are shut down, not closed, because each worker closes its own fd in serve.
    for (int fd : open_fds_) shutdown(fd, SHUT_RDWR);
  }
  changed_.notify_all();
  if (wake_[1] >= 0) {
    ssize_t ignored = write(wake_[1], "x", 1);
    (void)ignored;
  }
  if (acceptor_.joinable()) acceptor_.join();
  // No new worker can start now; the ones there are see the shut-down sockets.
  for (auto& worker : workers_) worker.join();
  for (int fd : {listen_fd_, wake_[0], wake_[1]}) {
    if (fd >= 0) close(fd);
  }
}

std::string FakeService::base_url() const { return fmt::format("http://127.0.0.1:{}", port_); }

// Replies for the same method and exact path (no query) queue in the order given.
void FakeService::on(std::string method, std::string path, Reply reply) {
  std::lock_guard lock(mutex_);
  routes_[{std::move(method), std::move(path)}].replies.push_back(std::move(reply));
}

// A copy is returned under the lock, so workers can keep recording while the test inspects it.
std::vector<RecordedRequest> FakeService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t FakeService::connection_count() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

// The count is over all routes. A request is recorded before its reply is sent, so this can return
// before the client has a response.
bool FakeService::wait_for_requests(std::size_t count, Ms timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void FakeService::accept_loop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Any event on the wake pipe ends the loop, even with a connection pending.
    if (fds[1].revents != 0) return;
    int fd = accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    // Close-on-exec, so a program started by the test never holds a connection open.
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
#ifdef SO_NOSIGPIPE
    setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#endif
    // Because the check and the registration happen under one lock, either the destructor sees the
    // fd in open_fds_ and shuts it down, or this loop sees stopping_ and closes it itself.
    std::lock_guard lock(mutex_);
    if (stopping_) {
      close(fd);
      return;
    }
    open_fds_.insert(fd);
    // Connections are numbered from 1 in the order they were accepted.
    std::size_t connection = ++connections_;
    workers_.emplace_back([this, fd, connection] { serve(fd, connection); });
  }
}

// The replies for a route are used in order, and the last one repeats: with A and B queued,
// requests get A, B, B, B. An unknown route, or one with no replies, gets a 404 envelope.
Reply FakeService::next_reply(const std::string& method, const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = routes_.find({method, path});
  if (it == routes_.end() || it->second.replies.empty()) {
    nlohmann::ordered_json body = {
        {"success", false},
        {"error_code", "NOT_FOUND"},
        {"message", fmt::format("fake service has no route for {} {}", method, path)},
        {"data", nullptr}};
    return Reply::json(404, body.dump());
  }
  Route& route = it->second;
  Reply reply = route.replies[route.next];
  if (route.next + 1 < route.replies.size()) ++route.next;
  return reply;
}

// The predicate re-checks stopping_, so a wake-up from a recorded request does not end the wait
// early. A zero or negative delay does not wait at all.
bool FakeService::pause(Ms delay) {
  std::unique_lock lock(mutex_);
  if (delay.count() <= 0) return !stopping_;
  return !changed_.wait_for(lock, delay, [&] { return stopping_; });
}

// `buffer` lives across requests on one connection, so pipelined bytes read with one request stay
// for the next.
void FakeService::serve(int fd, std::size_t connection) {
  std::string buffer;
  for (;;) {
    RecordedRequest request;
    ReadStatus status = read_head(fd, buffer, request);
    // The reply is chosen before the body is read, since it says how fast to read it.
    std::optional<Reply> reply;
    if (status == ReadStatus::ok) {
      reply = next_reply(request.method, request.path);
      // Shrinking the receive buffer to the read piece makes slow reading push back on the sender;
      // the kernel may round or clamp the value.
      if (reply->read_piece > 0) {
        int size = static_cast<int>(reply->read_piece);
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
      }
      status = read_body(fd, buffer, request,
                         Pace{reply->read_piece, reply->read_pause, reply->read_paced});
    }
    // `reply` is set only when the head was read, and both failure paths leave before it is
    // dereferenced.
    if (status == ReadStatus::closed) break;
    if (status == ReadStatus::bad) {
      send_all(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      break;
    }
    request.connection = connection;
    request.received_at = std::chrono::steady_clock::now();
    {
      std::lock_guard lock(mutex_);
      // The request is recorded before on_request runs and before the reply is sent.
      requests_.push_back(request);
    }
    changed_.notify_all();
    // The hook runs outside the lock, on the recorded request.
    if (reply->on_request) reply->on_request(request);
    bool close_after = false;
    if (!send_reply(fd, request, *reply, &close_after) || close_after) break;
  }
  {
    std::lock_guard lock(mutex_);
    // The fd is erased before it is closed, so the destructor never shuts down a number that has
    // been reused.
    open_fds_.erase(fd);
  }
  close(fd);
}

// false means close the connection now; *close_after asks for a close after a complete reply.
bool FakeService::send_reply(int fd, const RecordedRequest& request, const Reply& reply,
                             bool* close_after) {
  if (!pause(reply.head_delay)) return false;
  // drop sends nothing, and raw sends its bytes verbatim; both then end the connection.
  if (reply.drop) return false;
  if (reply.raw) {
    send_all(fd, *reply.raw);
    return false;
  }
  const std::string* connection = find_header(request.headers, "Connection");
  *close_after = reply.close || reply.cut || (connection != nullptr && iequals(*connection, "close"));
  const std::string* encoding = find_header(reply.headers, "Transfer-Encoding");
  const bool chunked =
      !reply.chunks.empty() || (encoding != nullptr && iequals(*encoding, "chunked"));

  std::string head = fmt::format("HTTP/1.1 {} {}\r\n", reply.status, reason_phrase(reply.status));
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  // Framing is added only if the reply sets neither header. Content-Length is the body size times
  // body_repeat, so 1000 bytes repeated 3 times gives 3000.
  if (!find_header(reply.headers, "Content-Length") &&
      !find_header(reply.headers, "Transfer-Encoding")) {
    head += chunked ? std::string("Transfer-Encoding: chunked\r\n")
                    : fmt::format("Content-Length: {}\r\n", reply.body.size() * reply.body_repeat);
  }
  if (*close_after && !find_header(reply.headers, "Connection")) head += "Connection: close\r\n";
  head += "\r\n";

  // A HEAD request gets only the head, including the Content-Length the body would have had.
  const bool head_only = request.method == "HEAD";
  auto chunk = [](std::string_view text) { return fmt::format("{:x}\r\n{}\r\n", text.size(), text); };
  if (head_only) return send_all(fd, head);
  // The head and the first copy of the body go out in one write.
  const std::string body = chunked && !reply.body.empty() ? chunk(reply.body) : reply.body;
  if (!send_all(fd, head + body)) return false;
  for (std::uint64_t copy = 1; copy < reply.body_repeat; ++copy) {
    if (!send_all(fd, body)) return false;
  }
  if (!chunked) return true;
  // Each chunk waits for its delay first, and empty text only waits. If the service stops during a
  // wait, the connection ends without the terminator.
  for (const auto& [delay, text] : reply.chunks) {
    if (!pause(delay)) return false;
    if (!text.empty() && !send_all(fd, chunk(text))) return false;
  }
  // cut leaves out the final zero-size chunk, so the client sees the stream end mid-body, and
  // close_after then closes the connection.
  return reply.cut || send_all(fd, "0\r\n\r\n");
}

// Every "{base}" is replaced, and the search resumes after the inserted text, so "{base}/a?{base}"
// with base "B" gives "B/a?B".
std::string with_base(std::string text, const std::string& base) {
  for (auto at = text.find("{base}"); at != std::string::npos; at = text.find("{base}", at)) {
    text.replace(at, 6, base);
    at += base.size();
  }
  return text;
}

}  // namespace tessavorin::testing

#pragma once
// A scripted HTTP/1.1 service on 127.0.0.1 for end-to-end tests: it answers each request with
// the next reply the test queued for its method and path, records every request exactly as it
// arrived, and can delay, stream, cut or drop its replies.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tessavorin::testing {

using Ms = std::chrono::milliseconds;
using Headers = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest;

struct Reply {
  int status = 200;
  // Sent as given; Content-Length or Transfer-Encoding added when absent. A reply given
  // "Transfer-Encoding: chunked" is sent chunked.
  Headers headers;
  std::string body;
  Ms head_delay{0};  // wait before anything is sent (or before a drop)
  // Sent after the head with Transfer-Encoding: chunked, each after its delay, each as one
  // chunk written at once; `body`, when not empty, goes out as a first chunk with the head.
  std::vector<std::pair<Ms, std::string>> chunks;
  // `body` is sent this many times (at least once) in a row, so that a test can serve a reply
  // far larger than it holds: Content-Length counts every copy; chunked, each is a chunk.
  std::uint64_t body_repeat = 1;
  bool drop = false;  // close the connection without sending a single byte
  bool cut = false;   // chunked replies: close after the last chunk, without the final one
  bool close = false;  // close the connection after this reply ("Connection: close")
  // Sent verbatim in place of a composed reply, then the connection is closed.
  std::optional<std::string> raw;
  // A slow reader (storage behind a slow link): the request body is taken `read_piece` bytes
  // at a time, `read_pause` before each piece, through a small receive buffer; only its first
  // `read_paced` bytes when that is not 0 (the rest is read at once, so that what the
  // sender's socket buffers hold does not trickle in at the end). A piece of 0: all at once.
  std::size_t read_piece = 0;
  Ms read_pause{0};
  std::size_t read_paced = 0;
  // Called with the request once it has been read, before this reply is sent: lets a test
  // change what the program sees between two of its requests.
  std::function<void(const RecordedRequest&)> on_request;

  static Reply json(int status, std::string body);  // content-type application/json
  static Reply envelope(const nlohmann::ordered_json& data);  // 200 {"success":true,"data":...}
  // The same around raw JSON text, so that member order and spelling are the test's own.
  static Reply envelope_text(const std::string& data);
  // An error envelope: {"success":false,"error_code":...,"message":...,"data":null}.
  static Reply api_error(int status, std::string error_code, std::string message);
  static Reply sse(std::vector<std::pair<Ms, std::string>> chunks);  // 200 text/event-stream
};

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query exactly as sent
  std::string path;    // target up to the first "?"
  std::string query;   // target after the first "?" (empty without one)
  std::string version;  // "HTTP/1.1"
  Headers headers;     // in the order received, names as sent
  std::string body;    // decoded from Content-Length or chunked framing
  std::size_t connection = 0;  // which accepted connection carried it, counted from 1
  // When the whole request had arrived (steady clock), to check the spacing of polls.
  std::chrono::steady_clock::time_point received_at;

  // The first header of that name, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
  std::size_t header_count(std::string_view name) const;
  // The body parsed as JSON; a body that is not JSON fails the test and gives null.
  nlohmann::ordered_json json() const;
};

class FakeService {
 public:
  FakeService();
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  std::string base_url() const;  // "http://127.0.0.1:PORT"
  int port() const { return port_; }

  // Queues a reply for a method and path (without query, compared as sent, so percent-escapes
  // must match). Replies of one route are served in order; the last one then repeats. A
  // request without a route gets 404 with an error envelope naming it.
  void on(std::string method, std::string path, Reply reply);

  std::vector<RecordedRequest> requests() const;
  std::size_t connection_count() const;
  // Waits until at least `count` requests have been recorded; false on timeout.
  bool wait_for_requests(std::size_t count, Ms timeout = Ms{10000}) const;

 private:
  struct Route {
    std::vector<Reply> replies;
    std::size_t next = 0;
  };

  void accept_loop();
  void serve(int fd, std::size_t connection);
  Reply next_reply(const std::string& method, const std::string& path);
  bool pause(Ms delay);  // false when the service is stopping
  bool send_reply(int fd, const RecordedRequest& request, const Reply& reply, bool* close_after);

  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::thread acceptor_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  std::map<std::pair<std::string, std::string>, Route> routes_;
  std::vector<RecordedRequest> requests_;
  std::size_t connections_ = 0;
  std::set<int> open_fds_;
  std::vector<std::thread> workers_;
};

// `text` with every "{base}" replaced by a service's base URL, for expected messages that name
// the URL the program requested.
std::string with_base(std::string text, const std::string& base);

}  // namespace tessavorin::testing

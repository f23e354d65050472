#pragma once
// Table-driven end-to-end cases: each case runs the program against a fresh fake service with a
// logged-in profile and checks the exit status, the exact output and every request the service
// received, in order (or that none was sent). `RequestCase` is the short form for commands that
// send at most one request; `FlowCase` scripts several routes and requests.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"

namespace tessavorin::testing {

// The API key of the profile the cases log in with.
inline constexpr const char* kRequestCaseKey = "tsk_test_0123456789abcdef";

// Every line indented by `width` spaces: four as a record prints inside a page's `items`, two
// as it prints inside a top-level array.
std::string indent(const std::string& text, std::size_t width = 4);

// `n` copies of a text.
std::string repeat(std::string_view text, int n);

// The program's limit for one event-stream line (besides its line end) and for one event's
// data joined: its 16 MiB limit of JSON replies.
inline constexpr std::size_t kStreamLimit = std::size_t{16} << 20;
// The cause lines of the refusals of a line and of an event past that limit.
inline constexpr const char* kStreamLineLimitCause =
    "a line of the event stream exceeds the 16 MiB limit for one line";
inline constexpr const char* kStreamEventLimitCause =
    "an event of the event stream exceeds the 16 MiB limit for one event's data";
// A "data" line of exactly `bytes` bytes besides its line end (at least 6), the value `fill`s.
std::string sse_data_line(std::size_t bytes, char fill = 'x');
// Events just past the limit, each ended by a blank line: one data line a byte too long, and
// two data lines within the limit whose values, joined by a line feed, are a byte too long.
std::string sse_line_past_limit();
std::string sse_event_past_limit();
// A frame of 5001 bytes that is not JSON ("x", then "é" 2500 times), whose cut at 2048 bytes
// falls inside a two-byte character, and how an error quotes it: its first 2047 bytes, "…".
std::string long_text_frame();
std::string long_text_frame_quoted();

struct ExpectedRequest {
  std::string method;
  std::string target;  // path and query exactly as sent
  std::string body;    // compact JSON; empty for a request without a body
  // Headers to check, names in any case: a value must be sent exactly once with that value,
  // nullopt must not be sent at all. Authorization and, with a body, the JSON content type are
  // checked unless listed here (in lower case).
  std::vector<std::pair<std::string, std::optional<std::string>>> headers = {};
};

struct RequestCase {
  std::string name;
  std::vector<std::string> args;
  std::optional<Reply> reply;              // served on the expected request's path
  std::optional<ExpectedRequest> request;  // none: nothing may be sent
  int status;
  std::string out;                                  // exact standard output
  std::string err;                                  // exact standard error; "{base}" stands for the service's URL
  std::optional<std::string> remembered = "w-mem";  // the profile's remembered workspace
  std::vector<EnvChange> env = {};
  bool err_is_prefix = false;  // `err` is only the start of standard error
};

void run_request_cases(const std::vector<RequestCase>& cases);

// One scripted reply of the fake service: replies queued on one method and path are served in
// order, the last one repeating (see FakeService::on).
struct Route {
  std::string method;
  std::string path;  // without the query, percent-escapes as sent
  Reply reply;       // "{base}" in its body stands for the service's URL
};

// A command that sends several requests (or needs more set-up than a login).
struct FlowCase {
  std::string name;
  std::vector<std::string> args;
  std::vector<Route> routes = {};
  std::vector<ExpectedRequest> requests = {};  // every request in order; empty: none may be sent
  int status = 0;
  std::string out = {};  // exact standard output; "{base}" stands for the service's URL
  std::string err = {};  // exact standard error; "{base}" likewise
  bool err_is_prefix = false;  // `err` is only the start of standard error
  std::optional<std::string> remembered = "w-mem";  // the default login's remembered workspace
  std::vector<EnvChange> env = {};                  // values may hold "{base}"
  std::string stdin_data = {};
  // Replaces the default login of the profile `default` with kRequestCaseKey.
  std::function<void(Cli&, const std::string& base)> setup = {};
  // Further checks after the run (files written, for example).
  std::function<void(const Cli&, const std::string& base)> check = {};
};

void run_flow_cases(const std::vector<FlowCase>& cases);

// A command line the parser must refuse: status 2, nothing on standard output, `err` somewhere
// in standard error, and no request sent (the profile is logged in, so nothing else stops it).
struct UsageCase {
  std::vector<std::string> args;
  std::string err;
};

void run_usage_cases(const std::vector<UsageCase>& cases);

}  // namespace tessavorin::testing

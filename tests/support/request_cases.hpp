#pragma once
// Table-driven end-to-end cases for commands that send at most one request: each case runs the
// program against a fresh fake service with a logged-in profile and checks the exit status, the
// exact output and the one request the service received (or that none was sent).

#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"

namespace tessavorin::testing {

// The API key of the profile the cases log in with.
inline constexpr const char* kRequestCaseKey = "tsk_test_0123456789abcdef";

// Every line indented by four spaces, as a record prints inside a page's `items`.
std::string indent(const std::string& text);

struct ExpectedRequest {
  std::string method;
  std::string target;  // path and query exactly as sent
  std::string body;    // compact JSON; empty for a request without a body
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

// A command line the parser must refuse: status 2, nothing on standard output, `err` somewhere
// in standard error, and no request sent (the profile is logged in, so nothing else stops it).
struct UsageCase {
  std::vector<std::string> args;
  std::string err;
};

void run_usage_cases(const std::vector<UsageCase>& cases);

}  // namespace tessavorin::testing

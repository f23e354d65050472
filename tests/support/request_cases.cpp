#include "tests/support/request_cases.hpp"

#include <gtest/gtest.h>

namespace tessavorin::testing {

std::string indent(const std::string& text) {
  std::string out = "    ";
  for (char c : text) {
    out += c;
    if (c == '\n') out += "    ";
  }
  return out;
}

void run_request_cases(const std::vector<RequestCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service;
    Cli cli;
    cli.login(service.base_url(), kRequestCaseKey, "default", c.remembered);
    if (c.request && c.reply) {
      const auto& target = c.request->target;
      service.on(c.request->method, target.substr(0, target.find('?')), *c.reply);
    }
    RunOptions options;
    options.args = c.args;
    options.env = c.env;
    const auto got = cli.run_with(options);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.out, c.out);
    const auto err = with_base(c.err, service.base_url());
    if (c.err_is_prefix) {
      EXPECT_TRUE(got.err.starts_with(err)) << got.err;
    } else {
      EXPECT_EQ(got.err, err);
    }

    const auto requests = service.requests();
    if (!c.request) {
      EXPECT_TRUE(requests.empty()) << requests.front().target;
      continue;
    }
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests.front();
    EXPECT_EQ(r.method, c.request->method);
    EXPECT_EQ(r.target, c.request->target);
    EXPECT_EQ(r.header("authorization"), std::string("Bearer ") + kRequestCaseKey);
    EXPECT_EQ(r.body, c.request->body);
    if (!c.request->body.empty()) {
      EXPECT_EQ(r.header("content-type"), "application/json");
    }
  }
}

void run_usage_cases(const std::vector<UsageCase>& cases) {
  FakeService service;
  Cli cli;
  cli.login(service.base_url());
  for (const auto& c : cases) {
    std::string line;
    for (const auto& arg : c.args) line += (line.empty() ? "" : " ") + arg;
    SCOPED_TRACE(line);
    const auto got = cli.run(c.args);
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.out, "");
    EXPECT_NE(got.err.find(c.err), std::string::npos) << got.err;
  }
  EXPECT_TRUE(service.requests().empty());
}

}  // namespace tessavorin::testing

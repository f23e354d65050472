/*
 * Runs tables of end-to-end cases. Each flow case gets its own FakeService and Cli, and "{base}"
 * in replies, environment values and expected output is replaced with the service's URL through
 * with_base. The program runs once, then status, output and each recorded request are compared in
 * order. A RequestCase is turned into a FlowCase with at most one route and one expected request.
 * Usage cases share one service and login, and none may send anything. The remaining helpers build
 * text and event-stream data for the tables.
 */
#include "tests/support/request_cases.hpp"

#include <algorithm>
#include <cctype>

#include <gtest/gtest.h>

namespace tessavorin::testing {

// The margin goes before the first line and after every line feed, a trailing one included: width
// 2 turns "a\nb" into "  a\n  b" and "a\n" into "  a\n  ".
std::string indent(const std::string& text, std::size_t width) {
  const std::string margin(width, ' ');
  std::string out = margin;
  for (char c : text) {
    out += c;
    if (c == '\n') out += margin;
  }
  return out;
}

// A count of zero or less gives an empty string.
std::string repeat(std::string_view text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// `bytes` includes the 6 bytes of "data: ", so it must be at least 6; sse_data_line(8) is "data:
// xx".
std::string sse_data_line(std::size_t bytes, char fill) {
  return "data: " + std::string(bytes - 6, fill);
}

// The line has kStreamLimit + 1 bytes before its line feed; the second line feed is the blank line
// that ends the event.
std::string sse_line_past_limit() { return sse_data_line(kStreamLimit + 1) + "\n\n"; }

// Each line's value is kStreamLimit / 2 bytes, well within the line limit, but the two values
// joined by their line feed come to kStreamLimit + 1.
std::string sse_event_past_limit() {
  const std::string half = sse_data_line(kStreamLimit / 2 + 6);
  return half + "\n" + half + "\n\n";
}

// "é" takes two bytes in UTF-8, so the frame has 1 + 5000 bytes, and each "é" starts at an odd
// offset. Offset 2047 therefore starts one, and a cut at 2048 bytes splits it.
std::string long_text_frame() { return "x" + repeat("é", 2500); }

std::string long_text_frame_quoted() { return long_text_frame().substr(0, 2047) + "…"; }

namespace {

// Only the received name is lowered, so the listed name must already be lower case to match.
bool names_header(const ExpectedRequest& want, std::string_view name) {
  return std::ranges::any_of(want.headers, [&](const auto& h) {
    return std::ranges::equal(h.first, name, [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == b;
    });
  });
}

void expect_request(const RecordedRequest& got, const ExpectedRequest& want) {
  EXPECT_EQ(got.method, want.method);
  EXPECT_EQ(got.target, want.target);
  EXPECT_EQ(got.body, want.body);
  // Authorization and the JSON content type are checked by default, unless the case lists those
  // headers itself.
  if (!names_header(want, "authorization")) {
    EXPECT_EQ(got.header("authorization"), std::string("Bearer ") + kRequestCaseKey);
  }
  if (!want.body.empty() && !names_header(want, "content-type")) {
    EXPECT_EQ(got.header("content-type"), "application/json");
  }
  for (const auto& [name, value] : want.headers) {
    SCOPED_TRACE(name);
    if (value) {
      // The header must be sent exactly once, so a duplicate fails even when its value matches.
      EXPECT_EQ(got.header_count(name), 1u);
      EXPECT_EQ(got.header(name), value);
    } else {
      EXPECT_EQ(got.header_count(name), 0u);
    }
  }
}

void run_flow_case(const FlowCase& c) {
  SCOPED_TRACE(c.name);
  FakeService service;
  const std::string base = service.base_url();
  for (const auto& route : c.routes) {
    Reply reply = route.reply;
    reply.body = with_base(std::move(reply.body), base);
    service.on(route.method, route.path, std::move(reply));
  }
  Cli cli;
  // A setup function replaces the default login entirely, including the remembered workspace.
  if (c.setup) {
    c.setup(cli, base);
  } else {
    cli.login(base, kRequestCaseKey, "default", c.remembered);
  }
  RunOptions options;
  options.args = c.args;
  options.stdin_data = c.stdin_data;
  for (const auto& [name, value] : c.env) {
    // A nullopt value stays nullopt, which removes the variable in the child.
    options.env.emplace_back(name, value ? std::optional(with_base(*value, base)) : std::nullopt);
  }
  const auto got = cli.run_with(options);
  EXPECT_EQ(got.status, c.status);
  EXPECT_EQ(got.out, with_base(c.out, base));
  const auto err = with_base(c.err, base);
  if (c.err_is_prefix) {
    EXPECT_TRUE(got.err.starts_with(err)) << got.err;
  } else {
    EXPECT_EQ(got.err, err);
  }

  const auto requests = service.requests();
  // Requests are compared pairwise over the shorter list; extra ones are reported one by one,
  // while missing ones show only in this size check.
  EXPECT_EQ(requests.size(), c.requests.size());
  for (std::size_t i = 0; i < requests.size() && i < c.requests.size(); ++i) {
    SCOPED_TRACE("request " + std::to_string(i + 1));
    expect_request(requests[i], c.requests[i]);
  }
  for (std::size_t i = c.requests.size(); i < requests.size(); ++i) {
    ADD_FAILURE() << "unexpected request: " << requests[i].method << " " << requests[i].target;
  }
  if (c.check) c.check(cli, base);
}

}  // namespace

void run_request_cases(const std::vector<RequestCase>& cases) {
  for (const auto& c : cases) {
    FlowCase flow{.name = c.name,
                  .args = c.args,
                  .status = c.status,
                  .out = c.out,
                  .err = c.err,
                  .err_is_prefix = c.err_is_prefix,
                  .remembered = c.remembered,
                  .env = c.env};
    // A reply is registered only with an expected request, since the route takes that request's
    // method and path.
    if (c.request) {
      flow.requests.push_back(*c.request);
      if (c.reply) {
        const auto& target = c.request->target;
        // Routes match the path without its query, so a target of "/v1/items?limit=5" gives the
        // path "/v1/items".
        flow.routes.push_back({c.request->method, target.substr(0, target.find('?')), *c.reply});
      }
    }
    run_flow_case(flow);
  }
}

void run_flow_cases(const std::vector<FlowCase>& cases) {
  for (const auto& c : cases) run_flow_case(c);
}

void run_usage_cases(const std::vector<UsageCase>& cases) {
  // One service and login serve every case, so the single check at the end covers them all.
  FakeService service;
  Cli cli;
  cli.login(service.base_url());
  for (const auto& c : cases) {
    std::string line;
    for (const auto& arg : c.args) line += (line.empty() ? "" : " ") + arg;
    SCOPED_TRACE(line);
    const auto got = cli.run(c.args);
    // Status 2 is the parser's refusal; with a logged-in profile nothing else should stop the
    // command.
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.out, "");
    EXPECT_NE(got.err.find(c.err), std::string::npos) << got.err;
  }
  EXPECT_TRUE(service.requests().empty());
}

}  // namespace tessavorin::testing

/*
 * Checks the JSON printing and input helpers: pretty formatting with member order kept, two-space
 * indents, escaped controls and replaced invalid UTF-8; the shortest float form; printing to
 * standard output, including a failed write; and read_text_arg. The ReadTextArg fixture makes a
 * fresh temporary directory per test, writes input files there, and feeds standard input by
 * pointing descriptor 0 at such a file with dup2, restoring it after each call.
 */
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "output/json_output.hpp"
#include "support/record.hpp"

namespace {

using namespace tessavorin;
using Json = nlohmann::ordered_json;

TEST(JsonOutput, PrettyForm) {
  struct Case {
    std::string name;
    Json value;
    std::string want;
  };
  // Members are inserted b before a, and the output keeps that order.
  Json nested = Json::object();
  nested["b"] = Json::array({1, Json::object()});
  nested["a"] = Json::array();
  const std::vector<Case> cases = {
      {"declaration order kept, two-space indent", nested,
       "{\n  \"b\": [\n    1,\n    {}\n  ],\n  \"a\": []\n}"},
      {"tab escaped, accents and slash kept", Json("\tcaf\xC3\xA9 a/b"),
       "\"\\tcaf\xC3\xA9 a/b\""},
      {"other control characters in lower-case hex", Json("\x01\x1f"), "\"\\u0001\\u001f\""},
      {"invalid UTF-8 replaced", Json("a\xFF" "b"), "\"a\xEF\xBF\xBD" "b\""},
      {"numbers", Json::parse("[1.50, 10, -3, 1e300]"), "[\n  1.5,\n  10,\n  -3,\n  1e300\n]"},
      {"non-finite number", Json(std::numeric_limits<double>::infinity()), "null"},
      {"empty object", Json::object(), "{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(format_json_pretty(c.value), c.want);
  }
}

// Floats print in their shortest form: no "+" and no padding in the exponent.
TEST(JsonOutput, FloatsInShortestForm) {
  struct Case {
    double value;
    std::string want;
  };
  // Whole values keep a trailing .0; plain notation holds from 0.00001 up to 1e15, while 1e-6 and
  // 1e16 switch to an exponent.
  const std::vector<Case> cases = {
      {1.5, "1.5"},
      {100.0, "100.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {-2.25e-12, "-2.25e-12"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.2345678901234568e20, "1.2345678901234568e20"},
      {123456.789, "123456.789"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(format_json_float(c.value), c.want);
    // The pretty printer and the float formatter must agree for a bare number.
    EXPECT_EQ(format_json_pretty(Json(c.value)), c.want);
  }
  // Inside containers too, the exponent of 2.5e+30 loses its plus sign.
  EXPECT_EQ(format_json_pretty(Json::parse(R"({"a":[1e-7,{"b":2.5e+30}]})")),
            "{\n  \"a\": [\n    1e-7,\n    {\n      \"b\": 2.5e30\n    }\n  ]\n}");
}

TEST(JsonOutput, UntypedValuesPrintSorted) {
  // The input lists b before a, but the printed form is sorted at every level.
  auto reply = record::parse_json(R"({"b":1,"a":{"d":true,"c":null}})");
  ASSERT_TRUE(reply.has_value());
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(print_json_value(*reply).has_value());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "{\n  \"a\": {\n    \"c\": null,\n    \"d\": true\n  },\n  \"b\": 1\n}\n");
}

TEST(JsonOutput, ClosedStandardOutputIsAnError) {
  // SIGPIPE is ignored so a write to a pipe with no reader fails with EPIPE instead of killing the
  // test process; stdout is flushed first so earlier output does not go into that pipe.
  std::signal(SIGPIPE, SIG_IGN);
  std::fflush(stdout);
  int saved = ::dup(STDOUT_FILENO);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  ::dup2(fds[1], STDOUT_FILENO);
  ::close(fds[1]);
  // Standard output is now the write end of a pipe whose read end is closed.
  auto result = print_json_value(Json::array({1, 2}));
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  // The failed write left stdio's error flag set on stdout; clearing it keeps later output
  // working.
  std::clearerr(stdout);
  ASSERT_FALSE(result.has_value());
  ASSERT_NE(result.error().core(), nullptr);
  const auto* io = result.error().core()->get<core_error::Io>();
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->action, "write standard output");
  EXPECT_EQ(io->source.code, EPIPE);
}

class ReadTextArg : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/read_text_arg.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  std::string write(const std::string& name, const std::string& content) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // Runs read_text_arg("-") with the given bytes on standard input.
  Result<std::string> from_stdin(const std::string& content) {
    std::string path = write("stdin", content);
    int saved = ::dup(STDIN_FILENO);
    int fd = ::open(path.c_str(), O_RDONLY);
    ::dup2(fd, STDIN_FILENO);
    ::close(fd);
    auto result = read_text_arg("-", "request body");
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    return result;
  }
  std::string dir_;
};

TEST_F(ReadTextArg, ReadsFilesAndStandardInput) {
  EXPECT_EQ(*read_text_arg(write("a.json", "  {\"x\":1}\n\n"), "request body"), "  {\"x\":1}\n\n");
  // A path that merely begins with a hyphen names a file.
  write("-x", "dash");
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  // The working directory is switched so the relative "-x" resolves inside the fixture's
  // directory, and it is restored before any check.
  auto dashed = read_text_arg("-x", "edits file");
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(dashed.value_or("?"), "dash");
  // Standard input comes back byte for byte, and empty input gives an empty string rather than an
  // error.
  EXPECT_EQ(*from_stdin(" caf\xC3\xA9\n"), " caf\xC3\xA9\n");
  EXPECT_EQ(*from_stdin(""), "");
}

TEST_F(ReadTextArg, Failures) {
  struct Case {
    std::string name;
    std::string path;
    std::vector<std::string> chain;
  };
  const std::string missing = dir_ + "/missing.json";
  const std::string bad = write("bad.txt", "ok\xFF");
  // Each error chain has an outer message built from the label and the path, and an inner message
  // with the system's error text or the UTF-8 complaint.
  const std::vector<Case> cases = {
      {"missing file", missing, {"read password file " + missing, "No such file or directory"}},
      {"a directory", dir_, {"read password file " + dir_, "Is a directory"}},
      {"invalid UTF-8", bad, {"read password file " + bad, "not valid UTF-8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = read_text_arg(c.path, "password file");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().chain(), c.chain);
  }
  // Standard input gets the same UTF-8 check, with an outer message that names the label and
  // standard input instead of a path.
  auto from_input = from_stdin("\xC3");
  ASSERT_FALSE(from_input.has_value());
  EXPECT_EQ(from_input.error().chain(),
            (std::vector<std::string>{"read request body from standard input", "not valid UTF-8"}));
}

}  // namespace

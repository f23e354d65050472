/*
 * Tests the log module. A directive is parsed from one piece of the filter text. Filter::parse
 * builds the filter from the TESSAVORIN_LOG text and the -v count, and allows() matches a target
 * against the longest directive that covers it. Timestamps and lines are formatted with escaping
 * and optional colour, and a Logger writes the filtered lines to a descriptor. install() sets up a
 * process-wide logger once. Because that state is process-wide, the tests that call install() run
 * in child processes through EXIT assertions, so the state never reaches the other tests.
 */
#include "support/log.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

namespace tessavorin::log {
namespace {

// Thresholds are made by casting Levels, so expected directive levels compare directly with what
// the parser stores; kOff comes from the header.
constexpr Threshold kTrace = static_cast<Threshold>(Level::Trace);
constexpr Threshold kDebug = static_cast<Threshold>(Level::Debug);
constexpr Threshold kInfo = static_cast<Threshold>(Level::Info);
constexpr Threshold kWarn = static_cast<Threshold>(Level::Warn);
constexpr Threshold kError = static_cast<Threshold>(Level::Error);

// A bare level sets the default target "", is read without regard to case, and is trimmed. A bare
// target means trace for that target. The parser refuses an empty target, an unknown level, spaces
// inside a target, span or field syntax, and a second '='.
TEST(LogTest, ParseDirective) {
  struct Case {
    std::string piece;
    std::optional<Directive> directive;  // nullopt: refused
  };
  const std::vector<Case> cases = {
      {"debug", Directive{"", kDebug}},
      {"INFO", Directive{"", kInfo}},
      {"off", Directive{"", kOff}},
      {" warn ", Directive{"", kWarn}},
      {"tessavorin_core::client=trace", Directive{"tessavorin_core::client", kTrace}},
      {"tessavorin_core=error", Directive{"tessavorin_core", kError}},
      {"tessavorin_core::client", Directive{"tessavorin_core::client", kTrace}},
      {"bogus=nope", std::nullopt},
      {"=info", std::nullopt},
      {"a b", std::nullopt},
      {"core[span]=debug", std::nullopt},
      {"core{field=1}", std::nullopt},
      {"a=b=c", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.piece);
    auto parsed = parse_directive(c.piece);
    ASSERT_EQ(parsed.has_value(), c.directive.has_value());
    if (parsed) {
      EXPECT_EQ(parsed->target, c.directive->target);
      EXPECT_EQ(parsed->level, c.directive->level);
    } else {
      // A refused piece must come with a reason, because Filter::parse quotes that reason in its
      // complaint.
      EXPECT_FALSE(parsed.error().empty());
    }
  }
}

// Without usable directives, the -v count picks the default: 0 gives warn, 1 info, 2 debug, and 3
// or more trace. Any valid directive replaces that default entirely, even one quieter than -v asks
// for. Empty pieces are skipped silently, while each invalid piece is skipped with one complaint.
TEST(LogTest, FilterFromEnvironmentTextAndVerbose) {
  struct Case {
    const char* name;
    std::optional<std::string> filter_text;
    std::uint8_t verbose;
    std::vector<std::pair<std::string, Threshold>> directives;  // longest target first
    std::vector<std::string> complaints;
  };
  const std::vector<Case> cases = {
      {"unset, no -v", std::nullopt, 0, {{"", kWarn}}, {}},
      {"unset, -v", std::nullopt, 1, {{"", kInfo}}, {}},
      {"unset, -vv", std::nullopt, 2, {{"", kDebug}}, {}},
      {"unset, -vvv", std::nullopt, 3, {{"", kTrace}}, {}},
      {"unset, four -v", std::nullopt, 4, {{"", kTrace}}, {}},
      {"empty", "", 1, {{"", kInfo}}, {}},
      {"only commas", ",,", 2, {{"", kDebug}}, {}},
      {"directive beats -v", "debug", 1, {{"", kDebug}}, {}},
      {"directive beats -vvv", "error", 3, {{"", kError}}, {}},
      {"bad then good",
       "bogus=nope,info",
       0,
       {{"", kInfo}},
       {"ignoring `bogus=nope`: invalid level `nope`; expected one of off, error, warn, info, "
        "debug, trace"}},
      {"only bad pieces fall back to -v", "a b,=x", 2, {{"", kDebug}}, {"", ""}},
      {"targets sorted longest first",
       "warn,,core=info,core::client=trace",
       0,
       {{"core::client", kTrace}, {"core", kInfo}, {"", kWarn}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> complaints;
    Filter filter = Filter::parse(c.filter_text, c.verbose, complaints);
    std::vector<std::pair<std::string, Threshold>> got;
    for (const auto& d : filter.directives()) got.emplace_back(d.target, d.level);
    EXPECT_EQ(got, c.directives);
    ASSERT_EQ(complaints.size(), c.complaints.size());
    for (std::size_t i = 0; i < complaints.size(); ++i) {
      // An empty expected complaint checks only the common prefix, because the parser's wording
      // for those pieces is not fixed here.
      if (!c.complaints[i].empty()) {
        EXPECT_EQ(complaints[i], c.complaints[i]);
      }
      EXPECT_TRUE(complaints[i].starts_with("ignoring `")) << complaints[i];
    }
  }
}

TEST(LogTest, FilterMatchesMostSpecificTarget) {
  std::vector<std::string> complaints;
  // With this filter, "tessavorin_core::clientele" gets info, because "tessavorin_core::client"
  // matches only at a `::` boundary. "noisy=off" silences noisy and everything below it, even at
  // error level.
  Filter filter = Filter::parse("warn,tessavorin_core=info,tessavorin_core::client=trace,noisy=off",
                                0, complaints);
  ASSERT_TRUE(complaints.empty());
  struct Case {
    Level level;
    std::string target;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {Level::Trace, "tessavorin_core::client", true},
      {Level::Trace, "tessavorin_core::client::send", true},
      {Level::Trace, "tessavorin_core::clientele", false},  // prefix, but not at a `::`
      {Level::Info, "tessavorin_core::clientele", true},
      {Level::Debug, "tessavorin_core::config", false},
      {Level::Info, "tessavorin_core", true},
      {Level::Warn, "tessavorin", true},
      {Level::Info, "tessavorin", false},
      {Level::Error, "noisy", false},
      {Level::Error, "noisy::inner", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(filter.allows(c.level, c.target), c.allowed) << c.target;
  }
  // max_level is the loosest threshold among the directives, here trace from the client directive.
  EXPECT_EQ(filter.max_level(), kTrace);
}

// A target-only directive counts as valid, so the -v fallback is not added. Targets it does not
// cover match no directive and log nothing, even at error with -vvv.
TEST(LogTest, TargetOnlyFilterLetsOtherTargetsThroughNothing) {
  std::vector<std::string> complaints;
  Filter filter = Filter::parse("tessavorin_core::client", 3, complaints);
  EXPECT_TRUE(filter.allows(Level::Trace, "tessavorin_core::client"));
  EXPECT_FALSE(filter.allows(Level::Error, "tessavorin_cli"));
}

TEST(LogTest, ColourFromNoColor) {
  // Colour stays on when NO_COLOR is unset or empty and is turned off by any non-empty text,
  // "false" included; the final byte-string case is expected to keep colour on.
  EXPECT_TRUE(colour_from_no_color(nullptr));
  EXPECT_TRUE(colour_from_no_color(""));
  EXPECT_FALSE(colour_from_no_color("1"));
  EXPECT_FALSE(colour_from_no_color("false"));
  EXPECT_TRUE(colour_from_no_color("\xff\xfe"));
}

// format_timestamp takes seconds and microseconds since the epoch and gives UTC with six fraction
// digits. Negative seconds count back, so -1 and 999999 give 1969-12-31T23:59:59.999999Z. Years
// past 9999 get a leading + and years before 1 a leading -, for example -0001.
TEST(LogTest, Timestamps) {
  EXPECT_EQ(format_timestamp(0, 0), "1970-01-01T00:00:00.000000Z");
  EXPECT_EQ(format_timestamp(1792053000, 123456), "2026-10-15T08:30:00.123456Z");
  EXPECT_EQ(format_timestamp(-1, 999999), "1969-12-31T23:59:59.999999Z");
  EXPECT_EQ(format_timestamp(253402300800, 0), "+10000-01-01T00:00:00.000000Z");
  EXPECT_EQ(format_timestamp(-62198755200, 0), "-0001-01-01T00:00:00.000000Z");
}

// Level names are right-aligned to five characters, so INFO is written " INFO". Text fields are
// quoted with inner quotes escaped, while number and raw fields are written bare. With colour on,
// the time, the level, each field name and each '=' get their own escape codes.
TEST(LogTest, LineFormat) {
  const std::vector<Field> fields = {text("url", "https://x/\"q\""), number("status", 200),
                                     raw("elapsed", "12ms")};
  struct Case {
    Level level;
    bool colour;
    std::string line;
  };
  const std::vector<Case> cases = {
      {Level::Trace, false,
       "T TRACE HTTP response url=\"https://x/\\\"q\\\"\" status=200 elapsed=12ms\n"},
      {Level::Info, false,
       "T  INFO HTTP response url=\"https://x/\\\"q\\\"\" status=200 elapsed=12ms\n"},
      {Level::Warn, true,
       "\x1b[2mT\x1b[0m \x1b[33m WARN\x1b[0m HTTP response "
       "\x1b[3murl\x1b[0m\x1b[2m=\x1b[0m\"https://x/\\\"q\\\"\" "
       "\x1b[3mstatus\x1b[0m\x1b[2m=\x1b[0m200 "
       "\x1b[3melapsed\x1b[0m\x1b[2m=\x1b[0m12ms\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_line("T", c.level, "HTTP response", fields, c.colour), c.line);
  }
  // Without a time, the line starts with "<unknown time>".
  EXPECT_EQ(format_line(std::nullopt, Level::Error, "boom", {}, false),
            "<unknown time> ERROR boom\n");
  // A body the service sent cannot act on the terminal; its lines stay lines.
  const std::vector<Field> sent = {raw("body", "a\x1b[2J\x07\nb")};
  EXPECT_EQ(format_line("T", Level::Trace, "m\x9b", sent, false),
            "T TRACE m\\x9b body=a\\u{1b}[2J\\u{7}\nb\n");
  // An empty message adds no extra space before the fields.
  EXPECT_EQ(format_line("T", Level::Debug, "", std::span<const Field>(fields).subspan(1, 1), false),
            "T DEBUG status=200\n");
}

// Reads whatever the logger wrote into a pipe.
std::string drain(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

TEST(LogTest, LoggerWritesFilteredLinesToItsDescriptor) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    // The logger goes out of scope before fds[1] is closed, so its writes are finished before
    // drain reads them.
    Logger logger(Filter::everything_at(kWarn), false, fds[1]);
    const std::vector<Field> fields = {number("attempt", 2)};
    // Debug is below the warn threshold, so only the second call produces a line.
    logger.write(Level::Debug, "tessavorin_core::client", "retrying", fields);
    logger.write(Level::Warn, "tessavorin_core::client", "slow reply", fields);
  }
  ::close(fds[1]);
  std::string out = drain(fds[0]);
  ::close(fds[0]);
  // Any real clock time passes the pattern; the two spaces before WARN come from the
  // five-character level padding.
  static const std::regex kLine(
      R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{6}Z  WARN slow reply attempt=2\n$)");
  EXPECT_TRUE(std::regex_match(out, kLine)) << out;
}

// Before install() there is no filter, so even error is off.
TEST(LogTest, NothingIsEnabledBeforeInstall) { EXPECT_FALSE(enabled(Level::Error, "tessavorin")); }

TEST(LogDeathTest, InstallTwiceFails) {
  // With the threadsafe style, the child re-runs the test binary instead of only forking, which
  // keeps the install() state out of the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child checks that the first install succeeds and applies TESSAVORIN_LOG, and that a second
  // install fails, then reports everything through its exit code.
  EXPECT_EXIT(
      {
        ::setenv("TESSAVORIN_LOG", "tessavorin_core=debug", 1);
        bool first = install(0).has_value();
        bool debug_on = enabled(Level::Debug, "tessavorin_core::client");
        bool other_off = !enabled(Level::Error, "tessavorin_cli");
        auto second = install(0);
        std::_Exit(first && debug_on && other_off && !second ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(LogDeathTest, InstalledWriterUsesStandardErrorAndNoColor) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Only the empty pieces and one bad piece are given, so the filter falls back to -vv and debug.
  // The trace event is dropped, and the complaint and the debug line reach standard error without
  // colour because NO_COLOR is set.
  EXPECT_EXIT(
      {
        ::setenv("TESSAVORIN_LOG", ",bad piece,", 1);
        ::setenv("NO_COLOR", "1", 1);
        if (!install(2)) std::_Exit(1);
        event(Level::Trace, "tessavorin", "hidden");
        event(Level::Debug, "tessavorin_core::client", "retrying request",
              {number("attempt", 2), text("reason", "reset")});
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0),
      "ignoring ` *bad piece *`: invalid target `bad piece`[^\n]*\n"
      "[0-9T:.-]+Z DEBUG retrying request attempt=2 reason=\"reset\"\n$");
}

}  // namespace
}  // namespace tessavorin::log

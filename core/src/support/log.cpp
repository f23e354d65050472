/*
 * Turns a TESSAVORIN_LOG directive list, or a -v count, into a Filter, formats each event it lets
 * through as one line, and writes that line to standard error. install() builds one Logger,
 * publishes it through the atomic g_logger pointer with a release store, and stores the filter's
 * most verbose level in detail::max_level. event() and enabled() first compare the level with
 * max_level in a cheap relaxed load, then load the logger with acquire ordering and ask its filter
 * about the target. Before install() every event is dropped, because max_level is 0 and the
 * pointer is null.
 */
#include "support/log.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "support/core_error.hpp"
#include "support/secret_values.hpp"
#include "support/text.hpp"

namespace tessavorin::log {

namespace {

// Set once by install() and never reset. Readers use acquire loads, paired with install()'s
// release store, so the Logger and its filter are fully built when they see the pointer.
std::atomic<const Logger*> g_logger{nullptr};
// Guards install(): the exchange lets exactly one caller through, even when two threads race.
std::atomic<bool> g_installed{false};

constexpr std::string_view kLevelExpectation =
    "expected one of off, error, warn, info, debug, trace";

// Only ASCII letters are folded, so level words match without regard to case or locale; every
// other byte passes through unchanged.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Maps a level word to its Threshold, ignoring ASCII case: "WARN" gives Level::Warn's number,
// "off" gives kOff and anything else gives nullopt. The word is not trimmed here, so in "a= debug"
// the word " debug" is refused.
std::optional<Threshold> parse_level(std::string_view word) {
  static constexpr std::pair<std::string_view, Threshold> kWords[] = {
      {"off", kOff},
      {"error", static_cast<Threshold>(Level::Error)},
      {"warn", static_cast<Threshold>(Level::Warn)},
      {"info", static_cast<Threshold>(Level::Info)},
      {"debug", static_cast<Threshold>(Level::Debug)},
      {"trace", static_cast<Threshold>(Level::Trace)},
  };
  std::string lower = ascii_lower(word);
  for (auto [name, level] : kWords) {
    if (lower == name) return level;
  }
  return std::nullopt;
}

// The characters a directive target may contain. "::" is covered because ':' is allowed on its
// own, so a single colon also passes.
bool is_target_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == ':' || c == '.';
}

// Strips only spaces and tabs from both ends; other whitespace stays.
std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Prefix match on module boundaries. Directive "a" matches "a" and "a::b" but not "ab", and an
// empty directive matches any target.
bool target_matches(std::string_view directive, std::string_view target) {
  if (directive.empty()) return true;
  if (!target.starts_with(directive)) return false;
  std::string_view rest = target.substr(directive.size());
  return rest.empty() || rest.starts_with("::");
}

// Labels are padded to five characters so that messages line up. Trace breaks out of the switch,
// which gives the function a return on every path.
std::string_view level_label(Level level) {
  switch (level) {
    case Level::Error:
      return "ERROR";
    case Level::Warn:
      return " WARN";
    case Level::Info:
      return " INFO";
    case Level::Debug:
      return "DEBUG";
    case Level::Trace:
      break;
  }
  return "TRACE";
}

std::string_view level_colour(Level level) {
  switch (level) {
    case Level::Error:
      return "\x1b[31m";
    case Level::Warn:
      return "\x1b[33m";
    case Level::Info:
      return "\x1b[32m";
    case Level::Debug:
      return "\x1b[34m";
    case Level::Trace:
      break;
  }
  return "\x1b[35m";
}

constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kItalic = "\x1b[3m";

// Retries after EINTR and after partial writes, each time advancing past the bytes already
// written. Any other error, or a write of zero bytes, abandons the rest of the line.
void write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // an event that cannot be written is dropped
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Wall-clock time truncated to microseconds. It is nullopt when clock_gettime fails, and
// format_line then shows "<unknown time>".
std::optional<std::string> now_timestamp() {
  timespec ts{};
  if (::clock_gettime(CLOCK_REALTIME, &ts) != 0) return std::nullopt;
  return format_timestamp(static_cast<std::int64_t>(ts.tv_sec),
                          static_cast<std::uint32_t>(ts.tv_nsec / 1000));
}

}  // namespace

// text() quotes its value with debug_quote, number() prints it in decimal and raw() keeps the
// caller's text. format_line still redacts and escapes all three.
Field text(std::string_view name, std::string_view value) { return {name, debug_quote(value)}; }
Field number(std::string_view name, long long value) { return {name, fmt::format("{}", value)}; }
Field raw(std::string_view name, std::string value) { return {name, std::move(value)}; }

// ---- Filter -------------------------------------------------------------------------------

Threshold level_from_verbose(std::uint8_t verbose) {
  switch (verbose) {
    case 0:
      return static_cast<Threshold>(Level::Warn);
    case 1:
      return static_cast<Threshold>(Level::Info);
    case 2:
      return static_cast<Threshold>(Level::Debug);
    default:
      return static_cast<Threshold>(Level::Trace);
  }
}

// Brackets and braces are refused before anything else, so span and field syntax gets its own
// reason. Examples: "debug" gives {"", debug}, "a::b=warn" gives {"a::b", warn} and a bare "a::b"
// gives {"a::b", trace}. "=warn" has its level word checked first and is then refused for its
// missing target.
std::expected<Directive, std::string> parse_directive(std::string_view piece) {
  std::string_view s = trim_ascii(piece);
  if (s.find_first_of("[]{}") != std::string_view::npos) {
    return std::unexpected("span and field filters are not supported");
  }
  std::string_view target = s;
  std::optional<Threshold> level;
  if (auto eq = s.find('='); eq != std::string_view::npos) {
    target = s.substr(0, eq);
    std::string_view word = s.substr(eq + 1);
    level = parse_level(word);
    if (!level)
      return std::unexpected(fmt::format("invalid level `{}`; {}", word, kLevelExpectation));
    if (target.empty()) return std::unexpected(std::string("missing target before `=`"));
  } else if ((level = parse_level(s))) {
    // A bare level word applies to every target. It returns before the target character check,
    // which the empty target would pass anyway.
    return Directive{"", *level};
  } else {
    // A bare word that is not a level counts as a target enabled up to trace. It is then checked
    // below like any other target.
    level = static_cast<Threshold>(Level::Trace);
  }
  if (!std::all_of(target.begin(), target.end(), is_target_char)) {
    return std::unexpected(fmt::format(
        "invalid target `{}`; a target is a module path of letters, digits, `_`, `-`, `.` and "
        "`::`",
        target));
  }
  return Directive{std::string(target), *level};
}

Filter Filter::parse(std::optional<std::string_view> filter_text, std::uint8_t verbose,
                     std::vector<std::string>& complaints) {
  Filter filter;
  std::string_view rest = filter_text.value_or("");
  // The loop runs only when text was given; with nullopt it is skipped and the verbose level
  // applies. Each comma-separated piece is handled on its own, so one bad piece does not discard
  // the good ones. The complaint quotes the piece untrimmed.
  while (filter_text) {
    std::size_t comma = rest.find(',');
    std::string_view piece = rest.substr(0, comma);
    if (!trim_ascii(piece).empty()) {
      if (auto directive = parse_directive(piece)) {
        filter.directives_.push_back(std::move(*directive));
      } else {
        complaints.push_back(fmt::format("ignoring `{}`: {}", piece, directive.error()));
      }
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // Also reached when every piece was empty or bad, as with "," or "x=loud". The -v level then
  // applies to all targets.
  if (filter.directives_.empty()) return everything_at(level_from_verbose(verbose));
  // Longest target first, so that the first match is the most specific one; among equal
  // targets the directive given last comes first and wins.
  std::reverse(filter.directives_.begin(), filter.directives_.end());
  // Example: "a=warn,a::b=trace,a=debug" reverses to a=debug, a::b=trace, a=warn and then sorts to
  // a::b=trace, a=debug, a=warn. "a::b::c" then gets trace and "a::x" gets debug.
  std::stable_sort(
      filter.directives_.begin(), filter.directives_.end(),
      [](const Directive& a, const Directive& b) { return a.target.size() > b.target.size(); });
  return filter;
}

Filter Filter::everything_at(Threshold level) {
  Filter filter;
  filter.directives_.push_back(Directive{"", level});
  return filter;
}

// Decides on the first matching directive, which the sort makes the most specific one. A level
// passes when its number is at most the directive's: Trace (5) needs a trace directive, while
// Error (1) passes any directive that is not off.
bool Filter::allows(Level level, std::string_view target) const {
  for (const Directive& d : directives_) {
    if (target_matches(d.target, target)) return static_cast<Threshold>(level) <= d.level;
  }
  return false;
}

// Serves as the global pre-check in event() and enabled(). No event above this level can be
// allowed, so such events skip the walk over the directives.
Threshold Filter::max_level() const {
  Threshold max = kOff;
  for (const Directive& d : directives_) max = std::max(max, d.level);
  return max;
}

// ---- Writer -------------------------------------------------------------------------------

bool colour_from_no_color(const char* no_color) {
  // An unset variable, or one holding invalid UTF-8, means colour. Only a valid, non-empty value
  // turns colour off.
  if (no_color == nullptr) return true;
  std::string_view value(no_color);
  if (!text::is_valid_utf8(value)) return true;
  return value.empty();
}

std::string format_timestamp(std::int64_t unix_seconds, std::uint32_t microseconds) {
  using namespace std::chrono;
  // Splits the instant into whole days and a second of the day, flooring for instants before 1970.
  // For example, -1 gives day -1 and second 86399, which is 1969-12-31T23:59:59.
  std::int64_t days_since_epoch = unix_seconds / 86400;
  std::int64_t second_of_day = unix_seconds % 86400;
  if (second_of_day < 0) {
    second_of_day += 86400;
    days_since_epoch -= 1;
  }
  // The civil date comes from std::chrono's proleptic Gregorian calendar.
  year_month_day date{sys_days{days{days_since_epoch}}};
  int year = static_cast<int>(date.year());
  std::string year_text;
  // Years with more than four digits get a leading '+'. Negative years get a '-' and at least four
  // digits, so year 12345 prints "+12345" and year -5 prints "-0005".
  if (year > 9999) {
    year_text = fmt::format("+{}", year);
  } else if (year < 0) {
    year_text = fmt::format("-{:04}", -static_cast<long long>(year));
  } else {
    year_text = fmt::format("{:04}", year);
  }
  return fmt::format("{}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", year_text,
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60,
                     microseconds);
}

// The prefix is the timestamp, a space and the level label. A space goes before each field except
// the first one when the message is empty, so that field follows the label's space directly.
std::string format_line(std::optional<std::string_view> timestamp, Level level,
                        std::string_view message, std::span<const Field> fields, bool colour) {
  std::string line;
  line.reserve(64 + message.size());
  std::string_view time_text = timestamp.value_or("<unknown time>");
  if (colour) {
    line.append(kDim).append(time_text).append(kReset);
    line += ' ';
    line.append(level_colour(level)).append(level_label(level)).append(kReset);
  } else {
    line.append(time_text);
    line += ' ';
    line.append(level_label(level));
  }
  line += ' ';
  // Messages and fields can carry text the service sent; none of it may act on the terminal,
  // and none may show a secret value the run has read.
  line.append(escape_controls(redact_secret_values(message)));
  bool need_space = !message.empty();
  for (const Field& field : fields) {
    if (need_space) line += ' ';
    need_space = true;
    if (colour) {
      line.append(kItalic).append(field.name).append(kReset);
      line.append(kDim).append("=").append(kReset);
    } else {
      line.append(field.name).append("=");
    }
    line.append(escape_controls(redact_secret_values(field.value)));
  }
  line += '\n';
  return line;
}

// The filter is consulted here with the target, which event()'s max_level pre-check ignores. The
// clock is read only after the filter has let the event through.
void Logger::write(Level level, std::string_view target, std::string_view message,
                   std::span<const Field> fields) const {
  if (!filter_.allows(level, target)) return;
  std::optional<std::string> timestamp = now_timestamp();
  write_all(fd_, format_line(timestamp, level, message, fields, colour_));
}

// ---- Process-wide logger ------------------------------------------------------------------

bool detail::filter_allows(Level level, std::string_view target) {
  // Returns false before installation, when the pointer is still null.
  const Logger* logger = g_logger.load(std::memory_order_acquire);
  return logger != nullptr && logger->filter().allows(level, target);
}

void event(Level level, std::string_view target, std::string_view message,
           std::initializer_list<Field> fields) {
  // Relaxed pre-check. Before install() max_level is 0, so every level is dropped without touching
  // the logger.
  if (static_cast<Threshold>(level) > detail::max_level.load(std::memory_order_relaxed)) return;
  const Logger* logger = g_logger.load(std::memory_order_acquire);
  if (logger == nullptr) return;
  logger->write(level, target, message, std::span<const Field>(fields.begin(), fields.size()));
}

Result<void> install(std::uint8_t verbose) {
  // exchange sets the flag on the first call, so a second call fails before the environment is
  // read again.
  if (g_installed.exchange(true)) return fail("logging is already installed for this process");

  // The variables are read once: later changes of the environment have no effect.
  std::optional<std::string_view> filter_text;
  // A value that is not valid UTF-8 is treated as unset, so the -v level applies.
  if (const char* value = std::getenv("TESSAVORIN_LOG");
      value != nullptr && text::is_valid_utf8(value)) {
    filter_text = value;
  }
  std::vector<std::string> complaints;
  Filter filter = Filter::parse(filter_text, verbose, complaints);
  // Complaints go straight to standard error, because no logger exists yet to carry them.
  for (const std::string& complaint : complaints) write_all(STDERR_FILENO, complaint + "\n");
  bool colour = colour_from_no_color(std::getenv("NO_COLOR"));

  Threshold max = filter.max_level();
  // Lives until the process ends: other threads may log up to the very end.
  static const Logger* const logger = new Logger(std::move(filter), colour, STDERR_FILENO);
  g_logger.store(logger, std::memory_order_release);
  // Stored after the pointer, with a relaxed store. A reader whose relaxed load already sees the
  // new level may still find the pointer null, and event() then drops the event.
  detail::max_level.store(max, std::memory_order_relaxed);
  return {};
}

}  // namespace tessavorin::log

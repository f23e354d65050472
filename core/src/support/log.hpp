#pragma once
// Diagnostic logging: one line per event on standard error, filtered by level and target.

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"

namespace tessavorin::log {

enum class Level : std::uint8_t { Error = 1, Warn, Info, Debug, Trace };

// One named field of an event, its value already in printed (debug) form.
struct Field {
  std::string_view name;
  std::string value;
};
Field text(std::string_view name, std::string_view value);  // quoted and escaped
Field number(std::string_view name, long long value);
Field raw(std::string_view name, std::string value);  // printed as given

namespace detail {
// The most verbose level any directive of the installed filter lets through; 0 before
// installation (and for a filter that lets nothing through).
inline std::atomic<std::uint8_t> max_level{0};
bool filter_allows(Level level, std::string_view target);
}  // namespace detail

// Targets name the emitting module, e.g. "tessavorin_core::client".
inline bool enabled(Level level, std::string_view target) {
  if (static_cast<std::uint8_t>(level) > detail::max_level.load(std::memory_order_relaxed)) {
    return false;
  }
  return detail::filter_allows(level, target);
}
void event(Level level, std::string_view target, std::string_view message,
           std::initializer_list<Field> fields = {});

// Installs the process-wide filter and writer: the level from TESSAVORIN_LOG when it holds a
// valid directive, else from the -v count. Fails only when called twice.
Result<void> install(std::uint8_t verbose);

// ---- The pieces install() is made of, usable on their own (tests, tools) ----

// A filter level: 0 lets nothing through, otherwise the most verbose Level let through.
using Threshold = std::uint8_t;
inline constexpr Threshold kOff = 0;

// The level of a run without a filter variable: none warn, -v info, -vv debug, more trace.
Threshold level_from_verbose(std::uint8_t verbose);

struct Directive {
  std::string target;  // empty: applies to every event
  Threshold level = kOff;
};

class Filter {
 public:
  // Parses a comma-separated directive list. Empty pieces are skipped; each bad piece adds
  // "ignoring `{piece}`: {reason}" to `complaints` and is skipped. Without any valid directive
  // the filter is `verbose`'s level for every target.
  static Filter parse(std::optional<std::string_view> filter_text, std::uint8_t verbose,
                      std::vector<std::string>& complaints);
  // One directive without a target.
  static Filter everything_at(Threshold level);

  // The directive with the longest target that matches wins (a target matches itself and the
  // targets below it, "a" matching "a::b"); no matching directive means off.
  bool allows(Level level, std::string_view target) const;
  Threshold max_level() const;
  const std::vector<Directive>& directives() const { return directives_; }

 private:
  std::vector<Directive> directives_;  // longest target first
};

// Parses one directive: LEVEL, TARGET=LEVEL or TARGET (which means trace). The error is the
// reason shown in the "ignoring" line.
std::expected<Directive, std::string> parse_directive(std::string_view piece);

// Colour unless NO_COLOR is set to a non-empty UTF-8 value (`no_color` as getenv returns it).
bool colour_from_no_color(const char* no_color);

// The timestamp of a log line for a UTC instant: 2026-10-15T08:30:00.123456Z.
std::string format_timestamp(std::int64_t unix_seconds, std::uint32_t microseconds);

// One complete log line, newline included. `timestamp` is nullopt when the clock failed. The
// message and the field values are shown with every registered secret value replaced
// (`redact_secret_values`) and their control characters escaped (`escape_controls`); LF and
// TAB are kept.
std::string format_line(std::optional<std::string_view> timestamp, Level level,
                        std::string_view message, std::span<const Field> fields, bool colour);

// The filter and the writer together; install() makes one of these process-wide, writing to
// standard error.
class Logger {
 public:
  Logger(Filter filter, bool colour, int fd)
      : filter_(std::move(filter)), colour_(colour), fd_(fd) {}
  const Filter& filter() const { return filter_; }
  // Writes the event in one write when the filter lets it through.
  void write(Level level, std::string_view target, std::string_view message,
             std::span<const Field> fields) const;

 private:
  Filter filter_;
  bool colour_;
  int fd_;
};

}  // namespace tessavorin::log

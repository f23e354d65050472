#pragma once
// Diagnostic logging: one line per event on standard error, filtered by level and target.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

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

// Targets name the emitting module, e.g. "tessavorin_core::client".
bool enabled(Level level, std::string_view target);
void event(Level level, std::string_view target, std::string_view message,
           std::initializer_list<Field> fields = {});

// Installs the process-wide filter and writer: the level from TESSAVORIN_LOG when it holds a
// valid directive, else from the -v count. Fails only when called twice.
Result<void> install(std::uint8_t verbose);

}  // namespace tessavorin::log

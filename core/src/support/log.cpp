#include "support/log.hpp"

namespace tessavorin::log {

Field text(std::string_view name, std::string_view value) { return {name, std::string(value)}; }
Field number(std::string_view name, long long value) { return {name, std::to_string(value)}; }
Field raw(std::string_view name, std::string value) { return {name, std::move(value)}; }
bool enabled(Level, std::string_view) { return false; }
void event(Level, std::string_view, std::string_view, std::initializer_list<Field>) {}
Result<void> install(std::uint8_t) { return {}; }

}  // namespace tessavorin::log

/*
 * Builds and reads the per-level results of matching, and makes the error values that conversion
 * returns. Entries are found by a linear search on the argument id. Readers go through entry(),
 * which stops the process with a message when the id is undeclared; flag and count also stop it
 * when the argument's action differs, so a mismatch between definition and access fails at its
 * first read. A parent level owns its chosen subcommand's level through a unique_ptr that the
 * parser sets with set_subcommand.
 */
#include "args/matches.hpp"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

#include <fmt/format.h>

namespace tessavorin::args {

ConversionError missing_argument(std::string_view id) {
  return {fmt::format("the following required argument was not provided: {}", id)};
}
ConversionError missing_subcommand() {
  return {"a subcommand is required but one was not provided"};
}
ConversionError unrecognized_subcommand(std::string_view name) {
  return {fmt::format("the subcommand '{}' wasn't recognized", name)};
}

namespace {
// Demangles with the Itanium ABI call and falls back to the raw name when that fails; free on a
// null buffer does nothing.
std::string readable_type(const std::type_info& t) {
  int status = 0;
  char* name = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : t.name();
  std::free(name);
  return out;
}

// Flushes before abort, which ends the process without the usual stdio cleanup.
[[noreturn]] void internal_fault(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}
}  // namespace

void Matches::detail_mismatch(std::string_view id, const std::type_info& wanted,
                              const std::type_info& stored) {
  internal_fault(fmt::format(
      "Mismatch between definition and access of `{}`. Could not downcast to {}, need to "
      "downcast to {}",
      id, readable_type(wanted), readable_type(stored)));
}

// The first entry with the id wins, since add does not check for duplicates; null when none.
Matches::Entry* Matches::find(std::string_view id) {
  for (auto& e : entries_) {
    if (e.arg->id() == id) return &e;
  }
  return nullptr;
}
const Matches::Entry* Matches::find(std::string_view id) const {
  for (const auto& e : entries_) {
    if (e.arg->id() == id) return &e;
  }
  return nullptr;
}

const Matches::Entry& Matches::entry(std::string_view id) const {
  const Entry* e = find(id);
  if (!e) {
    internal_fault(fmt::format(
        "Mismatch between definition and access of `{}`. The command does not declare it", id));
  }
  return *e;
}

// The returned reference lasts only until the next add, because the vector may reallocate.
Matches::Entry& Matches::add(const Arg& arg) {
  Entry e;
  e.arg = &arg;
  entries_.push_back(std::move(e));
  return entries_.back();
}

bool Matches::flag(std::string_view id) const {
  const Entry& e = entry(id);
  if (e.arg->action() != Action::Flag) {
    internal_fault(fmt::format(
        "Mismatch between definition and access of `{}`. It is not a flag", id));
  }
  return e.occurrences > 0;
}

std::uint8_t Matches::count(std::string_view id) const {
  const Entry& e = entry(id);
  if (e.arg->action() != Action::Count) {
    internal_fault(fmt::format(
        "Mismatch between definition and access of `{}`. It is not a counter", id));
  }
  // Saturates, so 300 occurrences read as 255.
  return static_cast<std::uint8_t>(e.occurrences > 255 ? 255 : e.occurrences);
}

bool Matches::contains(std::string_view id) const {
  const Entry& e = entry(id);
  return e.occurrences > 0 || !e.values.empty();
}

std::optional<Subcommand> Matches::subcommand() const {
  if (!sub_) return std::nullopt;
  return Subcommand{sub_name_, *sub_};
}

Converted<Subcommand> Matches::required_subcommand() const {
  if (!sub_) return std::unexpected(missing_subcommand());
  return Subcommand{sub_name_, *sub_};
}

// Stores the view, not a copy: the name's text must outlive this Matches.
void Matches::set_subcommand(std::string_view name, std::unique_ptr<Matches> sub) {
  sub_name_ = name;
  sub_ = std::move(sub);
}

}  // namespace tessavorin::args

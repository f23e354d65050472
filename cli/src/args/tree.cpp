/*
 * Derives an argument's long name, value name and message form, using its declared names and
 * falling back to its id. long_name_is and long_name apply the same rule, '_' written as '-', so a
 * typed "base-url" finds the argument whose id long_name renders as "base-url". answers_to adds
 * the space-separated aliases.
 */
#include "args/tree.hpp"

#include <cctype>

namespace tessavorin::args::tree {

bool has_long_name(const Arg& arg) { return !arg.is_positional(); }

bool long_name_is(const Arg& arg, std::string_view name) {
  if (arg.is_positional()) return false;
  if (!arg.declared_long_name().empty()) return arg.declared_long_name() == name;
  // Derived from the id: `_` is written as `-`.
  const std::string_view id = arg.id();
  // The id mapping is one byte for one byte, so a length mismatch settles it early.
  if (id.size() != name.size()) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char want = id[i] == '_' ? '-' : id[i];
    if (name[i] != want) return false;
  }
  return true;
}

bool answers_to(const Arg& arg, std::string_view name) {
  return long_name_is(arg, name) || contains_word(arg.long_aliases(), name);
}

std::string long_name(const Arg& arg) {
  if (!arg.declared_long_name().empty()) return std::string(arg.declared_long_name());
  std::string out(arg.id());
  for (char& c : out) {
    if (c == '_') c = '-';
  }
  return out;
}

std::string value_name(const Arg& arg) {
  if (!arg.declared_value_name().empty()) return std::string(arg.declared_value_name());
  std::string out(arg.id());
  // Example: id "base_url" gives "BASE_URL"; underscores stay. The cast to unsigned char keeps
  // toupper defined for bytes above 127.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string display_form(const Arg& arg) {
  std::string out;
  if (arg.is_positional()) {
    out = "<" + value_name(arg) + ">";
    // A positional shows "..." when it repeats: appended, or accepting more than one value.
    if (arg.action() == Action::Append || arg.max_values() > 1) out += "...";
    return out;
  }
  out = "--" + long_name(arg);
  if (arg.takes_value()) {
    out += " <" + value_name(arg) + ">";
    if (arg.max_values() > 1) out += "...";
  }
  return out;
}

}  // namespace tessavorin::args::tree

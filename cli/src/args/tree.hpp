#pragma once
// Reading helpers over definitions, shared by the parser and the help renderer.

#include <string>
#include <string_view>

#include "args/model.hpp"

namespace tessavorin::args::tree {

// The definition that holds a command's arguments, groups and subcommands: its builder's
// result when it has one, else the command itself.
inline const Command& body(const Command& c) {
  return c.command_builder() ? c.command_builder()() : c;
}
inline bool subcommand_required(const Command& c) {
  return c.is_subcommand_required() || body(c).is_subcommand_required();
}
inline bool help_when_empty(const Command& c) {
  return c.is_help_when_empty() || body(c).is_help_when_empty();
}
inline bool args_conflict_with_subcommands(const Command& c) {
  return c.is_args_conflict_with_subcommands() || body(c).is_args_conflict_with_subcommands();
}
inline std::string_view after_long_help(const Command& c) {
  return c.after_long_help_text().empty() ? body(c).after_long_help_text()
                                          : c.after_long_help_text();
}

// Calls f(word) for every space-separated word of `list`; stops early when f returns true.
template <class F>
bool any_word(std::string_view list, F&& f) {
  while (!list.empty()) {
    const auto start = list.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    list.remove_prefix(start);
    const auto end = list.find(' ');
    const std::string_view word = list.substr(0, end);
    if (f(word)) return true;
    if (end == std::string_view::npos) break;
    list.remove_prefix(end);
  }
  return false;
}
inline bool contains_word(std::string_view list, std::string_view word) {
  return any_word(list, [&](std::string_view w) { return w == word; });
}

// Whether `name` (without the leading dashes) is the argument's long name.
bool long_name_is(const Arg& arg, std::string_view name);
// Whether `name` is the long name or one of the long aliases.
bool answers_to(const Arg& arg, std::string_view name);
bool has_long_name(const Arg& arg);
std::string long_name(const Arg& arg);
std::string value_name(const Arg& arg);

// The form an argument takes in messages: `--name <NAME>`, `--daily`, `<ID>`, `<TEXT>...`.
std::string display_form(const Arg& arg);

}  // namespace tessavorin::args::tree

#pragma once
// The vocabulary of the command-line engine: commands, arguments, argument groups and value
// parsers. Definitions are literal types so that a whole command tree can be written as
// constexpr tables; nothing is built or allocated until a command line is matched against it.
//
// Lists of ids and aliases are written as one text of space-separated words
// (`.conflicts_with("tags metadata")`) so that a definition needs no separate array for them.
//
// A group's definitions, in its own folder:
//
//   constexpr args::Arg kListArgs[] = {
//       args::Arg::option("page_size")                       // --page-size <PAGE_SIZE>
//           .parser(args::range<std::uint32_t>(1, 100))
//           .help("Number of items per page (1-100)"),
//       args::Arg::option("models").long_name("model")       // --model <MODELS>, repeatable
//           .append().delimiter(',').help("..."),
//       args::Arg::flag("daily").help("..."),
//       args::Arg::positional("id").required().parser(args::with<parse_trimmed_text>()),
//   };
//   constexpr args::Command kSubcommands[] = {
//       args::Command("list").about("...").args(kListArgs),
//   };
//   const args::Command& build_workspace_commands() {
//     static constexpr args::Command kGroup = args::Command("workspace").subcommands(kSubcommands);
//     return kGroup;
//   }
//
// and in commands/root.cpp the entry gets `.builder(&build_workspace_commands)`.

#include <any>
#include <cstdint>
#include <expected>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace tessavorin::args {

// ---------------------------------------------------------------------------------------------
// Value parsers

struct ValueParser;

// A parser turns one typed value into the value stored under the argument's id, or refuses it
// with a short lower-case message that the engine quotes in its invalid-value error.
using ParseFn = std::expected<std::any, std::string> (*)(std::string_view text,
                                                          const ValueParser& parser);

// One allowed word of an argument, with the help text shown beside it in `--help`.
struct PossibleValue {
  std::string_view name;
  std::string_view help = {};
};

namespace detail {
std::expected<std::any, std::string> parse_text(std::string_view text, const ValueParser&);
std::expected<std::any, std::string> parse_bool(std::string_view text, const ValueParser&);
// A plain decimal integer within the parser's range: the signed or unsigned value.
struct IntegerValue {
  bool negative = false;
  std::uint64_t magnitude = 0;
};
std::expected<IntegerValue, std::string> parse_integer_value(std::string_view text,
                                                             const ValueParser& parser,
                                                             bool is_signed);
template <class T>
std::expected<std::any, std::string> parse_integer(std::string_view text,
                                                   const ValueParser& parser) {
  auto v = parse_integer_value(text, parser, std::is_signed_v<T>);
  if (!v) return std::unexpected(std::move(v).error());
  if constexpr (std::is_signed_v<T>) {
    // The range check has run, so the value fits T; negate in unsigned arithmetic.
    const std::uint64_t bits = v->negative ? ~v->magnitude + 1 : v->magnitude;
    return std::any(static_cast<T>(static_cast<std::int64_t>(bits)));
  } else {
    return std::any(static_cast<T>(v->magnitude));
  }
}

// Adapts a program parser `std::expected<T, std::string> f(std::string_view)` (a function or a
// capture-less lambda) to the engine's type-erased form.
template <auto F>
std::expected<std::any, std::string> parse_with(std::string_view text, const ValueParser&) {
  auto result = F(text);
  if (!result) return std::unexpected(std::move(result).error());
  return std::any(std::move(*result));
}

inline constexpr PossibleValue kBoolWords[] = {{"true"}, {"false"}};
}  // namespace detail

struct ValueParser {
  ParseFn parse = &detail::parse_text;
  // When not empty, the value must equal one of these words exactly before `parse` runs.
  std::span<const PossibleValue> words = {};
  // Inclusive range of an integer parser.
  std::int64_t min = 0;
  std::uint64_t max = 0;  // for signed types, the bits of the signed maximum
  bool unbounded_above = false;  // the range is described as "at least {min}"
  bool plus_sign = false;        // a signed integer may begin with "+" (see signed_plus)
  bool raw_bytes = false;        // accepts values that are not UTF-8 (file paths)
  // A value that is not UTF-8 is refused as an invalid word (shown with replacement
  // characters) instead of with the invalid-UTF-8 error; for enumerations.
  bool lossy_words = false;
};

// Any text, unchanged, the empty text included. Stored as std::string.
constexpr ValueParser text() { return {}; }

// A file path, unchanged; `-` is left for the command to interpret. Stored as std::string.
constexpr ValueParser path() {
  ValueParser p;
  p.raw_bytes = true;
  return p;
}

// A plain decimal integer of type T within [min, max]: digits only, one optional leading plus
// sign for unsigned types, a leading minus sign only for signed types, no blanks, no other
// bases. The range is checked after the sign ("+0" is 0). Stored as T.
template <class T>
constexpr ValueParser range(T min, T max) {
  static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) <= 8);
  ValueParser p;
  p.parse = &detail::parse_integer<T>;
  p.min = static_cast<std::int64_t>(min);
  p.max = static_cast<std::uint64_t>(max);
  return p;
}
// An integer of type T of at least `min`, up to the largest value of T.
template <class T>
constexpr ValueParser at_least(T min) {
  ValueParser p = range<T>(min, std::numeric_limits<T>::max());
  p.unbounded_above = true;
  return p;
}
// Every value of the integer type T.
template <class T>
constexpr ValueParser integer() {
  return range<T>(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
}
// The same signed integer parser, also taking one leading "+" before the digits ("+5" is 5), for
// the options whose commands accept an explicit sign either way. Unsigned parsers always do.
constexpr ValueParser signed_plus(ValueParser p) {
  p.plus_sign = true;
  return p;
}

// One word out of `words`, matched exactly (case included). Stored as the word (std::string).
constexpr ValueParser one_of(std::span<const PossibleValue> words) {
  ValueParser p;
  p.words = words;
  return p;
}
// One word out of `words`, then converted by the program parser F (for enumerations).
template <auto F>
constexpr ValueParser one_of(std::span<const PossibleValue> words) {
  ValueParser p;
  p.parse = &detail::parse_with<F>;
  p.words = words;
  p.lossy_words = true;
  return p;
}

// `true` or `false`. Stored as bool.
constexpr ValueParser boolean() {
  ValueParser p;
  p.parse = &detail::parse_bool;
  p.words = detail::kBoolWords;
  return p;
}

// A program parser `std::expected<T, std::string> F(std::string_view)`. Stored as T.
template <auto F>
constexpr ValueParser with() {
  ValueParser p;
  p.parse = &detail::parse_with<F>;
  return p;
}

// ---------------------------------------------------------------------------------------------
// Arguments

enum class Action : std::uint8_t {
  Set,     // takes a value; may be given once
  Append,  // takes a value; every occurrence adds to the list
  Flag,    // takes no value; present or absent; may be given once
  Count,   // takes no value; occurrences are counted (saturating at 255)
};

class Arg {
 public:
  // A named option `--id-with-dashes <ID>` taking one value, given at most once.
  static constexpr Arg option(std::string_view id) { return Arg(id, Action::Set, false); }
  // A positional argument; positions follow the order of declaration.
  static constexpr Arg positional(std::string_view id) { return Arg(id, Action::Set, true); }
  // A named switch without value.
  static constexpr Arg flag(std::string_view id) { return Arg(id, Action::Flag, false); }
  // A named switch whose occurrences are counted.
  static constexpr Arg counter(std::string_view id) { return Arg(id, Action::Count, false); }

  // Setters: each returns a changed copy, for use in constexpr tables.
  constexpr Arg long_name(std::string_view v) const { return with([&](Arg& a) { a.long_ = v; }); }
  constexpr Arg aliases(std::string_view v) const { return with([&](Arg& a) { a.aliases_ = v; }); }
  constexpr Arg short_name(char v) const { return with([&](Arg& a) { a.short_ = v; }); }
  constexpr Arg value_name(std::string_view v) const {
    return with([&](Arg& a) { a.value_name_ = v; });
  }
  constexpr Arg help(std::string_view v) const { return with([&](Arg& a) { a.help_ = v; }); }
  constexpr Arg long_help(std::string_view v) const {
    return with([&](Arg& a) { a.long_help_ = v; });
  }
  constexpr Arg parser(ValueParser v) const { return with([&](Arg& a) { a.parser_ = v; }); }
  constexpr Arg default_value(std::string_view v) const {
    return with([&](Arg& a) {
      a.default_ = v;
      a.has_default_ = true;
    });
  }
  constexpr Arg required() const { return with([](Arg& a) { a.required_ = true; }); }
  constexpr Arg global() const { return with([](Arg& a) { a.global_ = true; }); }
  // Every occurrence adds its values; a positional then takes all remaining positional words.
  constexpr Arg append() const { return with([](Arg& a) { a.action_ = Action::Append; }); }
  // Each value is split at `c` and every piece goes through the parser.
  constexpr Arg delimiter(char c) const { return with([&](Arg& a) { a.delimiter_ = c; }); }
  // Values taken by one occurrence (an option reads words until the next option).
  constexpr Arg values(std::uint8_t min, std::uint8_t max) const {
    return with([&](Arg& a) {
      a.min_values_ = min;
      a.max_values_ = max;
    });
  }
  // A value may begin with `-` (otherwise such a word is read as an option).
  constexpr Arg allow_hyphen_values() const {
    return with([](Arg& a) { a.allow_hyphen_ = true; });
  }
  // Space-separated ids of arguments that may not be given together with this one.
  constexpr Arg conflicts_with(std::string_view ids) const {
    return with([&](Arg& a) { a.conflicts_ = ids; });
  }
  // Space-separated ids of arguments that must be given whenever this one is.
  constexpr Arg needs(std::string_view ids) const {
    return with([&](Arg& a) { a.needs_ = ids; });
  }
  // Required unless one of these space-separated ids is given.
  constexpr Arg required_unless(std::string_view ids) const {
    return with([&](Arg& a) { a.required_unless_ = ids; });
  }

  // Getters.
  constexpr std::string_view id() const { return id_; }
  // The long name as declared; empty means "the id with `_` written as `-`" for options.
  constexpr std::string_view declared_long_name() const { return long_; }
  constexpr std::string_view long_aliases() const { return aliases_; }
  constexpr char short_char() const { return short_; }
  constexpr std::string_view declared_value_name() const { return value_name_; }
  constexpr std::string_view help_text() const { return help_; }
  constexpr std::string_view long_help_text() const { return long_help_; }
  constexpr const ValueParser& value_parser() const { return parser_; }
  constexpr bool has_default() const { return has_default_; }
  constexpr std::string_view default_text() const { return default_; }
  constexpr bool is_positional() const { return positional_; }
  constexpr bool is_required() const { return required_; }
  constexpr bool is_global() const { return global_; }
  constexpr Action action() const { return action_; }
  constexpr bool takes_value() const {
    return action_ == Action::Set || action_ == Action::Append;
  }
  constexpr char value_delimiter() const { return delimiter_; }
  constexpr std::uint8_t min_values() const { return min_values_; }
  constexpr std::uint8_t max_values() const { return max_values_; }
  constexpr bool allows_hyphen_values() const { return allow_hyphen_; }
  constexpr std::string_view conflict_ids() const { return conflicts_; }
  constexpr std::string_view needed_ids() const { return needs_; }
  constexpr std::string_view required_unless_ids() const { return required_unless_; }

 private:
  constexpr Arg(std::string_view id, Action action, bool positional)
      : id_(id), action_(action), positional_(positional) {}
  template <class F>
  constexpr Arg with(F&& change) const {
    Arg copy = *this;
    change(copy);
    return copy;
  }

  std::string_view id_;
  std::string_view long_;
  std::string_view aliases_;
  std::string_view value_name_;
  std::string_view help_;
  std::string_view long_help_;
  std::string_view default_;
  std::string_view conflicts_;
  std::string_view needs_;
  std::string_view required_unless_;
  ValueParser parser_;
  Action action_ = Action::Set;
  char short_ = 0;
  char delimiter_ = 0;
  std::uint8_t min_values_ = 1;
  std::uint8_t max_values_ = 1;
  bool has_default_ = false;
  bool positional_ = false;
  bool required_ = false;
  bool global_ = false;
  bool allow_hyphen_ = false;
};

// ---------------------------------------------------------------------------------------------
// Argument groups

// A set of arguments of one command: by default at most one of them may be given
// (`multiple()` lifts that); `required()` demands at least one.
class Group {
 public:
  constexpr Group(std::string_view id, std::string_view member_ids)
      : id_(id), members_(member_ids) {}
  constexpr Group required() const {
    Group g = *this;
    g.required_ = true;
    return g;
  }
  constexpr Group multiple() const {
    Group g = *this;
    g.multiple_ = true;
    return g;
  }
  constexpr std::string_view id() const { return id_; }
  constexpr std::string_view member_ids() const { return members_; }
  constexpr bool is_required() const { return required_; }
  constexpr bool is_multiple() const { return multiple_; }

 private:
  std::string_view id_;
  std::string_view members_;
  bool required_ = false;
  bool multiple_ = false;
};

// ---------------------------------------------------------------------------------------------
// Commands

class Command;
// A group builder: returns the definition that supplies a command's arguments, groups and
// subcommands (and its after-long-help). Name, about, aliases and settings stay the entry's.
using CommandBuilder = const Command& (*)();

class Command {
 public:
  explicit constexpr Command(std::string_view name) : name_(name) {}

  constexpr Command about(std::string_view v) const { return with([&](Command& c) { c.about_ = v; }); }
  constexpr Command long_about(std::string_view v) const {
    return with([&](Command& c) { c.long_about_ = v; });
  }
  // Shown after the options by `--help` only.
  constexpr Command after_long_help(std::string_view v) const {
    return with([&](Command& c) { c.after_long_help_ = v; });
  }
  // Space-separated visible aliases.
  constexpr Command aliases(std::string_view v) const {
    return with([&](Command& c) { c.aliases_ = v; });
  }
  // Root only: enables `-V`/`--version`.
  constexpr Command version(std::string_view v) const {
    return with([&](Command& c) { c.version_ = v; });
  }
  constexpr Command args(std::span<const Arg> v) const {
    return with([&](Command& c) { c.args_ = v; });
  }
  constexpr Command groups(std::span<const Group> v) const {
    return with([&](Command& c) { c.groups_ = v; });
  }
  constexpr Command subcommands(std::span<const Command> v) const {
    return with([&](Command& c) { c.subcommands_ = v; });
  }
  constexpr Command builder(CommandBuilder v) const {
    return with([&](Command& c) { c.builder_ = v; });
  }
  // The command cannot run by itself: one of its subcommands must follow.
  constexpr Command subcommand_required() const {
    return with([](Command& c) { c.subcommand_required_ = true; });
  }
  // Given with nothing after its name, the command prints its help on standard error and the
  // run ends as a usage error.
  constexpr Command help_when_empty() const {
    return with([](Command& c) { c.help_when_empty_ = true; });
  }
  // The command runs either with its own arguments or with a subcommand, never both.
  constexpr Command args_conflict_with_subcommands() const {
    return with([](Command& c) { c.args_conflict_ = true; });
  }

  constexpr std::string_view name() const { return name_; }
  constexpr std::string_view about_text() const { return about_; }
  constexpr std::string_view long_about_text() const { return long_about_; }
  constexpr std::string_view after_long_help_text() const { return after_long_help_; }
  constexpr std::string_view alias_names() const { return aliases_; }
  constexpr std::string_view version_text() const { return version_; }
  constexpr std::span<const Arg> declared_args() const { return args_; }
  constexpr std::span<const Group> declared_groups() const { return groups_; }
  constexpr std::span<const Command> declared_subcommands() const { return subcommands_; }
  constexpr CommandBuilder command_builder() const { return builder_; }
  constexpr bool is_subcommand_required() const { return subcommand_required_; }
  constexpr bool is_help_when_empty() const { return help_when_empty_; }
  constexpr bool is_args_conflict_with_subcommands() const { return args_conflict_; }

 private:
  template <class F>
  constexpr Command with(F&& change) const {
    Command copy = *this;
    change(copy);
    return copy;
  }

  std::string_view name_;
  std::string_view about_;
  std::string_view long_about_;
  std::string_view after_long_help_;
  std::string_view aliases_;
  std::string_view version_;
  std::span<const Arg> args_;
  std::span<const Group> groups_;
  std::span<const Command> subcommands_;
  CommandBuilder builder_ = nullptr;
  bool subcommand_required_ = false;
  bool help_when_empty_ = false;
  bool args_conflict_ = false;
};

// A command group in the usual form: it needs a subcommand, and given alone prints its help.
constexpr Command group(std::string_view name) {
  return Command(name).subcommand_required().help_when_empty();
}

}  // namespace tessavorin::args

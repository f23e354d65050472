#pragma once
// Value enumerations: the closed sets of words that options accept, with the help text of each
// word. Each enumeration is declared where it is used, by the command group whose options take
// it; this header holds what they all share.
//
// Every enumeration is declared once, as a table of {name, help} in declaration order; the
// enum's underlying value is the row's index. That order is the order of help lists and of the
// "[possible values: ...]" list of a refused word. Words are matched exactly, byte for byte:
// no trimming, no case folding, no aliases, nothing hidden.
//
//   enum class FeedbackRating : std::uint8_t { Up, Down };
//   template <>
//   struct ValueEnumTable<FeedbackRating> {
//     static constexpr std::array<args::PossibleValue, 2> kValues{{
//         {"up", "The result was good"},
//         {"down", "The result was bad"},
//     }};
//   };
//
//   Arg::option("rating").parser(value_enum_parser<FeedbackRating>())

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "args/model.hpp"

namespace tessavorin {

// Specialised for every enumeration: `kValues`, its rows in declaration order.
template <class E>
struct ValueEnumTable;

// Every value's name and help text, in declaration order.
template <class E>
constexpr std::span<const args::PossibleValue> possible_values() {
  return ValueEnumTable<E>::kValues;
}

template <class E>
constexpr const args::PossibleValue& possible_value(E value) {
  return ValueEnumTable<E>::kValues[static_cast<std::size_t>(value)];
}

// The word of a value: what the user types, and what requests send.
template <class E>
constexpr std::string_view value_name(E value) {
  return possible_value(value).name;
}

template <class E>
inline constexpr auto kValueNames = [] {
  constexpr const auto& values = ValueEnumTable<E>::kValues;
  std::array<std::string_view, values.size()> names{};
  for (std::size_t i = 0; i < values.size(); ++i) names[i] = values[i].name;
  return names;
}();

// The names alone, in declaration order: the list a refused word is answered with.
template <class E>
constexpr std::span<const std::string_view> value_names() {
  return kValueNames<E>;
}

// The value whose name equals `word` exactly, if any.
template <class E>
constexpr std::optional<E> value_from_name(std::string_view word) {
  const auto& values = ValueEnumTable<E>::kValues;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i].name == word) return static_cast<E>(i);
  }
  return std::nullopt;
}

// The names joined by ", ".
std::string join_value_names(std::span<const std::string_view> names);

// Value parser over an enumeration. The engine normally checks the word against
// possible_values<E>() itself and reports "[possible values: ...]"; this refusal, which lists
// the same names, is for callers that use the parser alone.
template <class E>
std::expected<E, std::string> parse_value_enum(std::string_view word) {
  if (auto value = value_from_name<E>(word)) return *value;
  return std::unexpected("possible values: " + join_value_names(value_names<E>()));
}

// Steps through the names of an enumeration's visible values (all of them) in declaration
// order: each call yields the name at `position` and advances it; nullopt at the end.
template <class E>
std::optional<std::string_view> next_value_name(std::size_t& position) {
  if (position >= kValueNames<E>.size()) return std::nullopt;
  return kValueNames<E>[position++];
}

// The value parser of an option that takes one word of a value enumeration: the engine checks
// the word against the names, lists them with their help texts in `--help` and in the refusal
// of another word, and stores the enumeration value.
template <class E>
constexpr args::ValueParser value_enum_parser() {
  return args::one_of<&parse_value_enum<E>>(ValueEnumTable<E>::kValues);
}

}  // namespace tessavorin

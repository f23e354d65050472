#pragma once
// Value enumerations in the form the command-line engine takes them: the allowed words with
// their help texts, and a value parser over them.
//
//   Arg::option("on_conflict").parser(enum_parser<OnConflict, &parse_on_conflict>())

#include <array>
#include <cstddef>

#include "args/model.hpp"
#include "tree/value_enums.hpp"

namespace tessavorin {

// Every value of E as an engine word with its help text, in declaration order.
template <class E>
inline constexpr auto kEngineWords = [] {
  constexpr auto values = possible_values<E>();
  std::array<args::PossibleValue, values.size()> words{};
  for (std::size_t i = 0; i < values.size(); ++i) words[i] = {values[i].name, values[i].help};
  return words;
}();

// One of the words of E, converted by its parser; a refused word gets the engine's list of
// possible values.
template <class E, auto Parse>
constexpr args::ValueParser enum_parser() {
  return args::one_of<Parse>(kEngineWords<E>);
}

}  // namespace tessavorin

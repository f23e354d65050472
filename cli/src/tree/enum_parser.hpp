#pragma once
// The value parser of an option that takes one word of a value enumeration (value_enums.hpp):
// the engine checks the word against the enumeration's names, lists them with their help texts
// in `--help` and in the refusal of another word, and stores the enumeration value.
//
//   Arg::option("rating").parser(value_enum_parser<FeedbackRating>())

#include <array>
#include <cstddef>

#include "args/model.hpp"
#include "tree/value_enums.hpp"

namespace tessavorin {

// The enumeration's names and help texts in the engine's form, in declaration order.
template <class E>
inline constexpr auto kValueEnumWords = [] {
  constexpr auto values = possible_values<E>();
  std::array<args::PossibleValue, values.size()> words{};
  for (std::size_t i = 0; i < values.size(); ++i) words[i] = {values[i].name, values[i].help};
  return words;
}();

template <class E>
constexpr args::ValueParser value_enum_parser() {
  return args::one_of<&parse_value_enum<E>>(kValueEnumWords<E>);
}

}  // namespace tessavorin

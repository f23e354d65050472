#pragma once
// The words of a value enumeration (tree/value_enums.hpp) in the form the command-line engine
// checks and lists them, help texts included:
//
//   args::Arg::option("category")
//       .parser(args::one_of<&parse_conflict_category>(kEnumWords<ConflictCategory>))

#include <array>
#include <cstddef>

#include "args/model.hpp"
#include "tree/value_enums.hpp"

namespace tessavorin {

template <class E>
inline constexpr auto kEnumWords = [] {
  constexpr auto values = possible_values<E>();
  std::array<args::PossibleValue, values.size()> words{};
  for (std::size_t i = 0; i < values.size(); ++i) words[i] = {values[i].name, values[i].help};
  return words;
}();

}  // namespace tessavorin

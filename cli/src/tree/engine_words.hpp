#pragma once
// The words of a value enumeration (tree/value_enums.hpp) in the command-line engine's form,
// with their help texts, for `args::one_of<&parse_x>(kEngineWords<X>)`.

#include <array>
#include <cstddef>

#include "args/model.hpp"
#include "tree/value_enums.hpp"

namespace tessavorin {

template <class E>
inline constexpr auto kEngineWords = [] {
  constexpr auto values = possible_values<E>();
  std::array<args::PossibleValue, values.size()> words{};
  for (std::size_t i = 0; i < values.size(); ++i) words[i] = {values[i].name, values[i].help};
  return words;
}();

}  // namespace tessavorin

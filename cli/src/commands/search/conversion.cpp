// The `search` level of a parse result as SearchArgs, values moved over unchanged.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "commands/search/search_command.hpp"

namespace tessavorin {

args::Converted<SearchArgs> search_args_from_arg_matches(const args::Matches& m) {
  using Texts = std::vector<std::string>;
  auto query = TRY(m.required<std::string>("query"));
  return SearchArgs{std::move(query),          m.get<std::string>("workspace"),
                    m.get<Texts>("projects"),  m.get<Texts>("actors"),
                    m.get<std::vector<MemoryType>>("types"), m.get<std::uint32_t>("top_k")};
}

}  // namespace tessavorin

// `run_search_command`: client and workspace first, then the one search request, and the
// ranked hits it returns.

#include <string>
#include <utility>
#include <vector>

#include "api/search/search.hpp"
#include "commands/search/search_command.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"

namespace tessavorin {

namespace {

// Moves query, projects and actors out of args, so those fields must not be read after this call.
// top_k is copied, and memory_types starts empty.
SearchRequest search_request(SearchArgs& args) {
  SearchRequest request{std::move(args.query), std::move(args.projects), std::move(args.actors),
                        std::nullopt, args.top_k};
  // Only a given --types is turned back into names. For example, [Fact, Document] becomes ["fact",
  // "document"]. Without --types the request carries no memory types at all.
  if (args.types) {
    std::vector<std::string> names;
    for (const MemoryType type : *args.types) names.emplace_back(value_name(type));
    request.memory_types = std::move(names);
  }
  return request;
}

}  // namespace

Result<void> run_search_command(SearchArgs args, std::optional<std::string> profile,
                                std::optional<std::string> base_url) {
  const auto setup =
      TRY(client_and_credentials_from_profile(std::move(profile), std::move(base_url)));
  // A client or workspace failure returns here, before the search request is built or sent.
  const auto workspace = TRY(setup.workspace(args.workspace));
  return print_result(search_memories(setup.client, workspace, search_request(args)),
                      "search memories");
}

}  // namespace tessavorin

/*
 * Builds the query pairs of paged list calls. name_filtered_page_query starts a fresh list with
 * page_query's pairs and appends the name filter after them.
 */
#include "client/paging.hpp"

#include <fmt/format.h>

namespace tessavorin {

void page_query(QueryPairs& query, std::optional<std::uint32_t> page_size,
                const std::optional<std::string>& continuation_token) {
  if (page_size) query.emplace_back("page_size", fmt::format("{}", *page_size));
  // Tests presence, not content, so an empty token is still sent.
  if (continuation_token) query.emplace_back("continuation_token", *continuation_token);
}

QueryPairs name_filtered_page_query(std::optional<std::uint32_t> page_size,
                                    const std::optional<std::string>& continuation_token,
                                    const std::optional<std::string>& name_fuzzy) {
  QueryPairs pairs;
  page_query(pairs, page_size, continuation_token);
  if (name_fuzzy) pairs.emplace_back("name_fuzzy", *name_fuzzy);
  return pairs;
}

}  // namespace tessavorin

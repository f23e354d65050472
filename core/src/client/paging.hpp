#pragma once
// The paging query of list calls.
//
// Lists are paged by hand: each list command fetches one page (`kPage<Item>` of page.hpp) and
// the user passes the previous page's continuation token to get the next.
//
//   QueryPairs query;
//   page_query(query, args.page_size, args.continuation_token);
//   return get_and_decode(client, "/admin/v1/roles", kPage<kRole>, query);  // api/common

#include <cstdint>
#include <optional>
#include <string>

#include "client/query.hpp"

namespace tessavorin {

// Appends `page_size` (when given) and then `continuation_token` (when given, even empty).
void page_query(QueryPairs& query, std::optional<std::uint32_t> page_size,
                const std::optional<std::string>& continuation_token);

// The query of a list filtered by a partial name: page_query, then `name_fuzzy` when given.
QueryPairs name_filtered_page_query(std::optional<std::uint32_t> page_size,
                                    const std::optional<std::string>& continuation_token,
                                    const std::optional<std::string>& name_fuzzy);

}  // namespace tessavorin

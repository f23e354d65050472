/*
 * Adds a billing list's paging to its query pairs through the shared page_query.
 */
#include "api/billing/common.hpp"

#include "client/paging.hpp"

namespace tessavorin {

void append_page(QueryPairs& query, const PageArgs& page) {
  page_query(query, page.page_size, page.continuation_token);
}

}  // namespace tessavorin

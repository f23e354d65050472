#pragma once
// What the billing calls share: the paging of their lists and the read of one record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/api_client.hpp"
#include "client/query.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// `--page-size` (1 to 100) and `--continuation-token` of a billing list.
struct PageArgs {
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> continuation_token;
};

// Appends `page_size`, then `continuation_token`, each when given.
void append_page(QueryPairs& query, const PageArgs& page);


}  // namespace tessavorin

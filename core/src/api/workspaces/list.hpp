#pragma once
// One page of the workspaces the calling API key can see.

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/api_client.hpp"
#include "support/error.hpp"

namespace tessavorin {

// GET /api/v3/workspaces with the query pairs as given (`page_size`, `continuation_token`,
// `name_fuzzy`, in that order, each only when wanted). Returns the page (`items`, `total` when
// sent, `continuation_token`); every failure of the request pipeline, and a `data` that is not
// a page, is returned as the CoreError.
CoreResult<nlohmann::ordered_json> list_workspaces(
    const ApiClient& client, const std::vector<std::pair<std::string, std::string>>& query);

}  // namespace tessavorin

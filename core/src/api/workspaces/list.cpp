/*
 * Fetches one workspaces page with caller-built query pairs and decodes its `data` as an untyped
 * page rather than workspace records.
 */
#include "api/workspaces/list.hpp"

#include "client/page.hpp"
#include "client/paging.hpp"

namespace tessavorin {

CoreResult<nlohmann::ordered_json> list_workspaces(
    const ApiClient& client, const std::vector<std::pair<std::string, std::string>>& query) {
  auto reply = TRY(api_get(client, "/api/v3/workspaces", query));
  return decode_api_data(reply, kUntypedPage);
}

}  // namespace tessavorin

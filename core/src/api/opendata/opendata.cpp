/*
 * Fetches the open-data listing from a fixed path with no query, decoded as kOpendataList.
 */
#include "api/opendata/opendata.hpp"

#include "api/common/calls.hpp"

namespace tessavorin {

CoreResult<record::Json> list_industry_opendata(const ApiClient& client) {
  return get_and_decode(client, "/api/v1/industry-opendata", kOpendataList);
}

}  // namespace tessavorin

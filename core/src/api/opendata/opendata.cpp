#include "api/opendata/opendata.hpp"

#include "client/envelope.hpp"
#include "client/paging.hpp"

namespace tessavorin {

CoreResult<record::Json> list_industry_opendata(const ApiClient& client) {
  const ApiReply reply = TRY(api_get(client, "/api/v1/industry-opendata"));
  return decode_api_data(reply, kOpendataList);
}

}  // namespace tessavorin

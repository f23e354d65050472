#include "api/billing/common.hpp"

#include "client/envelope.hpp"
#include "client/paging.hpp"

namespace tessavorin {

void append_page(QueryPairs& query, const PageArgs& page) {
  page_query(query, page.page_size, page.continuation_token);
}

CoreResult<record::Json> get_billing_record(const ApiClient& client, std::string_view path,
                                            const record::RecordSchema& schema,
                                            const QueryPairs& query) {
  const auto reply = TRY(api_get(client, path, query));
  return decode_api_data(reply, schema);
}

}  // namespace tessavorin

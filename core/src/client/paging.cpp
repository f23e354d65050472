#include "client/paging.hpp"

#include <fmt/format.h>

#include "client/request.hpp"
#include "client/send.hpp"

namespace tessavorin {

void page_query(QueryPairs& query, std::optional<std::uint32_t> page_size,
                const std::optional<std::string>& continuation_token) {
  if (page_size) query.emplace_back("page_size", fmt::format("{}", *page_size));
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

std::string format_i64(std::int64_t value) { return fmt::format("{}", value); }

CoreResult<ApiReply> api_get(const ApiClient& client, std::string_view path,
                             const QueryPairs& query, const HeaderList& extra) {
  auto request = TRY(api_request(client, Method::Get, path, extra));
  request.query(query);
  return send_api(client, std::move(request));
}

CoreResult<void> api_delete(const ApiClient& client, std::string_view path) {
  auto request = TRY(api_request(client, Method::Delete, path));
  TRY(send_api(client, std::move(request)));
  return {};
}

CoreResult<record::Json> api_delete_value(const ApiClient& client, std::string_view path,
                                          const HeaderList& extra) {
  auto request = TRY(api_request(client, Method::Delete, path, extra));
  return send_and_decode_value(client, std::move(request));
}

CoreResult<record::Json> api_get_value(const ApiClient& client, std::string_view path,
                                       const QueryPairs& query, const HeaderList& extra) {
  auto request = TRY(api_request(client, Method::Get, path, extra));
  request.query(query);
  auto reply = TRY(send_with_retry(client, std::move(request)));
  return read_json_response(std::move(reply));
}

CoreResult<record::Json> api_post_value(const ApiClient& client, std::string_view path,
                                        const record::Json& body, const HeaderList& extra) {
  auto request = TRY(api_post(client, path, body, extra));
  auto reply = TRY(send_with_retry(client, std::move(request)));
  return read_json_response(std::move(reply));
}

}  // namespace tessavorin

#pragma once
// Ready-made calls for shapes that recur across the service's API, and the paging query.
//
// Lists are paged by hand: each list command fetches one page (`kPage<Item>` of page.hpp) and
// the user passes the previous page's continuation token to get the next.
//
//   QueryPairs query;
//   page_query(query, args.page_size, args.continuation_token);
//   auto reply = TRY(api_get(client, "/admin/v1/roles", query));
//   auto page = TRY(decode_api_data(reply, kPage<kRole>));

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/api_client.hpp"
#include "client/envelope.hpp"
#include "client/query.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// Appends `page_size` (when given) and then `continuation_token` (when given, even empty).
void page_query(QueryPairs& query, std::optional<std::uint32_t> page_size,
                const std::optional<std::string>& continuation_token);

// The query of a list filtered by a partial name: page_query, then `name_fuzzy` when given.
QueryPairs name_filtered_page_query(std::optional<std::uint32_t> page_size,
                                    const std::optional<std::string>& continuation_token,
                                    const std::optional<std::string>& name_fuzzy);

// Decimal text of a signed 64-bit number ("-" before a negative one, nothing else).
std::string format_i64(std::int64_t value);

// GET with the query pairs and extra headers; the judged reply of the enveloped API.
CoreResult<ApiReply> api_get(const ApiClient& client, std::string_view path,
                             const QueryPairs& query = {}, const HeaderList& extra = {});

// DELETE without body or query; the reply's `data` is dropped.
CoreResult<void> api_delete(const ApiClient& client, std::string_view path);

// DELETE without body, with optional extra headers; the envelope's `data` as a value.
CoreResult<record::Json> api_delete_value(const ApiClient& client, std::string_view path,
                                          const HeaderList& extra = {});

// GET of a plain-JSON endpoint (agent-to-agent calls): the whole body as a JSON value, read by
// `read_json_response`.
CoreResult<record::Json> api_get_value(const ApiClient& client, std::string_view path,
                                       const QueryPairs& query = {},
                                       const HeaderList& extra = {});

// POST of a JSON body (compact, members in the order the value holds them) to a plain-JSON
// endpoint, with optional extra headers: the whole reply as a JSON value, read by
// `read_json_response`.
CoreResult<record::Json> api_post_value(const ApiClient& client, std::string_view path,
                                        const record::Json& body, const HeaderList& extra = {});

}  // namespace tessavorin

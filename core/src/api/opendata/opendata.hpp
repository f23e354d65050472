#pragma once
// The industry open-data record that projects attach and `opendata list` prints.

#include "client/api_client.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// `id`, then `name` and `description` only when present (null reads as absent), then the
// members the client does not know, sorted by key. Read from a JSON object only.
inline constexpr record::Field kOpendataFields[] = {
    record::required("id", record::kString),
    record::optional("name", record::kString),
    record::optional("description", record::kString),
};
inline constexpr record::RecordSchema kOpendata{"Opendata", kOpendataFields,
                                                record::Unknown::Keep, false};

// The `data` of the open-data listing: an array of `Opendata`.
inline constexpr record::Type kOpendataList = record::array_of(kOpendata);

// GET "/api/v1/industry-opendata" (no workspace, no query): every open-data set, decoded as
// kOpendataList and ready to print. Pipeline failures and a `data` that is not such a list are
// returned as they are; the caller adds the context.
CoreResult<record::Json> list_industry_opendata(const ApiClient& client);

}  // namespace tessavorin

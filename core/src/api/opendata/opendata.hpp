#pragma once
// The industry open-data record that projects attach and `opendata list` prints.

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

}  // namespace tessavorin

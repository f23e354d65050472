#pragma once
// One page of a list: `items` (absent reads as empty), the optional `total` and the optional
// `continuation_token`. Prints `items`, then `total` only when present, then
// `continuation_token` (null when absent). Unknown members are dropped; a JSON array of the
// three values in this order is also read.
//
//   auto page = TRY(decode_api_data(reply, kPage<kAuditLogEntry>));

#include "support/record.hpp"

namespace tessavorin {

template <const record::RecordSchema& Item>
inline constexpr record::Field kPageFields[] = {
    record::defaulted("items", record::array_of(Item)),
    record::optional("total", record::kU64),
    record::optional("continuation_token", record::kString, record::Absent::Null),
};

// A page whose items are records of the given table.
template <const record::RecordSchema& Item>
inline constexpr record::RecordSchema kPage{"Page", kPageFields<Item>, record::Unknown::Drop,
                                            true};

inline constexpr record::Field kUntypedPageFields[] = {
    record::defaulted("items", record::array_of(record::Kind::Any)),
    record::optional("total", record::kU64),
    record::optional("continuation_token", record::kString, record::Absent::Null),
};

// A page whose items are taken as any JSON values.
inline constexpr record::RecordSchema kUntypedPage{"Page", kUntypedPageFields,
                                                   record::Unknown::Drop, true};

}  // namespace tessavorin

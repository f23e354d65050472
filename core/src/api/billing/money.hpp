#pragma once
// An amount of money as the billing records carry it: `amount` (a signed 64-bit integer, passed
// through as sent: no scaling, rounding or formatting) and `currency`, both required, then the
// other members the service sent, sorted by key. Read from a JSON object only; a fraction, an
// exponent or a value outside the 64-bit range fails the whole reply.

#include "support/record.hpp"

namespace tessavorin {

inline constexpr record::Field kMoneyFields[] = {
    record::required("amount", record::kI64),
    record::required("currency", record::kString),
};
inline constexpr record::RecordSchema kMoney{"Money", kMoneyFields, record::Unknown::Keep, false};

}  // namespace tessavorin

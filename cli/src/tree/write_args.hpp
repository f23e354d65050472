#pragma once
// Options that the administration writes share: the idempotency key that lets a retry replay
// the first result, and the audit reason recorded with a change.

#include "args/model.hpp"
#include "tree/text_parsers.hpp"

namespace tessavorin {

inline constexpr args::Arg kIdempotencyKeyArg =
    args::Arg::option("idempotency_key")
        .value_name("IDEMPOTENCY_KEY")
        .parser(args::with<parse_trimmed_text>())
        .help("Retrying with the same value replays the first result");

// `--reason` of a write that must say why.
inline constexpr args::Arg kRequiredReasonArg =
    args::Arg::option("reason")
        .value_name("REASON")
        .required()
        .parser(args::with<parse_reason_text>())
        .help("Why the change is made; recorded in the audit log");

// `--reason` of a removal, where it may be left out.
inline constexpr args::Arg kOptionalReasonArg = args::Arg::option("reason")
                                                    .value_name("REASON")
                                                    .parser(args::with<parse_reason_text>())
                                                    .help("Why; recorded in the audit log");

}  // namespace tessavorin

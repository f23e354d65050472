#pragma once
// The paging options that list commands share; a list whose page size has a range of its own
// declares `--page-size` itself and still takes the continuation token from here.

#include <cstdint>

#include "args/model.hpp"

namespace tessavorin {

inline constexpr args::Arg kPageSizeArg = args::Arg::option("page_size")
                                              .parser(args::integer<std::uint32_t>())
                                              .help("Number of items per page");
inline constexpr args::Arg kContinuationTokenArg =
    args::Arg::option("continuation_token").help("Continuation token from a previous response");

}  // namespace tessavorin

#pragma once
// The paging options that list commands share; a list whose page size has a range of its own
// declares `--page-size` itself and still takes the continuation token from here.

#include <cstdint>

#include "args/model.hpp"

namespace tessavorin {

inline constexpr args::Arg kPageSizeArg = args::Arg::option("page_size")
                                              .parser(args::integer<std::uint32_t>())
                                              .help("Number of items per page");
// The page size of the lists whose service takes 1 to 100 items a page.
inline constexpr args::Arg kPageSize100Arg = args::Arg::option("page_size")
                                                 .parser(args::range<std::uint32_t>(1, 100))
                                                 .help("Number of items per page (1-100)");
inline constexpr args::Arg kContinuationTokenArg =
    args::Arg::option("continuation_token").help("Continuation token from a previous response");

}  // namespace tessavorin

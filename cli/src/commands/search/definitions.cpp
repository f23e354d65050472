// The arguments of `search`. Every value is checked by its parser, so a bad one is a usage
// error before anything is read or sent.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "commands/search/search_command.hpp"
#include "tree/structured_parsers.hpp"
#include "tree/text_parsers.hpp"
#include "tree/value_enums.hpp"
#include "tree/workspace_arg.hpp"

namespace tessavorin {

// Looks the entry up by its exact name in the ValueEnumTable of MemoryType, so only `document`,
// `fact` and `database` match. On a miss the message quotes the entry and lists the accepted names
// through join_value_names.
std::expected<MemoryType, std::string> parse_memory_type(std::string_view entry) {
  if (auto type = value_from_name<MemoryType>(entry)) return *type;
  return std::unexpected(fmt::format("unknown memory type `{}`; expected one of {}", entry,
                                     join_value_names(value_names<MemoryType>())));
}

// Splits the text with parse_comma_list first, then converts each entry in order. The first
// unknown entry fails the whole list with its own message, so `fact,doc` is rejected even though
// `fact` alone is valid.
std::expected<std::vector<MemoryType>, std::string> parse_memory_type_list(std::string_view text) {
  const auto entries = TRY(parse_comma_list(text));
  std::vector<MemoryType> types;
  // Each entry yields exactly one type, so the result never grows past this reservation.
  types.reserve(entries.size());
  for (const auto& entry : entries) types.push_back(TRY(parse_memory_type(entry)));
  return types;
}

namespace {

using args::Arg;
using args::Command;

// Only the query is required. Every option left out stays absent in SearchArgs. The top_k parser
// rejects 0 and anything above 1000 as a usage error before any request.
constexpr Arg kSearchArgs[] = {
    Arg::positional("query")
        .value_name("QUERY")
        .required()
        .parser(args::with<parse_trimmed_text>())
        .help("Natural language query"),
    workspace_arg<"Workspace id to search in">(),
    Arg::option("projects")
        .value_name("IDS")
        .parser(args::with<parse_comma_list>())
        .help("Limit to these projects (comma-separated). Defaults to every project"),
    Arg::option("actors")
        .value_name("IDS")
        .parser(args::with<parse_comma_list>())
        .help("Search these actors' memories (comma-separated). Defaults to your own actor, not "
              "every actor"),
    Arg::option("types")
        .value_name("TYPES")
        .parser(args::with<parse_memory_type_list>())
        .help("Limit to these memory types (comma-separated): document, fact, database"),
    Arg::option("top_k")
        .value_name("TOP_K")
        .parser(args::range<std::uint32_t>(1, 1000))
        .help("Maximum results in total, shared across every memory type (1-1000). The server "
              "defaults to 10"),
};

// A compile-time constant, so the command tree exists without any setup call.
constexpr Command kSearch = Command("search").args(kSearchArgs);

}  // namespace

// Returns the same namespace-scope constant on every call, so the reference stays valid for the
// whole run.
const args::Command& build_search_commands() { return kSearch; }

}  // namespace tessavorin

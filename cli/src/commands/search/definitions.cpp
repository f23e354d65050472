// The arguments of `search`. Every value is checked by its parser, so a bad one is a usage
// error before anything is read or sent.

#include <cstdint>

#include "commands/search/search_command.hpp"
#include "tree/structured_parsers.hpp"
#include "tree/text_parsers.hpp"
#include "tree/workspace_arg.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;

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

constexpr Command kSearch = Command("search").args(kSearchArgs);

}  // namespace

const args::Command& build_search_commands() { return kSearch; }

}  // namespace tessavorin

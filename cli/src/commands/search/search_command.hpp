#pragma once
// The `search` command: its arguments, their value, and its handler.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"
#include "tree/value_enums.hpp"

namespace tessavorin {

// The entries of `search --types`. Not offered to the engine as allowed words: the entries
// come out of a comma list and are matched by parse_memory_type.
enum class MemoryType : std::uint8_t { Document, Fact, Database };
template <>
struct ValueEnumTable<MemoryType> {
  static constexpr std::array<args::PossibleValue, 3> kValues{{
      {"document", ""},
      {"fact", ""},
      {"database", ""},
  }};
};

// One entry of the `search --types` list, matched exactly.
std::expected<MemoryType, std::string> parse_memory_type(std::string_view entry);
// A comma list of memory types (document, fact, database), in order, duplicates kept.
std::expected<std::vector<MemoryType>, std::string> parse_memory_type_list(std::string_view text);

// The value of `search`. Absent options stay absent, so nothing is sent for them.
struct SearchArgs {
  std::string query;  // trimmed, never empty
  std::optional<std::string> workspace;
  std::optional<std::vector<std::string>> projects;
  std::optional<std::vector<std::string>> actors;
  std::optional<std::vector<MemoryType>> types;  // order and repeats as given
  std::optional<std::uint32_t> top_k;
};

// The arguments of `search`, for the root command's `search` entry.
const args::Command& build_search_commands();

// The `search` level of a parse result.
args::Converted<SearchArgs> search_args_from_arg_matches(const args::Matches& search);

// Runs `search` with the global `--profile` and `--base-url` values.
Result<void> run_search_command(SearchArgs args, std::optional<std::string> profile,
                                std::optional<std::string> base_url);

}  // namespace tessavorin

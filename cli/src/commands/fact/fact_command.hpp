#pragma once
// The `fact` command group: its definitions, its command value with the conversion from the
// parsed command line, the owner rule and the handler.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/conflicts/conflicts.hpp"
#include "api/facts/facts.hpp"
#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"
#include "tree/value_enums.hpp"

namespace tessavorin {

// The words of `fact conflict list --category`.
enum class ConflictCategory : std::uint8_t { M2m, M2d, Self };
template <>
struct ValueEnumTable<ConflictCategory> {
  static constexpr std::array<args::PossibleValue, 3> kValues{{
      {"m2m", "Two facts contradict each other"},
      {"m2d", "A fact contradicts a document (projects only)"},
      {"self", "One fact contradicts itself"},
  }};
};

// The words of `fact conflict resolve --strategy`.
enum class ConflictStrategy : std::uint8_t {
  KeepFact,
  TrustFact,
  TrustDocument,
  Dismiss,
  EditFact,
};
template <>
struct ValueEnumTable<ConflictStrategy> {
  static constexpr std::array<args::PossibleValue, 5> kValues{{
      {"keep_fact", "Keep one of two contradicting facts and forget the other"},
      {"trust_fact", "Settle a fact-vs-document conflict in the fact's favor"},
      {"trust_document", "Settle a fact-vs-document conflict in the document's favor"},
      {"dismiss", "Mark the conflict a false alarm"},
      {"edit_fact", "Replace the text of a self-contradicting fact"},
  }};
};

// The words of `fact conflict list --conflict-type`.
enum class ConflictType : std::uint8_t { Logical, Knowledge };
template <>
struct ValueEnumTable<ConflictType> {
  static constexpr std::array<args::PossibleValue, 2> kValues{{
      {"logical", "The statements cannot all be true"},
      {"knowledge", "A statement disagrees with known material"},
  }};
};

// `FACT_ID=TEXT` of `--edit`: the trimmed fact id (not empty) and the replacement text after
// the first "=", unchanged but not blank.
std::expected<std::pair<std::string, std::string>, std::string> parse_conflict_fact_edit(
    std::string_view text);
// `--keep-fact-id`: not blank ("must not be blank"); yields the trimmed text.
std::expected<std::string, std::string> parse_keep_fact_id(std::string_view text);
// Not blank ("must not be blank"); yields the text unchanged.
std::expected<std::string, std::string> parse_nonblank_text(std::string_view text);

// The scope options of every `fact` subcommand that addresses one owner's memory, exactly as
// typed; which owner they name is decided by require_one_memory_owner.
struct ScopeArgs {
  std::optional<std::string> workspace;
  std::optional<std::string> actor;
  std::optional<std::string> project;
  std::optional<std::string> agent;
};

// The value of `fact conflict`.
struct FactConflictCommand {
  struct List {
    ScopeArgs scope;
    std::optional<bool> resolved;  // absent: both states
    std::optional<ConflictCategory> category;
    std::optional<ConflictType> conflict_type;
    std::optional<bool> stale;  // absent: both states
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
  };
  struct Get {
    ScopeArgs scope;
    std::string conflict_id;
  };
  struct Resolve {
    ScopeArgs scope;
    std::string conflict_id;
    ConflictStrategy strategy = ConflictStrategy::Dismiss;
    std::optional<std::string> keep_fact_id;
    std::vector<ConflictFactEdit> edits;  // command-line order
  };
  std::variant<List, Get, Resolve> command;
};

// The value of `fact instruction`.
struct FactInstructionCommand {
  struct Get {
    ScopeArgs scope;
  };
  struct Set {
    ScopeArgs scope;
    std::optional<std::string> text;
    std::optional<std::string> file;  // "-": standard input
  };
  struct Clear {
    ScopeArgs scope;
  };
  struct Draft {
    ScopeArgs scope;
    std::optional<std::string> guidance;
    std::optional<std::string> language;
    bool use_existing_facts = false;
    bool use_documents = false;
  };
  std::variant<Get, Set, Clear, Draft> command;
};

// The value of `fact`. Texts are kept exactly as typed.
struct FactCommand {
  struct Add {
    ScopeArgs scope;
    std::vector<std::string> facts;
  };
  struct Delete {
    ScopeArgs scope;
    std::vector<std::string> fact_ids;  // command-line order, duplicates kept
  };
  struct Get {
    ScopeArgs scope;
    std::string fact_id;
  };
  struct Update {
    ScopeArgs scope;
    std::string fact_id;
    std::optional<std::string> text;
    std::optional<nlohmann::ordered_json> metadata;
  };
  struct Trace {
    ScopeArgs scope;
    std::string fact_id;
  };
  struct List {
    std::optional<std::string> workspace;
    std::optional<std::vector<std::string>> actors;
    std::optional<std::vector<std::string>> projects;
    std::optional<std::vector<std::string>> agents;
    std::optional<std::string> query;
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
  };
  struct Conflict {
    FactConflictCommand command;
  };
  struct Instruction {
    FactInstructionCommand command;
  };
  std::variant<Add, Delete, Get, Update, Trace, List, Conflict, Instruction> command;
};

// The subcommands of `fact` with their arguments, for the root command's `fact` entry.
const args::Command& build_fact_commands();

// The `fact` level of a parse result.
args::Converted<FactCommand> fact_command_from_arg_matches(const args::Matches& fact);
// The scope options of a scoped subcommand's level.
ScopeArgs scope_args_from_arg_matches(const args::Matches& level);

// The owner the scope options name, with the `--workspace` value beside it (unresolved).
struct ScopedOwner {
  std::optional<std::string> workspace;
  MemoryScope scope;
};

// Exactly one of `--actor`, `--project`, `--agent` must be given (an empty value counts);
// otherwise one plain message without context.
Result<ScopedOwner> require_one_memory_owner(ScopeArgs scope);

// Runs one `fact` command with the global `--profile` and `--base-url` values.
Result<void> run_fact_command(FactCommand command, std::optional<std::string> profile,
                              std::optional<std::string> base_url);

}  // namespace tessavorin

#pragma once
// The closed sets of words that options accept (value enumerations), with the help text of each
// word, and the small value helpers that go with them: memory types, version selectors and the
// texts of an error chain.
//
// Every enumeration is declared once, as a table of {name, help} in declaration order; the
// enum's underlying value is the row's index. That order is the order of help lists and of the
// "[possible values: ...]" list of a refused word. Words are matched exactly, byte for byte:
// no trimming, no case folding, no aliases, nothing hidden.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "args/model.hpp"
#include "support/error.hpp"

namespace tessavorin {

// One allowed word and the help text shown beside it in long help (empty: none of its own).
struct PossibleValue {
  std::string_view name;
  std::string_view help;
};

// Specialised for every enumeration below: `kValues`, its rows in declaration order.
template <class E>
struct ValueEnumTable;

enum class SkillTarget : std::uint8_t { Claude, Agents, All };
template <>
struct ValueEnumTable<SkillTarget> {
  static constexpr std::array<PossibleValue, 3> kValues{{
      {"claude", ""},
      {"agents", ""},
      {"all", ""},
  }};
};

enum class ConversationKind : std::uint8_t { Direct, Group };
template <>
struct ValueEnumTable<ConversationKind> {
  static constexpr std::array<PossibleValue, 2> kValues{{
      {"DIRECT", "A conversation between two participants"},
      {"GROUP", "A conversation with several participants"},
  }};
};

enum class RouterProtocol : std::uint8_t { Openai, Anthropic };
template <>
struct ValueEnumTable<RouterProtocol> {
  static constexpr std::array<PossibleValue, 2> kValues{{
      {"openai", "Models called through `router chat` and `router responses`"},
      {"anthropic", "Models called through `router messages`"},
  }};
};

enum class OnConflict : std::uint8_t { Rename, Deny, Overwrite, Replace };
template <>
struct ValueEnumTable<OnConflict> {
  static constexpr std::array<PossibleValue, 4> kValues{{
      {"rename", "Append a `_N` suffix. Server default"},
      {"deny", "Fail with a conflict error"},
      {"overwrite", "Files only: replace content, keeping the same item id"},
      {"replace", "Files only: delete and recreate, yielding a new item id"},
  }};
};

enum class ConflictCategory : std::uint8_t { M2m, M2d, Self };
template <>
struct ValueEnumTable<ConflictCategory> {
  static constexpr std::array<PossibleValue, 3> kValues{{
      {"m2m", "Two facts contradict each other"},
      {"m2d", "A fact contradicts a document (projects only)"},
      {"self", "One fact contradicts itself"},
  }};
};

enum class ConflictStrategy : std::uint8_t {
  KeepFact,
  TrustFact,
  TrustDocument,
  Dismiss,
  EditFact,
};
template <>
struct ValueEnumTable<ConflictStrategy> {
  static constexpr std::array<PossibleValue, 5> kValues{{
      {"keep_fact", "Keep one of two contradicting facts and forget the other"},
      {"trust_fact", "Settle a fact-vs-document conflict in the fact's favor"},
      {"trust_document", "Settle a fact-vs-document conflict in the document's favor"},
      {"dismiss", "Mark the conflict a false alarm"},
      {"edit_fact", "Replace the text of a self-contradicting fact"},
  }};
};

enum class ConflictType : std::uint8_t { Logical, Knowledge };
template <>
struct ValueEnumTable<ConflictType> {
  static constexpr std::array<PossibleValue, 2> kValues{{
      {"logical", "The statements cannot all be true"},
      {"knowledge", "A statement disagrees with known material"},
  }};
};

enum class FeedbackRating : std::uint8_t { Up, Down };
template <>
struct ValueEnumTable<FeedbackRating> {
  static constexpr std::array<PossibleValue, 2> kValues{{
      {"up", "The result was good"},
      {"down", "The result was bad"},
  }};
};

enum class ResourceKind : std::uint8_t {
  Workspace,
  Project,
  Actor,
  Agent,
  Boundary,
  DbConnection,
  DbDatasource,
  Skill,
  WorkspaceActor,
  WorkspaceAgent,
};
template <>
struct ValueEnumTable<ResourceKind> {
  static constexpr std::array<PossibleValue, 10> kValues{{
      {"workspace", "A workspace"},
      {"project", "A project"},
      {"actor", "An actor (team-wide)"},
      {"agent", "An agent (team-wide)"},
      {"boundary", "A memory boundary"},
      {"db-connection", "A database connection"},
      {"db-datasource", "A database datasource"},
      {"skill", "A skill"},
      {"workspace-actor", "An actor's binding in one workspace (needs --workspace)"},
      {"workspace-agent", "An agent's binding in one workspace (needs --workspace)"},
  }};
};

// The entries of `search --types`. Not offered to the engine as allowed words: the entries
// come out of a comma list and are matched by parse_memory_type.
enum class MemoryType : std::uint8_t { Document, Fact, Database };
template <>
struct ValueEnumTable<MemoryType> {
  static constexpr std::array<PossibleValue, 3> kValues{{
      {"document", ""},
      {"fact", ""},
      {"database", ""},
  }};
};

// ---- Generic access, for the engine and for handlers ----

// Every value's name and help text, in declaration order.
template <class E>
constexpr std::span<const PossibleValue> possible_values() {
  return ValueEnumTable<E>::kValues;
}

template <class E>
constexpr const PossibleValue& possible_value(E value) {
  return ValueEnumTable<E>::kValues[static_cast<std::size_t>(value)];
}

// The word of a value: what the user types, and what requests send.
template <class E>
constexpr std::string_view value_name(E value) {
  return possible_value(value).name;
}

template <class E>
inline constexpr auto kValueNames = [] {
  constexpr const auto& values = ValueEnumTable<E>::kValues;
  std::array<std::string_view, values.size()> names{};
  for (std::size_t i = 0; i < values.size(); ++i) names[i] = values[i].name;
  return names;
}();

// The names alone, in declaration order: the list a refused word is answered with.
template <class E>
constexpr std::span<const std::string_view> value_names() {
  return kValueNames<E>;
}

// The value whose name equals `word` exactly, if any.
template <class E>
constexpr std::optional<E> value_from_name(std::string_view word) {
  const auto& values = ValueEnumTable<E>::kValues;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i].name == word) return static_cast<E>(i);
  }
  return std::nullopt;
}

// The values as the command-line engine's allowed words, with their help texts, for
// `args::one_of<&parse_...>(kEngineWords<E>)`.
template <class E>
inline constexpr auto kEngineWords = [] {
  constexpr const auto& values = ValueEnumTable<E>::kValues;
  std::array<args::PossibleValue, values.size()> words{};
  for (std::size_t i = 0; i < values.size(); ++i) words[i] = {values[i].name, values[i].help};
  return words;
}();

// The names joined by ", ".
std::string join_value_names(std::span<const std::string_view> names);

// Value parser over an enumeration. The engine normally checks the word against
// possible_values<E>() itself and reports "[possible values: ...]"; this refusal, which lists
// the same names, is for callers that use the parser alone.
template <class E>
std::expected<E, std::string> parse_value_enum(std::string_view word) {
  if (auto value = value_from_name<E>(word)) return *value;
  return std::unexpected("possible values: " + join_value_names(value_names<E>()));
}

// Steps through the names of an enumeration's visible values (all of them) in declaration
// order: each call yields the name at `position` and advances it; nullopt at the end.
template <class E>
std::optional<std::string_view> next_value_name(std::size_t& position) {
  if (position >= kValueNames<E>.size()) return std::nullopt;
  return kValueNames<E>[position++];
}

// ---- The named operations of each enumeration ----

inline std::expected<SkillTarget, std::string> parse_skill_target(std::string_view word) {
  return parse_value_enum<SkillTarget>(word);
}
inline std::expected<ConversationKind, std::string> parse_conversation_kind(std::string_view word) {
  return parse_value_enum<ConversationKind>(word);
}
inline std::expected<RouterProtocol, std::string> parse_router_protocol(std::string_view word) {
  return parse_value_enum<RouterProtocol>(word);
}
inline std::expected<OnConflict, std::string> parse_on_conflict(std::string_view word) {
  return parse_value_enum<OnConflict>(word);
}
inline std::expected<ConflictCategory, std::string> parse_conflict_category(std::string_view word) {
  return parse_value_enum<ConflictCategory>(word);
}
inline std::expected<ConflictStrategy, std::string> parse_conflict_strategy(std::string_view word) {
  return parse_value_enum<ConflictStrategy>(word);
}
inline std::expected<ConflictType, std::string> parse_conflict_type(std::string_view word) {
  return parse_value_enum<ConflictType>(word);
}
inline std::expected<FeedbackRating, std::string> parse_feedback_rating(std::string_view word) {
  return parse_value_enum<FeedbackRating>(word);
}
inline std::expected<ResourceKind, std::string> parse_resource_kind(std::string_view word) {
  return parse_value_enum<ResourceKind>(word);
}

constexpr const PossibleValue& resource_kind_possible_value(ResourceKind kind) {
  return possible_value(kind);
}
constexpr const PossibleValue& on_conflict_possible_value(OnConflict value) {
  return possible_value(value);
}
constexpr const PossibleValue& conflict_strategy_possible_value(ConflictStrategy value) {
  return possible_value(value);
}

constexpr std::span<const std::string_view> skill_target_names() {
  return value_names<SkillTarget>();
}
constexpr std::span<const std::string_view> conversation_type_names() {
  return value_names<ConversationKind>();
}
constexpr std::span<const std::string_view> router_protocol_names() {
  return value_names<RouterProtocol>();
}
constexpr std::span<const std::string_view> conflict_type_names() {
  return value_names<ConflictType>();
}
constexpr std::span<const std::string_view> feedback_rating_names() {
  return value_names<FeedbackRating>();
}

inline std::optional<std::string_view> next_resource_kind_name(std::size_t& position) {
  return next_value_name<ResourceKind>(position);
}
inline std::optional<std::string_view> next_on_conflict_name(std::size_t& position) {
  return next_value_name<OnConflict>(position);
}
inline std::optional<std::string_view> next_conflict_category_name(std::size_t& position) {
  return next_value_name<ConflictCategory>(position);
}
inline std::optional<std::string_view> next_conflict_strategy_name(std::size_t& position) {
  return next_value_name<ConflictStrategy>(position);
}

// Names and help texts for long help of the enumerations whose values carry help texts
// (ConversationKind, RouterProtocol, ConflictCategory, ConflictType, FeedbackRating, and
// likewise OnConflict, ConflictStrategy and ResourceKind).
template <class E>
constexpr std::span<const PossibleValue> value_enum_descriptions() {
  return possible_values<E>();
}

// ---- Value helpers ----

// One entry of the `search --types` list, matched exactly.
std::expected<MemoryType, std::string> parse_memory_type(std::string_view entry);

// The `--from-version` choice: the latest version, or one version number.
struct VersionSelector {
  enum class Kind : std::uint8_t { Latest, Number };
  Kind kind = Kind::Latest;
  std::uint64_t number = 0;  // meaningful for Kind::Number

  static VersionSelector latest() { return {}; }
  static VersionSelector of(std::uint64_t n) { return {Kind::Number, n}; }
  friend bool operator==(const VersionSelector&, const VersionSelector&) = default;
};

// "latest" in any ASCII letter case, or an unsigned 64-bit decimal with an optional "+";
// surrounding whitespace ignored.
std::expected<VersionSelector, std::string> parse_version_selector(std::string_view text);

// The display texts of an error and its causes, outermost first.
std::vector<std::string> error_chain_texts(const Error& error);

// The value parser of an option that takes one word of a value enumeration: the engine checks
// the word against the names, lists them with their help texts in `--help` and in the refusal
// of another word, and stores the enumeration value.
//
//   Arg::option("rating").parser(value_enum_parser<FeedbackRating>())
template <class E>
constexpr args::ValueParser value_enum_parser() {
  return args::one_of<&parse_value_enum<E>>(kEngineWords<E>);
}

}  // namespace tessavorin

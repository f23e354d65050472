// The definitions of the `fact` subcommands. Rules that relate options to each other (one
// owner, `--text` or `--file`, the companions of a strategy, at least one owner filter) are
// the handler's, so breaking one is a plain error rather than a usage error.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "commands/fact/fact_command.hpp"
#include "support/text.hpp"
#include "tree/paging_args.hpp"
#include "tree/structured_parsers.hpp"
#include "tree/value_enums.hpp"
#include "tree/workspace_arg.hpp"

namespace tessavorin {

namespace {
// The same message is used by parse_keep_fact_id and parse_nonblank_text.
constexpr std::string_view kMustNotBeBlank = "must not be blank";
}  // namespace

// Errors from parse_keyed_pair pass through unchanged. On success, it additionally rejects a blank
// replacement. Example: `f1=   ` fails with a message that quotes the whole input `f1=   `.
std::expected<std::pair<std::string, std::string>, std::string> parse_conflict_fact_edit(
    std::string_view text) {
  auto edit = parse_keyed_pair(text, "FACT_ID=TEXT", "fact id");
  if (edit && text::is_blank(edit->second)) {
    return std::unexpected(fmt::format("replacement text must not be blank in `{}`", text));
  }
  return edit;
}

// Rejects empty and whitespace-only input. Otherwise it returns the trimmed text, so ` f1 `
// becomes `f1`.
std::expected<std::string, std::string> parse_keep_fact_id(std::string_view text) {
  auto trimmed = text::trim(text);
  if (trimmed.empty()) return std::unexpected(std::string(kMustNotBeBlank));
  return std::string(trimmed);
}

// Checks for blank but returns the text untrimmed. For example, `--query " tea "` keeps its
// spaces, so the substring filter receives it exactly as typed.
std::expected<std::string, std::string> parse_nonblank_text(std::string_view text) {
  if (text::is_blank(text)) return std::unexpected(std::string(kMustNotBeBlank));
  return std::string(text);
}

namespace {

using args::Arg;
using args::Command;

// The scope group, declared ahead of a scoped subcommand's own arguments.
constexpr Arg kScopeArgs[] = {
    workspace_arg<"Workspace id the scope belongs to">(),
    Arg::option("actor")
        .value_name("ACTOR_ID")
        .help("Address this actor's memory. Exactly one of --actor / --project / --agent"),
    Arg::option("project")
        .value_name("PROJECT_ID")
        .help("Address this project's memory. Exactly one of --actor / --project / --agent"),
    Arg::option("agent")
        .value_name("AGENT_ID")
        .help("Address this agent's memory. Exactly one of --actor / --project / --agent"),
};

// Expands over the indices 0..S+N-1, where S is the size of kScopeArgs (four). An index below S
// takes kScopeArgs[I]; any other index takes own[I - S]. The inner conditionals pin the unused
// subscript to 0, so neither subscript is ever written with an out-of-range constant. Example:
// with N = 1, indices 0-3 are the scope options and index 4 is own[0].
template <std::size_t N, std::size_t... I>
constexpr std::array<Arg, N + std::size(kScopeArgs)> join_scope(std::span<const Arg, N> own,
                                                                std::index_sequence<I...>) {
  constexpr std::size_t kScope = std::size(kScopeArgs);
  return {(I < kScope ? kScopeArgs[I < kScope ? I : 0] : own[I < kScope ? 0 : I - kScope])...};
}

// The scope group followed by the subcommand's own arguments.
template <std::size_t N>
constexpr std::array<Arg, N + std::size(kScopeArgs)> with_scope(const Arg (&own)[N]) {
  // Wraps the C array in a span of fixed extent N, so join_scope's result size N + 4 is known at
  // compile time.
  return join_scope<N>(std::span<const Arg, N>(own),
                       std::make_index_sequence<N + std::size(kScopeArgs)>{});
}

// Shared by get, trace and update. Its `fact_id` name is what the conversion reads with required.
constexpr Arg kFactIdArg = Arg::positional("fact_id").value_name("FACT_ID").required().help(
    "Fact id");
constexpr Arg kConflictIdArg =
    Arg::positional("conflict_id").value_name("CONFLICT_ID").required().help(
        "Conflict id (`cfl-...`)");
// Built from kContinuationTokenArg with its value name and help replaced. It is used by both `fact
// list` and `fact conflict list`.
constexpr Arg kPageContinuationArg =
    kContinuationTokenArg.value_name("CONTINUATION_TOKEN")
        .help("Continuation token from a previous page");

// Required together with append, so at least one text must be given and each further positional
// adds another.
constexpr Arg kAddOwnArgs[] = {
    Arg::positional("facts")
        .value_name("TEXT")
        .required()
        .append()
        .help("Fact texts to store, one atomic statement each"),
};
constexpr auto kAddArgs = with_scope(kAddOwnArgs);

// As with add, at least one id is needed. Repeats are kept in command-line order; the conversion
// reads them with get_all.
constexpr Arg kDeleteOwnArgs[] = {
    Arg::positional("fact_ids").value_name("FACT_ID").required().append().help(
        "Fact ids to delete"),
};
constexpr auto kDeleteArgs = with_scope(kDeleteOwnArgs);

constexpr Arg kFactIdOwnArgs[] = {kFactIdArg};
constexpr auto kFactIdArgs = with_scope(kFactIdOwnArgs);

// The id is positional, while `--text` and `--metadata` are both optional. `--metadata` is parsed
// into a JSON object by parse_any_json_object.
constexpr Arg kUpdateOwnArgs[] = {
    kFactIdArg,
    Arg::option("text").value_name("TEXT").help("New fact text. Must not be blank"),
    Arg::option("metadata")
        .value_name("METADATA")
        .parser(args::with<parse_any_json_object>())
        .help("New metadata as a JSON object, replacing the stored one whole"),
};
constexpr auto kUpdateArgs = with_scope(kUpdateOwnArgs);

// This list is not passed through with_scope: listing filters by many owners through comma-split
// lists rather than naming one owner. Page size here is 1-200.
constexpr Arg kListArgs[] = {
    workspace_arg<"Workspace id to list in">(),
    Arg::option("actors")
        .value_name("IDS")
        .parser(args::with<parse_comma_list>())
        .help("Limit to facts owned by these actors (comma-separated)"),
    Arg::option("projects")
        .value_name("IDS")
        .parser(args::with<parse_comma_list>())
        .help("Limit to facts owned by these projects (comma-separated)"),
    Arg::option("agents")
        .value_name("IDS")
        .parser(args::with<parse_comma_list>())
        .help("Limit to facts owned by these agents (comma-separated)"),
    Arg::option("query")
        .value_name("TEXT")
        .parser(args::with<parse_nonblank_text>())
        .help("Keep only facts whose text contains this substring"),
    Arg::option("page_size")
        .value_name("PAGE_SIZE")
        .parser(args::range<std::uint32_t>(1, 200))
        .help("Page size, 1-200. The server defaults to 50"),
    kPageContinuationArg,
};

// Page size here is capped at 100, lower than the 200 allowed by `fact list`. The two boolean
// filters use args::boolean, so an omitted one stays absent and matches both states.
constexpr Arg kConflictListOwnArgs[] = {
    Arg::option("resolved")
        .value_name("BOOL")
        .parser(args::boolean())
        .help("Keep only resolved (`true`) or unresolved (`false`) conflicts"),
    Arg::option("category")
        .value_name("CATEGORY")
        .parser(value_enum_parser<ConflictCategory>())
        .help("Keep only conflicts between two facts (`m2m`), a fact and a document (`m2d`, "
              "projects only), or within one fact (`self`)"),
    Arg::option("conflict_type")
        .value_name("CONFLICT_TYPE")
        .parser(value_enum_parser<ConflictType>())
        .help("Keep only `logical` or `knowledge` conflicts. Actors and agents only produce "
              "`logical` ones"),
    Arg::option("stale")
        .value_name("BOOL")
        .parser(args::boolean())
        .help("Keep only conflicts whose facts did (`true`) or did not (`false`) change after "
              "detection"),
    Arg::option("page_size")
        .value_name("PAGE_SIZE")
        .parser(args::range<std::uint32_t>(1, 100))
        .help("Page size, 1-100. The server defaults to 20"),
    kPageContinuationArg,
};
constexpr auto kConflictListArgs = with_scope(kConflictListOwnArgs);

// The conflict id is the only own argument of get, and it is shared with resolve.
constexpr Arg kConflictGetOwnArgs[] = {kConflictIdArg};
constexpr auto kConflictGetArgs = with_scope(kConflictGetOwnArgs);

// Only `--strategy` is required at parse time. Which of `--keep-fact-id` and `--edit` may
// accompany it is left to check_strategy, so breaking that rule is a plain error.
constexpr Arg kConflictResolveOwnArgs[] = {
    kConflictIdArg,
    Arg::option("strategy")
        .value_name("STRATEGY")
        .required()
        .parser(value_enum_parser<ConflictStrategy>())
        .help("How to resolve it"),
    Arg::option("keep_fact_id")
        .value_name("FACT_ID")
        .parser(args::with<parse_keep_fact_id>())
        .help("The fact to keep. Required by, and only accepted with, keep_fact"),
    Arg::option("edits")
        .long_name("edit")
        .value_name("FACT_ID=TEXT")
        .append()
        .parser(args::with<parse_conflict_fact_edit>())
        .help("Replacement text for one of the conflict's facts, as `FACT_ID=TEXT`. Repeatable, "
              "one per fact; required by, and only accepted with, edit_fact. Facts left out "
              "keep their text"),
};
constexpr auto kConflictResolveArgs = with_scope(kConflictResolveOwnArgs);

// Both options are optional here, and the exactly-one rule is left to the handler.
constexpr Arg kInstructionSetOwnArgs[] = {
    Arg::option("text").value_name("TEXT").help(
        "The instruction text. Exactly one of --text / --file"),
    Arg::option("file")
        .value_name("PATH")
        .parser(args::path())
        .help("Read the instruction from this Markdown file; `-` reads stdin. Exactly one of "
              "--text / --file"),
};
constexpr auto kInstructionSetArgs = with_scope(kInstructionSetOwnArgs);

// guidance and language have no parser, so the limits their help mentions are not checked by this
// definition.
constexpr Arg kInstructionDraftOwnArgs[] = {
    Arg::option("guidance")
        .value_name("GUIDANCE")
        .help("What the draft should say, in any language (at most 2000 characters). Omit it to "
              "draft from the defaults"),
    Arg::option("language")
        .value_name("LANGUAGE")
        .help("Language to draft in, as an English language name such as \"Simplified Chinese\" "
              "or \"Japanese\" — not a locale tag like `zh-CN`. English when omitted"),
    Arg::flag("use_existing_facts")
        .help("Let the draft read the facts already stored in this scope"),
    Arg::flag("use_documents")
        .help("Let the draft read the names and summaries of the scope's documents. Only "
              "projects hold documents"),
};
constexpr auto kInstructionDraftArgs = with_scope(kInstructionDraftOwnArgs);

// The Command entries refer to the constexpr argument arrays above, which have static storage, so
// the references stay valid.
constexpr Command kConflictSubcommands[] = {
    Command("list")
        .about("List a scope's memory conflicts, newest first")
        .long_about("List a scope's memory conflicts, newest first.\n\nFilters combine with AND; "
                    "a boolean filter left out returns both states.")
        .args(kConflictListArgs),
    Command("get")
        .about("Show one conflict, including how it was resolved once it has been")
        .args(kConflictGetArgs),
    Command("resolve")
        .about("Resolve a conflict. A conflict resolves once")
        .long_about(
            "Resolve a conflict. A conflict resolves once.\n\nThe strategies a conflict accepts "
            "depend on its category: `m2m` (two facts): keep_fact (--keep-fact-id; the other "
            "fact is forgotten) or dismiss. `m2d` (fact vs document): trust_fact, "
            "trust_document, or dismiss. `self` (one fact): edit_fact (--edit) or dismiss. "
            "`dismiss` marks a false alarm and changes no fact.")
        .args(kConflictResolveArgs),
};

// get and clear have no arguments of their own, so they take kScopeArgs directly instead of going
// through with_scope.
constexpr Command kInstructionSubcommands[] = {
    Command("get")
        .about("Show the scope's fact instruction")
        .long_about("Show the scope's fact instruction.\n\nAn empty `fact_instruction` means none "
                    "is set and the built-in default is in effect.")
        .args(kScopeArgs),
    Command("set")
        .about("Replace the scope's fact instruction")
        .long_about("Replace the scope's fact instruction.\n\nThe new Markdown replaces the old "
                    "one whole; it is not appended. At most 2000 characters (counted as UTF-16 "
                    "units, so most emoji count twice). Use `clear` to go back to the built-in "
                    "default.")
        .args(kInstructionSetArgs),
    Command("clear")
        .about("Remove the scope's fact instruction, restoring the built-in default")
        .args(kScopeArgs),
    Command("draft")
        .about("Have the server write a candidate instruction. Nothing is saved")
        .long_about("Have the server write a candidate instruction. Nothing is saved.\n\nOne "
                    "synchronous language-model call: it usually takes a few seconds, longer when "
                    "the scope holds many facts. Review or edit the draft, then save it with "
                    "`fact instruction set`.")
        .args(kInstructionDraftArgs),
};

// The names given here are the ones fact_command_from_arg_matches compares sub.name against. The
// two groups nest their own subcommand tables.
constexpr Command kSubcommands[] = {
    Command("add")
        .about("Store facts in one scope")
        .long_about("Store facts in one scope.\n\nFacts are stored verbatim and are searchable "
                    "immediately. To change an existing fact use `fact update`; the server also "
                    "detects facts that contradict each other (see `fact conflict`).")
        .args(kAddArgs),
    Command("delete")
        .about("Delete facts by id, one scope at a time")
        .long_about("Delete facts by id, one scope at a time.\n\nEach id is deleted with its own "
                    "request (the API's `forget` endpoint) and reported individually. An id that "
                    "does not exist in the scope lands in `not_found` instead of failing the "
                    "others — facts live in exactly one scope, so a wrong-scope id is an expected "
                    "outcome, not an error. A forgotten fact's history stays readable with `fact "
                    "trace`.")
        .args(kDeleteArgs),
    Command("get")
        .about("Show one fact")
        .long_about("Show one fact.\n\nThe id must belong to the given scope. A forgotten fact is "
                    "not found here; `fact trace` still shows it.")
        .args(kFactIdArgs),
    Command("update")
        .about("Edit a fact's text and/or metadata in place")
        .long_about("Edit a fact's text and/or metadata in place.\n\nFields left out are "
                    "unchanged. `--metadata` replaces the whole stored metadata object rather "
                    "than merging into it; pass `'{}'` to clear it. A text change is recorded in "
                    "the fact's history (`fact trace`).")
        .args(kUpdateArgs),
    Command("trace")
        .about("Show a fact and its full change history, newest first")
        .long_about("Show a fact and its full change history, newest first.\n\nWorks for "
                    "forgotten facts too. Each entry says what changed (`ADD`, `UPDATE`, "
                    "`FORGET`) and how (`COOK`: extracted from a conversation, with its "
                    "`conversation_id` and message ids; `MANUAL`: through the API).")
        .args(kFactIdArgs),
    Command("list")
        .about("List facts across a workspace, filtered by owning scope, newest first")
        .long_about("List facts across a workspace, filtered by owning scope, newest first.\n\n"
                    "At least one of --actors / --projects / --agents is required, naming at "
                    "most 50 distinct owners in total. Each fact carries its `owner`.")
        .args(kListArgs),
    args::group("conflict")
        .about("Review and resolve contradictions the server found between facts")
        .subcommands(kConflictSubcommands),
    args::group("instruction")
        .about("Read, set, or draft the instruction that steers what a scope records")
        .subcommands(kInstructionSubcommands),
};

// Defined as a namespace-scope constexpr, so the reference returned by build_fact_commands stays
// valid for the whole program.
constexpr Command kFactGroup = Command("fact").subcommands(kSubcommands);

}  // namespace

const args::Command& build_fact_commands() { return kFactGroup; }

}  // namespace tessavorin

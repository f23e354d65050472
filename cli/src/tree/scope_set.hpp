#pragma once
// What the three commands that replace an access scope share (`member scope set`, `role scope
// set`, `access-group scope set`): their arguments (where the new entries come from, why, and
// the ETag of the read the change is based on) and the reading and checking of the entries.
//
// A caller declares its own positional argument first and lets build_scope_set_args append the
// rest, in its own definitions file:
//
//   constexpr args::Arg kSetOwnArgs[] = {
//       args::Arg::positional("key").required().value_name("KEY").help("..."),
//   };
//   constexpr args::Command kSetBase = args::Command("set").about("...").args(kSetOwnArgs);
//   constexpr args::Command kScopeSubcommands[] = {
//       ..., build_scope_set_args<kSetBase>(),
//   };
//
// and reads the parsed values with scope_set_args_from_arg_matches; its handler then reads and
// checks the entries with read_scope_entries before any configuration is read or any request is
// built:
//
//   const auto update = TRY(read_scope_entries(args.scopes));     // first, offline
//   const auto client = TRY(client_from_profile(...));
//   ... put_access_scope(client, path, update, args.scopes.if_match, kThingScope) ...
//
// The entries are a JSON array, or an object whose `scopes` member holds one (so the printed
// result of a `scope get` can be fed back as it stands). Members that only replies carry are
// accepted and dropped; any other member is refused, so that a misspelt one is not silently
// ignored.

#include <array>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"
#include "tree/structured_parsers.hpp"
#include "tree/text_parsers.hpp"
#include "tree/write_args.hpp"

namespace tessavorin {

// The entries as api/scopes/scopes.hpp sends them.
struct AccessScopeUpdate;
struct ScopeEntryInput;

// The parsed scope-set arguments. Exactly one of `scopes` and `scopes_file` is present in every
// value the parser produces; `-` as `scopes_file` means standard input.
struct ScopeSetArgs {
  std::optional<std::string> scopes;                // the entries as JSON text, untrimmed
  std::optional<std::filesystem::path> scopes_file;  // a file holding the JSON entries
  std::string reason;                               // the audit reason, untrimmed
  std::optional<std::string> if_match;              // the If-Match header value
};

// Shown after the options by the long help of each scope-set command.
inline constexpr std::string_view kScopeEntriesHelp =
    "Entries: a JSON array of\n"
    "  {\"resource_type\": \"tessavorin:<type>\", \"mode\": \"all\" | \"instances\",\n"
    "   \"instances\": [{\"id\": \"...\", \"workspace_id\": \"...\", \"actions\": [\"...\"]}]}\n"
    "or the whole JSON `scope get` printed, edited: read-only fields are dropped.\n"
    "Only the listed resource types change. A project instance's workspace_id is\n"
    "filled in by the server when left out. `actions` is optional (default: every action the "
    "role allows on it). An entry\n"
    "in mode `instances` must list at least one instance: leave a type out to keep\n"
    "it as it is.\n"
    "\n"
    "Read, edit, write back, refusing to overwrite a concurrent change:\n"
    "  tessavorin member scope get <id> > scope.json 2> etag.txt\n"
    "  # edit scope.json\n"
    "  tessavorin member scope set <id> --scopes-file scope.json --reason \"...\" \\\n"
    "      --if-match \"$(cat etag.txt)\"\n"
    "(The same for `role scope` and `access-group scope`.) Resource types: the\n"
    "`resource_type` values `scope get` prints, or `permission catalog`.";

// The four options, in help order.
inline constexpr args::Arg kScopeSetOptions[] = {
    args::Arg::option("scopes").value_name("JSON").help(
        "The entries as JSON, e.g. "
        "'[{\"resource_type\":\"tessavorin:workspace\",\"mode\":\"instances\",\"instances\":"
        "[{\"id\":\"ws-1\"}]}]'"),
    args::Arg::option("scopes_file")
        .value_name("PATH")
        .parser(args::path())
        .help("Read the entries from this JSON file, or `-` for standard input"),
    kRequiredReasonArg,
    args::Arg::option("if_match")
        .value_name("ETAG")
        .parser(args::with<parse_if_match_arg>())
        .help("Only write if nothing changed since the read that printed this ETag (`scope get` "
              "prints `ETag: \"...\"` on standard error; the value, with or without its quotes, "
              "or the whole line); otherwise fail with 412"),
};

// Exactly one source of entries: `--scopes` or `--scopes-file`.
inline constexpr args::Group kScopeSetGroups[] = {
    args::Group("scope_source", "scopes scopes_file").required(),
};

namespace detail {
template <const args::Command& Base, std::size_t... I>
constexpr auto join_scope_set_args(std::index_sequence<I...>) {
  constexpr auto own = Base.declared_args();
  constexpr std::size_t n = own.size();
  return std::array<args::Arg, sizeof...(I)>{
      (I < n ? own[I] : kScopeSetOptions[I - n])...};
}
template <const args::Command& Base>
inline constexpr auto kScopeSetArgsOf = join_scope_set_args<Base>(
    std::make_index_sequence<Base.declared_args().size() + std::size(kScopeSetOptions)>{});
}  // namespace detail

// `Base` with the scope-set options added after its own arguments, the `scope_source` group
// (which must be its only group) and the scope-entries text as after-long-help.
template <const args::Command& Base>
constexpr args::Command build_scope_set_args() {
  static_assert(Base.declared_groups().empty(), "a scope-set command has no groups of its own");
  return Base.args(detail::kScopeSetArgsOf<Base>)
      .groups(kScopeSetGroups)
      .after_long_help(kScopeEntriesHelp);
}

// Reads the scope-set arguments of a parsed `... scope set` level. A missing `reason` (which
// the parser's own check prevents) fails with the missing-argument error.
args::Converted<ScopeSetArgs> scope_set_args_from_arg_matches(const args::Matches& matches);

// Checks the text of a scope input and returns its entries, pruned of the actions their role no
// longer grants; or the one message of the first fault ("no scope entries given", "`{}` is
// listed twice", ...). Nothing is partly accepted.
std::expected<std::vector<ScopeEntryInput>, std::string> parse_scope_entries(std::string_view text);

// Reads the entries from `--scopes`, from the file of `--scopes-file` or from standard input
// (`-`), checks them and pairs them with `--reason`. A fault of the entries carries a context
// naming where they came from ("invalid --scopes", "invalid scopes on standard input",
// "invalid scopes in {path}"); a failed read is the reader's own error ("read scopes file …").
Result<AccessScopeUpdate> read_scope_entries(const ScopeSetArgs& args);

}  // namespace tessavorin

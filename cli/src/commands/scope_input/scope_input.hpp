#pragma once
// The replacement entries of the scope-set commands (`role scope set`, `access-group scope set`,
// `member scope set`): read from `--scopes` or `--scopes-file`, checked and paired with the
// audit reason, all before any configuration is read or any request is built.
//
//   const auto update = TRY(read_scope_entries(args.scopes));     // first, offline
//   const auto client = TRY(client_from_profile(...));
//   ... put_access_scope(client, path, update, args.scopes.if_match, kThingScope) ...
//
// The input is a JSON array of entries, or an object whose `scopes` member holds one (so the
// printed result of a `scope get` can be fed back as it stands). Members that only replies
// carry are accepted and dropped; any other member is refused, so that a misspelt one is not
// silently ignored.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "api/scopes/scopes.hpp"
#include "support/error.hpp"
#include "tree/scope_set.hpp"

namespace tessavorin {

// Checks the text of a scope input and returns its entries, pruned of the actions their role no
// longer grants; or the one message of the first fault ("no scope entries given", "`{}` is
// listed twice", ...). Nothing is partly accepted.
std::expected<std::vector<ScopeEntryInput>, std::string> parse_scope_entries(
    std::string_view text);

// Reads the entries from `--scopes`, from the file of `--scopes-file` or from standard input
// (`-`), checks them and pairs them with `--reason`. A fault of the entries carries a context
// naming where they came from ("invalid --scopes", "invalid scopes on standard input",
// "invalid scopes in {path}"); a failed read is the reader's own error ("read scopes file …").
Result<AccessScopeUpdate> read_scope_entries(const ScopeSetArgs& args);

}  // namespace tessavorin

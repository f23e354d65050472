// `fact conflict list`, `get` and `resolve`: the owner rule, the strategy checks of a resolve,
// then one request and its output.

#include <set>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/conflicts/conflicts.hpp"
#include "commands/fact/session.hpp"
#include "output/json_output.hpp"
#include "support/overloaded.hpp"

namespace tessavorin {

namespace {

// Shared by the TrustFact, TrustDocument, Dismiss and EditFact branches below, so each strategy
// that refuses `--keep-fact-id` reports the same words.
constexpr std::string_view kKeepFactIdOnly =
    "--keep-fact-id is only accepted with --strategy keep_fact";
constexpr std::string_view kEditOnly = "--edit is only accepted with --strategy edit_fact";

// The companions each strategy needs or refuses, checked in the order the strategy lists them;
// the first failure is reported.
Result<void> check_strategy(const FactConflictCommand::Resolve& resolve) {
  // All five ConflictStrategy enumerators have a case, so the final `return {}` is reached only
  // for a value outside the enumeration.
  switch (resolve.strategy) {
    case ConflictStrategy::KeepFact:
      // KeepFact looks at the edits before the id, so `--strategy keep_fact --edit f1=x` without
      // `--keep-fact-id` reports the `--edit` message, not the missing id.
      if (!resolve.edits.empty()) return fail(std::string(kEditOnly));
      if (!resolve.keep_fact_id) {
        return fail("--strategy keep_fact requires --keep-fact-id <FACT_ID>");
      }
      return {};
    case ConflictStrategy::TrustFact:
    case ConflictStrategy::TrustDocument:
    case ConflictStrategy::Dismiss:
      // These three refuse both companions, and the id is checked first: passing both
      // `--keep-fact-id` and `--edit` reports the `--keep-fact-id` message.
      if (resolve.keep_fact_id) return fail(std::string(kKeepFactIdOnly));
      if (!resolve.edits.empty()) return fail(std::string(kEditOnly));
      return {};
    case ConflictStrategy::EditFact: {
      if (resolve.keep_fact_id) return fail(std::string(kKeepFactIdOnly));
      if (resolve.edits.empty()) {
        return fail("--strategy edit_fact requires at least one --edit FACT_ID=TEXT");
      }
      // The views point into the fact_id strings held by resolve.edits, which outlive the loop.
      // Example: `--edit f1=a --edit f1=b` inserts "f1" once, the second insert returns false, and
      // the error names `f1`.
      std::set<std::string_view> edited;
      for (const auto& edit : resolve.edits) {
        if (!edited.insert(edit.fact_id).second) {
          return failf("fact `{}` is edited more than once; pass one --edit per fact",
                       edit.fact_id);
        }
      }
      return {};
    }
  }
  return {};
}

// Takes the List by non-const reference because it moves continuation_token out, so nothing may
// read list.continuation_token after this call. Enum filters are sent as their value_name strings,
// and absent options stay absent in the query.
ConflictListQuery list_query(FactConflictCommand::List& list) {
  ConflictListQuery query;
  query.resolved = list.resolved;
  if (list.category) query.category = std::string(value_name(*list.category));
  if (list.conflict_type) query.conflict_type = std::string(value_name(*list.conflict_type));
  query.stale = list.stale;
  query.page_size = list.page_size;
  query.continuation_token = std::move(list.continuation_token);
  return query;
}

}  // namespace

// Each branch applies the owner rule first, then connects to the workspace, then sends one request
// and hands its result to print_result along with a description of the action.
Result<void> run_fact_conflict_command(FactConflictCommand command,
                                       const FactConnector& connector) {
  return std::visit(
      Overloaded{
          [&](FactConflictCommand::List& list) -> Result<void> {
            // The owner rule runs before connect, so a missing or repeated owner option fails
            // without any connection attempt.
            const auto owner = TRY(require_one_memory_owner(std::move(list.scope)));
            const auto target = TRY(connector.connect(owner.workspace));
            return print_result(
                list_conflicts(target.client(), target.workspace, owner.scope, list_query(list)),
                "list memory conflicts");
          },
          [&](FactConflictCommand::Get& get) -> Result<void> {
            const auto owner = TRY(require_one_memory_owner(std::move(get.scope)));
            const auto target = TRY(connector.connect(owner.workspace));
            return print_result(
                get_conflict(target.client(), target.workspace, owner.scope, get.conflict_id),
                fmt::format("get memory conflict `{}`", get.conflict_id));
          },
          [&](FactConflictCommand::Resolve& resolve) -> Result<void> {
            // Order matters here: the owner rule wins over strategy errors, and both run before
            // connecting, so a bad option combination never reaches the server.
            const auto owner = TRY(require_one_memory_owner(std::move(resolve.scope)));
            // This must run before the request is built, because building it moves keep_fact_id
            // and edits out of resolve. conflict_id is not moved and is still read afterwards.
            TRY(check_strategy(resolve));
            const ConflictResolveRequest request{std::string(value_name(resolve.strategy)),
                                                 std::move(resolve.keep_fact_id),
                                                 std::move(resolve.edits)};
            const auto target = TRY(connector.connect(owner.workspace));
            return print_result(resolve_conflict(target.client(), target.workspace, owner.scope,
                                                 resolve.conflict_id, request),
                                fmt::format("resolve memory conflict `{}`", resolve.conflict_id));
          },
      },
      command.command);
}

}  // namespace tessavorin

// `run_fact_command`: the owner rule and every local check first, then the client and the
// workspace, then the request (one per fact id for `delete`), and its output.

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/facts/facts.hpp"
#include "commands/fact/fact_command.hpp"
#include "commands/fact/session.hpp"
#include "output/json_output.hpp"
#include "support/overloaded.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

// The error code with which the service answers an id that is not in the scope.
constexpr std::string_view kNotFoundCode = "NOT_FOUND";

// Only an error that carries a service code can match. An error with a null `api_code`, such as a
// local or transport failure, is never treated as NOT_FOUND, so `delete_facts` stops on it.
bool is_not_found(const CoreError& error) {
  const auto* code = error.api_code();
  return code != nullptr && *code == kNotFoundCode;
}

// Forgets the ids one after another, in order. Once the loop has started, whatever ends it,
// the summary of what happened so far (`forgotten`, `not_found`) is printed first, so that
// facts already forgotten are never hidden. A failure other than NOT_FOUND stops the loop;
// the ids after it are not sent.
Result<void> delete_facts(const FactConnection& target, const MemoryScope& scope,
                          const std::vector<std::string>& fact_ids) {
  std::vector<std::string> forgotten;
  std::vector<std::string> not_found;
  std::optional<Error> stopped;
  for (const auto& id : fact_ids) {
    // Each occurrence of an id is a separate request on the same client, workspace and scope. An
    // id listed twice is sent twice and recorded once per occurrence.
    auto result = forget_fact(target.client(), target.workspace, scope, id);
    if (result) {
      forgotten.push_back(id);
    } else if (is_not_found(result.error())) {
      not_found.push_back(id);
    } else {
      // The error is moved out of the result, and the context names the id that failed. The loop
      // then breaks, so the remaining ids are not sent.
      stopped = Error(std::move(result).error()).context(fmt::format("delete fact `{}`", id));
      break;
    }
  }

  // The summary is built and printed on every path out of the loop, including after a stop. The
  // print result is held rather than returned at once.
  record::Json summary = record::Json::object();
  summary["forgotten"] = forgotten;
  summary["not_found"] = not_found;
  auto printed = print_json_value(summary);
  // A request failure wins over a print failure. If both happen, only the request error is
  // returned.
  if (stopped) return std::unexpected(std::move(*stopped));
  TRY(std::move(printed));
  // NOT_FOUND ids still make the command fail, but only after the summary. For example, ids a, b,
  // c with b unknown print forgotten [a, c] and not_found [b], then fail with "1 fact id(s) were
  // not found in the given scope: b".
  if (!not_found.empty()) {
    return failf("{} fact id(s) were not found in the given scope: {}", not_found.size(),
                 fmt::join(not_found, ", "));
  }
  return {};
}

// The local checks of `fact update`, in order.
Result<void> check_update(const FactCommand::Update& update) {
  // Either field alone is enough: `--metadata` without `--text` passes.
  if (!update.text && !update.metadata) {
    return fail("nothing to update: pass --text and/or --metadata");
  }
  // The blank test applies only when `--text` was given.
  if (update.text && text::is_blank(*update.text)) {
    return fail("--text must not be blank; to remove a fact, use `fact delete`");
  }
  return {};
}

}  // namespace

Result<void> run_fact_command(FactCommand command, std::optional<std::string> profile,
                              std::optional<std::string> base_url) {
  // `connect` is called only inside each branch, after its local checks. A bad scope or bad input
  // therefore fails before any profile or credential is read.
  const FactConnector connector(std::move(profile), std::move(base_url));

  return std::visit(
      Overloaded{
          [&](FactCommand::Add& add) -> Result<void> {
            // The scope is moved out of the command, so the scope fields must not be read again
            // after this call.
            const auto owner = TRY(require_one_memory_owner(std::move(add.scope)));
            const auto target = TRY(connector.connect(owner.workspace));
            return print_result(
                add_facts(target.client(), target.workspace, owner.scope, add.facts), "add facts");
          },
          [&](FactCommand::Delete& del) -> Result<void> {
            const auto owner = TRY(require_one_memory_owner(std::move(del.scope)));
            const auto target = TRY(connector.connect(owner.workspace));
            return delete_facts(target, owner.scope, del.fact_ids);
          },
          [&](FactCommand::Get& get) -> Result<void> {
            const auto owner = TRY(require_one_memory_owner(std::move(get.scope)));
            const auto target = TRY(connector.connect(owner.workspace));
            return print_result(
                get_fact(target.client(), target.workspace, owner.scope, get.fact_id),
                fmt::format("get fact `{}`", get.fact_id));
          },
          [&](FactCommand::Update& update) -> Result<void> {
            const auto owner = TRY(require_one_memory_owner(std::move(update.scope)));
            // Update's own checks run after the owner rule and before connecting. A scope error is
            // therefore reported before a "nothing to update" error.
            TRY(check_update(update));
            const auto target = TRY(connector.connect(owner.workspace));
            return print_result(update_fact(target.client(), target.workspace, owner.scope,
                                            update.fact_id, update.text, update.metadata),
                                fmt::format("update fact `{}`", update.fact_id));
          },
          [&](FactCommand::Trace& trace) -> Result<void> {
            const auto owner = TRY(require_one_memory_owner(std::move(trace.scope)));
            const auto target = TRY(connector.connect(owner.workspace));
            return print_result(
                trace_fact(target.client(), target.workspace, owner.scope, trace.fact_id),
                fmt::format("trace fact `{}`", trace.fact_id));
          },
          [&](FactCommand::List& list) -> Result<void> {
            // Absent filters become empty lists. The other fields are moved in or copied as given.
            FactListQuery query{list.actors.value_or(std::vector<std::string>{}),
                                list.projects.value_or(std::vector<std::string>{}),
                                list.agents.value_or(std::vector<std::string>{}),
                                std::move(list.query), list.page_size,
                                std::move(list.continuation_token)};
            // `list` skips the one-owner rule. Its actor, project and agent filters are checked
            // together, and any failure gets the options' names as context.
            TRY(with_context(check_fact_list_owners(query.actors, query.projects, query.agents),
                             "check --actors / --projects / --agents"));
            // The workspace comes straight from the command, because there is no scoped owner
            // here.
            const auto target = TRY(connector.connect(list.workspace));
            return print_result(list_facts(target.client(), target.workspace, query), "list facts");
          },
          [&](FactCommand::Conflict& conflict) -> Result<void> {
            // Both nested groups get the same connector, so they resolve the profile and base URL
            // the same way.
            return run_fact_conflict_command(std::move(conflict.command), connector);
          },
          [&](FactCommand::Instruction& instruction) -> Result<void> {
            return run_fact_instruction_command(std::move(instruction.command), connector);
          },
      },
      command.command);
}

Result<FactConnection> FactConnector::connect(const std::optional<std::string>& workspace) const {
  auto setup = TRY(client_and_credentials_from_profile(profile_, base_url_));
  auto id = TRY(setup.workspace(workspace));
  return FactConnection{std::move(setup), std::move(id)};
}

}  // namespace tessavorin

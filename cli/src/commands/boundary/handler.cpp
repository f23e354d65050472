// `run_boundary_command`: one request to the service per `boundary` command, and its output.

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/boundaries/boundaries.hpp"
#include "commands/boundary/boundary_command.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "support/overloaded.hpp"

namespace tessavorin {

namespace {

// The update body from the value options and their clearing flags: a clearing flag sends the
// member's empty value (no projects, no actor, no agent).
BoundaryUpdate update_from(BoundaryCommand::Update& update) {
  // Options that were not passed stay absent in the body.
  BoundaryUpdate body;
  body.name = std::move(update.name);
  if (update.clear_projects) {
    // emplace makes the member present but empty, which differs from an absent member.
    body.project_ids.emplace();
  } else {
    // Without the clearing flag the option is moved as it is, so an option that was not passed
    // stays absent.
    body.project_ids = std::move(update.projects);
  }
  if (update.clear_human_actor) {
    body.human_actor_id.emplace();
  } else {
    body.human_actor_id = std::move(update.human_actor);
  }
  if (update.clear_agent) {
    body.agent_id.emplace();
  } else {
    body.agent_id = std::move(update.agent);
  }
  return body;
}

}  // namespace

Result<void> run_boundary_command(BoundaryCommand command, std::optional<std::string> profile,
                                  std::optional<std::string> base_url) {
  // An update that changes nothing is refused before any configuration is read.
  std::optional<BoundaryUpdate> update_body;
  // Only Update builds a body here; the other commands go straight to client setup.
  if (auto* update = std::get_if<BoundaryCommand::Update>(&command.command)) {
    update_body = update_from(*update);
    // Refused before client_and_credentials_from_profile is called, so this error needs no profile
    // and sends nothing.
    if (update_body->changes_nothing()) {
      return fail(
          "nothing to update; pass --name, --projects/--clear-projects, "
          "--human-actor/--clear-human-actor, or --agent/--clear-agent");
    }
  }

  // The setup provides the client and also the workspace lookup used by list and create.
  const auto setup =
      TRY(client_and_credentials_from_profile(std::move(profile), std::move(base_url)));
  const ApiClient& client = setup.client;

  return std::visit(
      Overloaded{
          [&](BoundaryCommand::List& list) -> Result<void> {
            // An absent workspace option falls back to the remembered workspace. If the lookup
            // fails, its error is returned before any request.
            auto workspace = TRY(setup.workspace(list.workspace));
            BoundaryListQuery query{std::move(workspace), list.page_size,
                                    std::move(list.continuation_token), std::move(list.name_fuzzy)};
            // The context names the workspace id that was used, which may be the remembered one
            // rather than a typed one.
            const auto context =
                fmt::format("list boundaries in workspace `{}`", query.workspace_id);
            return print_result(list_boundaries(client, query), context);
          },
          [&](BoundaryCommand::Create& create) -> Result<void> {
            auto workspace = TRY(setup.workspace(create.workspace));
            BoundaryCreate body{std::move(create.name),        std::move(workspace),
                                std::move(create.custom_id),   std::move(create.projects),
                                std::move(create.human_actor), std::move(create.agent)};
            const auto context =
                fmt::format("create boundary in workspace `{}`", body.workspace_id);
            return print_result(create_boundary(client, body), context);
          },
          [&](BoundaryCommand::Get& get) -> Result<void> {
            QueryPairs query;
            // The query pair is added only when the flag is set; otherwise the query is empty.
            if (get.by_custom_id) query.emplace_back("by_custom_id", "true");
            const auto context = get.by_custom_id
                                     ? fmt::format("get boundary by custom_id `{}`", get.id)
                                     : fmt::format("get boundary `{}`", get.id);
            // Both lookups use boundary_path with the typed text; only the query differs.
            return print_result(get_boundary(client, boundary_path(get.id), query), context);
          },
          [&](BoundaryCommand::Update& update) -> Result<void> {
            // update_body is always set for Update because it was built above, so this guard is
            // not reached through this function.
            if (!update_body) return fail("update body is built before credentials");
            return print_result(update_boundary(client, update.id, *update_body),
                                fmt::format("update boundary `{}`", update.id));
          },
          [&](BoundaryCommand::Delete& del) -> Result<void> {
            // The delete result is checked for an error, which is returned with the boundary id as
            // context. No service response is printed.
            TRY(with_context(delete_boundary(client, del.id),
                             fmt::format("delete boundary `{}`", del.id)));
            // On success only this confirmation line goes to standard output.
            return write_stdout(fmt::format("Deleted boundary `{}`\n", del.id));
          },
      },
      command.command);
}

}  // namespace tessavorin

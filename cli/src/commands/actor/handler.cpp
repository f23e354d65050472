// `run_actor_command`: one request to the service per `actor` command, and its output.

#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/actors/actors.hpp"
#include "commands/actor/actor_command.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "support/overloaded.hpp"

namespace tessavorin {

namespace {

// A service without the endpoint of the calling key's actor answers NOT_FOUND; say which
// endpoint is missing and what to do instead, keeping the service's own message.
CoreError explain_missing_my_actor(CoreError error) {
  const auto* api = error.get<core_error::Api>();
  // Only a service error with code NOT_FOUND is rewritten; any other error, including a non-Api
  // one, is returned unchanged.
  if (api == nullptr || api->code != "NOT_FOUND") return error;
  // Builds a new Api error that keeps the code NOT_FOUND and appends the service's original
  // message on its own line.
  return core_error::Api{
      fmt::format("this Tessavorin deployment has no `{}` endpoint, so the calling key's actor "
                  "cannot be looked up; upgrade the server or name the actor explicitly\n{}",
                  kMyActorPath, api->message),
      std::string("NOT_FOUND")};
}

// The update body; `--clear-tags` sends an empty tag list, which removes every tag.
ActorUpdate update_from(ActorCommand::Update& update) {
  // Moves the optional fields out of the command, so the handler must read them from the body from
  // here on; only the id stays in the command.
  ActorUpdate body{std::move(update.display_name), std::move(update.description),
                   std::move(update.tags), std::move(update.metadata)};
  // Engages an empty vector. This does not overwrite typed tags, since `--tags` and `--clear-tags`
  // conflict.
  if (update.clear_tags) body.tags.emplace();
  return body;
}

ActorListQuery list_query(ActorCommand::List& list) {
  return ActorListQuery{list.page_size, std::move(list.continuation_token),
                        std::move(list.display_name_fuzzy), std::move(list.tags)};
}

}  // namespace

Result<void> run_actor_command(ActorCommand command, std::optional<std::string> profile,
                               std::optional<std::string> base_url) {
  // An update that changes nothing is refused before any configuration is read.
  std::optional<ActorUpdate> update_body;
  // The body is built and checked before any profile or credentials are read, so an empty update
  // fails without configuration.
  if (auto* update = std::get_if<ActorCommand::Update>(&command.command)) {
    update_body = update_from(*update);
    if (update_body->changes_nothing()) {
      return fail(
          "`actor update` requires at least one of --display-name, --description, --tags, "
          "--clear-tags, or --metadata");
    }
  }

  // Besides the client, the setup resolves workspaces for `bind` and `unbind`.
  const auto setup =
      TRY(client_and_credentials_from_profile(std::move(profile), std::move(base_url)));
  const ApiClient& client = setup.client;

  return std::visit(
      Overloaded{
          [&](ActorCommand::List& list) -> Result<void> {
            const auto query = list_query(list);
            // Both branches send the same query; only the endpoint and the context text depend on
            // `--workspace`.
            if (!list.workspace) {
              return print_result(list_actors(client, query), "list actors");
            }
            const auto& workspace = *list.workspace;
            return print_result(list_workspace_actors(client, workspace, query),
                                fmt::format("list actors in workspace `{}`", workspace));
          },
          [&](ActorCommand::Create& create) -> Result<void> {
            const ActorCreate body{std::move(create.custom_id), std::move(create.display_name),
                                   std::move(create.description), std::move(create.tags),
                                   std::move(create.metadata)};
            return print_result(create_actor(client, body), "create actor");
          },
          [&](ActorCommand::Me&) -> Result<void> {
            // Not print_result: a missing actor of the key's own gets an explanation first.
            auto actor = get_actor(client, kMyActorPath);
            if (!actor) {
              return std::unexpected(Error(explain_missing_my_actor(std::move(actor).error()))
                                         .context("get my actor"));
            }
            return print_json_value(*actor);
          },
          [&](ActorCommand::Get& get) -> Result<void> {
            QueryPairs query;
            // `--by-custom-id` adds the query pair by_custom_id=true; without it the query stays
            // empty.
            if (get.by_custom_id) query.emplace_back("by_custom_id", "true");
            return print_result(get_actor(client, actor_path(get.id), query),
                                get.by_custom_id ? "get actor by custom_id" : "get actor");
          },
          [&](ActorCommand::Update& update) -> Result<void> {
            // update_body is always set for an Update command above; the check guards the
            // dereference.
            if (!update_body) return fail("update body is built before credentials");
            return print_result(update_actor(client, update.id, *update_body),
                                fmt::format("update actor `{}`", update.id));
          },
          [&](ActorCommand::Delete& del) -> Result<void> {
            TRY(with_context(delete_actor(client, del.id),
                             fmt::format("delete actor `{}`", del.id)));
            return write_stdout(fmt::format("Deleted actor `{}`\n", del.id));
          },
          [&](ActorCommand::Bind& bind) -> Result<void> {
            const auto& actor = bind.binding.actor;
            // setup.workspace resolves an absent `--workspace` to the remembered one, and a
            // failure returns through TRY.
            const auto workspace = TRY(setup.workspace(bind.binding.workspace));
            return print_result(bind_actor(client, workspace, actor),
                                fmt::format("bind actor `{}` to workspace `{}`", actor, workspace));
          },
          [&](ActorCommand::Unbind& unbind) -> Result<void> {
            const auto& actor = unbind.binding.actor;
            const auto workspace = TRY(setup.workspace(unbind.binding.workspace));
            // Unbind prints a confirmation line only after the request succeeds.
            TRY(with_context(
                unbind_actor(client, workspace, actor),
                fmt::format("unbind actor `{}` from workspace `{}`", actor, workspace)));
            return write_stdout(
                fmt::format("Unbound actor `{}` from workspace `{}`\n", actor, workspace));
          },
      },
      command.command);
}

}  // namespace tessavorin

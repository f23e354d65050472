// `run_project_command`: one request to the service per `project` command, and its output.

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/projects/projects.hpp"
#include "commands/project/project_command.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "support/overloaded.hpp"

namespace tessavorin {

namespace {

// The update body. `--clear-opendata` sends an empty list, which detaches every open-data
// set; without either option the attachments are left alone. There is deliberately no check
// that anything was given: an empty update is sent and the project printed as returned.
UpdateProjectRequest update_from(ProjectCommand::Update& update) {
  // The update's name, description and opendata_ids are moved out; opendata_ids fills the body's
  // third member, industry_ids, and `update.id` is left untouched.
  UpdateProjectRequest body{std::move(update.name), std::move(update.description),
                            std::move(update.opendata_ids)};
  // Ids win over the clear flag: given both, the ids are sent and the flag has no effect.
  if (!body.industry_ids && update.clear_opendata) body.industry_ids.emplace();
  return body;
}

}  // namespace

// Profile and base URL are taken by value and moved into the client setup.
Result<void> run_project_command(ProjectCommand command, std::optional<std::string> profile,
                                 std::optional<std::string> base_url) {
  // `project database` reads its instruction file and checks its arguments before any
  // configuration is read.
  if (auto* database = std::get_if<DatabaseCommand>(&command.command)) {
    // This runs before client_and_credentials_from_profile, so its errors appear even when no
    // profile can be loaded.
    TRY(prepare_database_command(*database));
  }
  // The setup is built once and every branch below captures it by reference.
  const auto setup =
      TRY(client_and_credentials_from_profile(std::move(profile), std::move(base_url)));
  const ApiClient& client = setup.client;

  // The variant is visited without const so that branches can move their fields; Overloaded needs
  // a lambda for every alternative.
  return std::visit(
      Overloaded{
          [&](ProjectCommand::List& list) -> Result<void> {
            const auto workspace = TRY(setup.workspace(list.workspace));
            const ProjectListQuery query{list.page_size, std::move(list.continuation_token),
                                         std::move(list.name_fuzzy)};
            return print_result(list_projects(client, workspace, query), "list projects");
          },
          [&](ProjectCommand::Create& create) -> Result<void> {
            const auto workspace = TRY(setup.workspace(create.workspace));
            const CreateProjectRequest body{std::move(create.name), std::move(create.custom_id),
                                            std::move(create.description),
                                            std::move(create.opendata_ids)};
            return print_result(create_project(client, workspace, body), "create project");
          },
          [&](ProjectCommand::Get& get) -> Result<void> {
            const auto workspace = TRY(setup.workspace(get.workspace));
            // The same id text goes to a different request when it is a custom id.
            if (get.by_custom_id) {
              return print_result(get_project_by_custom_id(client, workspace, get.id),
                                  "get project by custom_id");
            }
            return print_result(get_project(client, workspace, get.id), "get project");
          },
          [&](ProjectCommand::Update& update) -> Result<void> {
            const auto workspace = TRY(setup.workspace(update.workspace));
            // update_from moves from `update` but not from its id, so `update.id` is still valid
            // in the next line.
            const auto body = update_from(update);
            return print_result(update_project(client, workspace, update.id, body),
                                "update project");
          },
          [&](ProjectCommand::Delete& del) -> Result<void> {
            const auto workspace = TRY(setup.workspace(del.workspace));
            // The response body is dropped; the message names the workspace as it was resolved,
            // not as typed.
            TRY(with_context(delete_project(client, workspace, del.id), "delete project"));
            return write_stdout(
                fmt::format("Deleted project `{}` in workspace `{}`\n", del.id, workspace));
          },
          [&](ProjectCommand::Stats& stats) -> Result<void> {
            const auto workspace = TRY(setup.workspace(stats.workspace));
            return print_result(get_project_statistics(client, workspace, stats.id),
                                fmt::format("get statistics of project `{}`", stats.id));
          },
          [&](ProjectDocumentCommand& document) -> Result<void> {
            // Document commands get the same setup and resolve their workspace in each branch.
            return run_project_document_command(std::move(document), setup);
          },
          [&](DatabaseCommand& database) -> Result<void> {
            // This command was already prepared above, before the setup was built.
            return run_database_command(database, setup);
          },
      },
      command.command);
}

}  // namespace tessavorin

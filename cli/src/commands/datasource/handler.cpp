// `run_datasource_command`: the workspace, then one request to the service per command, and
// its output.

#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/datasources/datasources.hpp"
#include "commands/datasource/datasource_action.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "support/overloaded.hpp"

namespace tessavorin {

namespace {

using C = DatasourceCommand;
using A = DatasourceAction;

}  // namespace

// Carries out one checked action. Each of the nine branches resolves its workspace, makes one
// call, and then either prints the JSON result with `print_result` or writes a one-line text
// confirmation. The text confirmations are used by delete, build and annotate, whose calls return
// no body that is printed.
Result<void> run_datasource_command(const ClientSetup& setup, DatasourceAction action) {
  const ApiClient& client = setup.client;
  // Every subcommand acts in one workspace; its failure comes back without a context.
  return std::visit(
      Overloaded{
          [&](C::List& list) -> Result<void> {
            // The query keeps the filters and paging exactly as parsed, and absent ones stay
            // absent.
            const auto workspace = TRY(setup.workspace(list.workspace));
            const DbDatasourceListQuery query{std::move(list.connection),
                                              std::move(list.name_fuzzy), list.page_size,
                                              std::move(list.continuation_token)};
            // The context names the resolved workspace, not the possibly absent option.
            return print_result(list_db_datasources(client, workspace, query),
                                fmt::format("list datasources in workspace `{}`", workspace));
          },
          [&](A::Create& create) -> Result<void> {
            const auto workspace = TRY(setup.workspace(create.workspace));
            // The body takes the schema list built by the preparation step. Its field order
            // differs from the action's: schemas, name, description, connection, custom id, table
            // filter.
            const DbDatasourceCreate body{
                std::move(create.schemas),    std::move(create.name),
                std::move(create.description), std::move(create.connection),
                std::move(create.custom_id),  std::move(create.table_filter)};
            return print_result(create_db_datasource(client, workspace, body),
                                "create datasource");
          },
          [&](C::Get& get) -> Result<void> {
            const auto workspace = TRY(setup.workspace(get.workspace));
            // The context text says whether the id was taken as a custom id. It is built before
            // the call so both outcomes share one `print_result`.
            const auto context = get.by_custom_id
                                     ? fmt::format("get datasource by custom_id `{}`", get.id)
                                     : fmt::format("get datasource `{}`", get.id);
            // The path is built from the workspace and the id as typed. The flag goes along so the
            // lookup knows how to read that id.
            return print_result(
                get_db_datasource(client, datasource_path(workspace, get.id), get.by_custom_id),
                context);
          },
          [&](C::Update& update) -> Result<void> {
            const auto workspace = TRY(setup.workspace(update.workspace));
            // Only the changes given are set. The preparation step has already required at least
            // one of them.
            const DbDatasourceUpdate body{std::move(update.name), std::move(update.description),
                                          std::move(update.table_filter)};
            return print_result(
                update_db_datasource(client, datasource_path(workspace, update.id), body),
                fmt::format("update datasource `{}`", update.id));
          },
          [&](C::Delete& del) -> Result<void> {
            const auto workspace = TRY(setup.workspace(del.workspace));
            // The call's success carries nothing to print, so only its failure is checked, wrapped
            // with the id.
            TRY(with_context(delete_db_datasource(client, datasource_path(workspace, del.id)),
                             fmt::format("delete datasource `{}`", del.id)));
            return write_stdout(
                fmt::format("Deleted datasource `{}` in workspace `{}`\n", del.id, workspace));
          },
          [&](C::Build& build) -> Result<void> {
            const auto workspace = TRY(setup.workspace(build.workspace));
            TRY(with_context(build_db_datasource(client, datasource_path(workspace, build.id)),
                             fmt::format("build datasource `{}`", build.id)));
            // `{0}` appears twice. For id ds1 in workspace w1, the hint reads `tessavorin
            // datasource get ds1 --workspace w1`.
            return write_stdout(fmt::format(
                "Started an index build for datasource `{0}`; `tessavorin datasource get {0} "
                "--workspace {1}` shows `building_version` until it finishes\n",
                build.id, workspace));
          },
          [&](C::Tables& tables) -> Result<void> {
            const auto workspace = TRY(setup.workspace(tables.workspace));
            return print_result(
                list_db_tables(client, datasource_path(workspace, tables.id), tables.name_fuzzy),
                fmt::format("list tables of datasource `{}`", tables.id));
          },
          [&](C::Columns& columns) -> Result<void> {
            const auto workspace = TRY(setup.workspace(columns.workspace));
            return print_result(
                list_db_columns(client, datasource_path(workspace, columns.id), columns.table),
                fmt::format("list columns of `{}` in datasource `{}`", columns.table,
                            columns.id));
          },
          [&](A::Annotate& annotate) -> Result<void> {
            const auto workspace = TRY(setup.workspace(annotate.workspace));
            // The edits arrive already read and checked by the preparation step, one to
            // `kMaxEditsPerRequest` of them, and are sent in a single request.
            TRY(with_context(edit_schema_metadata(client, datasource_path(workspace, annotate.id),
                                                  annotate.edits),
                             fmt::format("edit schema metadata of datasource `{}`", annotate.id)));
            // The count is the number of edits sent. With three edits this prints "Applied 3
            // schema metadata edit(s) to datasource …".
            return write_stdout(
                fmt::format("Applied {} schema metadata edit(s) to datasource `{}`\n",
                            annotate.edits.size(), annotate.id));
          },
      },
      action.action);
}

}  // namespace tessavorin

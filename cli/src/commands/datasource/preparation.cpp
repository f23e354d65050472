// Main's `datasource` case: the checks that need no service and the edits of `annotate` come
// first, so a refused command line or batch never reads the configuration; then the client,
// whose configuration path and profile the handler needs for the workspace.

#include <utility>

#include "commands/datasource/datasource_action.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "support/overloaded.hpp"

namespace tessavorin {

namespace {

using C = DatasourceCommand;
using A = DatasourceAction;

// Builds the edits for `annotate` from one of three forms, checked in this order: a single edit
// from `--table` with its column, schema, comment and embedding; the text of an edits file; or the
// inline `--edits` text. The first two return early, so a table given together with a file would
// use only the table.
Result<std::vector<SchemaMetadataEdit>> annotate_edits(const C::Annotate& annotate) {
  if (annotate.table) {
    auto edit = schema_metadata_edit({*annotate.table, annotate.column, annotate.schema,
                                      annotate.comment, annotate.embedding});
    // An edit that `changes_something` rejects is refused here, before any configuration is read,
    // with a message naming the options that would make it change something.
    if (!changes_something(edit)) {
      return fail("nothing to change: pass --comment, or --embedding together with --column");
    }
    return std::vector<SchemaMetadataEdit>{std::move(edit)};
  }
  if (annotate.edits_file) {
    // TRY returns a failed read at once, so the edits are never parsed; "edits file" is the label
    // passed along with the path.
    const auto text = TRY(read_text_arg(*annotate.edits_file, "edits file"));
    return read_schema_metadata_edits(text, "--edits-file");
  }
  // The parser lets no other form through.
  return read_schema_metadata_edits(annotate.edits.value_or(std::string()), "--edits");
}

}  // namespace

// Turns the parsed command into the action the handler runs, doing only the checks that need no
// service. Update, Create and Annotate are reshaped or checked; every other alternative is moved
// over unchanged by the generic lambda.
Result<DatasourceAction> prepare_datasource_action(DatasourceCommand command) {
  return std::visit(
      Overloaded{
          [](C::Update& update) -> Result<A> {
            // An update with none of the three optional fields would send an empty change, so it
            // is refused here instead of at the service.
            if (!update.name && !update.description && !update.table_filter) {
              return fail(
                  "nothing to update: pass at least one of --name, --description, --table-filter");
            }
            return A{std::move(update)};
          },
          [](C::Create& create) -> Result<A> {
            return A{A::Create{std::move(create.workspace), std::move(create.connection),
                               {std::move(create.schema)}, std::move(create.name),
                               std::move(create.description), std::move(create.custom_id),
                               std::move(create.table_filter)}};
          },
          [](C::Annotate& annotate) -> Result<A> {
            // A batch that cannot be read or parsed stops the command here, before
            // prepare_and_run_datasource_command builds a client.
            auto edits = TRY(annotate_edits(annotate));
            return A{A::Annotate{std::move(annotate.workspace), std::move(annotate.id),
                                 std::move(edits)}};
          },
          [](auto& unchanged) -> Result<A> { return A{std::move(unchanged)}; },
      },
      command.command);
}

Result<void> prepare_and_run_datasource_command(DatasourceCommand command,
                                                std::optional<std::string> profile,
                                                std::optional<std::string> base_url) {
  // Preparing first means a refused command line or batch fails without touching the configuration
  // or credentials.
  auto action = TRY(prepare_datasource_action(std::move(command)));
  const auto setup =
      TRY(client_and_credentials_from_profile(std::move(profile), std::move(base_url)));
  // The handler receives the whole setup, not just the client, because the workspace needs the
  // configuration path and profile.
  return run_datasource_command(setup, std::move(action));
}

}  // namespace tessavorin

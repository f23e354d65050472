// `run_db_connection_command`: the database password first (before any configuration is
// read), then one request to the service per command, and its output.

#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/db_connections/db_connections.hpp"
#include "commands/db_connection/db_connection_command.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "support/overloaded.hpp"

namespace tessavorin {

namespace {

using C = DbConnectionCommand;
using Password = std::optional<std::string>;

// The `need` texts start the error shown when no password source is given and standard input is
// not a terminal.
constexpr std::string_view kCreateNeed = "creating a connection needs a password";
constexpr std::string_view kUpdateNeed =
    "changing --host, --port, --username, or --database needs the password again (the server "
    "never returns the stored one)";
constexpr std::string_view kTestNeed = "testing a connection needs a password";

// The context of an ordinary creation failure; `create_context` picks the longer text when the
// service reports INTERNAL_ERROR.
constexpr std::string_view kCreateContext = "create database connection";
// A failed creation often says no more than INTERNAL_ERROR; the connectivity test names the
// actual problem.
constexpr std::string_view kCreateInternalErrorContext =
    "create database connection (the server reported an internal error; `tessavorin "
    "db-connection test` with the same host, port, username, database, and password source "
    "tells a credential problem from a server-side one)";

// True if any one of host, port, username or database is given. For example, `update <id> --port
// 5433` gives true, so a password becomes required.
bool changes_server(const C::Update& update) {
  return update.host || update.port || update.username || update.database;
}

// The password the command sends, read before anything else; none for the commands that send
// none and for an update that leaves the server settings alone and names no source.
Result<Password> read_password(const C& command) {
  // Only Create, Update and Test read a password; the last lambda gives none to every other
  // command without reading anything.
  return std::visit(
      Overloaded{
          [](const C::Create& create) {
            return read_database_password(create.password_source, false, kCreateNeed);
          },
          [](const C::Update& update) {
            // The password is optional exactly when no server field changes. `update <id> --name
            // x` with no source gives none, without a prompt, while adding `--host` makes it
            // required.
            return read_database_password(update.password_source, !changes_server(update),
                                          kUpdateNeed);
          },
          [](const C::Test& test) {
            return read_database_password(test.password_source, false, kTestNeed);
          },
          [](const auto&) -> Result<Password> { return std::nullopt; },
      },
      command.command);
}

// Only an API error whose code is exactly INTERNAL_ERROR gets the hint about `test`. Any other
// failure, including one that is not an API error, gets the plain context.
std::string_view create_context(const CoreError& error) {
  const auto* api = error.get<core_error::Api>();
  return api != nullptr && api->code == "INTERNAL_ERROR" ? kCreateInternalErrorContext
                                                         : kCreateContext;
}

// The failure of a call that sent the password: its context, and no trace of the password.
std::unexpected<Error> failed_with_password(const CoreError& error, std::string_view context,
                                            const Password& password) {
  // The context is added before redaction, so the rewritten chain keeps the context text too, with
  // every occurrence of the password masked.
  return std::unexpected(
      redact_password_in_error(Error(error).context(std::string(context)), password));
}

}  // namespace

Result<void> run_db_connection_command(DbConnectionCommand command,
                                       std::optional<std::string> profile,
                                       std::optional<std::string> base_url) {
  // The password is read first, so a bad or missing source fails before the nothing-to-update
  // check and before any configuration is read.
  const Password password = TRY(read_password(command));
  // An update that gives only a password source passes this check, because `password` then holds a
  // value.
  if (const auto* update = std::get_if<C::Update>(&command.command);
      update != nullptr && !password && !changes_server(*update) && !update->name &&
      !update->description) {
    return fail(
        "nothing to update: pass at least one of --name, --description, --host, --port, "
        "--username, --database, or a password source");
  }

  // The client is built only after every local check has passed.
  const ApiClient client = TRY(client_from_profile(std::move(profile), std::move(base_url)));

  // The calls that send the password (create, update, test) report a failure through
  // failed_with_password, which keeps the password out of it, and print their value themselves.
  return std::visit(
      Overloaded{
          [&](C::List& list) -> Result<void> {
            const DbConnectionListQuery query{list.page_size, std::move(list.continuation_token),
                                              std::move(list.name_fuzzy)};
            return print_result(list_db_connections(client, query), "list database connections");
          },
          [&](C::Create& create) -> Result<void> {
            // `value_or("")` sends an empty text if the optional holds no password.
            const DbConnectionCreate body{
                std::move(create.name), std::move(create.description),
                DbServerSettings{std::move(create.host), create.port, std::move(create.username),
                                 password.value_or(""), std::move(create.database)},
                std::move(create.custom_id)};
            // The result is checked by hand instead of with `print_result`, so that the failure
            // can go through `failed_with_password` with the context chosen for its error code.
            auto created = create_db_connection(client, body);
            if (!created) {
              return failed_with_password(created.error(), create_context(created.error()),
                                          password);
            }
            return print_json_value(*created);
          },
          [&](C::Get& get) -> Result<void> {
            // The context says whether the id was looked up as a custom id, so the error names
            // which kind of lookup failed.
            const auto context =
                get.by_custom_id
                    ? fmt::format("get database connection by custom_id `{}`", get.id)
                    : fmt::format("get database connection `{}`", get.id);
            return print_result(get_db_connection(client, get.id, get.by_custom_id), context);
          },
          [&](C::Update& update) -> Result<void> {
            // The password stays optional in the update body, unlike in `create` and `test`, so an
            // update that reads none sends none.
            const DbConnectionUpdate body{std::move(update.name),     std::move(update.description),
                                          std::move(update.host),     update.port,
                                          std::move(update.username), password,
                                          std::move(update.database)};
            auto updated = update_db_connection(client, update.id, body);
            if (!updated) {
              return failed_with_password(
                  updated.error(), fmt::format("update database connection `{}`", update.id),
                  password);
            }
            return print_json_value(*updated);
          },
          [&](C::Delete& del) -> Result<void> {
            // A deletion returns no value to print, so only a confirmation line is written, and
            // only after the call succeeds.
            TRY(with_context(delete_db_connection(client, del.id),
                             fmt::format("delete database connection `{}`", del.id)));
            return write_stdout(fmt::format("Deleted database connection `{}`\n", del.id));
          },
          [&](C::Test& test) -> Result<void> {
            // `test` sends the same server settings as `create` but saves nothing; on success it
            // prints the schemas the service returns.
            const DbServerSettings body{std::move(test.host), test.port, std::move(test.username),
                                        password.value_or(""), std::move(test.database)};
            auto schemas = test_db_connection(client, body);
            if (!schemas) {
              return failed_with_password(schemas.error(), "test database connectivity", password);
            }
            return print_json_value(*schemas);
          },
          [&](C::Schemas& schemas) -> Result<void> {
            const auto context =
                fmt::format("list schemas of database connection `{}`", schemas.id);
            return print_result(list_connection_schemas(client, schemas.id), context);
          },
      },
      command.command);
}

}  // namespace tessavorin

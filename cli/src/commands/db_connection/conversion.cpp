// The `db-connection` level of a parse result as a DbConnectionCommand. Values are moved over
// unchanged: the value parsers have already checked what they own.

#include <cstdint>
#include <string>

#include "commands/db_connection/db_connection_command.hpp"

namespace tessavorin {

// Copies the three password-source options as given; it does not check that at most one is set,
// since the `password_source` group in the definitions already limits that. An absent option
// leaves its field empty and the flag false.
PasswordSource password_source_from_arg_matches(const args::Matches& m) {
  PasswordSource source;
  source.password_env = m.get<std::string>("password_env");
  source.password_stdin = m.flag("password_stdin");
  // The option is read as text and turned into a path only when present, so `password_file` stays
  // empty otherwise.
  if (auto file = m.get<std::string>("password_file")) source.password_file = std::move(*file);
  return source;
}

// Matches the subcommand name against the names in the definitions. Required values go through
// TRY, so the first missing one returns its error; optional values stay absent when not given.
args::Converted<DbConnectionCommand> db_connection_command_from_arg_matches(
    const args::Matches& m) {
  // With no subcommand given, the error from `required_subcommand` is returned at once.
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  using C = DbConnectionCommand;
  if (sub.name == "list") {
    return C{C::List{s.get<std::string>("name_fuzzy"), s.get<std::uint32_t>("page_size"),
                     s.get<std::string>("continuation_token")}};
  }
  if (sub.name == "create") {
    C::Create create;
    create.name = TRY(s.required<std::string>("name"));
    create.host = TRY(s.required<std::string>("host"));
    // A port that is not given stays absent and is never defaulted here; the help text leaves the
    // default to the server.
    create.port = s.get<std::uint16_t>("port");
    create.username = TRY(s.required<std::string>("username"));
    create.database = TRY(s.required<std::string>("database"));
    create.description = s.get<std::string>("description");
    create.custom_id = s.get<std::string>("custom_id");
    create.password_source = password_source_from_arg_matches(s);
    return C{std::move(create)};
  }
  if (sub.name == "get") {
    return C{C::Get{TRY(s.required<std::string>("id")), s.flag("by_custom_id")}};
  }
  if (sub.name == "update") {
    C::Update update;
    update.id = TRY(s.required<std::string>("id"));
    update.name = s.get<std::string>("name");
    update.description = s.get<std::string>("description");
    update.host = s.get<std::string>("host");
    update.port = s.get<std::uint16_t>("port");
    update.username = s.get<std::string>("username");
    update.database = s.get<std::string>("database");
    update.password_source = password_source_from_arg_matches(s);
    return C{std::move(update)};
  }
  if (sub.name == "delete") return C{C::Delete{TRY(s.required<std::string>("id"))}};
  if (sub.name == "test") {
    C::Test test;
    test.host = TRY(s.required<std::string>("host"));
    test.port = s.get<std::uint16_t>("port");
    test.username = TRY(s.required<std::string>("username"));
    test.database = TRY(s.required<std::string>("database"));
    test.password_source = password_source_from_arg_matches(s);
    return C{std::move(test)};
  }
  if (sub.name == "schemas") return C{C::Schemas{TRY(s.required<std::string>("id"))}};
  // Only reached for a name that none of the branches above handles, so each subcommand added to
  // the definitions needs a branch here.
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin

// The `project database` level of a parse result as a DatabaseCommand. Values are moved over
// unchanged: the value parsers have already refused blank texts, and nothing is trimmed.

#include <cstdint>
#include <string>
#include <utility>

#include "commands/project/database_command.hpp"

namespace tessavorin {

namespace {

// Every subcommand declares `--workspace` and `--project`, so both are read from the subcommand's
// matches. Only the project is required.
args::Converted<ProjectArgs> project_args_from_arg_matches(const args::Matches& m) {
  auto project = TRY(m.required<std::string>("project"));
  return ProjectArgs{m.get<std::string>("workspace"), std::move(project)};
}

// The two sources are only copied here. The file is read later by `prepare_database_command`, and
// the at-most-one rule belongs to the definitions' group.
InstructionSource instruction_source_from_arg_matches(const args::Matches& m) {
  return InstructionSource{m.get<std::string>("instruction"),
                           m.get<std::string>("instruction_file")};
}

}  // namespace

args::Converted<DatabaseCommand> database_command_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  // Project arguments are read before the name is looked at, since every subcommand has them.
  auto project_args = TRY(project_args_from_arg_matches(s));
  if (sub.name == "list") {
    // `list` has no database id, so it is handled before the id is read.
    return DatabaseCommand{DatabaseCommand::List{std::move(project_args),
                                                 s.get<std::uint32_t>("page_size"),
                                                 s.get<std::string>("continuation_token")}};
  }
  if (sub.name == "create") {
    auto datasource = TRY(s.required<std::string>("datasource"));
    auto name = TRY(s.required<std::string>("name"));
    // Datasource precedes name to match the field order of Create.
    return DatabaseCommand{DatabaseCommand::Create{std::move(project_args), std::move(datasource),
                                                   std::move(name),
                                                   instruction_source_from_arg_matches(s)}};
  }
  // Every subcommand after this point takes the positional `database_id`, so it is read once here.
  // For a name that none of them matches, a missing id is reported before the unrecognized name.
  auto database_id = TRY(s.required<std::string>("database_id"));
  if (sub.name == "get") {
    return DatabaseCommand{DatabaseCommand::Get{std::move(project_args), std::move(database_id)}};
  }
  if (sub.name == "update") {
    // The clear flag travels with the sources, and `prepare_database_command` resolves their
    // combination.
    return DatabaseCommand{DatabaseCommand::Update{
        std::move(project_args), std::move(database_id), s.get<std::string>("name"),
        instruction_source_from_arg_matches(s), s.flag("clear_instruction")}};
  }
  if (sub.name == "delete") {
    return DatabaseCommand{
        DatabaseCommand::Delete{std::move(project_args), std::move(database_id)}};
  }
  if (sub.name == "reload") {
    return DatabaseCommand{
        DatabaseCommand::Reload{std::move(project_args), std::move(database_id)}};
  }
  if (sub.name == "generate-instruction") {
    return DatabaseCommand{
        DatabaseCommand::GenerateInstruction{std::move(project_args), std::move(database_id)}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin

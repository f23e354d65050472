// The `project` level of a parse result as a ProjectCommand. Values are moved over unchanged:
// the value parsers have already split and checked what they own.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "commands/project/project_command.hpp"

namespace tessavorin {

namespace {

using Texts = std::vector<std::string>;

}  // namespace

// Dispatches on the chosen subcommand's name and reads from that subcommand's matches. A value
// read with `required` stops the conversion when it is absent, while `get` yields an empty
// optional.
args::Converted<ProjectCommand> project_command_from_arg_matches(const args::Matches& m) {
  // A bare `project` with no subcommand fails here.
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  // Each subcommand declares its own `--workspace`; the nested groups have none at their level.
  auto workspace = [&s] { return s.get<std::string>("workspace"); };
  // `--name` of `list` is stored under `name_fuzzy`, the id its definition gives it.
  if (sub.name == "list") {
    return ProjectCommand{ProjectCommand::List{workspace(),
                                               s.get<std::uint32_t>("page_size"),
                                               s.get<std::string>("continuation_token"),
                                               s.get<std::string>("name_fuzzy")}};
  }
  if (sub.name == "create") {
    // Both required values are read before the command is built, so a missing one returns its
    // error instead of a half-filled Create.
    auto name = TRY(s.required<std::string>("name"));
    auto custom_id = TRY(s.required<std::string>("custom_id"));
    return ProjectCommand{ProjectCommand::Create{workspace(), std::move(name),
                                                 std::move(custom_id),
                                                 s.get<std::string>("description"),
                                                 s.get<Texts>("opendata_ids")}};
  }
  if (sub.name == "get") {
    auto id = TRY(s.required<std::string>("id"));
    return ProjectCommand{
        ProjectCommand::Get{workspace(), std::move(id), s.flag("by_custom_id")}};
  }
  if (sub.name == "update") {
    auto id = TRY(s.required<std::string>("id"));
    // `opendata_ids` and `clear_opendata` are both passed. The definitions refuse them together,
    // so at most one is set.
    return ProjectCommand{ProjectCommand::Update{
        workspace(), std::move(id), s.get<std::string>("name"),
        s.get<std::string>("description"), s.get<Texts>("opendata_ids"),
        s.flag("clear_opendata")}};
  }
  if (sub.name == "delete") {
    auto id = TRY(s.required<std::string>("id"));
    return ProjectCommand{ProjectCommand::Delete{workspace(), std::move(id)}};
  }
  if (sub.name == "stats") {
    auto id = TRY(s.required<std::string>("id"));
    return ProjectCommand{ProjectCommand::Stats{workspace(), std::move(id)}};
  }
  // The nested groups convert from the subcommand's matches `s`, not `m`, and their result becomes
  // the ProjectCommand's value.
  if (sub.name == "document") {
    return ProjectCommand{TRY(project_document_command_from_arg_matches(s))};
  }
  if (sub.name == "database") {
    return ProjectCommand{TRY(database_command_from_arg_matches(s))};
  }
  // Reached only for a name that none of the branches above compares against.
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin

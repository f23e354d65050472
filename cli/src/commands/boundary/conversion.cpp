// The `boundary` level of a parse result as a BoundaryCommand. Values are moved over unchanged;
// pairing a value option with its clearing flag is the handler's job.

#include <cstdint>
#include <string>
#include <vector>

#include "commands/boundary/boundary_command.hpp"

namespace tessavorin {

namespace {
using Texts = std::vector<std::string>;
}  // namespace

// Each subcommand is matched by its exact name, and the names must equal those registered in
// kSubcommands by build_boundary_commands.
args::Converted<BoundaryCommand> boundary_command_from_arg_matches(const args::Matches& m) {
  // A parse result without a subcommand returns the error from required_subcommand.
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "list") {
    return BoundaryCommand{BoundaryCommand::List{
        s.get<std::string>("workspace"), s.get<std::uint32_t>("page_size"),
        s.get<std::string>("continuation_token"), s.get<std::string>("name_fuzzy")}};
  }
  if (sub.name == "create") {
    auto workspace = s.get<std::string>("workspace");
    // A missing required name returns its error before any command value is built.
    auto name = TRY(s.required<std::string>("name"));
    return BoundaryCommand{BoundaryCommand::Create{
        std::move(workspace), std::move(name), s.get<std::string>("custom_id"),
        s.get<Texts>("projects"), s.get<std::string>("human_actor"), s.get<std::string>("agent")}};
  }
  if (sub.name == "get") {
    auto id = TRY(s.required<std::string>("id"));
    // The `by_custom_id` flag reads false when it is not passed.
    return BoundaryCommand{BoundaryCommand::Get{std::move(id), s.flag("by_custom_id")}};
  }
  if (sub.name == "update") {
    auto id = TRY(s.required<std::string>("id"));
    // The values follow the member order of BoundaryCommand::Update: id, name, projects and the
    // clearing flags paired with their options.
    return BoundaryCommand{BoundaryCommand::Update{
        std::move(id), s.get<std::string>("name"), s.get<Texts>("projects"),
        s.flag("clear_projects"), s.get<std::string>("human_actor"), s.flag("clear_human_actor"),
        s.get<std::string>("agent"), s.flag("clear_agent")}};
  }
  if (sub.name == "delete") {
    return BoundaryCommand{BoundaryCommand::Delete{TRY(s.required<std::string>("id"))}};
  }
  // Reached only for a name that none of the branches above handles.
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin

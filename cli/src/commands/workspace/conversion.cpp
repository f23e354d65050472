// The `workspace` level of a parse result as a WorkspaceCommand. Values are moved over
// unchanged: the value parsers have already trimmed and checked what they own.

#include <cstdint>
#include <string>

#include "commands/workspace/workspace_command.hpp"

namespace tessavorin {

args::Converted<WorkspaceCommand> workspace_command_from_arg_matches(const args::Matches& m) {
  using W = WorkspaceCommand;
  // A missing subcommand is returned as an error by TRY before any branch runs.
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  // Optional values read with `get` stay optional in the command. `required` turns a missing value
  // into an error returned at once.
  if (sub.name == "list") {
    return W{W::List{s.get<std::uint32_t>("page_size"), s.get<std::string>("continuation_token"),
                     s.get<std::string>("name_fuzzy")}};
  }
  if (sub.name == "create") {
    auto name = TRY(s.required<std::string>("name"));
    auto custom_id = TRY(s.required<std::string>("custom_id"));
    return W{W::Create{std::move(name), std::move(custom_id), s.get<std::string>("description")}};
  }
  if (sub.name == "get") {
    auto id = TRY(s.required<std::string>("id"));
    return W{W::Get{std::move(id), s.flag("by_custom_id")}};
  }
  if (sub.name == "update") {
    auto id = TRY(s.required<std::string>("id"));
    return W{W::Update{std::move(id), s.get<std::string>("name"),
                       s.get<std::string>("description"), s.get<MetadataMap>("metadata")}};
  }
  if (sub.name == "delete") {
    auto id = TRY(s.required<std::string>("id"));
    auto confirm = TRY(s.required<std::string>("confirm"));
    return W{W::Delete{std::move(id), std::move(confirm)}};
  }
  // `use` reads an optional id and `--clear`. The definitions make them conflict, so at most one
  // of them is set.
  if (sub.name == "use") return W{W::Use{s.get<std::string>("id"), s.flag("clear")}};
  if (sub.name == "current") return W{W::Current{}};
  // Reached only for a name that no branch above matches.
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin

// The `actor` level of a parse result as an ActorCommand. Values are moved over unchanged: the
// value parsers have already trimmed, split and checked what they own.

#include <cstdint>
#include <string>
#include <vector>

#include "commands/actor/actor_command.hpp"

namespace tessavorin {

namespace {

using Json = nlohmann::ordered_json;
using Texts = std::vector<std::string>;

}  // namespace

// Shared by `bind` and `unbind`. An absent workspace is kept empty and resolved later by the
// handler; the actor is required.
args::Converted<BindingArgs> binding_args_from_arg_matches(const args::Matches& m) {
  auto workspace = m.get<std::string>("workspace");
  auto actor = TRY(m.required<std::string>("actor"));
  return BindingArgs{std::move(workspace), std::move(actor)};
}

// The subcommand names compared here must match those in the definitions; any other name ends in
// unrecognized_subcommand.
args::Converted<ActorCommand> actor_command_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "list") {
    // Tags arrive already split by parse_comma_list; absent filters stay empty and are left out of
    // the query.
    return ActorCommand{ActorCommand::List{s.get<std::uint32_t>("page_size"),
                                           s.get<std::string>("continuation_token"),
                                           s.get<std::string>("display_name_fuzzy"),
                                           s.get<Texts>("tags"), s.get<std::string>("workspace")}};
  }
  if (sub.name == "create") {
    auto custom_id = TRY(s.required<std::string>("custom_id"));
    auto display_name = TRY(s.required<std::string>("display_name"));
    // custom_id and display_name are both required, and a missing one fails here before the
    // command is built.
    return ActorCommand{ActorCommand::Create{std::move(custom_id), std::move(display_name),
                                             s.get<std::string>("description"),
                                             s.get<Texts>("tags"), s.get<Json>("metadata")}};
  }
  // `me` has no arguments; the handler fills in the path of the calling key's own actor.
  if (sub.name == "me") return ActorCommand{ActorCommand::Me{}};
  if (sub.name == "get") {
    auto id = TRY(s.required<std::string>("id"));
    // The flag reads false when not given.
    return ActorCommand{ActorCommand::Get{std::move(id), s.flag("by_custom_id")}};
  }
  if (sub.name == "update") {
    auto id = TRY(s.required<std::string>("id"));
    return ActorCommand{ActorCommand::Update{
        std::move(id), s.get<std::string>("display_name"), s.get<std::string>("description"),
        s.get<Texts>("tags"), s.flag("clear_tags"), s.get<Json>("metadata")}};
  }
  if (sub.name == "delete") {
    return ActorCommand{ActorCommand::Delete{TRY(s.required<std::string>("id"))}};
  }
  if (sub.name == "bind")
    return ActorCommand{ActorCommand::Bind{TRY(binding_args_from_arg_matches(s))}};
  if (sub.name == "unbind") {
    return ActorCommand{ActorCommand::Unbind{TRY(binding_args_from_arg_matches(s))}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin

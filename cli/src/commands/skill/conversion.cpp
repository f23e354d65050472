// The `skill` level of a parse result as a SkillCommand. Values are moved over unchanged: the
// value parsers have already trimmed and checked what they own.

#include <cstdint>
#include <string>

#include "commands/skill/skill_command.hpp"

namespace tessavorin {

namespace {

// Dispatches on the name of the required `skill version` subcommand. A missing subcommand returns
// the error of required_subcommand, and an unknown name returns unrecognized_subcommand.
args::Converted<SkillVersionCommand> version_command_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "create") {
    // Required values are taken with TRY before the value is built, so a missing one returns its
    // error at once. The changelog and both package fields stay optional here.
    auto id = TRY(s.required<std::string>("id"));
    return SkillVersionCommand{SkillVersionCommand::Create{
        std::move(id), s.get<std::string>("changelog"), package_args_from_arg_matches(s)}};
  }
  if (sub.name == "list") {
    auto id = TRY(s.required<std::string>("id"));
    return SkillVersionCommand{SkillVersionCommand::List{
        std::move(id), s.get<std::uint32_t>("page_size"),
        s.get<std::string>("continuation_token")}};
  }
  if (sub.name == "get") {
    auto id = TRY(s.required<std::string>("id"));
    // Arrives already parsed as an unsigned 64-bit number by the `version` argument's integer
    // parser.
    auto version = TRY(s.required<std::uint64_t>("version"));
    return SkillVersionCommand{SkillVersionCommand::Get{std::move(id), version}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace

// Reads both package fields as plain optionals. The rule that one of them is given is kept by the
// required argument group in the definitions, not by this function.
PackageArgs package_args_from_arg_matches(const args::Matches& m) {
  return PackageArgs{m.get<std::string>("package"), m.get<std::string>("package_uri")};
}

// Same pattern as the `version` level: take the required subcommand, match its name, TRY each
// required value, and move it into the matching SkillCommand alternative.
args::Converted<SkillCommand> skill_command_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "list") {
    return SkillCommand{SkillCommand::List{s.get<std::uint32_t>("page_size"),
                                           s.get<std::string>("continuation_token"),
                                           s.get<std::string>("name_fuzzy")}};
  }
  if (sub.name == "create") {
    auto name = TRY(s.required<std::string>("name"));
    auto title = TRY(s.required<std::string>("title"));
    return SkillCommand{SkillCommand::Create{std::move(name), std::move(title),
                                             s.get<std::string>("description"),
                                             package_args_from_arg_matches(s)}};
  }
  // `get`, `delete` and `upload` each carry one required value and nothing else.
  if (sub.name == "get") return SkillCommand{SkillCommand::Get{TRY(s.required<std::string>("id"))}};
  if (sub.name == "update") {
    auto id = TRY(s.required<std::string>("id"));
    return SkillCommand{SkillCommand::Update{std::move(id), s.get<std::string>("title"),
                                             s.get<std::string>("description")}};
  }
  if (sub.name == "delete") {
    return SkillCommand{SkillCommand::Delete{TRY(s.required<std::string>("id"))}};
  }
  if (sub.name == "upload") {
    return SkillCommand{SkillCommand::Upload{TRY(s.required<std::string>("path"))}};
  }
  // Errors from the nested `version` conversion pass up unchanged through TRY.
  if (sub.name == "version") {
    return SkillCommand{SkillCommand::Version{TRY(version_command_from_arg_matches(s))}};
  }
  // Reached only for a name that no branch above handles.
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin

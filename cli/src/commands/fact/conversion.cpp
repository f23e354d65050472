// The `fact` level of a parse result as a FactCommand. Values are moved over unchanged: the
// value parsers have already trimmed, split and checked what they own.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "commands/fact/fact_command.hpp"

namespace tessavorin {

namespace {

using Json = nlohmann::ordered_json;
using Texts = std::vector<std::string>;
using EditPair = std::pair<std::string, std::string>;

// Converts the level below `fact conflict`. A subcommand name other than list, get or resolve
// yields the unrecognized-subcommand error.
args::Converted<FactConflictCommand> conflict_command(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "list") {
    auto scope = scope_args_from_arg_matches(s);
    // The positional initializers must follow the field order of FactConflictCommand::List: scope,
    // resolved, category, conflict_type, stale, page_size, continuation_token. Swapping two
    // same-typed fields, such as resolved and stale, would still compile.
    return FactConflictCommand{FactConflictCommand::List{
        std::move(scope), s.get<bool>("resolved"), s.get<ConflictCategory>("category"),
        s.get<ConflictType>("conflict_type"), s.get<bool>("stale"),
        s.get<std::uint32_t>("page_size"), s.get<std::string>("continuation_token")}};
  }
  if (sub.name == "get") {
    auto scope = scope_args_from_arg_matches(s);
    // A required positional is read with TRY, so when it is missing the error from required is
    // returned instead of a command.
    auto id = TRY(s.required<std::string>("conflict_id"));
    return FactConflictCommand{FactConflictCommand::Get{std::move(scope), std::move(id)}};
  }
  if (sub.name == "resolve") {
    auto scope = scope_args_from_arg_matches(s);
    auto id = TRY(s.required<std::string>("conflict_id"));
    // `--strategy` is declared required, and TRY forwards its error. Its companions are read with
    // get and are left for check_strategy to judge in the handler.
    auto strategy = TRY(s.required<ConflictStrategy>("strategy"));
    std::vector<ConflictFactEdit> edits;
    // get_all yields each parsed `--edit` pair in command-line order. The pairs become
    // ConflictFactEdit values in that same order, which is the order check_strategy's duplicate
    // check walks.
    for (auto& [fact_id, text] : s.get_all<EditPair>("edits")) {
      edits.push_back({std::move(fact_id), std::move(text)});
    }
    return FactConflictCommand{FactConflictCommand::Resolve{
        std::move(scope), std::move(id), strategy, s.get<std::string>("keep_fact_id"),
        std::move(edits)}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

// Converts the level below `fact instruction`. Set keeps both `--text` and `--file` as optional
// values, and the exactly-one rule is left to the handler. Draft's two switches are read with flag
// into plain bools.
args::Converted<FactInstructionCommand> instruction_command(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "get") {
    return FactInstructionCommand{FactInstructionCommand::Get{scope_args_from_arg_matches(s)}};
  }
  if (sub.name == "set") {
    return FactInstructionCommand{FactInstructionCommand::Set{
        scope_args_from_arg_matches(s), s.get<std::string>("text"), s.get<std::string>("file")}};
  }
  if (sub.name == "clear") {
    return FactInstructionCommand{FactInstructionCommand::Clear{scope_args_from_arg_matches(s)}};
  }
  if (sub.name == "draft") {
    return FactInstructionCommand{FactInstructionCommand::Draft{
        scope_args_from_arg_matches(s), s.get<std::string>("guidance"),
        s.get<std::string>("language"), s.flag("use_existing_facts"), s.flag("use_documents")}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace

// Field order must match ScopeArgs: workspace, actor, project, agent. No owner rule is applied
// here; require_one_memory_owner decides that later.
ScopeArgs scope_args_from_arg_matches(const args::Matches& m) {
  return ScopeArgs{m.get<std::string>("workspace"), m.get<std::string>("actor"),
                   m.get<std::string>("project"), m.get<std::string>("agent")};
}

args::Converted<FactCommand> fact_command_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "add") {
    return FactCommand{
        FactCommand::Add{scope_args_from_arg_matches(s), s.get_all<std::string>("facts")}};
  }
  if (sub.name == "delete") {
    return FactCommand{
        FactCommand::Delete{scope_args_from_arg_matches(s), s.get_all<std::string>("fact_ids")}};
  }
  // The three subcommands share the scope and fact_id extraction, so a missing id fails the same
  // way for each before the branch is picked.
  if (sub.name == "get" || sub.name == "trace" || sub.name == "update") {
    auto scope = scope_args_from_arg_matches(s);
    auto id = TRY(s.required<std::string>("fact_id"));
    if (sub.name == "get") return FactCommand{FactCommand::Get{std::move(scope), std::move(id)}};
    if (sub.name == "trace") {
      return FactCommand{FactCommand::Trace{std::move(scope), std::move(id)}};
    }
    // Both text and metadata are optional. Nothing here requires either one, so an Update with
    // neither is still produced.
    return FactCommand{FactCommand::Update{std::move(scope), std::move(id),
                                           s.get<std::string>("text"), s.get<Json>("metadata")}};
  }
  // List does not use ScopeArgs: it reads the workspace directly plus the plural, comma-split
  // owner filters. The at-least-one-filter rule is left to the handler.
  if (sub.name == "list") {
    return FactCommand{FactCommand::List{
        s.get<std::string>("workspace"), s.get<Texts>("actors"), s.get<Texts>("projects"),
        s.get<Texts>("agents"), s.get<std::string>("query"), s.get<std::uint32_t>("page_size"),
        s.get<std::string>("continuation_token")}};
  }
  // The nested level is converted first, and TRY forwards its error, including an unrecognized
  // name at that level.
  if (sub.name == "conflict") return FactCommand{FactCommand::Conflict{TRY(conflict_command(s))}};
  if (sub.name == "instruction") {
    return FactCommand{FactCommand::Instruction{TRY(instruction_command(s))}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin

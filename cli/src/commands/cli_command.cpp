/*
 * Turns the root of a parse result into a CliCommand. The top-level subcommand name is looked up
 * in a table that pairs each name with a converter. The matching converter turns that subcommand's
 * matches into its group's value and wraps it in CliCommand. The converters for `version` and
 * `search`/`usage` differ: `version` reads no arguments, and the other two call `_args`
 * converters. A static_assert ties the table length to the number of CliCommand alternatives.
 */
#include "commands/cli_command.hpp"

#include <string_view>

#include "support/error.hpp"

namespace tessavorin {

namespace {

using Converter = args::Converted<CliCommand> (*)(const args::Matches&);

// Each converter calls its group's conversion, passes a failure up through TRY, and wraps the
// value in CliCommand; the value's type selects the variant alternative.
args::Converted<CliCommand> convert_auth(const args::Matches& m) {
  return CliCommand(TRY(auth_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_workspace(const args::Matches& m) {
  return CliCommand(TRY(workspace_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_opendata(const args::Matches& m) {
  return CliCommand(TRY(opendata_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_audit_log(const args::Matches& m) {
  return CliCommand(TRY(audit_log_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_router(const args::Matches& m) {
  return CliCommand(TRY(router_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_actor(const args::Matches& m) {
  return CliCommand(TRY(actor_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_boundary(const args::Matches& m) {
  return CliCommand(TRY(boundary_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_project(const args::Matches& m) {
  return CliCommand(TRY(project_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_db_connection(const args::Matches& m) {
  return CliCommand(TRY(db_connection_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_datasource(const args::Matches& m) {
  return CliCommand(TRY(datasource_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_conversation(const args::Matches& m) {
  return CliCommand(TRY(conversation_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_fact(const args::Matches& m) {
  return CliCommand(TRY(fact_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_search(const args::Matches& m) {
  // `search` converts to an arguments value rather than a subcommand group, but it is wrapped the
  // same way.
  return CliCommand(TRY(search_args_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_member(const args::Matches& m) {
  return CliCommand(TRY(member_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_invitation(const args::Matches& m) {
  return CliCommand(TRY(invitation_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_role(const args::Matches& m) {
  return CliCommand(TRY(role_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_access_group(const args::Matches& m) {
  return CliCommand(TRY(access_group_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_permission(const args::Matches& m) {
  return CliCommand(TRY(permission_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_access(const args::Matches& m) {
  return CliCommand(TRY(access_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_team(const args::Matches& m) {
  return CliCommand(TRY(team_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_api_key(const args::Matches& m) {
  return CliCommand(TRY(api_key_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_agent(const args::Matches& m) {
  return CliCommand(TRY(agent_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_agent_skills(const args::Matches& m) {
  return CliCommand(TRY(agent_skills_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_library(const args::Matches& m) {
  return CliCommand(TRY(library_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_skill(const args::Matches& m) {
  return CliCommand(TRY(skill_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_usage(const args::Matches& m) {
  // `usage` also converts to an arguments value and is wrapped like the others.
  return CliCommand(TRY(usage_args_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_integration(const args::Matches& m) {
  return CliCommand(TRY(integration_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_billing(const args::Matches& m) {
  return CliCommand(TRY(billing_command_from_arg_matches(m)));
}

// The matches are ignored; `version` always gives a default VersionCommand.
args::Converted<CliCommand> convert_version(const args::Matches&) {
  return CliCommand(VersionCommand{});
}

// Converter is a plain function pointer, which lets the table below be constexpr.
struct TopLevel {
  std::string_view name;
  Converter convert;
};

// In dispatch order; the position is the variant index of CliCommand.
constexpr TopLevel kTopLevel[] = {
    {"auth", &convert_auth},
    {"actor", &convert_actor},
    {"workspace", &convert_workspace},
    {"project", &convert_project},
    {"library", &convert_library},
    {"agent", &convert_agent},
    {"agent-skills", &convert_agent_skills},
    {"skill", &convert_skill},
    {"boundary", &convert_boundary},
    {"conversation", &convert_conversation},
    {"fact", &convert_fact},
    {"db-connection", &convert_db_connection},
    {"datasource", &convert_datasource},
    {"search", &convert_search},
    {"router", &convert_router},
    {"opendata", &convert_opendata},
    {"team", &convert_team},
    {"api-key", &convert_api_key},
    {"member", &convert_member},
    {"role", &convert_role},
    {"access-group", &convert_access_group},
    {"permission", &convert_permission},
    {"access", &convert_access},
    {"invitation", &convert_invitation},
    {"usage", &convert_usage},
    {"billing", &convert_billing},
    {"audit-log", &convert_audit_log},
    {"integration", &convert_integration},
    {"version", &convert_version},
};
// Compares only the counts; a CliCommand alternative without a table entry, or the reverse, stops
// compilation.
static_assert(std::size(kTopLevel) == std::variant_size_v<CliCommand>);

}  // namespace

args::Converted<CliCommand> cli_command_from_arg_matches(const args::Matches& root) {
  // A root without a subcommand returns the error from required_subcommand.
  const auto sub = TRY(root.required_subcommand());
  for (const auto& entry : kTopLevel) {
    // Names are compared exactly, and the first matching entry converts the subcommand's own
    // matches.
    if (entry.name == sub.name) return entry.convert(sub.matches);
  }
  // Reached only for a name that is in no table entry.
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin

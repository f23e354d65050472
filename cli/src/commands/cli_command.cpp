#include "commands/cli_command.hpp"

#include <string_view>

#include "support/error.hpp"

namespace tessavorin {

namespace {

using Converter = args::Converted<CliCommand> (*)(const args::Matches&);

template <std::size_t N>
args::Converted<CliCommand> pending(const args::Matches&) {
  return CliCommand(std::in_place_index<N>);
}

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

args::Converted<CliCommand> convert_library(const args::Matches& m) {
  return CliCommand(TRY(library_command_from_arg_matches(m)));
}

args::Converted<CliCommand> convert_version(const args::Matches&) {
  return CliCommand(VersionCommand{});
}

struct TopLevel {
  std::string_view name;
  Converter convert;
};

// In dispatch order; the position is the variant index of CliCommand.
constexpr TopLevel kTopLevel[] = {
    {"auth", &convert_auth},
    {"actor", &convert_actor},
    {"workspace", &convert_workspace},
    {"project", &pending<3>},
    {"library", &convert_library},
    {"agent", &pending<5>},
    {"agent-skills", &pending<6>},
    {"skill", &pending<7>},
    {"boundary", &convert_boundary},
    {"conversation", &pending<9>},
    {"fact", &pending<10>},
    {"db-connection", &pending<11>},
    {"datasource", &pending<12>},
    {"search", &pending<13>},
    {"router", &convert_router},
    {"opendata", &convert_opendata},
    {"team", &pending<16>},
    {"api-key", &pending<17>},
    {"member", &pending<18>},
    {"role", &pending<19>},
    {"access-group", &pending<20>},
    {"permission", &pending<21>},
    {"access", &pending<22>},
    {"invitation", &pending<23>},
    {"usage", &pending<24>},
    {"billing", &pending<25>},
    {"audit-log", &convert_audit_log},
    {"integration", &pending<27>},
    {"version", &convert_version},
};
static_assert(std::size(kTopLevel) == std::variant_size_v<CliCommand>);

}  // namespace

args::Converted<CliCommand> cli_command_from_arg_matches(const args::Matches& root) {
  const auto sub = TRY(root.required_subcommand());
  for (const auto& entry : kTopLevel) {
    if (entry.name == sub.name) return entry.convert(sub.matches);
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin

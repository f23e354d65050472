#pragma once
// The parsed top-level command: one variant per top-level command, in dispatch order, and the
// conversion of the parse result into it.

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "args/matches.hpp"
#include "commands/actor/actor_command.hpp"
#include "commands/audit_log/audit_log_command.hpp"
#include "commands/auth/auth_command.hpp"
#include "commands/boundary/boundary_command.hpp"
#include "commands/library/library_command.hpp"
#include "commands/opendata/opendata_command.hpp"
#include "commands/router/router_command.hpp"
#include "commands/workspace/workspace_command.hpp"

namespace tessavorin {

// The value of a top-level command whose group has no subcommands yet. N is its dispatch case.
template <std::size_t N>
struct PendingGroup {};

// `version`: no values.
struct VersionCommand {};

// The variant index is the dispatch case. To plug in a group, replace its PendingGroup with the
// group's command value and its converter in cli_command.cpp.
using CliCommand = std::variant<AuthCommand,        //  0 auth
                                ActorCommand,       //  1 actor
                                WorkspaceCommand,   //  2 workspace
                                PendingGroup<3>,    //  3 project
                                LibraryCommand,     //  4 library
                                PendingGroup<5>,    //  5 agent
                                PendingGroup<6>,    //  6 agent-skills
                                PendingGroup<7>,    //  7 skill
                                BoundaryCommand,    //  8 boundary
                                PendingGroup<9>,    //  9 conversation
                                PendingGroup<10>,   // 10 fact
                                PendingGroup<11>,   // 11 db-connection
                                PendingGroup<12>,   // 12 datasource
                                PendingGroup<13>,   // 13 search
                                RouterCommand,      // 14 router
                                OpendataCommand,    // 15 opendata
                                PendingGroup<16>,   // 16 team
                                PendingGroup<17>,   // 17 api-key
                                PendingGroup<18>,   // 18 member
                                PendingGroup<19>,   // 19 role
                                PendingGroup<20>,   // 20 access-group
                                PendingGroup<21>,   // 21 permission
                                PendingGroup<22>,   // 22 access
                                PendingGroup<23>,   // 23 invitation
                                PendingGroup<24>,   // 24 usage
                                PendingGroup<25>,   // 25 billing
                                AuditLogCommand,    // 26 audit-log
                                PendingGroup<27>,   // 27 integration
                                VersionCommand>;    // 28 version

// Converts the root level of a parse result (after main has read the global options) into the
// top-level command. Fails with the parser's missing-subcommand, unrecognised-subcommand or
// missing-argument error, which main formats against the root command (status 2).
args::Converted<CliCommand> cli_command_from_arg_matches(const args::Matches& root);

}  // namespace tessavorin

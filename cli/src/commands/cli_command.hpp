#pragma once
// The parsed top-level command: one variant per top-level command, in dispatch order, and the
// conversion of the parse result into it.

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "args/matches.hpp"
#include "commands/access/access_command.hpp"
#include "commands/access_group/access_group_command.hpp"
#include "commands/actor/actor_command.hpp"
#include "commands/agent/agent_command.hpp"
#include "commands/agent_skills/agent_skills_command.hpp"
#include "commands/api_key/api_key_command.hpp"
#include "commands/audit_log/audit_log_command.hpp"
#include "commands/auth/auth_command.hpp"
#include "commands/billing/billing_command.hpp"
#include "commands/boundary/boundary_command.hpp"
#include "commands/conversation/conversation_command.hpp"
#include "commands/datasource/datasource_command.hpp"
#include "commands/db_connection/db_connection_command.hpp"
#include "commands/fact/fact_command.hpp"
#include "commands/integration/integration_command.hpp"
#include "commands/invitation/invitation_command.hpp"
#include "commands/library/library_command.hpp"
#include "commands/member/member_command.hpp"
#include "commands/opendata/opendata_command.hpp"
#include "commands/permission/permission_command.hpp"
#include "commands/project/project_command.hpp"
#include "commands/role/role_command.hpp"
#include "commands/router/router_command.hpp"
#include "commands/search/search_command.hpp"
#include "commands/skill/skill_command.hpp"
#include "commands/team/team_command.hpp"
#include "commands/usage/usage_command.hpp"
#include "commands/workspace/workspace_command.hpp"

namespace tessavorin {

// `version`: no values.
struct VersionCommand {};

// The variant index is the dispatch case; each alternative has its converter in cli_command.cpp.
using CliCommand = std::variant<AuthCommand,        //  0 auth
                                ActorCommand,       //  1 actor
                                WorkspaceCommand,   //  2 workspace
                                ProjectCommand,     //  3 project
                                LibraryCommand,     //  4 library
                                AgentCommand,       //  5 agent
                                AgentSkillsCommand, //  6 agent-skills
                                SkillCommand,       //  7 skill
                                BoundaryCommand,    //  8 boundary
                                ConversationCommand, //  9 conversation
                                FactCommand,        // 10 fact
                                DbConnectionCommand, // 11 db-connection
                                DatasourceCommand,  // 12 datasource
                                SearchArgs,         // 13 search
                                RouterCommand,      // 14 router
                                OpendataCommand,    // 15 opendata
                                TeamCommand,        // 16 team
                                ApiKeyCommand,      // 17 api-key
                                MemberCommand,      // 18 member
                                RoleCommand,        // 19 role
                                AccessGroupCommand, // 20 access-group
                                PermissionCommand,  // 21 permission
                                AccessCommand,      // 22 access
                                InvitationCommand,  // 23 invitation
                                UsageArgs,          // 24 usage
                                BillingCommand,     // 25 billing
                                AuditLogCommand,    // 26 audit-log
                                IntegrationCommand, // 27 integration
                                VersionCommand>;    // 28 version

// Converts the root level of a parse result (after main has read the global options) into the
// top-level command. Fails with the parser's missing-subcommand, unrecognised-subcommand or
// missing-argument error, which main formats against the root command (status 2).
args::Converted<CliCommand> cli_command_from_arg_matches(const args::Matches& root);

}  // namespace tessavorin

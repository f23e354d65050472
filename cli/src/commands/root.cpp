/*
 * Defines the program's whole command tree as constexpr data. It holds three global options and 29
 * top-level entries in dispatch order. Each entry except `version` points to a
 * `build_<group>_commands` function, which supplies that group's subcommands and arguments. The
 * name, help, aliases and settings shown are the ones written here. build_cli_command returns a
 * reference to one static root object, so every call yields the same tree and nothing is built at
 * run time. Each group's conversion and handler declared beside its builder then take over the
 * parsed result.
 */
#include "commands/root.hpp"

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
#include "tree/version.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;

// `verbose` is a counter, so its level is the number of times it is given; `-vvv` reaches the
// trace level that logs HTTP traffic. All three options are marked global. Per the handler
// declarations, `profile` and `base_url` are what each `run_<group>_command` receives.
constexpr Arg kGlobalArgs[] = {
    Arg::counter("verbose").short_name('v').global().help(
        "Increase logging verbosity: `-v` info, `-vv` debug, `-vvv` trace with HTTP requests "
        "and replies"),
    Arg::option("profile").global().help("Profile to use for API commands"),
    Arg::option("base_url").global().help("Override the API base URL for this invocation"),
};

// The top-level commands in dispatch order. A group's subcommands and arguments come from its
// builder (`.builder(&build_<group>_commands)`); the name, about, alias and settings here are
// the ones shown, whatever the builder sets.
constexpr Command kTopLevelCommands[] = {
    args::group("auth").about("Manage authentication and profiles").builder(&build_auth_commands),
    args::group("actor")
        .about("Manage actors and their workspace bindings")
        .builder(&build_actor_commands),
    args::group("workspace")
        .about("Manage workspaces")
        .aliases("ws")
        .builder(&build_workspace_commands),
    args::group("project")
        .about("Manage projects within a workspace")
        .aliases("proj")
        .builder(&build_project_commands),
    args::group("library")
        .about("Browse and manage Library files and folders")
        .aliases("lib")
        .builder(&build_library_commands),
    args::group("agent")
        .about("Manage agents, their versions, and their workspace bindings")
        .builder(&build_agent_commands),
    args::group("agent-skills")
        .about("Install the skills bundled with this CLI into coding agents (Claude Code, Codex, "
               "Gemini CLI, opencode), so they know how to drive it")
        .builder(&build_agent_skills_commands),
    args::group("skill")
        .about("Publish and manage skills agents can use")
        .builder(&build_skill_commands),
    args::group("boundary")
        .about("Manage saved search scopes (boundaries) within a workspace")
        .builder(&build_boundary_commands),
    args::group("conversation")
        .about("Manage conversations and their messages")
        .aliases("conv")
        .builder(&build_conversation_commands),
    args::group("fact")
        .about("Manage memory facts, their conflicts, and fact instructions")
        .builder(&build_fact_commands),
    args::group("db-connection")
        .about("Manage saved database connections (host, credentials)")
        .aliases("dbconn")
        .builder(&build_db_connection_commands),
    args::group("datasource")
        .about("Manage database datasources: one indexed schema of a connection, in a workspace")
        .aliases("ds")
        .builder(&build_datasource_commands),
    Command("search")
        .about("Search memories in a workspace")
        .long_about("Search memories in a workspace.\n\nResults come back as one ranked list split "
                    "into `documents`, `facts` and `databases`; every entry carries a `rank` "
                    "shared across the three, so sorting by it restores the overall order.\n\nThe "
                    "filter flags each take one comma-separated value rather than being repeated, "
                    "and every list is validated before any request goes out.")
        .builder(&build_search_commands),
    args::group("router")
        .about("Call OpenAI- and Anthropic-compatible models through Quillanore, with a "
               "Boundary's memory attached")
        .builder(&build_router_commands),
    args::group("opendata")
        .about("List the opendata a project can draw on")
        .builder(&build_opendata_commands),
    args::group("team")
        .about("Show, rename, create, delete, or hand over teams")
        .builder(&build_team_commands),
    args::group("api-key")
        .about("Manage the team's API keys")
        .aliases("key")
        .builder(&build_api_key_commands),
    args::group("member")
        .about("Manage the team roster and virtual members")
        .builder(&build_member_commands),
    args::group("role")
        .about("List, inspect, and manage roles and what holders of a role reach")
        .builder(&build_role_commands),
    args::group("access-group")
        .about("Manage access groups: extra permissions and instances for their members")
        .aliases("ag")
        .builder(&build_access_group_commands),
    args::group("permission")
        .about("Show your permissions, the permission catalog, and permission rules")
        .aliases("perm")
        .builder(&build_permission_commands),
    args::group("access")
        .about("See and change who can reach one resource instance")
        .builder(&build_access_commands),
    args::group("invitation")
        .about("Invite people to the team and manage pending invitations")
        .aliases("invite")
        .builder(&build_invitation_commands),
    Command("usage")
        .about("Show the team's quota, usage, and individual usage records")
        .args_conflict_with_subcommands()
        .builder(&build_usage_commands),
    args::group("billing")
        .about("Show the team's credit, invoices, orders, and subscription; set the low-balance "
               "alert and invoice buyer details")
        .builder(&build_billing_commands),
    args::group("audit-log")
        .about("List the team's audit events")
        .aliases("audit")
        .builder(&build_audit_log_commands),
    args::group("integration")
        .about("Connect DingTalk, WeCom, Feishu, or Slack bots to agents")
        .aliases("im")
        .builder(&build_integration_commands),
    Command("version").about("Print the CLI version"),
};
// Fails compilation whenever an entry is added or removed without updating this count and the
// count stated in root.hpp. Most entries are groups. `search` and `usage` are plain commands with
// builders, and `usage` sets args_conflict_with_subcommands, so its own arguments and its
// subcommands cannot be combined. `version` has no builder, subcommands or arguments.
static_assert(std::size(kTopLevelCommands) == 29);

// The root takes its version text from kCliVersion and attaches the global options. The top-level
// table then becomes its subcommands in the order listed.
constexpr Command kRoot = args::group("tessavorin")
                              .about("Command-line interface for Tessavorin")
                              .version(kCliVersion)
                              .args(kGlobalArgs)
                              .subcommands(kTopLevelCommands);

}  // namespace

// Returns the same static object on every call. Callers may keep the reference for the whole run.
const args::Command& build_cli_command() { return kRoot; }

}  // namespace tessavorin

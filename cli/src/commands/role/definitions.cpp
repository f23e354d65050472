// The definitions of the `role` subcommands.

#include "commands/role/role_command.hpp"
#include "tree/text_parsers.hpp"
#include "tree/write_args.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;

// Every role-key positional is required and goes through parse_trimmed_text, so the conversion and
// handler receive it trimmed. Only the help text differs between subcommands.
constexpr Arg key_arg(std::string_view help) {
  return Arg::positional("key").required().parser(args::with<parse_trimmed_text>()).help(help);
}

constexpr Arg kGetArgs[] = {key_arg("Role key (from `role list`)")};

// `label` is required and trimmed by its parser. `description` and `base_role_key` set no parser
// here, and the RoleCommand comment says they arrive exactly as typed.
constexpr Arg kCreateArgs[] = {
    Arg::option("label").required().parser(args::with<parse_trimmed_text>()).help("Display name"),
    Arg::option("description").help("Description"),
    Arg::option("base_role_key")
        .long_name("base-role")
        .value_name("ROLE_KEY")
        .help("Start with a copy of this role's permission rules: tenant_admin, tenant_member, or "
              "a custom role key from `role list`. The copy is independent \u2014 later changes "
              "to either role do not reach the other"),
    kIdempotencyKeyArg,
};

// Both `label` and `description` are optional here. An update that passes neither is refused by
// the handler before any client is built.
constexpr Arg kUpdateArgs[] = {
    key_arg("Custom role key"),
    Arg::option("label").parser(args::with<parse_trimmed_text>()).help("New display name"),
    Arg::option("description").help("New description; \"\" clears it"),
    kIdempotencyKeyArg,
};

constexpr Arg kDeleteArgs[] = {key_arg("Custom role key"), kIdempotencyKeyArg};

constexpr Arg kScopeGetArgs[] = {key_arg("Role key")};

constexpr Arg kScopeSetOwnArgs[] = {key_arg("tenant_admin, tenant_member, or a custom role key")};
// Carries only the `set` name, help and key. build_scope_set_args<kScopeSetBase>() in
// kScopeSubcommands turns this base into the full `scope set` entry, at compile time, since the
// array is constexpr.
constexpr Command kScopeSetBase =
    Command("set")
        .about("Replace the scope of each listed resource type for everyone holding the role. A "
               "scope limits; it never grants more than the role allows")
        .args(kScopeSetOwnArgs);

constexpr Command kScopeSubcommands[] = {
    Command("get")
        .about("Show, per resource type, whether holders reach every instance or only the listed "
               "ones. The owner role has no scope. The ETag (on standard error) is what `scope "
               "set --if-match` takes")
        .args(kScopeGetArgs),
    build_scope_set_args<kScopeSetBase>(),
};

// Each entry's name must match the strings compared in role_command_from_arg_matches. A renamed
// entry there would fall through to the unrecognized-subcommand error.
constexpr Command kSubcommands[] = {
    Command("list").about(
        "List the team's roles: built-ins first, then custom roles. The `key` is what `member` "
        "and `invitation` commands accept as `--role`"),
    Command("get")
        .about("Get one role, built-in or custom. Its `permissions` (each with where it comes "
               "from) appear only for callers who may manage policies")
        .args(kGetArgs),
    Command("create")
        .about("Create a custom role. Only the team owner may manage roles. What it grants is "
               "then set with `permission rule create --role <key>`")
        .args(kCreateArgs),
    Command("update")
        .about("Rename a custom role or change its description. Built-in roles cannot change")
        .args(kUpdateArgs),
    Command("delete")
        .about("Delete a custom role with its permission rules and access scope. Refused while "
               "any member holds it. There is no confirmation prompt")
        .args(kDeleteArgs),
    args::group("scope")
        .about("Show or limit which instances holders of a role reach")
        .subcommands(kScopeSubcommands),
};

// kRole is constexpr static data, so the reference returned by build_role_commands stays valid for
// the whole run.
constexpr Command kRole = Command("role").subcommands(kSubcommands);

}  // namespace

const args::Command& build_role_commands() { return kRole; }

}  // namespace tessavorin

// The definitions of the `access-group` subcommands.

#include <expected>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "commands/access_group/access_group_command.hpp"
#include "support/text.hpp"
#include "tree/paging_args.hpp"
#include "tree/structured_parsers.hpp"
#include "tree/text_parsers.hpp"
#include "tree/write_args.hpp"

namespace tessavorin {

// Trims the text, then requires a non-empty text before the first colon, a non-empty text between
// the first and second colons, and an action after the second colon that itself contains a colon
// but neither starts nor ends with one. Example: "tessavorin:actor:actor:create" has colons at 10
// and 16, which gives resource type "tessavorin:actor" and action "actor:create". "a:b:c" is
// refused because its action "c" has no colon.
std::expected<AccessGroupPermission, std::string> parse_permission_arg(std::string_view text) {
  const auto value = text::trim(text);
  // Every refusal quotes the trimmed text, not the raw argument.
  const auto refuse = [&] {
    return std::unexpected(fmt::format(
        "`{}` is not <resource_type>:<action>, e.g. tessavorin:actor:actor:create", value));
  };
  const auto first = value.find(':');
  // No colon at all, or an empty first segment.
  if (first == std::string_view::npos || first == 0) return refuse();
  const auto second = value.find(':', first + 1);
  // A second colon is needed, and the segment between the two colons must not be empty.
  if (second == std::string_view::npos || second == first + 1) return refuse();
  const auto action = value.substr(second + 1);
  if (action.find(':') == std::string_view::npos || action.starts_with(':') ||
      action.ends_with(':')) {
    return refuse();
  }
  return AccessGroupPermission{std::string(value.substr(0, second)), std::string(action)};
}

namespace {

using args::Arg;
using args::Command;

// Shared id argument of most subcommands, trimmed by its parser.
constexpr Arg kIdArg = Arg::positional("id")
                           .required()
                           .parser(args::with<parse_trimmed_text>())
                           .help("Access group id (from `access-group list`)");

// The only values `--base-role` accepts, through one_of.
constexpr args::PossibleValue kBaseRoles[] = {{"tenant_member"}, {"tenant_admin"}};

// The argument is stored as "permissions", which is the key the conversions read with get_all, but
// typed as `--permission`. `append` makes each repetition add one parsed permission.
constexpr Arg permission_arg(std::string_view help) {
  return Arg::option("permissions")
      .long_name("permission")
      .value_name("PERMISSION")
      .append()
      .parser(args::with<parse_permission_arg>())
      .help(help);
}

// The access-group lists say their range with an en dash.
constexpr Arg kPageSizeArg = kPageSize100Arg.help("Number of items per page (1\u2013100)");
constexpr Arg kListArgs[] = {kPageSizeArg, kContinuationTokenArg};

constexpr Arg kIdOnlyArgs[] = {kIdArg};

// `--base-role` and `--base-group` conflict, so a group gets at most one base. The description has
// no parser and is passed on exactly as typed.
constexpr Arg kCreateArgs[] = {
    Arg::option("name").required().parser(args::with<parse_trimmed_text>()).help("Display name"),
    Arg::option("description").help("Description"),
    Arg::option("base_role")
        .parser(args::one_of(kBaseRoles))
        .conflicts_with("base_group")
        .help("Grant everything this role grants. tenant_admin needs an owner or admin"),
    Arg::option("base_group")
        .value_name("GROUP_ID")
        .help("Grant everything this other access group grants"),
    permission_arg("A permission on top of the base, as <resource_type>:<action>, e.g. "
                   "tessavorin:actor:actor:create. Repeat for several; see `permission catalog "
                   "--access-group` for what is accepted"),
    kIdempotencyKeyArg,
};

// Every field besides the id is optional. Description has no parser, so an empty string reaches
// the service, and the help says that clears it.
constexpr Arg kUpdateArgs[] = {
    kIdArg,
    Arg::option("name").parser(args::with<parse_trimmed_text>()).help("New display name"),
    Arg::option("description").help("New description; \"\" clears it"),
    kIdempotencyKeyArg,
};

constexpr Arg kDeleteArgs[] = {kIdArg, kIdempotencyKeyArg};

constexpr Arg kMemberListArgs[] = {kIdArg, kPageSizeArg, kContinuationTokenArg};

// The help states 1–200 ids; the parser only requires at least one, and the upper limit is checked
// by the handler's local_checks.
constexpr Arg kMemberAddArgs[] = {
    kIdArg,
    Arg::positional("principal_ids")
        .value_name("PRINCIPAL_ID")
        .required()
        .append()
        .parser(args::with<parse_trimmed_text>())
        .help("Principal ids to add (1\u2013200, from `member list`)"),
    kIdempotencyKeyArg,
};

constexpr Arg kMemberRemoveArgs[] = {
    kIdArg,
    Arg::positional("principal_id")
        .value_name("PRINCIPAL_ID")
        .required()
        .parser(args::with<parse_trimmed_text>())
        .help("Principal id to remove (from `access-group member list`)"),
    kIdempotencyKeyArg,
};

// Either one or more `--permission` or `--none`, never both. `--reason` is required, and
// `--if-match` is parsed by parse_if_match_arg so the forms the help lists are accepted.
constexpr Arg kPermissionsSetArgs[] = {
    kIdArg,
    permission_arg("A permission, as <resource_type>:<action>, e.g. "
                   "tessavorin:actor:actor:create. Repeat for several; see `permission catalog "
                   "--access-group` for what is accepted")
        .required_unless("none")
        .conflicts_with("none"),
    Arg::flag("none").help("Remove every permission of the group's own list"),
    kRequiredReasonArg,
    Arg::option("if_match")
        .value_name("ETAG")
        .parser(args::with<parse_if_match_arg>())
        .help("Only write if the list is unchanged since the `get` that printed this ETag "
              "(`ETag: \"...\"` on standard error; the value, with or without its quotes, or the "
              "whole line); otherwise fail with 412"),
};

constexpr Command kMemberSubcommands[] = {
    Command("list").about("List the group's members").args(kMemberListArgs),
    Command("add")
        .about("Add members, all or nothing: one id outside the team adds nobody. Someone "
               "already in the group is not an error")
        .args(kMemberAddArgs),
    Command("remove").about("Remove one member from the group").args(kMemberRemoveArgs),
};

constexpr Command kPermissionsSubcommands[] = {
    Command("set")
        .about("Replace the group's own permission list. The base is unaffected")
        .args(kPermissionsSetArgs),
};

// A separate constant because build_scope_set_args takes it as a template argument and builds
// `scope set` from it, adding the scope arguments to this name, help and id.
constexpr Command kScopeSetBase =
    Command("set")
        .about("Replace, per listed resource type, the instances the group gives access to. Mode "
               "`all` removes the type's instances: a group never limits anyone")
        .args(kIdOnlyArgs);

constexpr Command kScopeSubcommands[] = {
    Command("get")
        .about("Show, per resource type, the instances the group gives access to. The ETag (on "
               "standard error) is what `scope set --if-match` takes")
        .args(kIdOnlyArgs),
    build_scope_set_args<kScopeSetBase>(),
};

// The names here must match the strings compared in access_group_command_from_arg_matches; a name
// missing there falls through to unrecognized_subcommand.
constexpr Command kSubcommands[] = {
    Command("list").about("List the team's access groups").args(kListArgs),
    Command("get")
        .about("Get one access group. Its ETag (on standard error) is what `permissions set "
               "--if-match` takes")
        .args(kIdOnlyArgs),
    Command("create")
        .about("Create an access group: an optional base (a role or another group, fixed at "
               "creation) plus its own permissions")
        .args(kCreateArgs),
    Command("update")
        .about("Rename an access group or change its description. The base cannot change")
        .args(kUpdateArgs),
    Command("delete")
        .about("Delete an access group; its members lose what it gave them. Refused while other "
               "groups are based on it. There is no confirmation prompt")
        .args(kDeleteArgs),
    Command("explain")
        .about("Explain everything the group grants and where each permission comes from, plus "
               "the instances it gives access to")
        .args(kIdOnlyArgs),
    args::group("member")
        .about("List, add, or remove the group's members")
        .subcommands(kMemberSubcommands),
    args::group("permissions")
        .about("Replace the group's own permissions")
        .subcommands(kPermissionsSubcommands),
    args::group("scope")
        .about("Show or replace the instances the group gives access to")
        .subcommands(kScopeSubcommands),
};

constexpr Command kAccessGroup = Command("access-group").subcommands(kSubcommands);

}  // namespace

// Returns a reference to a constexpr namespace-scope object, so it stays valid for the whole
// program.
const args::Command& build_access_group_commands() { return kAccessGroup; }

}  // namespace tessavorin

// The definitions of the `access` subcommands, with the target and subject arguments they share.

#include "commands/access/access_command.hpp"
#include "tree/text_parsers.hpp"
#include "tree/write_args.hpp"
#include "tree/value_enums.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;

// The target: the first arguments of every subcommand.
constexpr Arg kKindArg = Arg::positional("kind")
                             .value_name("KIND")
                             .required()
                             .parser(value_enum_parser<ResourceKind>())
                             .help("Resource type");
// The id is the second positional. Its position after kind in each argument array decides which
// word on the line is the kind and which is the id.
constexpr Arg kIdArg =
    Arg::positional("id")
        .value_name("ID")
        .required()
        .parser(args::with<parse_trimmed_text>())
        .help("Instance id, as the data API returns it: from `workspace list`, `project list`, "
              "`actor list`, `agent list`, `boundary list`, `dbconn list`, `ds list` or `skill "
              "list`. For workspace-actor and workspace-agent, the actor or agent id");
// Every subcommand declares this option for every kind. Kinds that refuse it are turned away at
// run time by check_workspace_rule, not by the parser.
constexpr Arg kWorkspaceArg =
    Arg::option("workspace")
        .value_name("WORKSPACE")
        .parser(args::with<parse_trimmed_text>())
        .help("The workspace. For workspace-actor and workspace-agent: the binding's workspace, "
              "defaulting to the one `workspace use` remembered. For project: optional, shows the "
              "project by name in access scopes. Refused for the other types");

// The subject of a grant or a revocation.
constexpr Arg kSubjectMemberArg =
    Arg::option("member")
        .value_name("PRINCIPAL_ID")
        .parser(args::with<parse_trimmed_text>())
        .help("A member (from `member list`), whose access scope must already be limited to "
              "listed instances of this type (see `member scope get`)");
// The group's member list is the space-separated text "member group", naming the ids of the two
// subject options. The group is marked required and is attached only to grant and revoke, the two
// subcommands that take a subject.
constexpr Arg kSubjectGroupArg = Arg::option("group")
                                     .value_name("GROUP_ID")
                                     .parser(args::with<parse_trimmed_text>())
                                     .help("An access group (from `access-group list`)");
constexpr args::Group kSubjectGroups[] = {
    args::Group("SubjectArgs", "member group").required(),
};

// Unlike kSubjectMemberArg, this member is required and carries help text chosen per subcommand.
// Being constexpr, it can build entries inside the constexpr arrays below.
constexpr Arg level_member_arg(std::string_view help) {
  return Arg::option("member")
      .value_name("PRINCIPAL_ID")
      .required()
      .parser(args::with<parse_trimmed_text>())
      .help(help);
}

// one_of limits `--level` to these four words. "none" is accepted and sent like any other level.
constexpr args::PossibleValue kLevels[] = {{"read"}, {"write"}, {"manage"}, {"none"}};

// show needs only the target; every array starts with kind, id and workspace, which
// target_from_arg_matches reads for all subcommands.
constexpr Arg kShowArgs[] = {kKindArg, kIdArg, kWorkspaceArg};

constexpr Arg kLevelsArgs[] = {
    kKindArg, kIdArg, kWorkspaceArg, level_member_arg("Member principal id (from `member list`)"),
};

// set-level uses the required reason argument, matching the required read in conversion.
constexpr Arg kSetLevelArgs[] = {
    kKindArg,
    kIdArg,
    kWorkspaceArg,
    level_member_arg(
        "Member principal id (from `member list`). Access groups cannot hold levels"),
    Arg::option("level")
        .value_name("LEVEL")
        .required()
        .parser(args::one_of(kLevels))
        .help("The member's final level here"),
    kRequiredReasonArg,
    kIdempotencyKeyArg,
};

// grant and revoke differ only in their reason argument: required here, optional in kRevokeArgs.
constexpr Arg kGrantArgs[] = {
    kKindArg,          kIdArg,  kWorkspaceArg, kSubjectMemberArg, kSubjectGroupArg,
    kRequiredReasonArg, kIdempotencyKeyArg,
};

constexpr Arg kRevokeArgs[] = {
    kKindArg,          kIdArg,  kWorkspaceArg, kSubjectMemberArg, kSubjectGroupArg,
    kOptionalReasonArg, kIdempotencyKeyArg,
};

// The names given to Command here are the strings access_command_from_arg_matches compares
// sub.name against; renaming one means changing both.
constexpr Command kSubcommands[] = {
    Command("show")
        .about("List every member and access group that can access the instance and why, the "
               "members who cannot, and the levels you may set")
        .args(kShowArgs),
    Command("levels")
        .about("Show a member's permission level on the instance and the levels you may set them "
               "to")
        .args(kLevelsArgs),
    Command("set-level")
        .about("Set a member's final level on the instance. `none` removes the level set here "
               "\u2014 it is not a deny: the member keeps what their role, scope, or access groups "
               "give them. The last member who can manage the instance cannot be lowered")
        .args(kSetLevelArgs),
    Command("grant")
        .about("Add the instance to a limited member's access scope, or to an access group's "
               "instance list. Repeating it changes nothing")
        .args(kGrantArgs)
        .groups(kSubjectGroups),
    Command("revoke")
        .about("Remove the instance from a member's access scope or an access group's instance "
               "list. Removing a limited member's last instance is refused: it would lift the "
               "limit instead")
        .args(kRevokeArgs)
        .groups(kSubjectGroups),
};

// `access` declares no arguments of its own; everything lives on its subcommands.
constexpr Command kAccess = Command("access").subcommands(kSubcommands);

}  // namespace

// Returns a namespace-scope constexpr object, so the reference stays valid for the whole run.
const args::Command& build_access_commands() { return kAccess; }

}  // namespace tessavorin

// The definitions of the `permission` subcommands.

#include "commands/permission/permission_command.hpp"
#include "tree/paging_args.hpp"
#include "tree/text_parsers.hpp"
#include "tree/write_args.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;

// The values `--subject-type` accepts; `one_of` refuses any other. They are the same two strings
// the handler puts in a created rule's subject type.
constexpr args::PossibleValue kSubjectTypes[] = {{"role"}, {"member"}};

// `catalog` has only this flag, and the handler passes it on as `access_group` in the catalog
// request.
constexpr Arg kCatalogArgs[] = {
    Arg::flag("access_group").help("Only what can be granted to an access group"),
};

// Filters and paging of `rule list`. `needs` refuses `--subject-id` without `--subject-type`, so
// an id is always read against a known subject type, e.g. `--subject-type role --subject-id
// editor`. The shared page-size argument gets this command's own help text, which states its 1–100
// range.
constexpr Arg kRuleListArgs[] = {
    Arg::option("subject_type")
        .parser(args::one_of(kSubjectTypes))
        .help("Only rules of this subject type"),
    Arg::option("subject_id")
        .parser(args::with<parse_trimmed_text>())
        .needs("subject_type")
        .help("Only rules of this role key or principal id"),
    kPageSize100Arg.help("Number of items per page (1\u2013100)"),
    kContinuationTokenArg,
};

// Neither `role` nor `member` is required by itself; the group below decides that. `actions` is
// filled from `--action`, which may repeat and may hold commas, so `--action
// project:read,project:write --action x:y` gives three trimmed actions in that order. The reason
// is required here, while `rule delete` takes an optional one.
constexpr Arg kRuleCreateArgs[] = {
    Arg::option("role")
        .value_name("ROLE_KEY")
        .parser(args::with<parse_trimmed_text>())
        .help("A custom role key (from `role list`)"),
    Arg::option("member")
        .value_name("PRINCIPAL_ID")
        .parser(args::with<parse_trimmed_text>())
        .help("A member's principal id (from `member list`)"),
    Arg::option("resource")
        .required()
        .parser(args::with<parse_trimmed_text>())
        .help("Resource type (see `permission catalog`), e.g. tessavorin:project, or one "
              "instance as <resource_type>:<instance_id>"),
    Arg::option("actions")
        .long_name("action")
        .value_name("ACTIONS")
        .required()
        .append()
        .delimiter(',')
        .parser(args::with<parse_trimmed_text>())
        .help("Action to allow, e.g. project:read. Repeat, or separate with commas, for several"),
    Arg::flag("auto_grant_prerequisites")
        .help("Also grant actions these depend on that the subject lacks; without it the request "
              "fails naming what is missing"),
    kRequiredReasonArg,
    kIdempotencyKeyArg,
};

// Exactly one subject: a custom role or one member.
constexpr args::Group kRuleCreateGroups[] = {
    args::Group("RuleSubject", "role member").required(),
};

// `rule delete` takes the rule id as a trimmed positional argument, with an optional reason and an
// idempotency key.
constexpr Arg kRuleDeleteArgs[] = {
    Arg::positional("rule_id")
        .value_name("RULE_ID")
        .required()
        .parser(args::with<parse_trimmed_text>())
        .help("Rule id (the `rule_id` of `permission rule list`)"),
    kOptionalReasonArg,
    kIdempotencyKeyArg,
};

// Only `create` attaches groups. The handler's choice between role and member relies on the
// RuleSubject group having let exactly one through.
constexpr Command kRuleSubcommands[] = {
    Command("list")
        .about("List the rules on roles (built-ins included) and members. Scopes, permission "
               "levels, and access-group permissions are not rules; see `member scope`, `access`, "
               "and `access-group`")
        .args(kRuleListArgs),
    Command("create")
        .about("Allow actions on a resource for a custom role or one member \u2014 one rule per "
               "action. Only allow rules exist: to take a permission away, delete the rule "
               "granting it. Built-in roles cannot change")
        .args(kRuleCreateArgs)
        .groups(kRuleCreateGroups),
    Command("delete")
        .about("Delete one rule by the rule_id `rule list` prints. Rules of the built-in roles "
               "cannot be deleted")
        .args(kRuleDeleteArgs),
};

// `me` takes no arguments, and `rule` is a group whose own subcommands come from kRuleSubcommands.
constexpr Command kSubcommands[] = {
    Command("me").about(
        "Show what you (the key's owner) may do in this team: every permission held, and per "
        "resource type whether it reaches every instance"),
    Command("catalog")
        .about("List the resource types and actions rules can name, with each action's "
               "prerequisites")
        .args(kCatalogArgs),
    args::group("rule")
        .about("List, create, or delete permission rules on custom roles and members")
        .subcommands(kRuleSubcommands),
};

// A namespace-scope constexpr object has static storage, so the reference handed out below stays
// valid for the whole run.
constexpr Command kPermission = Command("permission").subcommands(kSubcommands);

}  // namespace

const args::Command& build_permission_commands() { return kPermission; }

}  // namespace tessavorin

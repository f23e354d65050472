// The definitions of the `member` subcommands.

#include <cstdint>

#include "commands/member/member_command.hpp"
#include "tree/paging_args.hpp"
#include "tree/scope_set.hpp"
#include "tree/text_parsers.hpp"
#include "tree/write_args.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;

// Parser shared by the principal id, name and role arguments; the command value documents these as
// arriving trimmed and not empty.
constexpr auto kTrimmed = args::with<parse_trimmed_text>();

// The only words `--type` accepts. The conversion stores the chosen word as text in member_type.
constexpr args::PossibleValue kMemberTypes[] = {{"human"}, {"virtual"}};

// The largest usage cap the service stores; 0 removes the cap.
constexpr std::int64_t kMaxTokensLimit = 1374389534;

// One positional definition reused by get, update, set-role, remove, explain and scope set. A
// change to its parser or help changes all of them.
constexpr Arg kPrincipalIdArg = Arg::positional("principal_id")
                                    .required()
                                    .parser(kTrimmed)
                                    .help("Member principal id (from `member list`)");

// The ids here (name_fuzzy, emails, member_type) differ from the long names; the conversion reads
// the ids, so an id must be renamed in both places. `--email` appends and splits at commas, so
// `--email a@x,b@x --email c@x` gives three addresses. The list filters other than `--type` take
// no trimming parser, so they are kept as typed.
constexpr Arg kListArgs[] = {
    kPageSize100Arg,
    kContinuationTokenArg,
    Arg::option("name_fuzzy")
        .long_name("name")
        .help("Fuzzy filter by display name (owners/admins also match email and username)"),
    Arg::option("role").help(
        "Only members holding this role key (tenant_owner, tenant_admin, tenant_member, or a "
        "custom role key from `role list`)"),
    Arg::option("emails")
        .long_name("email")
        .append()
        .delimiter(',')
        .help("Only members with this email address (exact, case-insensitive). Repeat, or "
              "separate with commas, for several. Contact details are visible only to owners "
              "and admins"),
    Arg::option("member_type")
        .long_name("type")
        .parser(args::one_of(kMemberTypes))
        .help("Only human members or only virtual members"),
};

constexpr Arg kGetArgs[] = {kPrincipalIdArg};

// Name and role are required and trimmed. The role word is not checked against any list here; the
// service judges it.
constexpr Arg kCreateArgs[] = {
    Arg::option("name").required().parser(kTrimmed).help("Display name of the virtual member"),
    Arg::option("role").required().parser(kTrimmed).help(
        "Role: tenant_admin, tenant_member, or a custom role key from `role list`"),
    kIdempotencyKeyArg,
};

// One help text shared by `update` and `set-role`, so the two are worded alike.
constexpr std::string_view kNewRoleHelp =
    "New role: tenant_admin, tenant_member, or a custom role key from `role list`";

// Every option of `update` is optional at parse time. The range parser rejects a `--max-tokens`
// below 0 or above kMaxTokensLimit before conversion.
constexpr Arg kUpdateArgs[] = {
    kPrincipalIdArg,
    Arg::option("role").parser(kTrimmed).help(kNewRoleHelp),
    Arg::option("max_tokens")
        .parser(args::range<std::int64_t>(0, kMaxTokensLimit))
        .help("Per-member usage cap in tokens; 0 removes the cap"),
    kIdempotencyKeyArg,
};

// Unlike `update`, `set-role` makes the role required, so it always has something to change.
constexpr Arg kSetRoleArgs[] = {
    kPrincipalIdArg,
    Arg::option("role").required().parser(kTrimmed).help(kNewRoleHelp),
    kIdempotencyKeyArg,
};

constexpr Arg kRemoveArgs[] = {kPrincipalIdArg, kIdempotencyKeyArg};

// The own argument list of `scope set` holds only the principal id. build_scope_set_args receives
// kScopeSetBase as a template argument and yields the full `set` command with its scope arguments.
constexpr Arg kScopeSetOwnArgs[] = {kPrincipalIdArg};
constexpr Command kScopeSetBase =
    Command("set")
        .about("Replace the scope of each listed resource type. A scope limits a member; it "
               "never grants more than their role allows, and a limited type must leave them at "
               "least one instance")
        .args(kScopeSetOwnArgs);

constexpr Command kScopeSubcommands[] = {
    Command("get")
        .about("Show, per resource type, whether the member reaches every instance or only the "
               "listed ones. The ETag (on standard error) is what `scope set --if-match` takes")
        .args(kGetArgs),
    build_scope_set_args<kScopeSetBase>(),
};

// `scope` is built with args::group and holds `get` and `set`, so it needs a further subcommand.
// The others are leaf commands.
constexpr Command kSubcommands[] = {
    Command("list")
        .about("List the team roster. Contact details appear only for owners/admins")
        .args(kListArgs),
    Command("get").about("Get one member by principal id").args(kGetArgs),
    Command("create")
        .about("Create a virtual member: a login-less identity that acts only through API keys "
               "issued for it (`api-key create --member`)")
        .args(kCreateArgs),
    Command("update")
        .about("Change a member's role and/or usage cap. Only the flags given change. The owner "
               "role cannot be assigned, and neither the owner's role nor your own can be "
               "changed")
        .args(kUpdateArgs),
    Command("set-role")
        .about("Change a member's role. Shorthand for `member update --role`")
        .args(kSetRoleArgs),
    Command("remove")
        .aliases("delete")
        .about("Remove a member. Their API keys in this team are disabled, not deleted. The "
               "owner cannot be removed; neither can yourself. There is no confirmation prompt")
        .args(kRemoveArgs),
    Command("explain")
        .about("Explain what a member can do and where each permission comes from: the role, "
               "access groups, or a direct grant")
        .args(kGetArgs),
    args::group("scope")
        .about("Show or limit which instances a member reaches")
        .subcommands(kScopeSubcommands),
};

constexpr Command kMember = Command("member").subcommands(kSubcommands);

}  // namespace

// kMember is a namespace-scope constexpr object, so the returned reference stays valid for the
// whole program.
const args::Command& build_member_commands() { return kMember; }

}  // namespace tessavorin

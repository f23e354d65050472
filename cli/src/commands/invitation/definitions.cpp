// The definitions of the `invitation` subcommands.

#include "commands/invitation/invitation_command.hpp"
#include "tree/paging_args.hpp"
#include "tree/text_parsers.hpp"
#include "tree/write_args.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;

// A shared trimming parser for the email, role and id; the list filters do not use it.
constexpr auto kTrimmed = args::with<parse_trimmed_text>();

// The five values `--status` accepts; the chosen one is passed on unchanged.
constexpr args::PossibleValue kStates[] = {
    {"pending"}, {"accepted"}, {"rejected"}, {"expired"}, {"revoked"}};

// One definition reused by both get and revoke.
constexpr Arg kIdArg =
    Arg::positional("id").required().parser(kTrimmed).help("Invitation id (from `invitation list`)");

// Create's idempotency key help is replaced here on a copy; the shared argument itself keeps its
// default help.
constexpr Arg kCreateArgs[] = {
    Arg::option("email").required().parser(kTrimmed).help("Invitee email address"),
    Arg::option("role").required().parser(kTrimmed).help(
        "Role on acceptance: tenant_admin, tenant_member, or a custom role key from `role list`"),
    kIdempotencyKeyArg.help(
        "Retrying with the same value replays the first result instead of sending a second "
        "email"),
};

// `--email a,b --email c` collects a, b and c into `emails` in that order; this option sets no
// parser, unlike the trimmed ones.
constexpr Arg kListArgs[] = {
    kPageSize100Arg,
    kContinuationTokenArg,
    Arg::option("status").parser(args::one_of(kStates)).help("Only this state"),
    Arg::option("emails")
        .long_name("email")
        .append()
        .delimiter(',')
        .help("Only invitations for this address (case-insensitive). Repeat, or separate with "
              "commas, to check several at once"),
};

constexpr Arg kGetArgs[] = {kIdArg};

// Revoke reuses the shared idempotency key argument with its default help.
constexpr Arg kRevokeArgs[] = {kIdArg, kIdempotencyKeyArg};

// `revoke` also answers to `delete`.
constexpr Command kSubcommands[] = {
    Command("create")
        .about("Invite someone to the team by email. One live invitation per address; "
               "re-inviting is revoke + create")
        .args(kCreateArgs),
    Command("list").about("List the team's invitations, newest first").args(kListArgs),
    Command("get")
        .about("Get one invitation. A pending invitation past its deadline reads as expired")
        .args(kGetArgs),
    Command("revoke")
        .aliases("delete")
        .about("Revoke a pending invitation; its email link stops working. There is no "
               "confirmation prompt")
        .args(kRevokeArgs),
};

constexpr Command kInvitation = Command("invitation").subcommands(kSubcommands);

}  // namespace

// Returns a reference to a namespace-scope constexpr object, valid for the whole run.
const args::Command& build_invitation_commands() { return kInvitation; }

}  // namespace tessavorin

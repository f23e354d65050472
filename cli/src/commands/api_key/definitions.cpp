// The definitions of the `api-key` subcommands.

#include <cstdint>

#include "commands/api_key/api_key_command.hpp"
#include "tree/paging_args.hpp"
#include "tree/text_parsers.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;

// The states a list can filter by. `update --status` uses the narrower set below.
constexpr args::PossibleValue kListStates[] = {{"enabled"}, {"disabled"}, {"expired"}};
// An expired key cannot be set expired; it is enabled again with a future expiry.
constexpr args::PossibleValue kUpdateStates[] = {{"enabled"}, {"disabled"}};

// The parser shared by the ids, the create name and the idempotency keys. The conversion moves
// these values over as they are, so it relies on the trimming done here.
constexpr auto kTrimmed = args::with<parse_trimmed_text>();
// Unix seconds; 0 means the key never expires.
constexpr auto kUnixTime = args::at_least<std::int64_t>(0);

// One positional id reused by get, update, rotate and revoke, so all four store it under the key
// `id` that the conversion reads with required.
constexpr Arg kIdArg = Arg::positional("id")
                           .required()
                           .parser(kTrimmed)
                           .help("API key id (from `api-key list`)");

// The list filters. Here --name and --owner have no trimming parser, so they are sent as typed,
// and --status is limited to kListStates.
constexpr Arg kListArgs[] = {
    kPageSize100Arg,
    kContinuationTokenArg,
    Arg::option("name_fuzzy")
        .long_name("name")
        .help("Fuzzy filter by key name (partial match)"),
    Arg::option("status").parser(args::one_of(kListStates)).help("Only keys in this state"),
    Arg::option("owner_principal_id")
        .long_name("owner")
        .value_name("PRINCIPAL_ID")
        .help("Only keys owned by this member (principal id, see `member list`)"),
};

// get takes only the id.
constexpr Arg kGetArgs[] = {kIdArg};

constexpr Arg kCreateArgs[] = {
    Arg::option("name").required().parser(kTrimmed).help("Display name for the key"),
    Arg::option("member_principal_id")
        .long_name("member")
        .value_name("PRINCIPAL_ID")
        .parser(kTrimmed)
        .help("Issue the key for this virtual member (see `member create`); the key then acts "
              "as that member. Human members cannot be targeted"),
    Arg::option("expires_at")
        .parser(kUnixTime)
        .help("Expiry, Unix seconds, in the future. Omit, or pass 0, for a key that never "
              "expires"),
    Arg::option("allowed_ips")
        .long_name("allowed-ip")
        .value_name("IP_OR_CIDR")
        .append()
        .delimiter(',')
        .help("Only allow requests from this IP or CIDR range. Repeat, or separate with commas, "
              "for several. Omit for no restriction"),
    Arg::option("group").help("Model-routing group: a public group or the owner's own"),
    Arg::option("backup_group").help("Fallback model-routing group, same rule as --group"),
    Arg::option("idempotency_key")
        .parser(kTrimmed)
        .help("Retrying with the same value replays the first result instead of creating a "
              "second key. A replay does not carry the key itself"),
};

// Every update option except the id is optional, and the handler refuses a call that sets none of
// them. Because --allowed-ip conflicts with --no-ip-restriction, one call can replace the
// restriction or remove it, not both. `--group ""` reaches the service as an empty string.
constexpr Arg kUpdateArgs[] = {
    kIdArg,
    Arg::option("name").help("New display name. Usage records keep the name each request was "
                             "made under, so renaming splits the key's history"),
    Arg::option("status")
        .parser(args::one_of(kUpdateStates))
        .help("Enable or disable the key. An expired key can be enabled only together with a "
              "future --expires-at"),
    Arg::option("expires_at")
        .parser(kUnixTime)
        .help("New expiry, Unix seconds; 0 means the key never expires"),
    Arg::option("allowed_ips")
        .long_name("allowed-ip")
        .value_name("IP_OR_CIDR")
        .append()
        .delimiter(',')
        .conflicts_with("no_ip_restriction")
        .help("Replace the IP restriction with these IPs or CIDR ranges. Repeat, or separate "
              "with commas, for several"),
    Arg::flag("no_ip_restriction").help("Remove the IP restriction"),
    Arg::option("group").help("Model-routing group; \"\" clears it"),
    Arg::option("backup_group").help("Fallback model-routing group; \"\" clears it"),
};

// rotate and revoke share the id and an idempotency key; only their help texts differ.
constexpr Arg kRotateArgs[] = {
    kIdArg,
    Arg::option("idempotency_key")
        .parser(kTrimmed)
        .help("Retrying with the same value replays the first result instead of minting a "
              "second key. A replay does not carry the key itself"),
};

constexpr Arg kRevokeArgs[] = {
    kIdArg,
    Arg::option("idempotency_key")
        .parser(kTrimmed)
        .help("Retrying with the same value replays the first result"),
};

// These names must match the strings compared in api_key_command_from_arg_matches; a name with no
// branch there fails as an unrecognized subcommand.
constexpr Command kSubcommands[] = {
    Command("list")
        .about("List the team's API keys. The keys themselves are never returned — only their "
               "prefixes and suffixes")
        .args(kListArgs),
    Command("get").about("Get a single API key by id").args(kGetArgs),
    Command("create")
        .about("Create an API key. The full key is printed exactly once — save it")
        .args(kCreateArgs),
    Command("update")
        .about("Change a key's name, status, expiry, IP restriction, or routing groups. Only "
               "the flags given change. The key making the request cannot disable itself: "
               "`auth status` shows its last four characters, which `api-key list` reports as "
               "`key_suffix`")
        .args(kUpdateArgs),
    Command("rotate")
        .about("Replace a key's material and print the new value once. The previous value "
               "stops working immediately")
        .args(kRotateArgs),
    Command("revoke")
        .aliases("delete")
        .about("Delete an API key. The key making the request cannot revoke itself (`auth "
               "status` shows its last four characters, `key_suffix` in `api-key list`). There "
               "is no confirmation prompt")
        .args(kRevokeArgs),
};

// The whole group is a constant built at compile time, so build_api_key_commands hands out a
// reference to the same object on every call.
constexpr Command kApiKey = Command("api-key").subcommands(kSubcommands);

}  // namespace

const args::Command& build_api_key_commands() { return kApiKey; }

}  // namespace tessavorin

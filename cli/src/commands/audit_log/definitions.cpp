// The `audit-log list` options. The limits named in the help texts are checked by the handler,
// not here: the parser accepts any count and length.

#include <cstdint>

#include "commands/audit_log/audit_log_command.hpp"
#include "tree/paging_args.hpp"
#include "tree/text_parsers.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;

// The values --category accepts; the parser refuses any other.
constexpr args::PossibleValue kCategories[] = {{"management"}, {"system"}};
constexpr args::PossibleValue kResults[] = {{"succeeded"}, {"failed"}, {"partial"}};

// Only --action and --actor can be repeated and split on commas, so `--action a,b --action c`
// gives three values. Their counts and the target lengths are checked by the handler. Both times
// must be at least 1; their order and span are left to the handler's window check.
constexpr Arg kListArgs[] = {
    Arg::option("category")
        .value_name("CATEGORY")
        .parser(args::one_of(kCategories))
        .help("Only `management` or only `system` events"),
    Arg::option("actions")
        .long_name("action")
        .value_name("ACTIONS")
        .append()
        .delimiter(',')
        .parser(args::with<parse_trimmed_text>())
        .help("Only this action, e.g. member:change_role, api_key:create or "
              "billing:set_balance_alert (the `action` of earlier events). Repeat, or separate "
              "with commas, for several (at most 50)"),
    Arg::option("actor_ids")
        .long_name("actor")
        .aliases("member")
        .value_name("PRINCIPAL_ID")
        .append()
        .delimiter(',')
        .parser(args::with<parse_trimmed_text>())
        .help("Only events performed by this member (principal id, from `member list`). Repeat, "
              "or separate with commas, for several (at most 100). Also accepted as --member, as "
              "in `usage records`"),
    Arg::option("target_type")
        .value_name("TARGET_TYPE")
        .parser(args::with<parse_trimmed_text>())
        .help("Only events on this kind of target, e.g. principal (at most 32 characters)"),
    Arg::option("target_id")
        .value_name("TARGET_ID")
        .parser(args::with<parse_trimmed_text>())
        .help("Only events on this target id (at most 128 characters)"),
    Arg::option("result")
        .value_name("RESULT")
        .parser(args::one_of(kResults))
        .help("Only events with this outcome"),
    Arg::option("start_time")
        .value_name("START_TIME")
        .parser(args::at_least<std::int64_t>(1))
        .help("Earliest event time, Unix seconds (inclusive). Defaults to 7 days before "
              "--end-time"),
    Arg::option("end_time")
        .value_name("END_TIME")
        .parser(args::at_least<std::int64_t>(1))
        .help("Latest event time, Unix seconds (exclusive). Defaults to now"),
    Arg::option("page_size")
        .value_name("PAGE_SIZE")
        .parser(args::range<std::uint32_t>(1, 100))
        .help("Number of items per page (1–100). Use 100 when reading many: the rate limit "
              "counts requests, not events"),
    kContinuationTokenArg,
};

// The subcommand name must stay `list`, because the conversion refuses any other.
constexpr Command kSubcommands[] = {
    Command("list")
        .about("List the team's audit events, newest first: changes people and keys made "
               "(category management) and events the platform recorded itself (category "
               "system). Changes made with an API key name the key")
        .long_about("List the team's audit events, newest first: changes people and keys made "
                    "(category management) and events the platform recorded itself (category "
                    "system). Changes made with an API key name the key.\n"
                    "\n"
                    "The window defaults to the last 7 days and spans at most 92. Pages carry no "
                    "total: follow the continuation token, with the same filters, until it is "
                    "gone. Without permission to read the whole team's log you see only your "
                    "own events. Limited to 20 requests a minute per key.")
        .args(kListArgs),
};

}  // namespace

// The group is a function-local static constexpr, so it is built once and the same reference is
// returned on every call.
const args::Command& build_audit_log_commands() {
  static constexpr Command kGroup = Command("audit-log").subcommands(kSubcommands);
  return kGroup;
}

}  // namespace tessavorin

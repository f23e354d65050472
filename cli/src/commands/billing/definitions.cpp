// The definitions of the `billing` subcommands.
//
// Integers are plain decimal with an optional leading sign ("+5" is 5, "010" is 10); blanks,
// digit separators and other bases are refused. Words are matched exactly and kept as texts.

#include <cstdint>

#include "commands/billing/billing_command.hpp"
#include "tree/paging_args.hpp"
#include "tree/text_parsers.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;
using args::PossibleValue;

// A decimal integer from `min` to `max` with an optional sign.
constexpr args::ValueParser billing_integer(std::int64_t min, std::int64_t max) {
  // signed_plus lets a leading sign through before the bound check. With bounds 1–99, '+50' parses
  // to 50, while '-5' and '100' are out of range and refused.
  return args::signed_plus(args::range<std::int64_t>(min, max));
}
// Bounded only below, up to the limit of std::int64_t. It is used for Unix times and plan ids,
// which must be at least 1.
constexpr args::ValueParser billing_integer_at_least(std::int64_t min) {
  return args::signed_plus(args::at_least<std::int64_t>(min));
}
// Values through this parser are trimmed. Options declared without it (tax id, contact email,
// output) keep their text as typed.
constexpr args::ValueParser kTrimmed = args::with<parse_trimmed_text>();

// The page options, after each list's own options.
constexpr Arg kPageSize = kPageSize100Arg.help("Number of items per page (1–100)");
// Used whole by lists with no options of their own. Transactions, invoice list and order list
// instead place kPageSize and kContinuationTokenArg after their own options.
constexpr Arg kPageArgs[] = {kPageSize, kContinuationTokenArg};

// Shared by invoice get, pdf, and details get and set, so all of them take the id as their first
// positional and trim it.
constexpr Arg kInvoiceIdArg = Arg::positional("invoice_id")
                                  .required()
                                  .value_name("INVOICE_ID")
                                  .parser(kTrimmed)
                                  .help("Invoice id (from `billing invoice list`)");

// All three list options combine append with ',' as a delimiter, so `--percent-used 50,80` and two
// separate options give the same list. Recipients are stored under `recipients` but typed as
// `--recipient`.
constexpr Arg kAlertSetArgs[] = {
    Arg::option("percent_used")
        .value_name("PERCENT")
        .parser(billing_integer(1, 99))
        .append()
        .delimiter(',')
        .help("Alert when this percentage of the subscription cycle's tokens (or, without a "
              "subscription, of all credit ever added) is used. 1–99; repeat or separate with "
              "commas"),
    Arg::option("tokens_remaining")
        .value_name("TOKENS")
        .parser(billing_integer(1, 1'000'000'000))
        .append()
        .delimiter(',')
        .help("Alert when the balance falls to this many tokens. 1–1,000,000,000; repeat or "
              "separate with commas"),
    Arg::option("recipients")
        .long_name("recipient")
        .value_name("EMAIL")
        .parser(kTrimmed)
        .append()
        .delimiter(',')
        .help("An extra address to notify. Repeat, or separate with commas (at most 5). Without "
              "it only the team owner is notified"),
    Arg::flag("disabled").aliases("disable").help("Save the levels but send no alerts"),
};
// One kind of level: exactly one of the two options, which may itself be repeated.
constexpr args::Group kAlertSetGroups[] = {
    args::Group("AlertLevels", "percent_used tokens_remaining").required(),
};

// Only `set` takes arguments and a group rule; `events` takes only the page options.
constexpr Command kAlertSubcommands[] = {
    Command("get").about(
        "Show the alert configuration — the saved one, or the defaults with is_default true — "
        "and whether an alert is in effect"),
    Command("set")
        .about("Replace the alert configuration. Levels are all percent-used or all "
               "tokens-remaining; recipients are added to the team owner, who is always notified")
        .args(kAlertSetArgs)
        .groups(kAlertSetGroups),
    Command("enable").about("Turn alerts on, keeping the saved levels and recipients"),
    Command("disable").about("Turn alerts off, keeping the saved levels and recipients"),
    Command("reset").about(
        "Restore the default configuration. The defaults are enabled; use `disable` to stop "
        "alerts"),
    Command("events").about("List the alert levels that fired, newest first").args(kPageArgs),
};

// `attempts` reuses the page options; `get` takes none.
constexpr Command kAutoTopupSubcommands[] = {
    Command("get").about("Show whether, when, and by how much the balance is topped up"),
    Command("attempts")
        .about("List top-up attempts, newest first, failed ones included")
        .args(kPageArgs),
};

// Both bounds are optional and checked here only for being at least 1. Per the help lines, start
// is inclusive and end is exclusive.
constexpr Arg kTransactionsArgs[] = {
    Arg::option("start_time")
        .value_name("START_TIME")
        .parser(billing_integer_at_least(1))
        .help("Only entries at or after this time, Unix seconds"),
    Arg::option("end_time")
        .value_name("END_TIME")
        .parser(billing_integer_at_least(1))
        .help("Only entries before this time, Unix seconds"),
    kPageSize,
    kContinuationTokenArg,
};

// The allowed invoice states. one_of matches exactly, so 'Paid' is refused.
constexpr PossibleValue kInvoiceStatuses[] = {
    {"draft"}, {"open"}, {"paid"}, {"uncollectible"}, {"void"},
};
// Repeated or comma-separated, so `--status paid,open` gives {paid, open}, and each piece is
// checked against kInvoiceStatuses.
constexpr Arg kInvoiceListArgs[] = {
    Arg::option("statuses")
        .long_name("status")
        .value_name("STATUSES")
        .parser(args::one_of(kInvoiceStatuses))
        .append()
        .delimiter(',')
        .help("Only invoices in this state. Repeat, or separate with commas"),
    kPageSize,
    kContinuationTokenArg,
};

// A one-element array, so the get commands can pass the shared id argument through args().
constexpr Arg kInvoiceIdArgs[] = {kInvoiceIdArg};

// `-o`/`--output` has no parser, so its text reaches the conversion untrimmed, as an optional
// string next to the force flag.
constexpr Arg kInvoicePdfArgs[] = {
    kInvoiceIdArg,
    Arg::option("output")
        .short_name('o')
        .value_name("PATH")
        .help("Where to write it: a file path, a directory, or `-` for stdout"),
    Arg::flag("force").help("Overwrite the destination if it already exists"),
};

constexpr PossibleValue kInvoiceTypes[] = {{"individual"}, {"business"}};
// The parser enforces only --type and --address. Which name goes with which type is stated to the
// user in the type's help line.
constexpr Arg kDetailsSetArgs[] = {
    kInvoiceIdArg,
    Arg::option("invoice_type")
        .long_name("type")
        .required()
        .value_name("INVOICE_TYPE")
        .parser(args::one_of(kInvoiceTypes))
        .help("`individual` (needs --name) or `business` (needs --company)"),
    Arg::option("address")
        .required()
        .value_name("ADDRESS")
        .parser(kTrimmed)
        .help("Billing address (1–500 characters)"),
    Arg::option("name").value_name("NAME").parser(kTrimmed).help("Person's name"),
    Arg::option("company_name")
        .long_name("company")
        .value_name("COMPANY_NAME")
        .parser(kTrimmed)
        .help("Company name"),
    Arg::option("tax_id").value_name("TAX_ID").help("Tax identification number"),
    Arg::option("contact_email").value_name("CONTACT_EMAIL").help("Contact email"),
};

// Per its about text, `set` replaces the whole record, so optional fields that are left out are
// cleared.
constexpr Command kInvoiceDetailsSubcommands[] = {
    Command("get")
        .about("Show the buyer details. saved false means none are saved: the fields are then a "
               "suggestion from the invoiced member's profile")
        .args(kInvoiceIdArgs),
    Command("set")
        .about("Replace the buyer details of a paid invoice; fields not given are cleared. The "
               "PDF then carries them")
        .args(kDetailsSetArgs),
};

// `details` is a nested group, giving `billing invoice details get` and `billing invoice details
// set`.
constexpr Command kInvoiceSubcommands[] = {
    Command("list").about("List invoices, newest first").args(kInvoiceListArgs),
    Command("get").about("Get one invoice").args(kInvoiceIdArgs),
    Command("pdf")
        .about("Download an invoice as PDF: the version carrying the saved buyer details, else "
               "the payment provider's. Writes to the name the server reports (or "
               "invoice-<id>.pdf) unless `--output` says otherwise; an existing file is never "
               "overwritten without `--force`")
        .args(kInvoicePdfArgs),
    args::group("details")
        .about("Show or set the buyer details printed on an invoice")
        .subcommands(kInvoiceDetailsSubcommands),
};

// The kinds accepted after `--type`; the conversion keeps them under `kind`.
constexpr PossibleValue kOrderKinds[] = {{"onetime"}, {"auto_topup"}, {"subscription"}};
constexpr PossibleValue kOrderStatuses[] = {
    {"pending"}, {"succeeded"}, {"failed"}, {"closed"}, {"refunded"}, {"disputed"},
};
constexpr Arg kOrderListArgs[] = {
    Arg::option("kind")
        .long_name("type")
        .value_name("KIND")
        .parser(args::one_of(kOrderKinds))
        .help("Only orders of this type"),
    Arg::option("status")
        .value_name("STATUS")
        .parser(args::one_of(kOrderStatuses))
        .help("Only orders in this state"),
    kPageSize,
    kContinuationTokenArg,
};

// The order id is trimmed like the invoice id before it reaches the conversion.
constexpr Arg kOrderGetArgs[] = {
    Arg::positional("order_id")
        .required()
        .value_name("ORDER_ID")
        .parser(kTrimmed)
        .help("Order id (from `billing order list`)"),
};

constexpr Command kOrderSubcommands[] = {
    Command("list").about("List payment orders, newest first").args(kOrderListArgs),
    Command("get").about("Get one order").args(kOrderGetArgs),
};

// Typed as `--plan` and stored under `plan_id`, which the conversion reads with
// required<std::int64_t>.
constexpr Arg kPreviewChangeArgs[] = {
    Arg::option("plan_id")
        .long_name("plan")
        .required()
        .value_name("PLAN_ID")
        .parser(billing_integer_at_least(1))
        .help("The plan id to price. `subscription get` reports the current plan's id; the other "
              "plans' ids are listed in the console only, since the API has no plan catalog"),
};

constexpr Command kSubscriptionSubcommands[] = {
    Command("get").about(
        "Show the plan, its state, and the current cycle. status none means no active "
        "subscription"),
    Command("preview-change")
        .about("Price switching to a plan without changing anything: what would be charged now, "
               "the line items, and the next full invoice")
        .args(kPreviewChangeArgs),
};

// Leaves use Command and the branching entries use args::group. Each name here must equal a string
// compared in billing_command_from_arg_matches, or the conversion reports an unrecognized
// subcommand.
constexpr Command kSubcommands[] = {
    Command("balance").about("Show the team's balance in tokens, by source, and the billing mode"),
    args::group("alert")
        .about("Show or change the low-balance alert")
        .subcommands(kAlertSubcommands),
    args::group("auto-topup")
        .about("Show automatic top-up (changed in the console) and its attempts")
        .subcommands(kAutoTopupSubcommands),
    Command("transactions")
        .about("List credit added to the balance, newest first, with its source. Pages carry no "
               "total: follow the continuation token until it is gone")
        .args(kTransactionsArgs),
    args::group("invoice")
        .about("List, read, or download invoices, and set their buyer details")
        .subcommands(kInvoiceSubcommands),
    args::group("order").about("List or read payment orders").subcommands(kOrderSubcommands),
    Command("payment-methods").about("List the saved cards (managed in the console)"),
    args::group("subscription")
        .about("Show the subscription, or price a plan change (made in the console)")
        .subcommands(kSubscriptionSubcommands),
};

constexpr Command kBilling = Command("billing").subcommands(kSubcommands);

}  // namespace

// Returns a reference to the namespace-scope constant, which stays valid for the whole run.
const args::Command& build_billing_commands() { return kBilling; }

}  // namespace tessavorin

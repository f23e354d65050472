// The `billing` level of a parse result as a BillingCommand. Values are moved over unchanged:
// the value parsers have already trimmed, split and checked what they own.

#include <cstdint>
#include <string>
#include <vector>

#include "commands/billing/billing_command.hpp"

namespace tessavorin {

namespace {

// Each builder takes the Matches of its group level, requires one subcommand and dispatches on the
// exact name. A name without a branch becomes an unrecognized-subcommand error.
args::Converted<BillingAlertCommand> alert_from(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "get") return BillingAlertCommand{BillingAlertCommand::Get{}};
  if (sub.name == "set") {
    // Fields follow Set's declaration order: percent_used, tokens_remaining, recipients, disabled.
    // get_all gathers values across repeats and commas, so `--percent-used 50,80 --percent-used
    // 90` gives {50, 80, 90}. One of the two level lists is empty here by the AlertLevels rule.
    return BillingAlertCommand{BillingAlertCommand::Set{
        s.get_all<std::int64_t>("percent_used"), s.get_all<std::int64_t>("tokens_remaining"),
        s.get_all<std::string>("recipients"), s.flag("disabled")}};
  }
  if (sub.name == "enable") return BillingAlertCommand{BillingAlertCommand::Enable{}};
  if (sub.name == "disable") return BillingAlertCommand{BillingAlertCommand::Disable{}};
  if (sub.name == "reset") return BillingAlertCommand{BillingAlertCommand::Reset{}};
  if (sub.name == "events") {
    // Paging options are read from the `events` level itself, where the page arguments are
    // declared.
    return BillingAlertCommand{BillingAlertCommand::Events{page_args_from_arg_matches(s)}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

args::Converted<BillingAutoTopupCommand> auto_topup_from(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  if (sub.name == "get") return BillingAutoTopupCommand{BillingAutoTopupCommand::Get{}};
  if (sub.name == "attempts") {
    return BillingAutoTopupCommand{
        BillingAutoTopupCommand::Attempts{page_args_from_arg_matches(sub.matches)}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

args::Converted<BillingInvoiceDetailsCommand> invoice_details_from(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "get") {
    // TRY turns an absent invoice id into a conversion error before the struct is built.
    return BillingInvoiceDetailsCommand{
        BillingInvoiceDetailsCommand::Get{TRY(s.required<std::string>("invoice_id"))}};
  }
  if (sub.name == "set") {
    // The required values are fetched first, and each TRY returns early if its value is absent.
    // The optional ones are then taken as given, so `--tax-id ''` stays an empty string rather
    // than unset.
    auto invoice_id = TRY(s.required<std::string>("invoice_id"));
    auto invoice_type = TRY(s.required<std::string>("invoice_type"));
    auto address = TRY(s.required<std::string>("address"));
    return BillingInvoiceDetailsCommand{BillingInvoiceDetailsCommand::Set{
        std::move(invoice_id), std::move(invoice_type), std::move(address),
        s.get<std::string>("name"), s.get<std::string>("company_name"),
        s.get<std::string>("tax_id"), s.get<std::string>("contact_email")}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

args::Converted<BillingInvoiceCommand> invoice_from(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "list") {
    return BillingInvoiceCommand{
        BillingInvoiceCommand::List{s.get_all<std::string>("statuses"),
                                    page_args_from_arg_matches(s)}};
  }
  if (sub.name == "get") {
    return BillingInvoiceCommand{
        BillingInvoiceCommand::Get{TRY(s.required<std::string>("invoice_id"))}};
  }
  if (sub.name == "pdf") {
    auto invoice_id = TRY(s.required<std::string>("invoice_id"));
    return BillingInvoiceCommand{BillingInvoiceCommand::Pdf{
        std::move(invoice_id), s.get<std::string>("output"), s.flag("force")}};
  }
  // `details` is itself a group, so its Matches are handed on to the nested builder.
  if (sub.name == "details") return BillingInvoiceCommand{TRY(invoice_details_from(s))};
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

args::Converted<BillingOrderCommand> order_from(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "list") {
    // The `kind` id is what the user types as `--type`; both list filters stay nullopt when not
    // given.
    return BillingOrderCommand{BillingOrderCommand::List{
        s.get<std::string>("kind"), s.get<std::string>("status"), page_args_from_arg_matches(s)}};
  }
  if (sub.name == "get") {
    return BillingOrderCommand{BillingOrderCommand::Get{TRY(s.required<std::string>("order_id"))}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

args::Converted<BillingSubscriptionCommand> subscription_from(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  if (sub.name == "get") return BillingSubscriptionCommand{BillingSubscriptionCommand::Get{}};
  if (sub.name == "preview-change") {
    return BillingSubscriptionCommand{BillingSubscriptionCommand::PreviewChange{
        TRY(sub.matches.required<std::int64_t>("plan_id"))}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace

// Neither paging option is required, and unset ones stay nullopt in PageArgs.
PageArgs page_args_from_arg_matches(const args::Matches& m) {
  return PageArgs{m.get<std::uint32_t>("page_size"), m.get<std::string>("continuation_token")};
}

// Leaves with no options (balance, payment-methods) are built directly, and groups are passed to
// their own builders. The names compared here must match the definitions' names exactly.
args::Converted<BillingCommand> billing_command_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "balance") return BillingCommand{BillingCommand::Balance{}};
  if (sub.name == "alert") return BillingCommand{TRY(alert_from(s))};
  if (sub.name == "auto-topup") return BillingCommand{TRY(auto_topup_from(s))};
  if (sub.name == "transactions") {
    // Each bound is an integer of at least 1 as parsed; no ordering between start and end is
    // checked here.
    return BillingCommand{BillingCommand::Transactions{s.get<std::int64_t>("start_time"),
                                                       s.get<std::int64_t>("end_time"),
                                                       page_args_from_arg_matches(s)}};
  }
  if (sub.name == "invoice") return BillingCommand{TRY(invoice_from(s))};
  if (sub.name == "order") return BillingCommand{TRY(order_from(s))};
  if (sub.name == "payment-methods") return BillingCommand{BillingCommand::PaymentMethods{}};
  if (sub.name == "subscription") return BillingCommand{TRY(subscription_from(s))};
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin

// `run_billing_command`: the local checks of a `billing` command, then its requests to the
// service (one, or a read and a write for `alert enable`/`disable`) and its output.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "api/billing/auto_topup.hpp"
#include "api/billing/balance.hpp"
#include "api/billing/invoices.hpp"
#include "api/billing/orders.hpp"
#include "client/content_disposition.hpp"
#include "commands/billing/billing_command.hpp"
#include "commands/billing/invoice_pdf.hpp"
#include "config/client_setup.hpp"
#include "output/download_sink.hpp"
#include "output/json_output.hpp"
#include "support/overloaded.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

// Checked in alert_update_from before any request is sent: a list of exactly five entries passes
// and a list of six fails.
constexpr std::size_t kMaxAlertRecipients = 5;
constexpr std::size_t kMaxAlertLevels = 5;

// What the local checks build for the request before any configuration is read.
struct Prepared {
  // Set by prepare only for `alert set`; run_alert uses it for that subcommand and refuses to send
  // anything if it is missing.
  std::optional<BalanceAlertUpdate> alert_update;
  // Set by prepare only for `invoice details set`; run_invoice_details reads it when it builds the
  // write.
  std::optional<BillingDetailsUpdate> details_update;
};

// `alert set`: recipients are counted before levels; the levels are of one kind.
Result<BalanceAlertUpdate> alert_update_from(BillingAlertCommand::Set& set) {
  // Recipients are checked first, so a command with six recipients and six levels reports only the
  // recipient count.
  if (set.recipients.size() > kMaxAlertRecipients) {
    return failf("at most {} recipients, got {}", kMaxAlertRecipients, set.recipients.size());
  }
  // The kind is chosen by whether any percent level was given, and the tokens-remaining list is
  // then ignored. With neither list filled, `levels` is the empty tokens-remaining list and the
  // update carries no thresholds.
  const bool percent = !set.percent_used.empty();
  const auto& levels = percent ? set.percent_used : set.tokens_remaining;
  if (levels.size() > kMaxAlertLevels) {
    return failf("at most {} alert levels, got {}", kMaxAlertLevels, levels.size());
  }
  BalanceAlertUpdate update;
  // The update is enabled unless the `disabled` flag was passed.
  update.enabled = !set.disabled;
  for (const auto level : levels) {
    // Each level becomes one threshold tagged with the chosen kind, so percent levels 50 and 80
    // give two thresholds, both tagged kPercentUsed.
    update.thresholds.push_back({std::string(percent ? kPercentUsed : kTokensRemaining), level});
  }
  // With no recipients, notification_channel stays unset. Otherwise the recipients are moved out
  // of `set` into an email channel, and the Set branch of run_alert does not read them again.
  if (!set.recipients.empty()) {
    update.notification_channel = BalanceAlertUpdate::Channel{"email", std::move(set.recipients)};
  }
  return update;
}

// The length limits of the buyer details, in characters, in the order they are checked.
struct DetailsLimit {
  // The option as typed, used in the error message.
  std::string_view option;
  // Pointer to the optional member of BillingDetailsUpdate that this limit measures.
  std::optional<std::string> BillingDetailsUpdate::* member;
  std::size_t max;
};
// Checked in this order after the address, so a too-long name and a too-long tax id together
// report only `--name`.
constexpr DetailsLimit kDetailsLimits[] = {
    {"--name", &BillingDetailsUpdate::name, 255},
    {"--company", &BillingDetailsUpdate::company_name, 255},
    {"--contact-email", &BillingDetailsUpdate::contact_email, 255},
    {"--tax-id", &BillingDetailsUpdate::tax_id, 128},
};
// The address is not one of the optional members, so it is measured on every call, before the
// table entries.
constexpr std::size_t kMaxAddress = 500;

// `invoice details set`: the name or company its type needs, then the lengths.
Result<BillingDetailsUpdate> details_update_from(BillingInvoiceDetailsCommand::Set& set) {
  // The type is compared exactly: "business" needs a company, "individual" needs a name, and any
  // other value skips both checks.
  if (set.invoice_type == "business" && !set.company_name) {
    return fail("a business invoice needs --company");
  }
  if (set.invoice_type == "individual" && !set.name) {
    return fail("an individual invoice needs --name");
  }
  // The aggregate follows BillingDetailsUpdate's member order: type, address, name, company, tax
  // id, contact email. After the moves only `update` holds the values, so the length checks below
  // read `update`, not `set`.
  BillingDetailsUpdate update{std::move(set.invoice_type), std::move(set.address),
                              std::move(set.name),         std::move(set.company_name),
                              std::move(set.tax_id),       std::move(set.contact_email)};
  // Builds the shared length error, for example "--tax-id must be at most 128 characters".
  const auto too_long = [](std::string_view option, std::size_t max) {
    return failf("{} must be at most {} characters", option, max);
  };
  // Lengths are counted in characters with text::char_count, matching the limits above.
  if (text::char_count(update.address) > kMaxAddress) return too_long("--address", kMaxAddress);
  for (const auto& limit : kDetailsLimits) {
    // An option that was not given is absent and skips its limit.
    const auto& value = update.*limit.member;
    if (value && text::char_count(*value) > limit.max) return too_long(limit.option, limit.max);
  }
  return update;
}

// The checks that run before any configuration is read; a failure sends nothing.
Result<Prepared> prepare(BillingCommand& command) {
  // Stays empty for every command except the two `set` forms.
  Prepared prepared;
  // Only `alert set`, `transactions`, `invoice pdf` and `invoice details set` have local checks;
  // every other command passes through unchanged.
  if (auto* alert = std::get_if<BillingAlertCommand>(&command.command)) {
    if (auto* set = std::get_if<BillingAlertCommand::Set>(&alert->command)) {
      // TRY returns the first failed check from prepare, so run_billing_command stops before it
      // builds a client.
      prepared.alert_update = TRY(alert_update_from(*set));
    }
  } else if (auto* list = std::get_if<BillingCommand::Transactions>(&command.command)) {
    // The order is checked only when both bounds are given, and equal times are refused as well.
    if (list->start_time && list->end_time && *list->start_time >= *list->end_time) {
      return fail("--start-time must be before --end-time");
    }
  } else if (auto* invoice = std::get_if<BillingInvoiceCommand>(&command.command)) {
    if (auto* pdf = std::get_if<BillingInvoiceCommand::Pdf>(&invoice->command)) {
      // An `--output` given as an empty string is refused here. An absent `--output` is allowed
      // and means the current directory.
      if (pdf->output && pdf->output->empty()) return fail(std::string(kEmptyOutputMessage));
    } else if (auto* details = std::get_if<BillingInvoiceDetailsCommand>(&invoice->command)) {
      if (auto* set = std::get_if<BillingInvoiceDetailsCommand::Set>(&details->command)) {
        prepared.details_update = TRY(details_update_from(*set));
      }
    }
  }
  return prepared;
}

// Shared context texts, so `enable` and `disable` use the same wording as `get` and `set`.
constexpr std::string_view kGetAlert = "get the low-balance alert";
constexpr std::string_view kSetAlert = "set the low-balance alert";

// `alert enable` and `alert disable`: a read, then a write of what was read with the new flag.
Result<void> switch_alert(const ApiClient& client, bool enabled) {
  // The read must succeed before anything is written. If it fails, its error is returned under
  // kGetAlert and no write is sent.
  const auto alert = TRY(with_context(get_balance_alert(client), kGetAlert));
  // The result of the write goes to print_result with kSetAlert as its context, even when the user
  // ran `enable` or `disable`.
  return print_result(set_balance_alert(client, BalanceAlertUpdate::keeping(alert, enabled)),
                      kSetAlert);
}

Result<void> run_alert(const ApiClient& client, BillingAlertCommand& alert, Prepared& prepared) {
  // Dispatches on the alert subcommand; only Set reads `prepared`.
  return std::visit(
      Overloaded{
          [&](BillingAlertCommand::Get&) {
            return print_result(get_balance_alert(client), kGetAlert);
          },
          [&](BillingAlertCommand::Set&) -> Result<void> {
            // When prepare succeeds for `alert set` it always fills alert_update, so this guard
            // only catches a Prepared that prepare did not build.
            if (!prepared.alert_update) return fail("the alert update is built before the client");
            return print_result(set_balance_alert(client, *prepared.alert_update), kSetAlert);
          },
          [&](BillingAlertCommand::Enable&) { return switch_alert(client, true); },
          [&](BillingAlertCommand::Disable&) { return switch_alert(client, false); },
          [&](BillingAlertCommand::Reset&) {
            return print_result(reset_balance_alert(client), "reset the low-balance alert");
          },
          [&](BillingAlertCommand::Events& events) {
            // The page argument from the command line is passed straight through for paging.
            return print_result(list_balance_alert_events(client, events.page),
                                "list low-balance alert events");
          },
      },
      alert.command);
}

Result<void> run_auto_topup(const ApiClient& client, BillingAutoTopupCommand& topup) {
  return std::visit(
      Overloaded{
          [&](BillingAutoTopupCommand::Get&) {
            return print_result(get_auto_topup(client), "get auto top-up");
          },
          [&](BillingAutoTopupCommand::Attempts& attempts) {
            return print_result(list_auto_topup_attempts(client, attempts.page),
                                "list auto top-up attempts");
          },
      },
      topup.command);
}

Result<void> run_invoice_details(const ApiClient& client, BillingInvoiceDetailsCommand& details,
                                 Prepared& prepared) {
  return std::visit(
      Overloaded{
          [&](BillingInvoiceDetailsCommand::Get& get) {
            // The invoice id comes from the command line.
            return print_result(get_billing_details(client, get.invoice_id), "get billing details");
          },
          [&](BillingInvoiceDetailsCommand::Set& set) -> Result<void> {
            // Same guard as in run_alert: prepare fills details_update whenever it succeeds for
            // `details set`.
            if (!prepared.details_update) {
              return fail("the details update is built before the client");
            }
            return print_result(
                set_billing_details(client, set.invoice_id, *prepared.details_update),
                "set billing details");
          },
      },
      details.command);
}

Result<void> run_invoice(const ApiClient& client, BillingInvoiceCommand& invoice,
                         Prepared& prepared) {
  return std::visit(
      Overloaded{
          [&](BillingInvoiceCommand::List& list) {
            // The status filter and the page are passed through unchanged.
            return print_result(list_invoices(client, list.statuses, list.page), "list invoices");
          },
          [&](BillingInvoiceCommand::Get& get) {
            return print_result(get_invoice(client, get.invoice_id), "get invoice");
          },
          [&](BillingInvoiceCommand::Pdf& pdf) {
            // The description names the invoice in a failed-download message. The fallback file
            // name is built from the id after safe_file_name, and it is used only when the server
            // sends no file name.
            return download_invoice_pdf(
                client, pdf.invoice_id, fmt::format("invoice `{}`", pdf.invoice_id),
                fmt::format("invoice-{}.pdf", safe_file_name(pdf.invoice_id)), pdf.output,
                pdf.force);
          },
          [&](BillingInvoiceDetailsCommand& details) {
            // Invoice details are one level deeper, so `prepared` is passed down for their Set
            // branch.
            return run_invoice_details(client, details, prepared);
          },
      },
      invoice.command);
}

Result<void> run_order(const ApiClient& client, BillingOrderCommand& order) {
  return std::visit(
      Overloaded{
          [&](BillingOrderCommand::List& list) {
            // Kind and status are moved into the filter; the List value is not read afterwards.
            return print_result(
                list_orders(client, OrderFilter{std::move(list.kind), std::move(list.status)},
                            list.page),
                "list orders");
          },
          [&](BillingOrderCommand::Get& get) {
            return print_result(get_order(client, get.order_id), "get order");
          },
      },
      order.command);
}

Result<void> run_subscription(const ApiClient& client, BillingSubscriptionCommand& subscription) {
  return std::visit(
      Overloaded{
          [&](BillingSubscriptionCommand::Get&) {
            return print_result(get_subscription(client), "get the subscription");
          },
          [&](BillingSubscriptionCommand::PreviewChange& preview) {
            // Only the target plan id is sent.
            return print_result(preview_plan_change(client, preview.plan_id),
                                "preview the plan change");
          },
      },
      subscription.command);
}

}  // namespace

Result<void> run_billing_command(BillingCommand command, std::optional<std::string> profile,
                                 std::optional<std::string> base_url) {
  // prepare runs before client_from_profile, so a failed local check needs no profile or
  // configuration and sends nothing.
  Prepared prepared = TRY(prepare(command));
  // A profile or configuration failure is returned here, before any request.
  const ApiClient client = TRY(client_from_profile(std::move(profile), std::move(base_url)));

  // Overloaded must accept every alternative of command.command, or std::visit does not compile.
  return std::visit(
      Overloaded{
          [&](BillingCommand::Balance&) {
            return print_result(get_credit_balance(client), "get the credit balance");
          },
          [&](BillingAlertCommand& alert) { return run_alert(client, alert, prepared); },
          [&](BillingAutoTopupCommand& topup) { return run_auto_topup(client, topup); },
          [&](BillingCommand::Transactions& list) {
            return print_result(
                list_credit_transactions(client, {list.start_time, list.end_time}, list.page),
                "list credit transactions");
          },
          [&](BillingInvoiceCommand& invoice) { return run_invoice(client, invoice, prepared); },
          [&](BillingOrderCommand& order) { return run_order(client, order); },
          [&](BillingCommand::PaymentMethods&) {
            return print_result(list_payment_methods(client), "list payment methods");
          },
          [&](BillingSubscriptionCommand& subscription) {
            return run_subscription(client, subscription);
          },
      },
      command.command);
}

}  // namespace tessavorin

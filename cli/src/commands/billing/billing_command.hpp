#pragma once
// The `billing` command group: its definitions, its command values with the conversion from the
// parsed command line, and its handler.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/billing/common.hpp"
#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"

namespace tessavorin {

// The value of `billing alert`.
struct BillingAlertCommand {
  struct Get {};
  // Exactly one of the two level lists is non-empty (the command line's `AlertLevels` rule).
  struct Set {
    std::vector<std::int64_t> percent_used;
    std::vector<std::int64_t> tokens_remaining;
    std::vector<std::string> recipients;
    bool disabled = false;
  };
  struct Enable {};
  struct Disable {};
  struct Reset {};
  struct Events {
    PageArgs page;
  };
  std::variant<Get, Set, Enable, Disable, Reset, Events> command;
};

// The value of `billing auto-topup`.
struct BillingAutoTopupCommand {
  struct Get {};
  struct Attempts {
    PageArgs page;
  };
  std::variant<Get, Attempts> command;
};

// The value of `billing invoice details`.
struct BillingInvoiceDetailsCommand {
  struct Get {
    std::string invoice_id;
  };
  struct Set {
    std::string invoice_id;
    std::string invoice_type;  // "individual" or "business"
    std::string address;
    std::optional<std::string> name;
    std::optional<std::string> company_name;
    std::optional<std::string> tax_id;         // as typed, empty allowed
    std::optional<std::string> contact_email;  // as typed, empty allowed
  };
  std::variant<Get, Set> command;
};

// The value of `billing invoice`.
struct BillingInvoiceCommand {
  struct List {
    std::vector<std::string> statuses;
    PageArgs page;
  };
  struct Get {
    std::string invoice_id;
  };
  struct Pdf {
    std::string invoice_id;
    std::optional<std::string> output;  // a file, a directory, or "-" for standard output
    bool force = false;
  };
  std::variant<List, Get, Pdf, BillingInvoiceDetailsCommand> command;
};

// The value of `billing order`.
struct BillingOrderCommand {
  struct List {
    std::optional<std::string> kind;  // sent as `type`
    std::optional<std::string> status;
    PageArgs page;
  };
  struct Get {
    std::string order_id;
  };
  std::variant<List, Get> command;
};

// The value of `billing subscription`.
struct BillingSubscriptionCommand {
  struct Get {};
  struct PreviewChange {
    std::int64_t plan_id = 0;
  };
  std::variant<Get, PreviewChange> command;
};

// The value of `billing`. Texts are the parser's: ids trimmed, words as allowed.
struct BillingCommand {
  struct Balance {};
  struct Transactions {
    std::optional<std::int64_t> start_time;
    std::optional<std::int64_t> end_time;
    PageArgs page;
  };
  struct PaymentMethods {};
  std::variant<Balance, BillingAlertCommand, BillingAutoTopupCommand, Transactions,
               BillingInvoiceCommand, BillingOrderCommand, PaymentMethods,
               BillingSubscriptionCommand>
      command;
};

// The subcommands of `billing` with their arguments, for the root command's `billing` entry.
const args::Command& build_billing_commands();

// The `billing` level of a parse result.
args::Converted<BillingCommand> billing_command_from_arg_matches(const args::Matches& billing);
// The page options of a billing list.
PageArgs page_args_from_arg_matches(const args::Matches& level);

// Runs one `billing` command with the global `--profile` and `--base-url` values.
Result<void> run_billing_command(BillingCommand command, std::optional<std::string> profile,
                                 std::optional<std::string> base_url);

}  // namespace tessavorin

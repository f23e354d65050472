#pragma once
// Invoices and their buyer details: records and calls. The PDF download is the command's own
// (it decides where the file goes); its path is built here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/billing/common.hpp"
#include "api/billing/money.hpp"
#include "client/api_client.hpp"
#include "client/page.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// One invoice: the three amounts as Money; `order_id`, `invoice_pdf_url` and
// `hosted_invoice_url` print as null when absent.
inline constexpr record::Field kInvoiceFields[] = {
    record::required("invoice_id", record::kString),
    record::required("number", record::kString),
    record::required("status", record::kString),
    record::required("total", record::nested(kMoney)),
    record::required("subtotal", record::nested(kMoney)),
    record::required("tax", record::nested(kMoney)),
    record::required("created_at", record::kI64),
    record::optional("order_id", record::kString, record::Absent::Null),
    record::optional("invoice_pdf_url", record::kString, record::Absent::Null),
    record::optional("hosted_invoice_url", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kInvoice{"Invoice", kInvoiceFields, record::Unknown::Keep,
                                               false};

// The buyer details of one invoice: all eight members required and not null (empty texts are
// fine). `saved` false: nothing is saved and the texts are the service's suggestion.
inline constexpr record::Field kBillingDetailsFields[] = {
    record::required("invoice_id", record::kString),
    record::required("saved", record::kBool),
    record::required("invoice_type", record::kString),
    record::required("name", record::kString),
    record::required("company_name", record::kString),
    record::required("tax_id", record::kString),
    record::required("address", record::kString),
    record::required("contact_email", record::kString),
};
inline constexpr record::RecordSchema kBillingDetails{"BillingDetails", kBillingDetailsFields,
                                                      record::Unknown::Keep, false};

// The replacement of an invoice's buyer details; the service clears what it does not carry.
struct BillingDetailsUpdate {
  std::string invoice_type;  // "individual" or "business"
  std::string address;
  std::optional<std::string> name;
  std::optional<std::string> company_name;
  std::optional<std::string> tax_id;
  std::optional<std::string> contact_email;
};

// `invoice_type`, `address`, then each of the four others only when given.
record::Json billing_details_body(const BillingDetailsUpdate& update);

// "/admin/v1/billing/invoices/{id}" with the id as one encoded segment.
std::string invoice_path(std::string_view invoice_id);
// The invoice's PDF: its path and "/pdf".
std::string invoice_pdf_path(std::string_view invoice_id);

// One page of invoices: one `status` pair per status in the order given, then the page pair.
CoreResult<record::Json> list_invoices(const ApiClient& client,
                                       const std::vector<std::string>& statuses,
                                       const PageArgs& page);
CoreResult<record::Json> get_invoice(const ApiClient& client, std::string_view invoice_id);
// GET and PUT of the invoice's "/billing-details": the BillingDetails as the service holds them.
CoreResult<record::Json> get_billing_details(const ApiClient& client,
                                             std::string_view invoice_id);
CoreResult<record::Json> set_billing_details(const ApiClient& client,
                                             std::string_view invoice_id,
                                             const BillingDetailsUpdate& update);

}  // namespace tessavorin

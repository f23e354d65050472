/*
 * Builds the invoice paths and the buyer-details body, and lists, reads and replaces invoices and
 * their details. Every path starts from invoice_path, which encodes the id as one segment, so the
 * other path helpers only append a suffix. Reads go through get_and_decode. The replacement sends
 * its JSON body with send_json_body and decodes the reply as BillingDetails.
 */
#include "api/billing/invoices.hpp"

#include <fmt/format.h>

#include "api/common/calls.hpp"
#include "client/path.hpp"
#include "client/request.hpp"

namespace tessavorin {

namespace {

constexpr std::string_view kInvoicesPath = "/admin/v1/billing/invoices";

std::string billing_details_path(std::string_view invoice_id) {
  return invoice_path(invoice_id) + "/billing-details";
}

}  // namespace

record::Json billing_details_body(const BillingDetailsUpdate& update) {
  record::Json body = record::Json::object();
  // invoice_type and address are always sent, even when empty. A given optional text is sent even
  // if empty; an absent one is left out.
  body["invoice_type"] = update.invoice_type;
  body["address"] = update.address;
  if (update.name) body["name"] = *update.name;
  if (update.company_name) body["company_name"] = *update.company_name;
  if (update.tax_id) body["tax_id"] = *update.tax_id;
  if (update.contact_email) body["contact_email"] = *update.contact_email;
  return body;
}

std::string invoice_path(std::string_view invoice_id) {
  // The id is encoded as a single segment, so an id holding a slash stays one segment rather than
  // adding a path level.
  return fmt::format("{}/{}", kInvoicesPath, encode_path_segment(invoice_id));
}

std::string invoice_pdf_path(std::string_view invoice_id) {
  return invoice_path(invoice_id) + "/pdf";
}

CoreResult<record::Json> list_invoices(const ApiClient& client,
                                       const std::vector<std::string>& statuses,
                                       const PageArgs& page) {
  QueryPairs query;
  // Each status adds its own `status` pair ahead of the paging. An empty list sends no status
  // filter.
  for (const auto& status : statuses) query.emplace_back("status", status);
  append_page(query, page);
  return get_and_decode(client, kInvoicesPath, kPage<kInvoice>, query);
}

CoreResult<record::Json> get_invoice(const ApiClient& client, std::string_view invoice_id) {
  return get_and_decode(client, invoice_path(invoice_id), kInvoice);
}

CoreResult<record::Json> get_billing_details(const ApiClient& client,
                                             std::string_view invoice_id) {
  return get_and_decode(client, billing_details_path(invoice_id), kBillingDetails);
}

CoreResult<record::Json> set_billing_details(const ApiClient& client,
                                             std::string_view invoice_id,
                                             const BillingDetailsUpdate& update) {
  return send_json_body(client, Method::Put, billing_details_path(invoice_id), {},
                        billing_details_body(update), kBillingDetails);
}

}  // namespace tessavorin

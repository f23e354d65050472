/*
 * Builds the paths, query pairs and creation body for team invitations and passes them to the
 * shared call helpers, which send each request and decode the reply against kInvitation or a page
 * of it. Read and revoke both address one invitation through invitation_path.
 */
#include "api/invitations/invitations.hpp"

#include <fmt/format.h>

#include "api/common/calls.hpp"
#include "api/common/headers.hpp"
#include "client/page.hpp"
#include "client/paging.hpp"
#include "client/path.hpp"

namespace tessavorin {

namespace {

constexpr std::string_view kInvitationsPath = "/admin/v1/invitations";

}  // namespace

std::string invitation_path(std::string_view id) {
  return fmt::format("{}/{}", kInvitationsPath, encode_path_segment(id));
}

CoreResult<record::Json> list_invitations(const ApiClient& client,
                                          const InvitationListQuery& query) {
  QueryPairs pairs;
  // Paging pairs come first, then status, then one email pair per entry in the order given; an
  // empty emails list adds no pair.
  page_query(pairs, query.page_size, query.continuation_token);
  if (query.status) pairs.emplace_back("status", *query.status);
  for (const auto& email : query.emails) pairs.emplace_back("email", email);
  return get_and_decode(client, kInvitationsPath, kPage<kInvitation>, pairs);
}

CoreResult<record::Json> create_invitation(const ApiClient& client, std::string_view email,
                                           std::string_view role,
                                           const std::optional<std::string>& idempotency_key) {
  record::Json body = record::Json::object();
  // Email and role are copied into the body as given and are not checked here, so the service
  // decides what it accepts.
  body["email"] = std::string(email);
  body["role"] = std::string(role);
  return send_json_body(client, Method::Post, kInvitationsPath,
                        idempotency_header(idempotency_key), body, kInvitation);
}

CoreResult<record::Json> get_invitation(const ApiClient& client, std::string_view id) {
  return get_and_decode(client, invitation_path(id), kInvitation);
}

CoreResult<void> revoke_invitation(const ApiClient& client, std::string_view id,
                                   const std::optional<std::string>& idempotency_key) {
  // Revoking uses the same path as a read, with DELETE instead of GET.
  return api_delete(client, invitation_path(id), idempotency_header(idempotency_key));
}

}  // namespace tessavorin

#pragma once
// Permission rules (allow rules held by custom roles and single members, one per action), the
// catalog of resource types and actions that rules can name, and what the caller's own key may
// do: the records the service returns and the calls that read, create and delete them.
//
// A decoded record is already the printable value (`print_json_value`).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/api_client.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// One rule: what `rule list` pages hold and `rule create` returns.
inline constexpr record::Field kPermissionRuleFields[] = {
    record::required("rule_id", record::kString),
    record::required("subject_type", record::kString),
    record::required("subject_id", record::kString),
    record::required("resource", record::kString),
    record::required("action", record::kString),
    record::required("effect", record::kString),
    record::required("editable", record::kBool),
};
inline constexpr record::RecordSchema kPermissionRule{"PermissionRule", kPermissionRuleFields,
                                                      record::Unknown::Keep, false};

// What the caller may do: its role, its permissions and, per resource type, its reach.
inline constexpr record::Field kMyPermissionsFields[] = {
    record::required("role", record::kString),
    record::defaulted("permissions", record::array_of(record::Kind::String)),
    record::defaulted("scopes", record::array_of(record::Kind::Any)),
};
inline constexpr record::RecordSchema kMyPermissions{"MyPermissions", kMyPermissionsFields,
                                                     record::Unknown::Keep, false};

// One action of the catalog; `prerequisites` only when present (null counts as absent).
inline constexpr record::Field kCatalogActionFields[] = {
    record::required("action", record::kString),
    record::required("destructive", record::kBool),
    record::required("grantable", record::kBool),
    record::optional("prerequisites", record::array_of(record::Kind::Any)),
};
inline constexpr record::RecordSchema kCatalogAction{"CatalogAction", kCatalogActionFields,
                                                     record::Unknown::Keep, false};

inline constexpr record::Field kCatalogResourceTypeFields[] = {
    record::required("resource_type", record::kString),
    record::defaulted("actions", record::array_of(kCatalogAction)),
};
inline constexpr record::RecordSchema kCatalogResourceType{
    "CatalogResourceType", kCatalogResourceTypeFields, record::Unknown::Keep, false};

inline constexpr record::Field kPermissionCatalogFields[] = {
    record::defaulted("resource_types", record::array_of(kCatalogResourceType)),
};
inline constexpr record::RecordSchema kPermissionCatalog{
    "PermissionCatalog", kPermissionCatalogFields, record::Unknown::Keep, false};

// The reply of a rule creation: the rules made, one per action, and the service's count of the
// prerequisite rules it added.
inline constexpr record::Field kCreatedPermissionRulesFields[] = {
    record::defaulted("rules", record::array_of(kPermissionRule)),
    record::required("prerequisite_rule_count", record::kI64),
};
inline constexpr record::RecordSchema kCreatedPermissionRules{
    "CreatedPermissionRules", kCreatedPermissionRulesFields, record::Unknown::Keep, false};

// Filters and paging of `list_permission_rules`, each sent only when given, in this order.
struct PermissionRuleQuery {
  std::optional<std::string> subject_type;  // "role" or "member"
  std::optional<std::string> subject_id;
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> continuation_token;
};

// The body of a rule creation, in this member order; `auto_grant_prerequisites` is sent only
// when true.
struct PermissionRuleCreate {
  std::string subject_type;  // "role" or "member"
  std::string subject_id;
  std::string resource;
  std::vector<std::string> actions;
  bool auto_grant_prerequisites = false;
  std::string reason;
};

// None of these calls adds a context of its own; the command names the operation.

CoreResult<record::Json> get_my_permissions(const ApiClient& client);
// The whole catalog, or only what can be granted to an access group (`grantable_to`).
CoreResult<record::Json> get_permission_catalog(const ApiClient& client, bool access_group_only);
// One page of rules (`Page` of `PermissionRule`).
CoreResult<record::Json> list_permission_rules(const ApiClient& client,
                                               const PermissionRuleQuery& query);
CoreResult<record::Json> create_permission_rules(const ApiClient& client,
                                                 const PermissionRuleCreate& create,
                                                 const std::optional<std::string>& idempotency_key);
// DELETE of one rule, the reason as the query pair `reason` when given; the reply is dropped.
CoreResult<void> delete_permission_rule(const ApiClient& client, std::string_view rule_id,
                                        const std::optional<std::string>& reason,
                                        const std::optional<std::string>& idempotency_key);

}  // namespace tessavorin

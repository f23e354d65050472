#pragma once
// Access scopes, shared by the scope commands of roles, access groups and members: the entry
// record of a scope reply, the replacement a scope-set command sends, and the ETag that a scope
// read hands to the next write.
//
// A scope says per resource type whether its holders reach every instance (mode "all") or only
// the listed ones (mode "instances"). Reading one:
//
//   inline constexpr record::Field kThingScopeFields[] = {
//       record::required("thing_id", record::kString),
//       kScopesField,
//   };
//   auto read = TRY(get_with_etag(client, path, kThingScope));   // record and ETag header
//
// Replacing one: the handler validates the user's entries offline (tree/scope_set), then
// sends them with `put_access_scope`.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/api_client.hpp"
#include "client/request.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// One resource type's entry of a scope reply: `resource_type` and `mode` (texts as received),
// `available_actions` and `instances` only when present (null counts as absent), then unknown
// members sorted by key. Instances are kept as the JSON values received, their object members
// sorted at every depth.
inline constexpr record::Field kAccessScopeEntryFields[] = {
    record::required("resource_type", record::kString),
    record::required("mode", record::kString),
    record::optional("available_actions", record::array_of(record::Kind::String)),
    record::optional("instances", record::array_of(record::Kind::Any)),
};
inline constexpr record::RecordSchema kAccessScopeEntry{"AccessScopeEntry", kAccessScopeEntryFields,
                                                        record::Unknown::Keep, false};

// The value of a `scopes` member: an array of entry objects, in the order received.
inline constexpr record::Type kAccessScopeEntries = record::array_of(kAccessScopeEntry);

// The `scopes` member of a scope record: absent reads as an empty list, null is refused.
inline constexpr record::Field kScopesField = record::defaulted("scopes", kAccessScopeEntries);

// One instance of a replacement entry. `shadowed_actions` (actions the role no longer grants,
// as a scope read reports them) has pruned `actions` already and is never sent.
struct ScopeInstanceInput {
  std::string id;
  std::optional<std::string> workspace_id;
  std::optional<std::vector<std::string>> actions;
  std::optional<bool> via_permission_level;
  std::optional<std::vector<std::string>> shadowed_actions;
};

// One entry of a replacement: the resource type it replaces, "all" or "instances", and the
// instances (absent when the input had none or null; sent when present, even empty).
struct ScopeEntryInput {
  std::string resource_type;
  std::string mode;
  std::optional<std::vector<ScopeInstanceInput>> instances;
};

// The body of a scope replacement: the audit reason exactly as typed, and the checked entries
// in input order.
struct AccessScopeUpdate {
  std::string reason;
  std::vector<ScopeEntryInput> scopes;
};

// The compact body: {"reason", "scopes": [{"resource_type", "mode", "instances"?: [{"id",
// "workspace_id"?, "actions"?, "via_permission_level"?}]}]}; absent members are left out.
record::Json scope_set_body(const AccessScopeUpdate& update);

// A decoded record with the reply's ETag header, as received, quotes included (the first one;
// nullopt when the reply had none, or when the value holds a byte other than TAB and printable
// ASCII, which could neither be shown nor typed back).
struct RecordWithEtag {
  record::Json record;
  std::optional<std::string> etag;
};

// GET of a record whose ETag guards a later write: the header is taken from the reply's head,
// then the envelope is judged and `data` decoded against the table.
CoreResult<RecordWithEtag> get_with_etag(const ApiClient& client, std::string_view path,
                                         const record::RecordSchema& schema);

// PUT of a scope replacement, with "If-Match" when given; decodes the reply's `data` against
// the scope record's table. A stale If-Match comes back as the service's 412 error.
CoreResult<record::Json> put_access_scope(const ApiClient& client, std::string_view path,
                                          const AccessScopeUpdate& update,
                                          const std::optional<std::string>& if_match,
                                          const record::RecordSchema& schema);

}  // namespace tessavorin

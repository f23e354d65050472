/*
 * Maps an access Target to its API path and enforces which kinds may carry `--workspace`.
 * kCollections is indexed by the enum's numeric value, so its order must follow ResourceKind; the
 * static_assert checks only the count. Binding kinds nest their collection under an encoded
 * workspace segment.
 */
#include "commands/access/target.hpp"

#include <array>
#include <string_view>

#include <fmt/format.h>

#include "api/access/access.hpp"
#include "client/path.hpp"

namespace tessavorin {

namespace {

// The collection of each kind, in ResourceKind order; for the binding kinds the collection
// under the workspace.
constexpr std::array<std::string_view, 10> kCollections = {
    "workspaces",     "projects",       "actors", "agents", "boundaries",
    "db-connections", "db-datasources", "skills", "actors", "agents",
};
static_assert(kCollections.size() == possible_values<ResourceKind>().size());

}  // namespace

bool is_binding_kind(ResourceKind kind) {
  return kind == ResourceKind::WorkspaceActor || kind == ResourceKind::WorkspaceAgent;
}

Result<void> check_workspace_rule(const Target& target) {
  // No `--workspace` always passes; project and the two binding kinds accept one.
  if (!target.workspace || target.kind == ResourceKind::Project || is_binding_kind(target.kind)) {
    return {};
  }
  return failf("{} takes no --workspace; only project, workspace-actor and workspace-agent do",
               value_name(target.kind));
}

std::string access_resource_path(const Target& target) {
  // Example: DbConnection has value 5, which selects "db-connections".
  const auto collection = kCollections[static_cast<std::size_t>(target.kind)];
  const auto id = encode_path_segment(target.id);
  if (is_binding_kind(target.kind)) {
    // Example: workspace-actor with id "a1" and workspace "w1" gives kAccessPath followed by
    // "/workspaces/w1/actors/a1".
    return fmt::format("{}/workspaces/{}/{}/{}", kAccessPath,
                       encode_path_segment(target.workspace.value_or("")), collection, id);
  }
  return fmt::format("{}/{}/{}", kAccessPath, collection, id);
}

}  // namespace tessavorin

#pragma once
// Where an access target lives in the API, and which kinds take `--workspace`.
//
//   workspace, project, actor, agent, boundary,   /admin/v1/access/{collection}/{id}
//   db-connection, db-datasource, skill
//   workspace-actor, workspace-agent              /admin/v1/access/workspaces/{ws}/actors|agents/{id}
//
// Only project (which sends it as `workspace_id` on writes) and the two binding kinds (whose
// path needs it) accept `--workspace`.

#include <string>

#include "commands/access/access_command.hpp"
#include "support/error.hpp"

namespace tessavorin {

// A binding kind: its path needs a workspace, by default the remembered one.
bool is_binding_kind(ResourceKind kind);

// Refuses `--workspace` on a kind that takes none: "{kind} takes no --workspace; only project,
// workspace-actor and workspace-agent do".
Result<void> check_workspace_rule(const Target& target);

// The instance's access path R, every id encoded as one segment. `workspace` is read only for
// the binding kinds (an absent one gives an empty segment, which the path guard refuses).
std::string access_resource_path(const Target& target);

}  // namespace tessavorin

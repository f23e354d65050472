// The owner rule of the scoped `fact` subcommands.

#include <utility>

#include "commands/fact/fact_command.hpp"

namespace tessavorin {

Result<ScopedOwner> require_one_memory_owner(ScopeArgs scope) {
  // Each given option counts 1. Zero is refused and so is more than one, so exactly one reaches
  // the branch below.
  const int given = static_cast<int>(scope.actor.has_value()) +
                    static_cast<int>(scope.project.has_value()) +
                    static_cast<int>(scope.agent.has_value());
  if (given == 0) {
    return fail(
        "a scope is required: --actor <id> for an actor's memory, --project <id> for a "
        "project's, --agent <id> for an agent's");
  }
  if (given > 1) {
    return fail(
        "memory belongs to exactly one scope; pass one of --actor / --project / --agent, not "
        "several");
  }
  // The branches are tried in order actor, project, agent. The final else is the agent because
  // exactly one option is set. The workspace passes through unchecked.
  MemoryScope owner;
  if (scope.actor) {
    owner = {MemoryOwnerKind::Actor, std::move(*scope.actor)};
  } else if (scope.project) {
    owner = {MemoryOwnerKind::Project, std::move(*scope.project)};
  } else {
    owner = {MemoryOwnerKind::Agent, std::move(*scope.agent)};
  }
  return ScopedOwner{std::move(scope.workspace), std::move(owner)};
}

}  // namespace tessavorin

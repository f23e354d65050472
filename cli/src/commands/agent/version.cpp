// `run_agent_version_command`: an agent's numbered configuration versions. A new version can
// start from an existing one, which the configuration file and the flags then override key by
// key.

#include <cstdint>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/agents/agents.hpp"
#include "commands/agent/agent_command.hpp"
#include "commands/agent/config_file.hpp"
#include "output/json_output.hpp"
#include "support/overloaded.hpp"

namespace tessavorin {

namespace {

// The members of a version that describe the stored version rather than a configuration.
constexpr std::string_view kVersionOwnMembers[] = {"version", "agent_id", "created_at"};

// The number of the version `--from-version` names.
Result<std::uint64_t> base_version_number(const ApiClient& client, const std::string& id,
                                          const VersionSelector& selector) {
  if (selector.kind == VersionSelector::Kind::Number) return selector.number;
  const auto agent =
      TRY(with_context(get_agent_by_id(client, id),
                       fmt::format("look up agent `{}` for --from-version latest", id)));
  if (auto latest = record::get_u64(agent, "latest_version")) return *latest;
  if (auto current = record::get_u64(agent, "version")) return *current;
  return failf("agent `{}` has no versions yet; drop --from-version or create one first", id);
}

// The configuration of an existing version as the start of a new one.
Result<record::Json> base_configuration(const ApiClient& client, const std::string& id,
                                        const std::optional<VersionSelector>& selector) {
  if (!selector) return record::Json::object();
  const auto number = TRY(base_version_number(client, id, *selector));
  auto base = TRY(with_context(
      get_agent_version(client, id, number),
      fmt::format("fetch version {} of agent `{}` for --from-version", number, id)));
  for (auto member : kVersionOwnMembers) base.erase(std::string(member));
  return base;
}

Result<void> create_version(const ApiClient& client, AgentVersionCommand::Create& create) {
  auto body = TRY(base_configuration(client, create.id, create.from_version));
  const auto file = TRY(read_agent_config_file(create.config));
  for (auto it = file.begin(); it != file.end(); ++it) body[it.key()] = *it;
  set_config_field(body, "model", create.model);
  set_config_field(body, "system_prompt", create.system_prompt);
  return print_result(create_agent_version(client, create.id, std::move(body)),
                      fmt::format("create version for agent `{}`", create.id));
}

}  // namespace

Result<void> run_agent_version_command(const ApiClient& client, AgentVersionCommand command) {
  return std::visit(
      Overloaded{
          [&](AgentVersionCommand::Create& create) { return create_version(client, create); },
          [&](AgentVersionCommand::List& list) -> Result<void> {
            return print_result(
                list_agent_versions(client, list.id, list.page_size, list.continuation_token),
                fmt::format("list versions of agent `{}`", list.id));
          },
          [&](AgentVersionCommand::Get& get) -> Result<void> {
            return print_result(get_agent_version(client, get.id, get.version),
                                fmt::format("get version {} of agent `{}`", get.version, get.id));
          },
      },
      command.command);
}

}  // namespace tessavorin

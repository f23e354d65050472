// `run_agent_command`: the client set-up every `agent` subcommand starts with, the workspace of
// the subcommands that act on a bound agent, then the subcommand itself.

#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/agents/a2a/error.hpp"
#include "api/agents/agents.hpp"
#include "api/common/calls.hpp"
#include "commands/agent/agent_command.hpp"
#include "commands/agent/config_file.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "support/overloaded.hpp"

namespace tessavorin {

namespace {

// The workspace option of the subcommands that act on a bound agent; none for the others.
const std::optional<std::string>* workspace_option(const AgentCommand& command) {
  // Each branch returns the address of the option inside `command`, so the pointer stays valid
  // only while `command` does. The generic branch states its return type so every branch of the
  // visit yields the same pointer type. It catches every alternative not listed above, such as
  // List, Create or Version, and those get null.
  return std::visit(
      Overloaded{
          [](const AgentCommand::Bind& c) { return &c.target.workspace; },
          [](const AgentCommand::Unbind& c) { return &c.target.workspace; },
          [](const AgentCommand::Card& c) { return &c.target.workspace; },
          [](const AgentCommand::Bindings& c) { return &c.workspace; },
          [](const AgentCommand::Send& c) { return &c.args.workspace; },
          [](const AgentCommand::Task& c) { return &c.task.workspace(); },
          [](const auto&) -> const std::optional<std::string>* { return nullptr; },
      },
      command.command);
}

// Reads the card from the well-known path under the agent's base path in the workspace and prints
// it as JSON. A failed request returns through TRY before anything is written.
Result<void> fetch_agent_card(const ApiClient& client, const std::string& workspace,
                              const std::string& agent) {
  // Not print_result: the card comes from an agent-to-agent endpoint, whose failures are
  // reported in their own form.
  const auto card = TRY(with_a2a_context(
      api_get_value(client, agent_base_path(workspace, agent) + "/.well-known/agent-card.json"),
      fmt::format("get agent card of `{}` in workspace `{}`", agent, workspace)));
  return print_json_value(card);
}

// The config file is read first so that each flag applied after it can replace the matching key.
// The name and custom_id checks run only after both sources are merged, so either value may come
// from the file or from a flag. Each check is given the key and the spelling used on the command
// line.
Result<record::Json> create_body(const AgentCommand::Create& create) {
  auto config = TRY(read_agent_config_file(create.config));
  set_config_field(config, "name", create.name);
  set_config_field(config, "custom_id", create.custom_id);
  set_config_field(config, "description", create.description);
  set_config_field(config, "model", create.model);
  set_config_field(config, "system_prompt", create.system_prompt);
  TRY(require_config_field(config, "name", "name"));
  TRY(require_config_field(config, "custom_id", "custom-id"));
  return config;
}

// Unlike create, no field is required here. A merged body with no keys at all is refused, so an
// update never sends an empty object. The rejection check runs on the merged body, so it sees keys
// from the file as well as from the flags.
Result<record::Json> update_body(const AgentCommand::Update& update) {
  auto config = TRY(read_agent_config_file(update.config));
  set_config_field(config, "name", update.name);
  set_config_field(config, "description", update.description);
  TRY(reject_config_fields_on_update(config));
  if (config.empty()) {
    return fail(
        "nothing to update; pass --name, --description, or a --config file setting `metadata`");
  }
  return config;
}

}  // namespace

// The profile and base URL are moved into the client set-up, which every subcommand needs. A
// failure there ends the command before any subcommand runs.
Result<void> run_agent_command(AgentCommand command, std::optional<std::string> profile,
                               std::optional<std::string> base_url) {
  const auto setup =
      TRY(client_and_credentials_from_profile(std::move(profile), std::move(base_url)));
  const ApiClient& client = setup.client;
  std::string workspace;
  // Only subcommands that act on a bound agent resolve a workspace here, so a bad or missing
  // workspace fails before any request. For the others `workspace` stays empty, and their branches
  // never read it.
  if (const auto* option = workspace_option(command)) {
    workspace = TRY(setup.workspace(*option));
  }

  // The variant is visited as non-const so that branches such as Fork, Version, Send and Task can
  // move their members out instead of copying them.
  return std::visit(
      Overloaded{
          [&](AgentCommand::List& list) -> Result<void> {
            return print_result(list_agents(client, list.options), "list agents");
          },
          [&](AgentCommand::Create& create) -> Result<void> {
            auto body = TRY(create_body(create));
            return print_result(create_agent(client, std::move(body)), "create agent");
          },
          [&](AgentCommand::Get& get) -> Result<void> {
            // `by_custom_id` decides whether `id` is looked up as the custom id or as the agent
            // id.
            if (get.by_custom_id) {
              return print_result(get_agent_by_custom_id(client, get.id), "get agent by custom_id");
            }
            return print_result(get_agent_by_id(client, get.id), "get agent");
          },
          [&](AgentCommand::Update& update) -> Result<void> {
            auto body = TRY(update_body(update));
            return print_result(update_agent(client, update.id, std::move(body)), "update agent");
          },
          [&](AgentCommand::Delete& del) -> Result<void> {
            // A delete returns no value to print, so with_context replaces print_result. The
            // confirmation line is written only after the call succeeded.
            TRY(with_context(delete_agent(client, del.id), "delete agent"));
            return write_stdout(
                fmt::format("Deleted agent `{}` and all of its versions and bindings\n", del.id));
          },
          [&](AgentCommand::Fork& fork) -> Result<void> {
            // Only custom_id, name and metadata are moved out. `fork.id` is still read below for
            // the request and for the error context.
            const AgentFork body{std::move(fork.custom_id), std::move(fork.name),
                                 std::move(fork.metadata)};
            return print_result(fork_agent(client, fork.id, body),
                                fmt::format("fork agent `{}`", fork.id));
          },
          [&](AgentCommand::Version& version) -> Result<void> {
            return run_agent_version_command(client, std::move(version.version));
          },
          [&](AgentCommand::Bind& bind) -> Result<void> {
            const auto& agent = bind.target.agent_id;
            // `workspace` was resolved before the dispatch, so the same name appears in the
            // request and in the error context.
            return print_result(bind_agent(client, workspace, agent),
                                fmt::format("bind agent `{}` to workspace `{}`", agent, workspace));
          },
          [&](AgentCommand::Unbind& unbind) -> Result<void> {
            const auto& agent = unbind.target.agent_id;
            // As with delete, there is nothing to print, so success is reported with a fixed line
            // on standard output.
            TRY(with_context(
                unbind_agent(client, workspace, agent),
                fmt::format("unbind agent `{}` from workspace `{}`", agent, workspace)));
            return write_stdout(
                fmt::format("Unbound agent `{}` from workspace `{}`\n", agent, workspace));
          },
          [&](AgentCommand::Bindings& bindings) -> Result<void> {
            // `workspace` here comes from the Bindings command's own option, not from an agent
            // target.
            return print_result(list_workspace_agents(client, workspace, bindings.options),
                                fmt::format("list agents bound to workspace `{}`", workspace));
          },
          [&](AgentCommand::Card& card) -> Result<void> {
            // Failures here are reported in the agent-to-agent form; see fetch_agent_card.
            return fetch_agent_card(client, workspace, card.target.agent_id);
          },
          [&](AgentCommand::Send& send) -> Result<void> {
            return run_agent_send(client, workspace, std::move(send.args));
          },
          [&](AgentCommand::Task& task) -> Result<void> {
            // The task subcommand is moved out and handed over together with the workspace already
            // resolved.
            return run_agent_task_command(client, workspace, std::move(task.task));
          },
      },
      command.command);
}

}  // namespace tessavorin

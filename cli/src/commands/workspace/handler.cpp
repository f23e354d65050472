// `run_workspace_command`: the workspace subcommands and the workspace remembered per profile.

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "api/common/body.hpp"
#include "api/workspaces/workspaces.hpp"
#include "client/request.hpp"
#include "commands/workspace/workspace_command.hpp"
#include "config/files.hpp"
#include "config/login.hpp"
#include "config/paths.hpp"
#include "config/resolution.hpp"
#include "interactive/tty.hpp"
#include "output/json_output.hpp"

namespace tessavorin {

namespace {

using record::Json;

// The custom id that marks the team's default workspace, which other services look up.
constexpr std::string_view kDefaultWorkspaceCustomId = "_sys_default_workspace";
// How many workspaces `use` offers to choose from: the first page only.
constexpr std::uint32_t kPickPageSize = 50;

// Appends a newline and passes on any stdout write failure.
Result<void> print_line(std::string_view text) { return write_stdout(fmt::format("{}\n", text)); }

// Yields an empty string when get_string finds nothing, so labels and messages are still built for
// a record without that member.
std::string text_member(const Json& record, std::string_view name) {
  return std::string(record::get_string(record, name).value_or(""));
}

// The profile a command without credentials acts on: `--profile` as given, else the active
// profile of config.toml, else "default". Whether the profile exists is not checked.
Result<std::string> resolve_profile_name(const std::filesystem::path& config_file,
                                         const std::optional<std::string>& profile) {
  // An explicit `--profile` is returned without reading config.toml, so the file matters only when
  // no profile is given.
  if (profile) return *profile;
  auto config = TRY(with_context(load_file_config(config_file), "read local config"));
  return config.active_profile.value_or("default");
}

// Lets the user choose one workspace of the first page; a single one is taken without asking.
Result<Json> pick_workspace(const ApiClient& client) {
  // Fetches only the first page, at most 50 and unfiltered. Workspaces beyond it cannot be chosen
  // here.
  auto page = TRY(with_context(list_workspaces(client, WorkspaceListQuery{kPickPageSize, {}, {}}),
                               "list workspaces to choose from"));
  const Json& items = page.at("items");
  // An empty list fails with a hint on creating a workspace rather than opening an empty menu.
  if (items.empty()) {
    return fail(
        "no workspaces found for this account\n"
        "create one first: tessavorin workspace create --name \"My Workspace\" --custom-id "
        "my-ws-001");
  }
  // With one workspace there is nothing to choose, so it is announced and returned with no prompt.
  if (items.size() == 1) {
    TRY(print_line(fmt::format("only one workspace available: {} ({})", text_member(items[0], "name"),
                               text_member(items[0], "id"))));
    return items[0];
  }
  // Labels follow the order of `items`, as `name (id)`, so the index that prompt_select returns
  // picks the same element of `items`.
  std::vector<std::string> labels;
  labels.reserve(items.size());
  for (const Json& item : items) {
    labels.push_back(fmt::format("{} ({})", text_member(item, "name"), text_member(item, "id")));
  }
  const std::size_t chosen = TRY(prompt_select("Select a workspace", labels));
  return items[chosen];
}

// Removes the deleted workspace from every profile that remembers it, in order of profile
// name. Returns the profiles cleared.
Result<std::vector<std::string>> forget_deleted_workspace(const ConfigPaths& paths,
                                                          std::string_view id) {
  // The config is read once and profiles are cleared one at a time. A failure part way leaves the
  // earlier ones cleared and returns an error naming the failing profile.
  auto config = TRY(with_context(load_file_config(paths.config_file), "read local config"));
  std::vector<std::string> cleared;
  for (const auto& [name, entry] : config.profiles) {
    // Only profiles that remember exactly this id are cleared. Those with another workspace, or
    // none, are left alone.
    if (entry.workspace != id) continue;
    TRY(with_context(clear_profile_workspace(paths, name),
                     fmt::format("forget the deleted workspace on profile `{}`", name)));
    cleared.push_back(name);
  }
  return cleared;
}

Result<void> remember_workspace(const ConfigPaths& paths, const std::string& profile,
                                const std::string& id) {
  // Load, modify, save. If the profile has no entry yet, `operator[]` creates one before the whole
  // config is written back.
  auto config = TRY(load_file_config(paths.config_file));
  config.profiles[profile].workspace = id;
  TRY(save_file_config(paths, config));
  return {};
}

Result<void> run_list(const ApiClient& client, const WorkspaceCommand::List& list) {
  return print_result(
      list_workspaces(client,
                      WorkspaceListQuery{list.page_size, list.continuation_token, list.name_fuzzy}),
      "list workspaces");
}

Result<void> run_create(const ApiClient& client, const WorkspaceCommand::Create& create) {
  // name and custom_id are always in the body. description is added only when given, so an omitted
  // one is not sent as empty.
  Json body = Json::object();
  body["name"] = create.name;
  body["custom_id"] = create.custom_id;
  if (create.description) body["description"] = *create.description;
  return print_result(
      [&]() -> CoreResult<Json> {
        // POSTs to the fixed collection path, then sends and decodes. A failure in either step
        // ends the lambda, and print_result reports it under `create workspace`.
        auto request = TRY(api_post(client, "/api/v3/workspaces", body));
        return send_and_decode_workspace(client, std::move(request));
      }(),
      "create workspace");
}

Result<void> run_get(const ApiClient& client, const WorkspaceCommand::Get& get) {
  if (get.by_custom_id) {
    return print_result(get_workspace_by_custom_id(client, get.id), "get workspace by custom_id");
  }
  return print_result(get_workspace(client, get.id), "get workspace");
}

Result<void> run_update(const ApiClient& client, const WorkspaceCommand::Update& update) {
  Json body = Json::object();
  // Only the fields given go into the body, so an omitted one is not sent. An empty description is
  // still sent.
  if (update.name) body["name"] = *update.name;
  if (update.description) body["description"] = *update.description;
  // The metadata map goes in whole; the `update` help says it replaces the stored map.
  if (update.metadata) write_string_metadata_field(body, *update.metadata);
  return print_result(
      [&]() -> CoreResult<Json> {
        auto request = TRY(api_request(client, Method::Patch, workspace_path(update.id)));
        request.json(body);
        return send_and_decode_workspace(client, std::move(request));
      }(),
      fmt::format("update workspace `{}`", update.id));
}

Result<void> run_delete(const ApiClient& client, const ConfigPaths& paths,
                        const WorkspaceCommand::Delete& del) {
  // The workspace is read first, so both refusals below are judged against its current state, and
  // nothing is deleted when either one fails.
  auto workspace = TRY(with_context(get_workspace(client, del.id),
                                    fmt::format("read workspace `{}` to confirm against", del.id)));
  // The default workspace is refused whatever `--confirm` says, because this check comes before
  // the name comparison.
  if (record::get_string(workspace, "custom_id") == kDefaultWorkspaceCustomId) {
    return failf(
        "refusing to delete `{}`: it is the team's default workspace (custom_id {}), which other "
        "services look up",
        del.id, kDefaultWorkspaceCustomId);
  }
  const std::string name = text_member(workspace, "name");
  // Exact comparison with the current name. A missing name reads as empty, which the confirm
  // parser never lets through.
  if (del.confirm != name) {
    return failf("refusing to delete `{}`: --confirm {} does not match its name {}", del.id,
                 debug_quote(del.confirm), debug_quote(name));
  }
  // Nothing is printed and config.toml is not touched unless the delete succeeded.
  TRY(with_delete_workspace_context(delete_workspace(client, del.id), del.id));
  TRY(print_line(fmt::format("Deleted workspace `{}` ({})", del.id, name)));
  // The workspace is gone on the server whatever happens here.
  const auto cleared = TRY(forget_deleted_workspace(paths, del.id));
  for (const auto& profile : cleared) {
    TRY(print_line(fmt::format("profile `{}` no longer remembers it", profile)));
  }
  return {};
}

Result<void> run_use(const ApiClient& client, const ConfigPaths& paths, const std::string& profile,
                     const WorkspaceCommand::Use& use) {
  Json workspace;
  // A given id is checked against the service before it is stored, so an unknown id fails without
  // changing config.toml.
  if (use.id) {
    workspace = TRY(with_context(
        get_workspace(client, *use.id),
        fmt::format("look up workspace `{}` before remembering it", *use.id)));
  } else {
    workspace = TRY(pick_workspace(client));
  }
  // The id stored is the one from the reply, not the typed text.
  const std::string id = text_member(workspace, "id");
  // `profile` is the one that resolve_credentials settled on, so the choice lands on the profile
  // whose key was used.
  TRY(with_context(remember_workspace(paths, profile, id), "remember the chosen workspace"));
  return print_line(
      fmt::format("profile `{}` now uses {} ({})", profile, text_member(workspace, "name"), id));
}

// Builds no API client. It only edits config.toml for the resolved profile.
Result<void> run_clear(const ConfigPaths& paths, const std::optional<std::string>& profile_arg) {
  const auto profile = TRY(resolve_profile_name(paths.config_file, profile_arg));
  TRY(with_context(clear_profile_workspace(paths, profile), "clear the remembered workspace"));
  return print_line(fmt::format("profile `{}` no longer remembers a workspace", profile));
}

Result<void> run_current(const ConfigPaths& paths, const std::optional<std::string>& profile_arg) {
  const auto profile = TRY(resolve_profile_name(paths.config_file, profile_arg));
  const auto found = TRY(with_context(resolve_workspace(paths.config_file, profile, std::nullopt),
                                      "resolve the current workspace"));
  // Having no workspace is not an error: it prints how to pick one and succeeds.
  if (!found) {
    return write_stdout(fmt::format(
        "no workspace set for profile `{}`\npick one with: tessavorin workspace use\n", profile));
  }
  return print_line(fmt::format("{} (from {})", found->id, to_string(found->source)));
}

}  // namespace

Result<void> run_workspace_command(WorkspaceCommand command, std::optional<std::string> profile,
                                   std::optional<std::string> base_url) {
  using W = WorkspaceCommand;
  // Resolved first because `use`, `delete`, `current` and `use --clear` all read or write
  // config.toml.
  const auto paths = TRY(with_context(config_paths(), "resolve Tessavorin config paths"));

  // Commands that need no credentials, and the local check, come before any file is read.
  if (const auto* update = std::get_if<W::Update>(&command.command)) {
    // A field-less update is refused before any credentials or config file is read, so it fails
    // the same way logged in or not.
    if (!update->name && !update->description && !update->metadata) {
      return fail("nothing to update; pass --name, --description or --metadata");
    }
  }
  // `use --clear` and `current` return here without resolving credentials or building a client.
  if (const auto* use = std::get_if<W::Use>(&command.command); use && use->clear) {
    return run_clear(paths, profile);
  }
  if (std::holds_alternative<W::Current>(command.command)) return run_current(paths, profile);

  // Every remaining subcommand calls the service with the resolved base URL and API key.
  const auto credentials = TRY(
      with_context(resolve_credentials(paths, profile, base_url), "resolve API credentials"));
  const auto client = TRY(with_context(
      build_api_client(credentials.base_url, credentials.api_key), "build API client"));

  return std::visit(
      [&](const auto& value) -> Result<void> {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, W::List>) {
          return run_list(client, value);
        } else if constexpr (std::is_same_v<T, W::Create>) {
          return run_create(client, value);
        } else if constexpr (std::is_same_v<T, W::Get>) {
          return run_get(client, value);
        } else if constexpr (std::is_same_v<T, W::Update>) {
          return run_update(client, value);
        } else if constexpr (std::is_same_v<T, W::Delete>) {
          return run_delete(client, paths, value);
        } else if constexpr (std::is_same_v<T, W::Use>) {
          // Stores on credentials.profile, the profile the key came from, not on the raw
          // `--profile` value.
          return run_use(client, paths, credentials.profile, value);
        } else {
          // Only `Current` reaches this branch, and it has already returned above.
          return {};  // `current` ran above
        }
      },
      command.command);
}

}  // namespace tessavorin

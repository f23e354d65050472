// `run_integration_command`: local limits and the bot credentials first, then one client
// set-up, then the request of the subcommand and its output; `--wait` polls afterwards.

#include <string>
#include <utility>

#include <fmt/format.h>

#include "commands/integration/integration_command.hpp"
#include "commands/integration/wait.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "output/notes.hpp"
#include "support/core_error.hpp"
#include "support/overloaded.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

// The name limit is counted in characters by `text::char_count`, but each dataset id below in
// bytes with `size()`: an id of 100 two-byte characters is 200 bytes and fails the 128 limit,
// while a 200-character name passes the 255 limit.
constexpr std::size_t kMaxNameChars = 255;
constexpr std::size_t kMaxDatasetIdBytes = 128;
constexpr std::size_t kMaxDatasets = 64;

// A repeatable list that was not given is left alone; `clear` sends an empty one.
std::optional<std::vector<std::string>> replacement(std::vector<std::string>& given, bool clear) {
  // `clear` is checked first, so any given values are ignored when it is set, and the result is an
  // empty list rather than nullopt.
  if (clear) return std::vector<std::string>{};
  // An empty list stands for "not given" and becomes nullopt; otherwise the caller's vector is
  // moved out, so that command field must not be read again.
  if (given.empty()) return std::nullopt;
  return std::move(given);
}

std::optional<IntegrationSettings> settings_from(std::optional<std::string>& card_template_id) {
  // Presence alone decides: an empty template id still yields settings, because the text is kept
  // as typed and only the optional is tested.
  if (!card_template_id) return std::nullopt;
  return IntegrationSettings{std::move(card_template_id)};
}

// Everything `create` needs before the configuration is read: limits, then the credentials.
Result<NewIntegration> prepare_create(IntegrationCommand::Create& c) {
  // A limit failure returns before any credentials source is read, so a bad `--name` fails without
  // reading stdin, a file or an environment variable.
  TRY(check_integration_limits(c.name, c.datasets));
  auto credentials = TRY(read_bot_credentials(c.credentials_source));
  // No source given is a failure only for create; update accepts it.
  if (!credentials) {
    return fail(
        "the bot's credentials are needed\n"
        "pass them as a JSON object with --credentials-env <VAR>, --credentials-stdin, or "
        "--credentials-file <PATH>\n"
        "(there is no --credentials flag: a value there would be saved in shell history)");
  }
  // The channel check runs before `c.channel` is moved into the body below.
  TRY(check_create_credentials(c.channel, *credentials));
  NewIntegration body;
  body.channel = std::move(c.channel);
  body.fields.name = std::move(c.name);
  body.fields.agent_id = std::move(c.agent);
  body.fields.read_write_project_id = std::move(c.read_write_project);
  // Create passes `false`, so an empty list is left as nullopt rather than becoming an empty list.
  body.fields.read_only_project_ids = replacement(c.read_only_projects, false);
  body.fields.dataset_ids = replacement(c.datasets, false);
  body.fields.daily_message_limit = c.daily_message_limit;
  body.fields.settings = settings_from(c.card_template_id);
  body.credentials = std::move(*credentials);
  return body;
}

// Everything `update` needs before the configuration is read: limits, the credentials, then
// the tests that the update changes something and that a wait has a reconnection to follow.
Result<IntegrationUpdate> prepare_update(IntegrationCommand::Update& u) {
  // An absent name is checked as the empty text, which always passes the name limit, so then only
  // the dataset checks can fail.
  TRY(check_integration_limits(u.name.value_or(""), u.datasets));
  auto credentials = TRY(read_bot_credentials(u.credentials_source));
  // Only given credentials are checked; none is not an error here.
  if (credentials) TRY(check_update_credentials(*credentials));
  IntegrationUpdate body;
  body.fields.name = std::move(u.name);
  body.fields.agent_id = std::move(u.agent);
  body.fields.read_write_project_id = std::move(u.read_write_project);
  body.fields.read_only_project_ids = replacement(u.read_only_projects, u.no_read_only_projects);
  body.fields.dataset_ids = replacement(u.datasets, u.no_datasets);
  body.fields.daily_message_limit = u.daily_message_limit;
  body.fields.settings = settings_from(u.card_template_id);
  // `enabled` stays unset unless a flag was given; `--disable` alone sets it to false, and any
  // `--enable` sets it to true.
  if (u.enable || u.disable) body.enabled = u.enable;
  body.credentials = std::move(credentials);
  // This and the wait test run before the configuration is read, so a pointless update fails
  // without any client set-up.
  if (body.changes_nothing()) return fail("nothing to update; pass at least one flag");
  // `--disable` or plain field changes with `--wait` fail here before any request; new credentials
  // or `--enable` pass.
  if (u.wait_args.wait && !body.credentials && !u.enable) {
    return fail(
        "--wait follows a reconnection, which only new credentials or --enable start; this "
        "update starts none");
  }
  return body;
}

// After `update --wait`: a reply still "pending" is waited for; one already "error" fails as a
// wait ending in error would; any other status started no reconnection.
Result<void> follow_update(const ApiClient& client, record::Json integration,
                           std::uint64_t timeout_secs) {
  // A missing status is handled like any other status that is neither pending nor error, and is
  // shown as the empty text in the note.
  const auto status = record::get_string(integration, "status");
  if (status == "pending") {
    return wait_for_integration(client, std::move(integration), timeout_secs, real_clock());
  }
  if (status != "error") {
    TRY(write_stderr(
        fmt::format("nothing to wait for: the update started no reconnection (status `{}`)\n",
                    escape_controls(status.value_or("")))));
  }
  // Both "error" and the other statuses end here: the reply is printed, and only "error" becomes a
  // failure.
  return finish_integration_wait(integration);
}

}  // namespace

Result<void> check_integration_limits(std::string_view name,
                                      const std::vector<std::string>& datasets) {
  if (text::char_count(name) > kMaxNameChars) {
    return failf("--name must be at most {} characters", kMaxNameChars);
  }
  for (const auto& id : datasets) {
    if (id.size() > kMaxDatasetIdBytes) {
      return failf("dataset id `{}` is longer than {} bytes", id, kMaxDatasetIdBytes);
    }
  }
  if (datasets.size() > kMaxDatasets) {
    return failf("at most {} datasets, got {}", kMaxDatasets, datasets.size());
  }
  return {};
}

Result<void> run_integration_command(IntegrationCommand command,
                                     std::optional<std::string> profile,
                                     std::optional<std::string> base_url) {
  // Local checks and the credentials come before any configuration is read.
  std::optional<NewIntegration> new_integration;
  std::optional<IntegrationUpdate> update_body;
  // Only create and update are prepared here; list, get and delete go straight to the client
  // set-up. The bodies live outside the variant so the visitor below can use them once the client
  // exists.
  if (auto* create = std::get_if<IntegrationCommand::Create>(&command.command)) {
    new_integration = TRY(prepare_create(*create));
  } else if (auto* update = std::get_if<IntegrationCommand::Update>(&command.command)) {
    update_body = TRY(prepare_update(*update));
  }

  const auto setup =
      TRY(client_and_credentials_from_profile(std::move(profile), std::move(base_url)));
  const ApiClient& client = setup.client;

  return std::visit(
      Overloaded{
          [&](IntegrationCommand::List& list) -> Result<void> {
            const IntegrationListQuery query{list.page_size, std::move(list.continuation_token),
                                             std::move(list.workspace), std::move(list.agent)};
            return print_result(list_integrations(client, query), "list integrations");
          },
          [&](IntegrationCommand::Get& get) -> Result<void> {
            return print_result(get_integration(client, get.id),
                                fmt::format("get integration `{}`", get.id));
          },
          [&](IntegrationCommand::Create& create) -> Result<void> {
            // prepare_create above filled `new_integration` for every Create or already returned,
            // so this guard does not fire on that path.
            if (!new_integration) return fail("the creation is prepared before the client");
            // The workspace comes from the set-up together with the optional `--workspace`, so it
            // is the one field filled in after the client exists.
            new_integration->workspace_id = TRY(setup.workspace(create.workspace));
            auto integration =
                TRY(with_context(create_integration(client, *new_integration,
                                                    create.idempotency_key),
                                 "create integration"));
            // With `--wait`, polling starts from the creation reply; a reply that is not pending
            // ends after one print.
            if (!create.wait_args.wait) return print_json_value(integration);
            return wait_for_integration(client, std::move(integration), create.wait_args.timeout,
                                        real_clock());
          },
          [&](IntegrationCommand::Update& update) -> Result<void> {
            if (!update_body) return fail("the update is prepared before the client");
            auto integration = TRY(with_context(
                update_integration(client, update.id, *update_body, update.idempotency_key),
                fmt::format("update integration `{}`", update.id)));
            if (!update.wait_args.wait) return print_json_value(integration);
            // Unlike create, an update may start no reconnection, so the reply's status decides
            // whether to poll.
            return follow_update(client, std::move(integration), update.wait_args.timeout);
          },
          [&](IntegrationCommand::Delete& del) -> Result<void> {
            // The deletion reply is discarded; success is reported as a plain line, not JSON.
            TRY(with_context(delete_integration(client, del.id, del.idempotency_key),
                             fmt::format("delete integration `{}`", del.id)));
            return write_stdout(fmt::format("Deleted integration `{}`\n", del.id));
          },
      },
      command.command);
}

}  // namespace tessavorin

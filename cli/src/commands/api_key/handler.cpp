// `run_api_key_command`: local checks, then one request to the service per `api-key` command,
// and its output. A created or rotated key is printed once, on standard output only.

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/api_keys/api_keys.hpp"
#include "commands/api_key/api_key_command.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "support/core_error.hpp"
#include "support/overloaded.hpp"

namespace tessavorin {

namespace {

// True when the update names no change. `--group ""` counts as a change, because the optional then
// holds an empty string.
bool changes_nothing(const ApiKeyCommand::Update& update) {
  return !update.name && !update.status && !update.expires_at && update.allowed_ips.empty() &&
         !update.no_ip_restriction && !update.group && !update.backup_group;
}

// Moves the command's fields into the request body but leaves the id untouched, so the caller can
// still pass update.id. allowed_ips starts as nullopt, which leaves the restriction as it is.
ApiKeyUpdate update_from(ApiKeyCommand::Update& update) {
  ApiKeyUpdate body{std::move(update.name), std::move(update.status), update.expires_at,
                    std::nullopt, std::move(update.group), std::move(update.backup_group)};
  // --no-ip-restriction sends an empty list, which removes the restriction.
  if (update.no_ip_restriction) {
    // An engaged but empty list differs from nullopt: the empty list removes the restriction,
    // while nullopt leaves it alone.
    body.allowed_ips.emplace();
  } else if (!update.allowed_ips.empty()) {
    body.allowed_ips = std::move(update.allowed_ips);
  }
  return body;
}

// Prints a created or rotated key and, when the reply carries no key (a replay), the note that
// says how to get a new one. Standard output is flushed first, so the note follows the record.
Result<void> print_created_key(const record::Json& created, std::string_view remedy) {
  TRY(print_json_value(created));
  // A replayed create or rotate returns the record without the key. The remedy names the rotate
  // command that issues a fresh one.
  if (lacks_one_time_key(created)) {
    fmt::print(stderr, "{}", missing_one_time_key_note(remedy));
  }
  return {};
}

}  // namespace

// With now = 1000, the values 0 and 1001 pass, while 1000 and 999 fail. The command-line parser
// accepts only 0 and above.
Result<void> check_expires_in_future(std::int64_t expires_at, std::int64_t now) {
  if (expires_at == 0 || expires_at > now) return {};
  return failf(
      "--expires-at {} is not in the future (now is {}); omit it or pass 0 for a key that never "
      "expires",
      expires_at, now);
}

std::int64_t current_unix_second() {
  const auto since_epoch = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // A negative count, from a clock set before the epoch, is clamped to 0. Every positive expiry
  // then passes the create check.
  return since_epoch.count() < 0 ? 0 : static_cast<std::int64_t>(since_epoch.count());
}

Result<void> run_api_key_command(ApiKeyCommand command, std::optional<std::string> profile,
                                 std::optional<std::string> base_url) {
  // Local checks run before any configuration is read.
  if (const auto* update = std::get_if<ApiKeyCommand::Update>(&command.command)) {
    // An update with nothing set is refused before any profile is read or any request is sent.
    if (changes_nothing(*update)) {
      return fail(
          "nothing to update; pass --name, --status, --expires-at, --allowed-ip, "
          "--no-ip-restriction, --group or --backup-group");
    }
  }
  if (const auto* create = std::get_if<ApiKeyCommand::Create>(&command.command)) {
    if (create->expires_at) {
      // Only create checks the expiry against the clock; update sends its expiry without this
      // check.
      TRY(check_expires_in_future(*create->expires_at, current_unix_second()));
    }
  }

  // The client is built only after the local checks, so a malformed command fails the same way
  // whether or not a login is stored.
  const ApiClient client = TRY(client_from_profile(std::move(profile), std::move(base_url)));

  // Each alternative is taken by non-const reference so its fields can be moved into the request.
  // The command is owned by this call, so nothing else sees the moved-from values.
  return std::visit(
      Overloaded{
          [&](ApiKeyCommand::List& list) -> Result<void> {
            const ApiKeyListQuery query{list.page_size, std::move(list.continuation_token),
                                        std::move(list.name_fuzzy), std::move(list.status),
                                        std::move(list.owner_principal_id)};
            return print_result(list_api_keys(client, query), "list API keys");
          },
          [&](ApiKeyCommand::Get& get) -> Result<void> {
            return print_result(get_api_key(client, get.id),
                                fmt::format("get API key `{}`", get.id));
          },
          [&](ApiKeyCommand::Create& create) -> Result<void> {
            const ApiKeyCreate body{
                std::move(create.name),  std::move(create.member_principal_id),
                create.expires_at,       std::move(create.allowed_ips),
                std::move(create.group), std::move(create.backup_group),
                std::move(create.idempotency_key)};
            const auto created = TRY(with_context(create_api_key(client, body), "create API key"));
            // A reply without an id gives an empty id in the hint instead of a failure. The id is
            // passed through escape_controls before it is printed.
            const auto id = record::get_string(created, "id").value_or("");
            return print_created_key(
                created, fmt::format("rotate it with `api-key rotate {}`", escape_controls(id)));
          },
          [&](ApiKeyCommand::Update& update) -> Result<void> {
            return print_result(update_api_key(client, update.id, update_from(update)),
                                fmt::format("update API key `{}`", update.id));
          },
          [&](ApiKeyCommand::Rotate& rotate) -> Result<void> {
            const auto created =
                TRY(with_context(rotate_api_key(client, rotate.id, rotate.idempotency_key),
                                 fmt::format("rotate API key `{}`", rotate.id)));
            return print_created_key(created,
                                     fmt::format("rotate it again with `api-key rotate {}`",
                                                 escape_controls(rotate.id)));
          },
          [&](ApiKeyCommand::Revoke& revoke) -> Result<void> {
            TRY(with_context(revoke_api_key(client, revoke.id, revoke.idempotency_key),
                             fmt::format("revoke API key `{}`", revoke.id)));
            // Revoke prints its own confirmation line, because the reply's content is not printed.
            return write_stdout(fmt::format("Revoked API key `{}`\n", revoke.id));
          },
      },
      command.command);
}

}  // namespace tessavorin

// The `api-key` level of a parse result as an ApiKeyCommand. Values are moved over unchanged:
// the value parsers have already trimmed, split and checked what they own.

#include <cstdint>
#include <string>

#include "commands/api_key/api_key_command.hpp"

namespace tessavorin {

// Dispatches on the subcommand name and builds the matching variant alternative. A missing
// subcommand fails with the error from required_subcommand. Options left out come back as empty
// optionals, and list options come back as vectors that may be empty.
args::Converted<ApiKeyCommand> api_key_command_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  using Text = std::string;
  if (sub.name == "list") {
    return ApiKeyCommand{ApiKeyCommand::List{
        s.get<std::uint32_t>("page_size"), s.get<Text>("continuation_token"),
        s.get<Text>("name_fuzzy"), s.get<Text>("status"), s.get<Text>("owner_principal_id")}};
  }
  if (sub.name == "get") return ApiKeyCommand{ApiKeyCommand::Get{TRY(s.required<Text>("id"))}};
  if (sub.name == "create") {
    // The name is required by its definition, so a missing value fails the whole conversion before
    // any other field is read.
    auto name = TRY(s.required<Text>("name"));
    return ApiKeyCommand{ApiKeyCommand::Create{
        std::move(name), s.get<Text>("member_principal_id"), s.get<std::int64_t>("expires_at"),
        s.get_all<Text>("allowed_ips"), s.get<Text>("group"), s.get<Text>("backup_group"),
        s.get<Text>("idempotency_key")}};
  }
  // The flag arrives as a plain bool. The definitions declare --allowed-ip as conflicting with
  // --no-ip-restriction.
  if (sub.name == "update") {
    auto id = TRY(s.required<Text>("id"));
    return ApiKeyCommand{ApiKeyCommand::Update{
        std::move(id), s.get<Text>("name"), s.get<Text>("status"),
        s.get<std::int64_t>("expires_at"), s.get_all<Text>("allowed_ips"),
        s.flag("no_ip_restriction"), s.get<Text>("group"), s.get<Text>("backup_group")}};
  }
  if (sub.name == "rotate") {
    auto id = TRY(s.required<Text>("id"));
    return ApiKeyCommand{ApiKeyCommand::Rotate{std::move(id), s.get<Text>("idempotency_key")}};
  }
  if (sub.name == "revoke") {
    auto id = TRY(s.required<Text>("id"));
    return ApiKeyCommand{ApiKeyCommand::Revoke{std::move(id), s.get<Text>("idempotency_key")}};
  }
  // Reached when the parse result holds a subcommand name that has no branch above, such as the
  // `delete` alias if it is reported under its own name.
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin

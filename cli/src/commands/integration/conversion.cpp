// The `integration` level of a parse result as an IntegrationCommand. Values are moved over
// unchanged: the value parsers have already trimmed, split and checked what they own.

#include <cstdint>
#include <string>

#include "commands/integration/integration_command.hpp"

namespace tessavorin {

namespace {

using Texts = std::vector<std::string>;

// The three sources are filled independently here. The environment variable and file are left
// unset when absent, and stdin is a plain flag. The at-most-one rule is enforced by the parser's
// argument group.
SecretSource credentials_source_from_arg_matches(const args::Matches& m) {
  SecretSource source;
  source.env = m.get<std::string>("credentials_env");
  source.from_stdin = m.flag("credentials_stdin");
  if (auto file = m.get<std::string>("credentials_file")) source.file = std::move(*file);
  return source;
}

args::Converted<IntegrationCommand::Create> create_from(const args::Matches& m) {
  IntegrationCommand::Create c;
  // Each required option goes through TRY, so the first one missing aborts the whole conversion
  // with its error.
  c.channel = TRY(m.required<std::string>("channel"));
  c.workspace = m.get<std::string>("workspace");
  c.name = TRY(m.required<std::string>("name"));
  c.agent = TRY(m.required<std::string>("agent"));
  c.read_write_project = TRY(m.required<std::string>("read_write_project"));
  // Repeatable options come back as the full list of pieces, already split and trimmed by their
  // parser.
  c.read_only_projects = m.get_all<std::string>("read_only_projects");
  c.datasets = m.get_all<std::string>("datasets");
  c.daily_message_limit = m.get<std::int64_t>("daily_message_limit");
  c.card_template_id = m.get<std::string>("card_template_id");
  c.credentials_source = credentials_source_from_arg_matches(m);
  c.idempotency_key = m.get<std::string>("idempotency_key");
  // The wait options use the same shared conversion as the other commands that poll.
  c.wait_args = wait_args_from_arg_matches(m);
  return c;
}

args::Converted<IntegrationCommand::Update> update_from(const args::Matches& m) {
  IntegrationCommand::Update u;
  u.id = TRY(m.required<std::string>("id"));
  u.name = m.get<std::string>("name");
  u.agent = m.get<std::string>("agent");
  u.read_write_project = m.get<std::string>("read_write_project");
  // A list and its matching `no_` flag are both copied over. The parser's conflicts_with rules
  // keep them from both being set.
  u.read_only_projects = m.get_all<std::string>("read_only_projects");
  u.no_read_only_projects = m.flag("no_read_only_projects");
  u.datasets = m.get_all<std::string>("datasets");
  u.no_datasets = m.flag("no_datasets");
  u.daily_message_limit = m.get<std::int64_t>("daily_message_limit");
  u.card_template_id = m.get<std::string>("card_template_id");
  // Enable and disable are separate flags. Their conflict is declared in the parser, not checked
  // here.
  u.enable = m.flag("enable");
  u.disable = m.flag("disable");
  u.credentials_source = credentials_source_from_arg_matches(m);
  u.idempotency_key = m.get<std::string>("idempotency_key");
  u.wait_args = wait_args_from_arg_matches(m);
  return u;
}

}  // namespace

args::Converted<IntegrationCommand> integration_command_from_arg_matches(const args::Matches& m) {
  // Dispatch is by subcommand name, matching the names declared in the definitions. Any other name
  // falls through to the unrecognized-subcommand error.
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "list") {
    // `list` has no required values, so its options are read directly into the command.
    return IntegrationCommand{IntegrationCommand::List{
        s.get<std::string>("workspace"), s.get<std::string>("agent"),
        s.get<std::uint32_t>("page_size"), s.get<std::string>("continuation_token")}};
  }
  if (sub.name == "get") {
    return IntegrationCommand{IntegrationCommand::Get{TRY(s.required<std::string>("id"))}};
  }
  if (sub.name == "create") return IntegrationCommand{TRY(create_from(s))};
  if (sub.name == "update") return IntegrationCommand{TRY(update_from(s))};
  if (sub.name == "delete") {
    // The required id is read first, so a missing id fails before the optional key is read.
    auto id = TRY(s.required<std::string>("id"));
    return IntegrationCommand{
        IntegrationCommand::Delete{std::move(id), s.get<std::string>("idempotency_key")}};
  }
  // Reached only for a subcommand name that none of the branches above handles.
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin

#pragma once
// The `integration` command group (alias `im`): its definitions, its command value with the
// conversion from the parsed command line, the bot credentials input, and its handler.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/integrations/integrations.hpp"
#include "args/matches.hpp"
#include "args/model.hpp"
#include "interactive/secret_source.hpp"
#include "support/error.hpp"
#include "tree/wait_args.hpp"

namespace tessavorin {

// The value of `integration`. Texts are trimmed by their parsers except `card_template_id`,
// which is kept exactly as typed (the empty text included); lists keep command-line order
// with duplicates.
struct IntegrationCommand {
  struct List {
    std::optional<std::string> workspace;  // never filled in from `workspace use`
    std::optional<std::string> agent;
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
  };
  struct Get {
    std::string id;
  };
  struct Create {
    std::string channel;  // "dingtalk", "wecom", "feishu" or "slack"
    std::optional<std::string> workspace;
    std::string name;
    std::string agent;
    std::string read_write_project;
    std::vector<std::string> read_only_projects;
    std::vector<std::string> datasets;
    std::optional<std::int64_t> daily_message_limit;
    std::optional<std::string> card_template_id;
    SecretSource credentials_source;
    std::optional<std::string> idempotency_key;
    WaitArgs wait_args;
  };
  struct Update {
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> agent;
    std::optional<std::string> read_write_project;
    std::vector<std::string> read_only_projects;
    bool no_read_only_projects = false;
    std::vector<std::string> datasets;
    bool no_datasets = false;
    std::optional<std::int64_t> daily_message_limit;
    std::optional<std::string> card_template_id;
    bool enable = false;
    bool disable = false;
    SecretSource credentials_source;
    std::optional<std::string> idempotency_key;
    WaitArgs wait_args;
  };
  struct Delete {
    std::string id;
    std::optional<std::string> idempotency_key;
  };
  std::variant<List, Get, Create, Update, Delete> command;
};

// The subcommands of `integration` with their arguments, for the root command's entry.
const args::Command& build_integration_commands();

// The `integration` level of a parse result.
args::Converted<IntegrationCommand> integration_command_from_arg_matches(const args::Matches& m);

// The name (the empty text when none) at most 255 characters, then each dataset id at most 128
// bytes, then at most 64 dataset ids. The first failure is a plain message.
Result<void> check_integration_limits(std::string_view name,
                                      const std::vector<std::string>& datasets);

// --- Bot credentials (credentials.cpp) ---

// The text of the one source given, then `parse_bot_credentials`; none when no source is
// given (nothing is read, nobody is asked). Every value read is registered as a secret, so no
// log line or error detail of this run shows it.
Result<std::optional<BotCredentials>> read_bot_credentials(const SecretSource& source);

// The text read (one line ending already dropped) as a JSON object of non-blank strings, keys
// in ascending order, values untouched. Failures go through `invalid_credentials_error` and
// name keys and positions only, never a value.
Result<BotCredentials> parse_bot_credentials(std::string_view text);

// A creation needs exactly the channel's two fields.
Result<void> check_create_credentials(std::string_view channel, const BotCredentials& credentials);
// An update takes any of the known field names (the channel is not known locally).
Result<void> check_update_credentials(const BotCredentials& credentials);

// "invalid credentials: {message}".
Error invalid_credentials_error(std::string message);

// Runs one `integration` command with the global `--profile` and `--base-url` values.
Result<void> run_integration_command(IntegrationCommand command,
                                     std::optional<std::string> profile,
                                     std::optional<std::string> base_url);

}  // namespace tessavorin

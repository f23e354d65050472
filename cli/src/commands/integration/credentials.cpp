// The bot's credentials: read from the one source the user named (never from an option value,
// which would land in shell history), checked as a JSON object of non-blank strings, and
// matched against the channel's field names. No message ever holds a credential value.

#include <array>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "commands/integration/integration_command.hpp"
#include "support/record.hpp"
#include "support/secret_values.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

constexpr SecretSourceTexts kCredentialsTexts{
    .env_option = "--credentials-env",
    .prompt = "Credentials JSON",
    .prompt_context = "read credentials",
    .stdin_label = "credentials",
    .file_label = "credentials file",
    .env_line_ending = LineEnding::Drop,
};

// Each channel's two credential fields, in the order of the channel list. The first is the
// bot's public identifier on some channels; the second is always a secret.
struct ChannelFields {
  std::string_view channel;
  std::string_view first;
  std::string_view second;
  bool first_is_secret;
};
constexpr std::array<ChannelFields, 4> kChannelFields = {{
    {"dingtalk", "appKey", "appSecret", false},
    {"wecom", "botId", "secret", false},
    {"feishu", "appId", "appSecret", false},
    {"slack", "botToken", "appToken", true},
}};

// A bot's public identifier (`appKey`, `botId`, `appId`): shown in consoles and messages, so not
// kept out of them. Any other value, a misspelt field's included, is treated as a secret.
bool is_public_identifier(std::string_view key) {
  for (const auto& row : kChannelFields) {
    if (!row.first_is_secret && key == row.first) return true;
  }
  return false;
}

// Every row's pair in table order, `appSecret` twice (DingTalk and Feishu).
std::string all_field_names() {
  std::string out;
  for (const auto& row : kChannelFields) {
    if (!out.empty()) out += ", ";
    out += fmt::format("{}, {}", row.first, row.second);
  }
  return out;
}

bool is_field_name(std::string_view key) {
  for (const auto& row : kChannelFields) {
    if (key == row.first || key == row.second) return true;
  }
  return false;
}

std::unexpected<Error> invalid(std::string message) {
  return std::unexpected(invalid_credentials_error(std::move(message)));
}

}  // namespace

Error invalid_credentials_error(std::string message) {
  return Error(fmt::format("invalid credentials: {}", message));
}

Result<BotCredentials> parse_bot_credentials(std::string_view text) {
  // The reader's messages give the kind of failure and its position, never the text.
  auto value = record::parse_json(text);
  if (!value) return invalid(fmt::format("credentials are not valid JSON: {}", value.error()));
  if (!value->is_object()) return invalid("credentials must be a JSON object of string values");
  BotCredentials credentials;
  // A parsed object holds its members in ascending key order, a repeated one once.
  for (auto& [key, member] : value->items()) {
    if (!member.is_string()) return invalid(fmt::format("credential `{}` must be a string", key));
    auto& secret = member.get_ref<std::string&>();
    if (text::is_blank(secret)) return invalid(fmt::format("credential `{}` is empty", key));
    credentials.emplace(key, std::move(secret));
  }
  if (credentials.empty()) return invalid("credentials are empty");
  return credentials;
}

Result<std::optional<BotCredentials>> read_bot_credentials(const SecretSource& source) {
  const auto text = TRY(read_secret_source(source, kCredentialsTexts));
  if (!text) return std::nullopt;
  auto credentials = TRY(parse_bot_credentials(*text));
  for (const auto& [key, value] : credentials) {
    if (!is_public_identifier(key)) register_secret_value(value);
  }
  return credentials;
}

Result<void> check_create_credentials(std::string_view channel,
                                      const BotCredentials& credentials) {
  for (const auto& row : kChannelFields) {
    if (row.channel != channel) continue;
    if (credentials.size() == 2 && credentials.contains(std::string(row.first)) &&
        credentials.contains(std::string(row.second))) {
      return {};
    }
    std::string given;
    for (const auto& entry : credentials) {
      if (!given.empty()) given += ", ";
      given += entry.first;
    }
    return invalid(fmt::format("{} credentials are exactly {} and {}; got {}", channel, row.first,
                               row.second, given));
  }
  return invalid(fmt::format("unknown channel `{}`", channel));
}

Result<void> check_update_credentials(const BotCredentials& credentials) {
  for (const auto& entry : credentials) {
    if (!is_field_name(entry.first)) {
      return invalid(fmt::format("`{}` is not a credential field; the fields are {}", entry.first,
                                 all_field_names()));
    }
  }
  return {};
}

}  // namespace tessavorin

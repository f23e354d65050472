/*
 * resolve_credentials loads both files once and resolves in a fixed order: the profile, then the
 * base URL through resolve_base_url, then the credentials entry and its login method, then the key
 * through resolve_api_key. Every key resolve_api_key returns is registered as a secret value
 * first. mask_api_key only formats a key for display and reads no file.
 */
#include "config/resolution.hpp"

#include <vector>

#include "config/env.hpp"
#include "config/files.hpp"
#include "support/secret_values.hpp"
#include "support/text.hpp"

namespace tessavorin {

std::string_view to_string(ApiKeySource source) {
  return source == ApiKeySource::Env ? "env" : "profile";
}

CoreResult<ResolvedCredentials> resolve_credentials(const ConfigPaths& paths,
                                                    const std::optional<std::string>& profile,
                                                    const std::optional<std::string>& base_url) {
  auto config = TRY(load_file_config(paths.config_file));
  auto credentials = TRY(load_credentials_file(paths.credentials_file));

  std::string name;
  if (profile) {
    name = *profile;
    // A profile named in only one file is accepted; one only in credentials.toml resolves its URL
    // with no stored value.
    if (!config.profiles.contains(name) && !credentials.profiles.contains(name)) {
      return std::unexpected(CoreError(core_error::UnknownProfile{name}));
    }
  } else if (config.active_profile) {
    name = *config.active_profile;
  } else {
    return std::unexpected(CoreError(core_error::NotLoggedIn{}));
  }

  std::optional<std::string> stored_base_url;
  if (auto it = config.profiles.find(name); it != config.profiles.end()) {
    stored_base_url = it->second.base_url;
  }
  auto resolved_url = TRY(resolve_base_url(base_url, stored_base_url));

  auto entry = credentials.profiles.find(name);
  if (entry == credentials.profiles.end()) {
    return std::unexpected(CoreError(core_error::MissingApiKey{name}));
  }
  // Compared exactly, so an empty or differently cased method is unsupported.
  if (entry->second.login_method != "api_key") {
    return std::unexpected(
        CoreError(core_error::UnsupportedLoginMethod{name, entry->second.login_method}));
  }
  auto key = TRY(resolve_api_key(name, entry->second.api_key));

  return ResolvedCredentials{
      .profile = std::move(name),
      .base_url = std::move(resolved_url.url),
      .api_key = std::move(key.key),
      .login_method = entry->second.login_method,
      .api_key_source = key.source,
      .base_url_source = resolved_url.source,
  };
}

CoreResult<ResolvedApiKey> resolve_api_key(std::string_view profile, std::string_view stored_key) {
  // The key is kept out of every message and log line from here on: a service, gateway or
  // proxy that refuses it may quote it back in its reply.
  if (!text::is_blank(stored_key)) {
    std::string key(text::trim(stored_key));
    register_secret_value(key);
    return ResolvedApiKey{std::move(key), ApiKeySource::Profile};
  }
  // Reached only when the stored key is blank.
  if (auto env = env_setting("TESSAVORIN_API_KEY")) {
    register_secret_value(*env);
    return ResolvedApiKey{std::move(*env), ApiKeySource::Env};
  }
  return std::unexpected(CoreError(core_error::MissingApiKey{std::string(profile)}));
}

std::string mask_api_key(std::string_view key) {
  constexpr std::string_view kHidden = "****";
  constexpr std::size_t kShownTail = 4;
  constexpr std::size_t kMinHidden = 4;
  // Without valid UTF-8 there are no trustworthy character boundaries, so nothing of the key is
  // shown.
  if (!text::is_valid_utf8(key)) return std::string(kHidden);
  key = text::trim(key);

  // Byte offsets of the characters, so that no character is ever split.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < key.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character; every other byte starts one.
    if ((static_cast<unsigned char>(key[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  const std::size_t count = starts.size();
  // For example, a 7-character key shows "****", while "abcdefgh" shows "****efgh".
  if (count < kShownTail + kMinHidden) {
    // Even the last four alone would leave too little hidden.
    return std::string(kHidden);
  }
  std::string_view tail = key.substr(starts[count - kShownTail]);

  // For example, "sk_abcd1234" has 11 characters and a 3-character prefix, and 11 >= 3+4+4 gives
  // "sk_****1234". For "abcdefg_xyz" the prefix is 8 characters, 11 < 16, so it shows "****_xyz".
  if (std::size_t underscore = key.find('_'); underscore != std::string_view::npos) {
    std::size_t prefix_bytes = underscore + 1;
    std::size_t prefix_chars = text::char_count(key.substr(0, prefix_bytes));
    if (count >= prefix_chars + kShownTail + kMinHidden) {
      return std::string(key.substr(0, prefix_bytes)) + std::string(kHidden) + std::string(tail);
    }
  }
  return std::string(kHidden) + std::string(tail);
}

}  // namespace tessavorin

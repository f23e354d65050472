#pragma once
// Which profile a command runs under, the endpoint it calls and the API key it sends.

#include <optional>
#include <string>
#include <string_view>

#include "config/base_url.hpp"
#include "config/paths.hpp"
#include "support/error.hpp"

namespace tessavorin {

// Where the API key came from.
enum class ApiKeySource { Profile, Env };
// "profile" or "env".
std::string_view to_string(ApiKeySource source);

struct ResolvedCredentials {
  std::string profile;
  std::string base_url;  // validated, without trailing "/"
  std::string api_key;   // trimmed
  std::string login_method;
  ApiKeySource api_key_source;
  ValueSource base_url_source;
};

// Reads both files and resolves, in this order: the profile (`--profile`, else
// `active_profile`), the base URL (validated before the credentials are looked at), the
// profile's credentials entry, its login method ("api_key" only) and the key (the stored one,
// else TESSAVORIN_API_KEY when the stored one is blank).
CoreResult<ResolvedCredentials> resolve_credentials(const ConfigPaths& paths,
                                                    const std::optional<std::string>& profile,
                                                    const std::optional<std::string>& base_url);

struct ResolvedApiKey {
  std::string key;  // trimmed
  ApiKeySource source;
};

// The stored key when it is not blank, else TESSAVORIN_API_KEY when that is set and not blank.
CoreResult<ResolvedApiKey> resolve_api_key(std::string_view profile, std::string_view stored_key);

// The key as `auth status` shows it: the part up to the first "_", "****" and the last four
// characters. At most that much is shown, and at least four characters always stay hidden: a
// key too short for that shows less, down to "****" alone.
std::string mask_api_key(std::string_view key);

}  // namespace tessavorin

#pragma once
// Base URLs: the built-in endpoints, validation, and the choice between the command line, the
// profile, the environment and the default.

#include <optional>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace tessavorin {

// The global-region endpoint, used when nothing else names one.
inline constexpr std::string_view kDefaultBaseUrl = TESSAVORIN_GLOBAL_ENDPOINT;
// The China-region endpoint that `auth login` offers.
inline constexpr std::string_view kChinaBaseUrl = TESSAVORIN_CHINA_ENDPOINT;

// Where an effective setting came from.
enum class ValueSource { Cli, Profile, Env, Default };
// "cli", "profile", "env" or "default".
std::string_view to_string(ValueSource source);

struct ResolvedBaseUrl {
  std::string url;  // validated, without trailing "/"
  ValueSource source;
};

// Trims `text`, requires an http:// or https:// URL that the HTTP client's URL parser accepts
// and that has no query or fragment, and returns it as typed without trailing slashes. The
// source (none for a URL typed at a prompt or given to `auth login`) names the origin in the
// error.
CoreResult<std::string> validate_base_url(std::string_view text,
                                          std::optional<ValueSource> source = std::nullopt);

// The first non-blank of `--base-url`, the profile's stored base URL and TESSAVORIN_BASE_URL,
// else the built-in default; validated.
CoreResult<ResolvedBaseUrl> resolve_base_url(const std::optional<std::string>& cli_base_url,
                                             const std::optional<std::string>& profile_base_url);

}  // namespace tessavorin

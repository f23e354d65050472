/*
 * Runs the `auth` subcommands against the config and credentials files. run_auth_command resolves
 * the config paths once and dispatches on the variant to one runner per subcommand. Login, logout
 * and refresh take their own `--profile` first and the global one second. Login, status, switch
 * and refresh prove a key through verify_credentials, a one-item workspace listing. Login and
 * switch do this before writing anything. Login, logout and switch load the files, change them in
 * memory and save them back, so nothing is written before their checks pass.
 */
#include "commands/auth/auth_command.hpp"

#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "api/workspaces/workspaces.hpp"
#include "config/base_url.hpp"
#include "config/files.hpp"
#include "config/login.hpp"
#include "config/paths.hpp"
#include "config/resolution.hpp"
#include "interactive/tty.hpp"
#include "output/json_output.hpp"
#include "support/secret_values.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

// The only login method this program stores and accepts.
constexpr std::string_view kApiKeyLoginMethod = "api_key";
// Login's profile when neither `--profile` form is given. Logout falls back to the active profile
// instead.
constexpr std::string_view kDefaultProfile = "default";

// Appends the newline itself, so callers pass bare messages. A failed write is returned to the
// caller.
Result<void> print_line(std::string_view line) {
  std::string text(line);
  text += '\n';
  return write_stdout(text);
}

// Returns a reference into one of its arguments, so the fallback must outlive the result;
// run_login keeps it in a local and copies the result. Example: a = nullopt and b = "work" gives
// "work".
const std::string& first_of(const std::optional<std::string>& a, const std::optional<std::string>& b,
                            const std::string& fallback) {
  if (a) return *a;
  if (b) return *b;
  return fallback;
}

// nullopt when the profile has no entry in the config; otherwise whatever base URL its entry
// holds.
std::optional<std::string> stored_base_url(const FileConfig& config, const std::string& profile) {
  auto entry = config.profiles.find(profile);
  if (entry == config.profiles.end()) return std::nullopt;
  return entry->second.base_url;
}

// ---------------------------------------------------------------------------------------------
// login

// The endpoint the profile would use without a prompt: `--base-url`, the profile's stored one,
// TESSAVORIN_BASE_URL or the built-in default.
CoreResult<ResolvedBaseUrl> login_base_url(const ConfigPaths& paths, const std::string& profile,
                                           const std::optional<std::string>& explicit_url) {
  // A failure to load the config stops login before any prompt is shown.
  auto config = TRY(load_file_config(paths.config_file));
  return resolve_base_url(explicit_url, stored_base_url(config, profile));
}

// Asks for the endpoint when nothing names one: the two regions, or a URL typed in.
Result<std::string> choose_endpoint() {
  // The index returned by prompt_select follows this order: 0 is global, 1 is China, and anything
  // else leads to the typed URL.
  const std::vector<std::string> items = {
      fmt::format("Global — {}", kDefaultBaseUrl),
      fmt::format("China — {}", kChinaBaseUrl),
      "Other (enter a URL)",
  };
  const std::size_t choice = TRY(prompt_select("Select the Tessavorin endpoint", items));
  if (choice == 0) return std::string(kDefaultBaseUrl);
  if (choice == 1) return std::string(kChinaBaseUrl);
  // The typed text is trimmed before validation, so surrounding blanks never reach
  // validate_base_url.
  const std::string entered = TRY(prompt_text("Base URL"));
  return TRY(validate_base_url(text::trim(entered)));
}

// The key to log in with. It is kept out of every message and log line from here on, as a
// stored key is: the service may quote a key it refuses.
Result<std::string> login_api_key(const std::optional<std::string>& given) {
  std::string entered;
  // The prompt is shown only when no `--api-key` was given.
  if (!given) entered = TRY(prompt_secret("API key"));
  const std::string_view key = text::trim(given ? *given : entered);
  // A blank key is refused after trimming, and the message differs by source. Example: `--api-key
  // '   '` trims to empty and fails with the option's message.
  if (key.empty()) return fail(given ? "API key must not be empty" : "value must not be empty");
  register_secret_value(std::string(key));
  return std::string(key);
}

Result<void> run_login(const ConfigPaths& paths, const AuthCommand::Login& login,
                       const std::optional<std::string>& global_profile,
                       const std::optional<std::string>& global_base_url) {
  const std::string fallback(kDefaultProfile);
  // Profile order: login's own `--profile`, then the global one, then `default`.
  const std::string profile = first_of(login.profile, global_profile, fallback);
  // Binds to whichever optional is set, with login's own `--base-url` winning over the global one.
  const std::optional<std::string>& explicit_url = login.base_url ? login.base_url : global_base_url;

  const ResolvedBaseUrl resolved =
      TRY(with_context(login_base_url(paths, profile, explicit_url), "resolve base URL for login"));
  std::string url = resolved.url;
  // The endpoint prompt appears only in interactive login when resolution fell through to the
  // default. With `--api-key`, the default URL is kept; any non-default source is used as
  // resolved.
  if (!login.api_key && resolved.source == ValueSource::Default) url = TRY(choose_endpoint());

  // The key is asked for after the endpoint, matching the prompt order in the long help.
  const std::string key = TRY(login_api_key(login.api_key));
  const ApiClient client = TRY(with_context(build_api_client(url, key), "build API client for login"));
  // Verification comes before store_login, so a refused key leaves both files untouched. The error
  // names the URL the key was checked against.
  if (auto proved = verify_credentials(client); !proved) {
    return std::unexpected(api_key_verification_error(url, std::move(proved).error()));
  }
  TRY(with_context(store_login(paths, profile, key, url),
                   fmt::format("login for profile `{}`", profile)));
  return print_line(fmt::format("Logged in to profile `{}` using {}", profile, kApiKeyLoginMethod));
}

// ---------------------------------------------------------------------------------------------
// logout

Result<std::string> remove_profile(const ConfigPaths& paths,
                                   const std::optional<std::string>& named) {
  // Both files are loaded before the profile is chosen, so an unreadable file fails logout even
  // for a name that would turn out unknown.
  auto config = TRY(load_file_config(paths.config_file));
  auto credentials = TRY(load_credentials_file(paths.credentials_file));
  std::string profile;
  if (named) {
    profile = *named;
  } else if (config.active_profile) {
    profile = *config.active_profile;
  } else {
    return std::unexpected(CoreError(core_error::NotLoggedIn{}));
  }
  // A profile counts as known if either file has it. For example, a config entry whose key is
  // already gone can still be logged out, which clears the leftover entry.
  if (!config.profiles.contains(profile) && !credentials.profiles.contains(profile)) {
    return std::unexpected(CoreError(core_error::UnknownProfile{profile}));
  }
  config.profiles.erase(profile);
  credentials.profiles.erase(profile);
  // Logging out the active profile leaves no profile active; other profiles are not touched.
  if (config.active_profile == profile) config.active_profile.reset();
  // The key goes first, so that a failure in between never leaves it on disk for a profile
  // that no longer shows as logged in.
  TRY(save_credentials_file(paths, credentials));
  TRY(with_context(save_file_config(paths, config),
                   fmt::format("the API key was removed from {}, but profile `{}` stays in {}",
                               paths.credentials_file.string(), profile,
                               paths.config_file.string())));
  // Returns the resolved name, so the message names the active profile when none was given.
  return profile;
}

Result<void> run_logout(const ConfigPaths& paths, const AuthCommand::Logout& logout,
                        const std::optional<std::string>& global_profile) {
  // Logout's own `--profile`, else the global one; remove_profile then falls back to the active
  // profile.
  const auto& named = logout.profile ? logout.profile : global_profile;
  const std::string profile = TRY(with_context(remove_profile(paths, named), "logout"));
  return print_line(fmt::format("Logged out profile `{}`", profile));
}

// ---------------------------------------------------------------------------------------------
// status

struct StatusValues {
  // Unset only on the NotLoggedIn path, where no profile resolved at all.
  std::optional<std::string> profile;
  std::string base_url;
  ValueSource base_url_source = ValueSource::Default;
  // Can be set without credentials: a profile whose key is unusable still shows the method stored
  // for it.
  std::optional<std::string> login_method;
  std::optional<ResolvedCredentials> credentials;  // present when logged in
};

// The values of the profile the other commands would run under with the same `--profile` and
// `--base-url`: a named profile must exist, as for them, and the base URL shown is the one the
// proof is sent to.
CoreResult<StatusValues> status_values(const ConfigPaths& paths,
                                       const std::optional<std::string>& named,
                                       const std::optional<std::string>& cli_base_url) {
  StatusValues values;
  // Success means the profile is logged in. The error kinds handled below still produce a status
  // instead of failing.
  auto resolved = resolve_credentials(paths, named, cli_base_url);
  if (resolved) {
    values.profile = resolved->profile;
    values.base_url = resolved->base_url;
    values.base_url_source = resolved->base_url_source;
    values.login_method = resolved->login_method;
    values.credentials = std::move(*resolved);
    return values;
  }
  const CoreError& error = resolved.error();
  // NotLoggedIn: there is no profile to show. The base URL is the CLI's when non-blank, else the
  // built-in default.
  if (error.get<core_error::NotLoggedIn>()) {
    // The environment is not consulted: without a profile nothing would use it.
    if (cli_base_url && !text::is_blank(*cli_base_url)) {
      // A malformed `--base-url` fails status here, even with no profile.
      values.base_url = TRY(validate_base_url(*cli_base_url, ValueSource::Cli));
      values.base_url_source = ValueSource::Cli;
    } else {
      values.base_url = std::string(kDefaultBaseUrl);
    }
    return values;
  }
  // MissingApiKey and UnsupportedLoginMethod both carry the profile name. Any other error is
  // returned unchanged.
  const std::string* profile = nullptr;
  if (const auto* missing = error.get<core_error::MissingApiKey>()) profile = &missing->name;
  if (const auto* method = error.get<core_error::UnsupportedLoginMethod>()) profile = &method->name;
  if (!profile) return std::unexpected(std::move(resolved).error());

  // Not logged in under that profile: what the files say of it.
  const auto config = TRY(load_file_config(paths.config_file));
  const auto credentials = TRY(load_credentials_file(paths.credentials_file));
  values.profile = *profile;
  // Resolved the same way login resolves it, from the CLI value and the profile's stored one.
  const auto url = TRY(resolve_base_url(cli_base_url, stored_base_url(config, *profile)));
  values.base_url = url.url;
  values.base_url_source = url.source;
  // The login method is read from the credentials entry even though no usable key came from it.
  if (auto entry = credentials.profiles.find(*profile); entry != credentials.profiles.end()) {
    values.login_method = entry->second.login_method;
  }
  return values;
}

// Builds seven labelled lines in a fixed order, with `(none)` for each absent value. The key
// appears only through mask_api_key.
std::string status_lines(const StatusValues& v) {
  constexpr std::string_view kNone = "(none)";
  std::string out;
  auto line = [&](std::string_view label, std::string_view value) {
    out += fmt::format("{}: {}\n", label, value);
  };
  line("Active profile", v.profile ? std::string_view(*v.profile) : kNone);
  line("Base URL", v.base_url);
  line("Base URL source", to_string(v.base_url_source));
  line("API key", v.credentials ? mask_api_key(v.credentials->api_key) : std::string(kNone));
  line("API key source", v.credentials ? to_string(v.credentials->api_key_source) : kNone);
  line("Login method", v.login_method ? std::string_view(*v.login_method) : kNone);
  line("Logged in", v.credentials ? "yes" : "no");
  return out;
}

Result<void> run_status(const ConfigPaths& paths, const std::optional<std::string>& global_profile,
                        const std::optional<std::string>& global_base_url) {
  const StatusValues values =
      TRY(with_context(status_values(paths, global_profile, global_base_url), "read auth status"));
  TRY(write_stdout(status_lines(values)));
  // Without credentials, status succeeds after printing and sends no request.
  if (!values.credentials) return {};

  // The proof uses the credentials shown: resolving them again would read the same files.
  const ApiClient client =
      TRY(with_context(build_api_client(values.credentials->base_url, values.credentials->api_key),
                       "build API client for status"));
  // The table is already on stdout when this runs, so a refused key shows the table followed by
  // the error.
  TRY(verify_credentials(client));
  return print_line("Credentials: valid");
}

// ---------------------------------------------------------------------------------------------
// switch

CoreResult<void> make_active(const ConfigPaths& paths, const std::string& profile) {
  // Same membership rule as logout: a profile in either file can be activated.
  auto config = TRY(load_file_config(paths.config_file));
  const auto credentials = TRY(load_credentials_file(paths.credentials_file));
  if (!config.profiles.contains(profile) && !credentials.profiles.contains(profile)) {
    return std::unexpected(CoreError(core_error::UnknownProfile{profile}));
  }
  config.active_profile = profile;
  // Only the config file is rewritten; the credentials are read just to check the name.
  return save_file_config(paths, config);
}

Result<void> run_switch(const ConfigPaths& paths, const AuthCommand::Switch& target,
                        const std::optional<std::string>& global_base_url) {
  // The target's credentials are resolved and proved before make_active, so a profile whose key
  // fails never becomes active.
  const auto resolved = TRY(with_context(resolve_credentials(paths, target.profile, global_base_url),
                                         fmt::format("resolve credentials for profile `{}`",
                                                     target.profile)));
  const ApiClient client = TRY(with_context(build_api_client(resolved.base_url, resolved.api_key),
                                            "build API client for switch"));
  TRY(verify_credentials(client));
  TRY(with_context(make_active(paths, target.profile),
                   fmt::format("switch to profile `{}`", target.profile)));
  return print_line(fmt::format("Switched active profile to `{}`", target.profile));
}

// ---------------------------------------------------------------------------------------------
// refresh

Result<void> run_refresh(const ConfigPaths& paths, const AuthCommand::Refresh& refresh,
                         const std::optional<std::string>& global_profile,
                         const std::optional<std::string>& global_base_url) {
  // Refresh writes nothing: it resolves, proves and reports.
  const auto& profile = refresh.profile ? refresh.profile : global_profile;
  const auto resolved = TRY(with_context(resolve_credentials(paths, profile, global_base_url),
                                         "resolve credentials for refresh"));
  const ApiClient client = TRY(with_context(build_api_client(resolved.base_url, resolved.api_key),
                                            "build API client"));
  TRY(verify_credentials(client));
  // Reports resolved.profile, which names the profile actually used when no `--profile` was given.
  return print_line(fmt::format("Credentials for profile `{}` are valid ({})", resolved.profile,
                                resolved.base_url));
}

}  // namespace

// Proves a key with a workspace listing of page size 1. Only success or failure matters; the
// returned page is discarded.
CoreResult<void> verify_credentials(const ApiClient& client) {
  WorkspaceListQuery query;
  query.page_size = 1;
  TRY(list_workspaces(client, query));
  return {};
}

// Wraps the core error with a context line that names the URL the key was sent to.
Error api_key_verification_error(std::string_view base_url, CoreError error) {
  return Error(std::move(error)).context(fmt::format("could not verify API key against {}", base_url));
}

Result<void> run_auth_command(AuthCommand command, std::optional<std::string> profile,
                              std::optional<std::string> base_url) {
  // Paths are resolved once, before dispatch, and every runner shares them.
  const ConfigPaths paths = TRY(with_context(config_paths(), "resolve Tessavorin config paths"));
  return std::visit(
      [&](const auto& sub) -> Result<void> {
        using T = std::decay_t<decltype(sub)>;
        if constexpr (std::is_same_v<T, AuthCommand::Login>) {
          return run_login(paths, sub, profile, base_url);
        } else if constexpr (std::is_same_v<T, AuthCommand::Logout>) {
          return run_logout(paths, sub, profile);
        } else if constexpr (std::is_same_v<T, AuthCommand::Refresh>) {
          return run_refresh(paths, sub, profile, base_url);
        } else if constexpr (std::is_same_v<T, AuthCommand::Status>) {
          return run_status(paths, profile, base_url);
        } else {
          // Any new AuthCommand alternative fails this assertion at compile time until it gets its
          // own branch above.
          static_assert(std::is_same_v<T, AuthCommand::Switch>);
          return run_switch(paths, sub, base_url);
        }
      },
      command.command);
}

}  // namespace tessavorin

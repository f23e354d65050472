/*
 * Declares the `auth` command tree as compile-time tables. One argument array per subcommand feeds
 * a Command entry, and the entries are gathered under the `auth` group that build_auth_commands
 * returns by reference. The handler later receives the converted values of whatever the parser
 * matched against these tables.
 */
#include "commands/auth/auth_command.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;

// `--profile` and `--base-url` here share their ids with the root's global options, so the
// subcommand's own help line is shown in their place.
constexpr Arg kLoginArgs[] = {
    Arg::option("api_key").help(
        "API key (`tsk_...`). Logs in without prompting: no endpoint choice, no key entry"),
    Arg::option("profile").help("Profile to write (defaults to `default`)"),
    Arg::option("base_url").help("Base URL to store on the profile"),
};

// Logout and refresh take only an optional profile. When it is unset, the handler passes the
// global `--profile` in its place.
constexpr Arg kLogoutArgs[] = {
    Arg::option("profile").help("Profile to log out (defaults to the active profile)"),
};

constexpr Arg kRefreshArgs[] = {
    Arg::option("profile").help("Profile to refresh (defaults to the active profile)"),
};

// A required positional, so the parser refuses `auth switch` given without a name.
constexpr Arg kSwitchArgs[] = {
    Arg::positional("profile").required().help("Profile name to activate"),
};

// `status` declares no arguments of its own; its handler reads only the global `--profile` and
// `--base-url`.
constexpr Command kSubcommands[] = {
    Command("login")
        .about("Authenticate and store credentials for a profile")
        .long_about(
            "Authenticate and store credentials for a profile.\n\n"
            "Without `--api-key`, prompts at the terminal: first for the endpoint (global, "
            "China or a URL of your own), unless `--base-url`, the profile's stored base URL or "
            "TESSAVORIN_BASE_URL names one, then for the API key, which is not echoed. With "
            "`--api-key`, prompts for nothing; the endpoint is the one named that way, else the "
            "global one. The key is checked with one request before anything is stored.")
        .args(kLoginArgs),
    Command("logout").about("Remove stored credentials for a profile").args(kLogoutArgs),
    Command("refresh").about("Validate credentials by calling the API").args(kRefreshArgs),
    Command("status")
        .about("Show the active profile and masked credentials")
        .long_about(
            "Show the active profile and masked credentials.\n\n"
            "When credentials are present, also validates them against the API."),
    Command("switch")
        .about("Switch the active profile")
        .long_about(
            "Switch the active profile.\n\n"
            "Validates the target profile's credentials against the API before switching.")
        .args(kSwitchArgs),
};

constexpr Command kAuth = args::group("auth").subcommands(kSubcommands);

}  // namespace

// The reference is to a namespace-scope constant, so it stays valid for the whole run.
const args::Command& build_auth_commands() { return kAuth; }

}  // namespace tessavorin

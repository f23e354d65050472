#include "commands/auth/auth_command.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;

// `--profile` and `--base-url` here share their ids with the root's global options, so the
// subcommand's own help line is shown in their place.
constexpr Arg kLoginArgs[] = {
    Arg::option("api_key").help(
        "API key (`tsk_...`). Implies API-key login (skips method picker)"),
    Arg::option("profile").help("Profile to write (defaults to `default`)"),
    Arg::option("base_url").help("Base URL to store on the profile"),
};

constexpr Arg kLogoutArgs[] = {
    Arg::option("profile").help("Profile to log out (defaults to the active profile)"),
};

constexpr Arg kRefreshArgs[] = {
    Arg::option("profile").help("Profile to refresh (defaults to the active profile)"),
};

constexpr Arg kSwitchArgs[] = {
    Arg::positional("profile").required().help("Profile name to activate"),
};

constexpr Command kSubcommands[] = {
    Command("login")
        .about("Authenticate and store credentials for a profile")
        .long_about(
            "Authenticate and store credentials for a profile.\n\n"
            "With `--api-key`, logs in non-interactively using API key auth. Without "
            "`--api-key`, prompts to choose a login method (`api_key` or `oauth`).")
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

const args::Command& build_auth_commands() { return kAuth; }

}  // namespace tessavorin

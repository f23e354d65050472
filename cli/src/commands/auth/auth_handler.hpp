#pragma once
// The `auth` commands: store a verified login, remove a profile, show the active profile,
// switch to another profile and prove a profile's credentials.

#include <optional>
#include <string>
#include <string_view>

#include "client/api_client.hpp"
#include "commands/cli_command.hpp"
#include "support/error.hpp"

namespace tessavorin {

// Runs one `auth` subcommand with main's global `--profile` and `--base-url` values. Prints
// plain text lines on standard output.
Result<void> run_auth_command(AuthCommand command, std::optional<std::string> profile,
                              std::optional<std::string> base_url);

// Proves that the client's key works: one listing of workspaces with a page size of 1, whose
// content is dropped. The request's failure is returned unchanged.
CoreResult<void> verify_credentials(const ApiClient& client);

// The error of a login whose key could not be proved against `base_url`.
Error api_key_verification_error(std::string_view base_url, CoreError error);

}  // namespace tessavorin

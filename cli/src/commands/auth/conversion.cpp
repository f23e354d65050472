// The `auth` level of a parse result as an AuthCommand. Texts are handed over as typed.

#include <string>

#include "commands/auth/auth_command.hpp"

namespace tessavorin {

args::Converted<AuthCommand> auth_command_from_arg_matches(const args::Matches& m) {
  using A = AuthCommand;
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "login") {
    return A{A::Login{s.get<std::string>("api_key"), s.get<std::string>("profile"),
                      s.get<std::string>("base_url")}};
  }
  if (sub.name == "logout") return A{A::Logout{s.get<std::string>("profile")}};
  if (sub.name == "refresh") return A{A::Refresh{s.get<std::string>("profile")}};
  if (sub.name == "status") return A{A::Status{}};
  if (sub.name == "switch") return A{A::Switch{TRY(s.required<std::string>("profile"))}};
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin

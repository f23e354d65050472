#pragma once
// What the `fact` subcommands share once their local checks have passed: the client and the
// workspace, resolved in that order, and the handlers of the nested groups.

#include <optional>
#include <string>

#include "client/api_client.hpp"
#include "commands/fact/fact_command.hpp"
#include "config/client_setup.hpp"
#include "support/error.hpp"

namespace tessavorin {

// A command's client and the workspace it acts in.
struct FactConnection {
  ClientSetup setup;
  std::string workspace;

  const ApiClient& client() const { return setup.client; }
};

// Resolves configuration, credentials and client (their own contexts), then the workspace
// (`--workspace`, the remembered one, the environment); no context of its own.
class FactConnector {
 public:
  FactConnector(std::optional<std::string> profile, std::optional<std::string> base_url)
      : profile_(std::move(profile)), base_url_(std::move(base_url)) {}

  Result<FactConnection> connect(const std::optional<std::string>& workspace) const;

 private:
  std::optional<std::string> profile_;
  std::optional<std::string> base_url_;
};

// `fact conflict` and `fact instruction`: owner rule, local checks, then one request.
Result<void> run_fact_conflict_command(FactConflictCommand command,
                                       const FactConnector& connector);
Result<void> run_fact_instruction_command(FactInstructionCommand command,
                                          const FactConnector& connector);

}  // namespace tessavorin

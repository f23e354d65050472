#pragma once
// The `audit-log` command group (alias `audit`): its definitions, its command value with the
// conversion from the parsed command line, and its handler.

#include <optional>
#include <string>

#include "api/audit/audit_log.hpp"
#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"

namespace tessavorin {

// The value of `audit-log`: its only subcommand, `list`, with the filters as parsed (texts
// trimmed by their parsers, lists in command-line order with duplicates).
struct AuditLogCommand {
  AuditLogQuery list;
};

// The subcommands of `audit-log` with their arguments, for the root command's entry.
const args::Command& build_audit_log_commands();

// The `audit-log` level of a parse result.
args::Converted<AuditLogCommand> audit_log_command_from_arg_matches(const args::Matches& level);

// The checks made before anything else, in this order: the time window (only when both bounds
// are given), at most 50 actions, at most 100 actors, a target type of at most 32 characters
// and a target id of at most 128. The first failure is a plain message without context.
Result<void> check_audit_log_query(const AuditLogQuery& query);

// Runs `audit-log list` with the global `--profile` and `--base-url` values: the checks, the
// client, one GET and the page printed as pretty JSON.
Result<void> run_audit_log_command(AuditLogCommand command, std::optional<std::string> profile,
                                   std::optional<std::string> base_url);

}  // namespace tessavorin

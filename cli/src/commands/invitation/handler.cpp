// `run_invitation_command`: one request to the service per `invitation` command, and its
// output. Every value check happened while the command line was parsed.

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/invitations/invitations.hpp"
#include "commands/invitation/invitation_command.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "support/overloaded.hpp"

namespace tessavorin {

Result<void> run_invitation_command(InvitationCommand command, std::optional<std::string> profile,
                                    std::optional<std::string> base_url) {
  // The client is built once before dispatch, so a bad profile or base URL fails every subcommand
  // before any request.
  const ApiClient client = TRY(client_from_profile(std::move(profile), std::move(base_url)));

  return std::visit(
      Overloaded{
          [&](InvitationCommand::Create& create) -> Result<void> {
            // The reply goes to print_result together with a label naming the operation.
            return print_result(
                create_invitation(client, create.email, create.role, create.idempotency_key),
                "create invitation");
          },
          [&](InvitationCommand::List& list) -> Result<void> {
            // The command is owned by value, so its texts are moved into the query instead of
            // copied.
            const InvitationListQuery query{list.page_size, std::move(list.continuation_token),
                                            std::move(list.status), std::move(list.emails)};
            return print_result(list_invitations(client, query), "list invitations");
          },
          [&](InvitationCommand::Get& get) -> Result<void> {
            // The id is quoted in the label so that a failure names which invitation was asked
            // for.
            return print_result(get_invitation(client, get.id),
                                fmt::format("get invitation `{}`", get.id));
          },
          [&](InvitationCommand::Revoke& revoke) -> Result<void> {
            // The revocation reply is discarded; the output is either the failure, with the id as
            // context, or a plain confirmation line.
            TRY(with_context(revoke_invitation(client, revoke.id, revoke.idempotency_key),
                             fmt::format("revoke invitation `{}`", revoke.id)));
            return write_stdout(fmt::format("Revoked invitation `{}`\n", revoke.id));
          },
      },
      command.command);
}

}  // namespace tessavorin

// `opendata list`: the industry open-data sets a project can attach.

#include "api/opendata/opendata.hpp"
#include "commands/opendata/opendata_command.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"

namespace tessavorin {

Result<void> run_opendata_command(OpendataCommand command, std::optional<std::string> profile,
                                  std::optional<std::string> base_url) {
  (void)command;  // `list` is the only subcommand
  const ApiClient client = TRY(client_from_profile(std::move(profile), std::move(base_url)));
  return print_result(list_industry_opendata(client), "list opendata");
}

}  // namespace tessavorin

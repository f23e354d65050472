// The `datasource` level of a parse result as a DatasourceCommand. Values are moved over
// unchanged: the value parsers have already checked what they own.

#include <cstdint>
#include <string>

#include "commands/datasource/datasource_command.hpp"

namespace tessavorin {

// Turns the matches of the chosen `datasource` subcommand into the matching variant member. A
// missing required value, or a subcommand name not handled below, returns an error instead.
args::Converted<DatasourceCommand> datasource_command_from_arg_matches(const args::Matches& m) {
  // Fails when no subcommand was chosen. The matches of the chosen one are the only ones read
  // below.
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  using C = DatasourceCommand;
  // Every subcommand defines `--workspace`, so it is read once, before branching, and stays absent
  // when not given.
  auto workspace = s.get<std::string>("workspace");
  if (sub.name == "list") {
    return C{C::List{std::move(workspace), s.get<std::string>("connection"),
                     s.get<std::string>("name_fuzzy"), s.get<std::uint32_t>("page_size"),
                     s.get<std::string>("continuation_token")}};
  }
  // Each required option returns early when it is absent. The optional ones stay absent, and empty
  // texts are kept as typed.
  if (sub.name == "create") {
    C::Create create;
    create.workspace = std::move(workspace);
    create.connection = TRY(s.required<std::string>("connection"));
    create.schema = TRY(s.required<std::string>("schema"));
    create.name = TRY(s.required<std::string>("name"));
    create.description = s.get<std::string>("description");
    create.custom_id = s.get<std::string>("custom_id");
    create.table_filter = s.get<std::string>("table_filter");
    return C{std::move(create)};
  }
  // Every subcommand past `create` takes the positional id, so it is read once here. For `get` it
  // may be a custom id. Any name reaching this point without an id fails on the id rather than at
  // the final unrecognized-subcommand error.
  auto id = TRY(s.required<std::string>("id"));
  if (sub.name == "get") {
    // The flag reads false when it was not given.
    return C{C::Get{std::move(workspace), std::move(id), s.flag("by_custom_id")}};
  }
  if (sub.name == "update") {
    return C{C::Update{std::move(workspace), std::move(id), s.get<std::string>("name"),
                       s.get<std::string>("description"), s.get<std::string>("table_filter")}};
  }
  if (sub.name == "delete") return C{C::Delete{std::move(workspace), std::move(id)}};
  if (sub.name == "build") return C{C::Build{std::move(workspace), std::move(id)}};
  if (sub.name == "tables") {
    return C{C::Tables{std::move(workspace), std::move(id), s.get<std::string>("name_fuzzy")}};
  }
  if (sub.name == "columns") {
    // Read as required, matching the option's `.required()` in the definitions.
    auto table = TRY(s.required<std::string>("table"));
    return C{C::Columns{std::move(workspace), std::move(id), std::move(table)}};
  }
  if (sub.name == "annotate") {
    C::Annotate annotate;
    annotate.workspace = std::move(workspace);
    annotate.id = std::move(id);
    annotate.table = s.get<std::string>("table");
    annotate.column = s.get<std::string>("column");
    annotate.schema = s.get<std::string>("schema");
    annotate.comment = s.get<std::string>("comment");
    // Kept optional, so an absent `--embedding` stays distinct from an explicit false.
    annotate.embedding = s.get<bool>("embedding");
    annotate.edits = s.get<std::string>("edits");
    annotate.edits_file = s.get<std::string>("edits_file");
    return C{std::move(annotate)};
  }
  // Reached only for a name that none of the branches above handles.
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin

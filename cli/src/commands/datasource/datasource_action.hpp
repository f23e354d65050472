#pragma once
// The `datasource` command after main's local checks, and the handler that carries it out.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/datasources/schema_metadata.hpp"
#include "commands/datasource/datasource_command.hpp"
#include "support/error.hpp"

namespace tessavorin {

struct ClientSetup;

// The checked command: the parsed values, except that `create` carries its schema as a list
// and `annotate` carries 1 to kMaxEditsPerRequest edits in place of its edit options.
struct DatasourceAction {
  struct Create {
    std::optional<std::string> workspace;
    std::string connection;
    std::vector<std::string> schemas;
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> custom_id;
    std::optional<std::string> table_filter;
  };
  struct Annotate {
    std::optional<std::string> workspace;
    std::string id;
    std::vector<SchemaMetadataEdit> edits;
  };
  using C = DatasourceCommand;
  std::variant<C::List, Create, C::Get, C::Update, C::Delete, C::Build, C::Tables, C::Columns,
               Annotate>
      action;
};

// The local checks of main's `datasource` case, which read no configuration: an update must
// change something; an annotation's edit from the flags must change something, and a batch
// (inline, or from a file or standard input) is read and checked.
Result<DatasourceAction> prepare_datasource_action(DatasourceCommand command);

// Carries out one checked command with the client, paths and profile main set up (the
// workspace is resolved first).
Result<void> run_datasource_command(const ClientSetup& setup, DatasourceAction action);

}  // namespace tessavorin

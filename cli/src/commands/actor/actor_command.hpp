#pragma once
// The `actor` command group: its definitions, its command value with the conversion from the
// parsed command line, and its handler.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"

namespace tessavorin {

// `--workspace` and `--actor` of `actor bind` and `actor unbind`.
struct BindingArgs {
  std::optional<std::string> workspace;  // absent: the remembered workspace
  std::string actor;
};

// The value of `actor`. Texts are kept exactly as typed (no trimming, empty texts kept).
struct ActorCommand {
  struct List {
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
    std::optional<std::string> display_name_fuzzy;
    std::optional<std::vector<std::string>> tags;
    std::optional<std::string> workspace;  // list that workspace's bindings instead
  };
  struct Create {
    std::string custom_id;
    std::string display_name;
    std::optional<std::string> description;
    std::optional<std::vector<std::string>> tags;
    std::optional<nlohmann::ordered_json> metadata;
  };
  struct Me {};
  struct Get {
    std::string id;
    bool by_custom_id = false;
  };
  struct Update {
    std::string id;
    std::optional<std::string> display_name;
    std::optional<std::string> description;
    std::optional<std::vector<std::string>> tags;
    bool clear_tags = false;
    std::optional<nlohmann::ordered_json> metadata;
  };
  struct Delete {
    std::string id;
  };
  struct Bind {
    BindingArgs binding;
  };
  struct Unbind {
    BindingArgs binding;
  };
  std::variant<List, Create, Me, Get, Update, Delete, Bind, Unbind> command;
};

// The subcommands of `actor` with their arguments, for the root command's `actor` entry.
const args::Command& build_actor_commands();

// The `actor` level of a parse result.
args::Converted<ActorCommand> actor_command_from_arg_matches(const args::Matches& actor);
// The `bind` or `unbind` level.
args::Converted<BindingArgs> binding_args_from_arg_matches(const args::Matches& level);

// Runs one `actor` command with the global `--profile` and `--base-url` values.
Result<void> run_actor_command(ActorCommand command, std::optional<std::string> profile,
                               std::optional<std::string> base_url);

}  // namespace tessavorin

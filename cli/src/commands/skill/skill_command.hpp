#pragma once
// The `skill` command group: its definitions (with `skill version`), its command values with the
// conversion from the parsed command line, and its handler.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"

namespace tessavorin {

// `--package` and `--package-uri` of the commands that publish a package; the parser lets
// exactly one of them through.
struct PackageArgs {
  std::optional<std::string> package;      // path of a ZIP file, as typed
  std::optional<std::string> package_uri;  // trimmed
};

// The value of `skill version`. Ids arrive trimmed.
struct SkillVersionCommand {
  struct Create {
    std::string id;
    std::optional<std::string> changelog;
    PackageArgs package;
  };
  struct List {
    std::string id;
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
  };
  struct Get {
    std::string id;
    std::uint64_t version = 0;
  };
  std::variant<Create, List, Get> command;
};

// The value of `skill`. Ids arrive trimmed; names, titles and other texts as typed.
struct SkillCommand {
  struct List {
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
    std::optional<std::string> name_fuzzy;
  };
  struct Create {
    std::string name;
    std::string title;
    std::optional<std::string> description;
    PackageArgs package;
  };
  struct Get {
    std::string id;
  };
  struct Update {
    std::string id;
    std::optional<std::string> title;
    std::optional<std::string> description;
  };
  struct Delete {
    std::string id;
  };
  struct Upload {
    std::string path;
  };
  struct Version {
    SkillVersionCommand version;
  };
  std::variant<List, Create, Get, Update, Delete, Upload, Version> command;
};

// The subcommands of `skill` with their arguments, for the root command's `skill` entry.
const args::Command& build_skill_commands();

// The `skill` level of a parse result, and the package group of a publishing command.
args::Converted<SkillCommand> skill_command_from_arg_matches(const args::Matches& skill);
PackageArgs package_args_from_arg_matches(const args::Matches& command);

// Runs one `skill` command with the global `--profile` and `--base-url` values.
Result<void> run_skill_command(SkillCommand command, std::optional<std::string> profile,
                               std::optional<std::string> base_url);

}  // namespace tessavorin

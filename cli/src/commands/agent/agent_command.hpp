#pragma once
// The `agent` command group: its definitions (with `agent version` and `agent task`), its
// command values with the conversion from the parsed command line, and its handlers.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/agents/agents.hpp"
#include "api/common/body.hpp"
#include "args/matches.hpp"
#include "args/model.hpp"
#include "client/api_client.hpp"
#include "support/error.hpp"
#include "tree/value_enums.hpp"

namespace tessavorin {

// The words of `agent task feedback --rating`.
enum class FeedbackRating : std::uint8_t { Up, Down };
template <>
struct ValueEnumTable<FeedbackRating> {
  static constexpr std::array<args::PossibleValue, 2> kValues{{
      {"up", "The result was good"},
      {"down", "The result was bad"},
  }};
};

// The `--from-version` choice: the latest version, or one version number.
struct VersionSelector {
  enum class Kind : std::uint8_t { Latest, Number };
  Kind kind = Kind::Latest;
  std::uint64_t number = 0;  // meaningful for Kind::Number

  static VersionSelector latest() { return {}; }
  static VersionSelector of(std::uint64_t n) { return {Kind::Number, n}; }
  friend bool operator==(const VersionSelector&, const VersionSelector&) = default;
};

// "latest" in any ASCII letter case, or an unsigned 64-bit decimal with an optional "+";
// surrounding whitespace ignored.
std::expected<VersionSelector, std::string> parse_version_selector(std::string_view text);

// The value of `agent version`.
struct AgentVersionCommand {
  struct Create {
    std::string id;
    std::optional<std::string> model;
    std::optional<std::string> system_prompt;
    std::optional<std::string> config;  // path of a JSON file
    std::optional<VersionSelector> from_version;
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

// The value of `agent task`. Every subcommand names the agent and carries its own
// `--workspace`, which the `agent` handler resolves.
struct AgentTaskCommand {
  struct List {
    std::string agent_id;
    std::optional<std::string> context;
    std::optional<std::string> status;
    std::optional<std::uint32_t> page_size;  // 1 to 100
    std::optional<std::string> page_token;
    std::optional<std::string> after;
    std::optional<std::uint32_t> history_length;
    bool artifacts = false;
    std::optional<std::string> workspace;
  };
  struct Get {
    std::string agent_id;
    std::string task_id;
    std::optional<std::uint32_t> history_length;
    std::optional<std::string> workspace;
  };
  struct Cancel {
    std::string agent_id;
    std::string task_id;
    std::optional<std::string> workspace;
  };
  struct Subscribe {
    std::string agent_id;
    std::string task_id;
    bool raw = false;
    std::optional<std::string> workspace;
  };
  struct Feedback {
    std::string agent_id;
    std::string task_id;
    FeedbackRating rating = FeedbackRating::Up;
    std::optional<std::string> comment;
    std::optional<std::string> workspace;
  };
  std::variant<List, Get, Cancel, Subscribe, Feedback> command;

  // The `--workspace` of whichever subcommand this is.
  const std::optional<std::string>& workspace() const;
};

// The options of `agent send`. The message comes from `text` (one part each), `message_json` or
// `message_file`; which combinations are allowed is the handler's to check.
struct SendArgs {
  std::string agent_id;
  std::vector<std::string> text;
  std::optional<std::string> message_json;
  std::optional<std::string> message_file;
  std::optional<std::string> context;
  std::optional<std::string> task;
  bool stream = false;
  bool no_wait = false;
  bool raw = false;
  std::optional<std::string> actor;
  std::optional<std::string> project;
  std::vector<std::string> read_only_projects;
  bool skip_memory = false;
  std::optional<std::string> metadata_json;
  std::optional<std::string> workspace;
};

// The agent a `bind`, `unbind` or `card` acts on, and the workspace it is (to be) bound in.
struct AgentInWorkspace {
  std::string agent_id;
  std::optional<std::string> workspace;
};

// The value of `agent`. Texts are kept exactly as typed, except where a value rule trims.
struct AgentCommand {
  struct List {
    AgentListOptions options;
  };
  struct Create {
    std::optional<std::string> name;
    std::optional<std::string> custom_id;
    std::optional<std::string> description;
    std::optional<std::string> model;
    std::optional<std::string> system_prompt;
    std::optional<std::string> config;  // path of a JSON file
  };
  struct Get {
    std::string id;
    bool by_custom_id = false;
  };
  struct Update {
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> config;
  };
  struct Delete {
    std::string id;
  };
  struct Fork {
    std::string id;
    std::string custom_id;  // trimmed, not empty
    std::optional<std::string> name;
    std::optional<MetadataMap> metadata;
  };
  struct Version {
    AgentVersionCommand version;
  };
  struct Bind {
    AgentInWorkspace target;
  };
  struct Unbind {
    AgentInWorkspace target;
  };
  struct Bindings {
    std::optional<std::string> workspace;
    AgentListOptions options;
  };
  struct Card {
    AgentInWorkspace target;
  };
  struct Send {
    SendArgs args;
  };
  struct Task {
    AgentTaskCommand task;
  };
  std::variant<List, Create, Get, Update, Delete, Fork, Version, Bind, Unbind, Bindings, Card,
               Send, Task>
      command;
};

// The subcommands of `agent` with their arguments, for the root command's `agent` entry.
const args::Command& build_agent_commands();
// The subcommands of `agent task`.
const args::Command& build_agent_task_commands();

// The `agent` level of a parse result, and the levels and groups below it.
args::Converted<AgentCommand> agent_command_from_arg_matches(const args::Matches& agent);
args::Converted<AgentTaskCommand> agent_task_command_from_arg_matches(const args::Matches& task);
args::Converted<SendArgs> send_args_from_arg_matches(const args::Matches& send);

// Runs one `agent` command with the global `--profile` and `--base-url` values.
Result<void> run_agent_command(AgentCommand command, std::optional<std::string> profile,
                               std::optional<std::string> base_url);

// `agent version`, with the command's client.
Result<void> run_agent_version_command(const ApiClient& client, AgentVersionCommand command);
// `agent send`, with the command's client and the workspace the agent is bound in.
Result<void> run_agent_send(const ApiClient& client, const std::string& workspace, SendArgs args);
// `agent task`, likewise.
Result<void> run_agent_task_command(const ApiClient& client, const std::string& workspace,
                                    AgentTaskCommand command);

}  // namespace tessavorin

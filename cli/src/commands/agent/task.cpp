// `run_agent_task_command`: the tasks an agent has run, through its A2A task operations.

#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/agents/a2a/error.hpp"
#include "api/agents/a2a/tasks.hpp"
#include "commands/agent/agent_command.hpp"
#include "commands/agent/reply_stream.hpp"
#include "output/json_output.hpp"
#include "support/overloaded.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

// Builds the error context shared by the task branches. For example, action "get", task "t1" and
// agent "a1" give "get task `t1` of agent `a1`".
std::string task_context(std::string_view action, const std::string& task,
                         const std::string& agent) {
  return fmt::format("{} task `{}` of agent `{}`", action, task, agent);
}

}  // namespace

// Each branch calls one task operation of the agent in the given workspace. Apart from subscribe,
// which streams, each branch prints the returned JSON value.
Result<void> run_agent_task_command(const ApiClient& client, const std::string& workspace,
                                    AgentTaskCommand command) {
  // Not print_result: a failed agent-to-agent call is reported in its own form
  // (with_a2a_context), so each branch prints the value itself.
  return std::visit(
      Overloaded{
          [&](AgentTaskCommand::List& list) -> Result<void> {
            // The list options are filled by position, so their order must follow
            // A2aTaskListOptions. Strings are moved out, which the non-const visit allows.
            const A2aTaskListOptions options{
                std::move(list.context), std::move(list.status),     list.page_size,
                std::move(list.page_token), list.history_length, std::move(list.after),
                list.artifacts};
            // TRY inside the argument returns the failure before print_json_value runs, so nothing
            // is printed for a failed call.
            return print_json_value(
                TRY(with_a2a_context(list_a2a_tasks(client, workspace, list.agent_id, options),
                                     fmt::format("list tasks of agent `{}`", list.agent_id))));
          },
          [&](AgentTaskCommand::Get& get) -> Result<void> {
            return print_json_value(TRY(with_a2a_context(
                get_a2a_task(client, workspace, get.agent_id, get.task_id, get.history_length),
                task_context("get", get.task_id, get.agent_id))));
          },
          [&](AgentTaskCommand::Cancel& cancel) -> Result<void> {
            return print_json_value(TRY(with_a2a_context(
                cancel_a2a_task(client, workspace, cancel.agent_id, cancel.task_id),
                task_context("cancel", cancel.task_id, cancel.agent_id))));
          },
          [&](AgentTaskCommand::Subscribe& subscribe) -> Result<void> {
            // Only opening the stream is checked here. Reading it, and the check that the task
            // settled, happen in read_agent_event_stream.
            auto stream = TRY(with_a2a_context(
                subscribe_a2a_task(client, workspace, subscribe.agent_id, subscribe.task_id),
                task_context("subscribe to", subscribe.task_id, subscribe.agent_id)));
            return read_agent_event_stream(std::move(stream), subscribe.raw, subscribe.agent_id);
          },
          [&](AgentTaskCommand::Feedback& feedback) -> Result<void> {
            // The comment length is checked before any request is sent. It is measured with
            // text::char_count, not with the string's byte size. A comment over
            // kMaxFeedbackCommentChars fails without contacting the agent.
            if (feedback.comment) {
              const auto chars = text::char_count(*feedback.comment);
              if (chars > kMaxFeedbackCommentChars) {
                return failf("--comment is {} characters; the limit is {}", chars,
                             kMaxFeedbackCommentChars);
              }
            }
            // value_name turns the rating enum into its command-line name, and that name is what
            // is sent.
            return print_json_value(TRY(with_a2a_context(
                send_a2a_task_feedback(client, workspace, feedback.agent_id, feedback.task_id,
                                       value_name(feedback.rating), feedback.comment),
                task_context("rate", feedback.task_id, feedback.agent_id))));
          },
      },
      command.command);
}

}  // namespace tessavorin

// The `conversation` level of a parse result as a ConversationCommand. Values are moved over
// unchanged: the value parsers have already trimmed, split and checked what they own, and the
// three content sources of `message append` stay apart for the handler to weigh.

#include <cstdint>
#include <string>
#include <vector>

#include "commands/conversation/conversation_command.hpp"

namespace tessavorin {

namespace {

using Texts = std::vector<std::string>;
using Cmd = ConversationCommand;
using MessageCmd = ConversationMessageCommand;

// Shared by get, cook-status, fact-actions and consumed-messages: the required positional id plus
// the optional workspace and the by_custom_id flag, all read from the same subcommand level.
args::Converted<Cmd::Addressed> addressed(const args::Matches& m) {
  auto id = TRY(m.required<std::string>("id"));
  return Cmd::Addressed{m.get<std::string>("workspace"), std::move(id), m.flag("by_custom_id")};
}

// The pairs are already split by parse_metadata_pair during parsing, and they keep command-line
// order with repeated keys kept.
MetadataPairs metadata_pairs(const args::Matches& m) {
  return m.get_all<std::pair<std::string, std::string>>("metadata");
}

args::Converted<MessageCmd> message_command(const args::Matches& m) {
  // Every message subcommand declares `conversation` as a required positional, so it is read once
  // before branching.
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  auto conversation = TRY(s.required<std::string>("conversation"));
  if (sub.name == "append") {
    auto actor = TRY(s.required<std::string>("actor"));
    auto custom_id = TRY(s.required<std::string>("custom_id"));
    // Read as required, but the definition gives --timeout a default of 600, so this succeeds when
    // the option is left out, with or without --wait.
    auto timeout = TRY(s.required<std::uint64_t>("timeout"));
    return MessageCmd{MessageCmd::Append{
        std::move(conversation), std::move(actor), std::move(custom_id),
        s.get_all<std::string>("texts"), s.get<std::string>("content_json"),
        s.get<std::string>("content_file"), s.get<std::string>("parent_message_id"),
        s.get<std::string>("timestamp"), metadata_pairs(s), s.flag("wait"),
        s.get<std::string>("workspace"), timeout}};
  }
  if (sub.name == "list") {
    return MessageCmd{MessageCmd::List{std::move(conversation), s.get<std::uint32_t>("page_size"),
                                       s.get<std::string>("continuation_token")}};
  }
  if (sub.name == "get") {
    // The definition already asks for 1 to 100 ids, and this check still turns an empty list into
    // a missing-argument error instead of building a Get with no ids.
    auto ids = s.get_all<std::string>("message_ids");
    if (ids.empty()) return std::unexpected(args::missing_argument("message_ids"));
    return MessageCmd{MessageCmd::Get{std::move(conversation), std::move(ids)}};
  }
  // Reached only for a subcommand name that has no branch above.
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace

args::Converted<ConversationCommand> conversation_command_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "create") {
    auto custom_id = TRY(s.required<std::string>("custom_id"));
    auto project = TRY(s.required<std::string>("project"));
    auto kind = TRY(s.required<ConversationKind>("kind"));
    // Arrives as a list already split on commas by parse_comma_list, and the option as a whole is
    // required.
    auto actors = TRY(s.required<Texts>("actors"));
    return Cmd{Cmd::Create{s.get<std::string>("workspace"), std::move(custom_id),
                           std::move(project), s.get<std::string>("name"), kind, std::move(actors),
                           metadata_pairs(s)}};
  }
  if (sub.name == "list") {
    return Cmd{Cmd::List{s.get<std::string>("workspace"), s.get<std::uint32_t>("page_size"),
                         s.get<std::string>("continuation_token")}};
  }
  // get and cook-status carry only the Addressed target.
  if (sub.name == "get") return Cmd{Cmd::Get{TRY(addressed(s))}};
  if (sub.name == "delete") {
    // delete has no --by-custom-id, so it reads the id directly instead of going through
    // addressed.
    auto id = TRY(s.required<std::string>("id"));
    return Cmd{Cmd::Delete{s.get<std::string>("workspace"), std::move(id)}};
  }
  if (sub.name == "cook-status") return Cmd{Cmd::CookStatus{TRY(addressed(s))}};
  if (sub.name == "fact-actions") {
    auto target = TRY(addressed(s));
    // project and actor are both taken as optional here. The definitions make exactly one of them
    // present.
    return Cmd{Cmd::FactActions{std::move(target), s.get<std::string>("project"),
                                s.get<std::string>("actor"), s.get<std::string>("message"),
                                s.get<std::uint32_t>("page_size"),
                                s.get<std::string>("continuation_token")}};
  }
  if (sub.name == "consumed-messages") {
    auto target = TRY(addressed(s));
    auto message = TRY(s.required<std::string>("message"));
    return Cmd{Cmd::ConsumedMessages{std::move(target), std::move(message)}};
  }
  if (sub.name == "message") return Cmd{TRY(message_command(s))};
  // Any name not matched above, including a subcommand defined but not handled here, fails as
  // unrecognised.
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin

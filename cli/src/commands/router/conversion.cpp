// The `router` level of a parse result as a RouterCommand.

#include "commands/router/router_command.hpp"

#include "support/error.hpp"

namespace tessavorin {

// Copies each option of a chat, responses or messages parse into GenerateArgs as typed; options
// not given stay empty and the three flags default to false. A PROMPT or `--body` of `-` is kept
// as that text and is not read here.
args::Converted<GenerateArgs> generate_args_from_arg_matches(const args::Matches& m) {
  GenerateArgs args;
  args.prompt = m.get<std::string>("prompt");
  args.model = m.get<std::string>("model");
  args.boundary = m.get<std::string>("boundary");
  args.system = m.get<std::string>("system");
  args.max_tokens = m.get<std::uint32_t>("max_tokens");
  args.temperature = m.get<double>("temperature");
  args.body = m.get<std::string>("body");
  args.stream = m.flag("stream");
  args.text = m.flag("text");
  args.raw = m.flag("raw");
  return args;
}

// A parse without a subcommand fails at the TRY before any name is compared. The name then selects
// one of five RouterCommand alternatives, and a name matched by none of the branches becomes an
// unrecognized-subcommand error.
args::Converted<RouterCommand> router_command_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "models") {
    return RouterCommand{RouterCommand::Models{s.get<RouterProtocol>("protocol")}};
  }
  if (sub.name == "chat")
    return RouterCommand{RouterCommand::Chat{TRY(generate_args_from_arg_matches(s))}};
  if (sub.name == "responses") {
    return RouterCommand{RouterCommand::Responses{TRY(generate_args_from_arg_matches(s))}};
  }
  if (sub.name == "messages") {
    return RouterCommand{RouterCommand::Messages{TRY(generate_args_from_arg_matches(s))}};
  }
  if (sub.name == "embed") {
    // The values follow the field order of EmbedArgs: input, model, dimensions, body.
    return RouterCommand{RouterCommand::Embed{EmbedArgs{
        s.get_all<std::string>("input"),
        s.get<std::string>("model"),
        s.get<std::uint32_t>("dimensions"),
        s.get<std::string>("body"),
    }}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin

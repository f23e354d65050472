#include "cli_main.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "args/parser.hpp"
#include "commands/cli_command.hpp"
#include "commands/dispatch.hpp"
#include "commands/root.hpp"
#include "support/log.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

// The name usage lines show: the last path component of argv[0] when it is valid UTF-8.
std::string_view program_name(const char* argv0, std::string_view fallback) {
  if (!argv0) return fallback;
  std::string_view name(argv0);
  const auto slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (name.empty() || !text::is_valid_utf8(name)) return fallback;
  return name;
}

// Standard output that cannot be written (a closed pipe) ends the run with status 1 quietly.
bool flush_stdout() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

}  // namespace

Result<int> cli_main(int argc, char** argv) {
  const args::Command& root = build_cli_command();

  std::vector<std::string_view> words;
  for (int i = 1; i < argc && argv[i]; ++i) words.emplace_back(argv[i]);
  const std::string_view bin = program_name(argc > 0 ? argv[0] : nullptr, root.name());

  std::uint8_t verbose = 0;
  std::optional<std::string> profile;
  std::optional<std::string> base_url;
  std::optional<CliCommand> command;
  {
    auto matches = args::parse(root, words, bin);
    if (!matches) {
      const bool written = matches.error().print();
      if (!written && matches.error().to_stdout()) return 1;
      return matches.error().status();
    }
    verbose = matches->count("verbose");
    profile = matches->get<std::string>("profile");
    base_url = matches->get<std::string>("base_url");
    auto converted = cli_command_from_arg_matches(*matches);
    if (!converted) {
      args::usage_error(root, bin, converted.error().message).print();
      return 2;
    }
    command = std::move(*converted);
  }  // the parse result is released here

  TRY(log::install(verbose));
  TRY(dispatch(std::move(*command), std::move(profile), std::move(base_url)));
  return flush_stdout() ? 0 : 1;
}

}  // namespace tessavorin

// The `project document` level of a parse result as a ProjectDocumentCommand. Values are moved
// over unchanged: the value parsers have already trimmed what they own, and the defaults of
// `--max-files` and `--timeout` are filled in by the parser.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/project/document_command.hpp"

namespace tessavorin {

namespace {

using Texts = std::vector<std::string>;
using Command = ProjectDocumentCommand;

// Every value of a required positional that takes several, in command-line order.
args::Converted<Texts> required_values(const args::Matches& s, std::string_view id) {
  // The definitions mark these positionals required, but an empty list is still turned into a
  // missing-argument error naming `id`.
  auto values = s.get_all<std::string>(id);
  if (values.empty()) return std::unexpected(args::missing_argument(id));
  return values;
}

}  // namespace

args::Converted<ProjectDocumentCommand> project_document_command_from_arg_matches(
    const args::Matches& m) {
  // A parse result without a subcommand fails here, before any value is read.
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  auto workspace = s.get<std::string>("workspace");
  // `project` is read before the name is matched, so an unknown subcommand without `--project`
  // reports the missing project, not the unknown name.
  auto project = TRY(s.required<std::string>("project"));
  if (sub.name == "import") {
    auto item_ids = TRY(required_values(s, "item_ids"));
    // Braced members follow Import's declaration order; `max_files` and `timeout` always come from
    // the parser, which supplies the defaults, so the struct's own defaults are not used on this
    // path.
    return Command{Command::Import{std::move(workspace), std::move(project), std::move(item_ids),
                                   s.flag("recursive"),
                                   TRY(s.required<std::uint64_t>("max_files")), s.flag("wait"),
                                   TRY(s.required<std::uint64_t>("timeout"))}};
  }
  if (sub.name == "list") {
    // Absent options stay empty rather than taking a value; the service decides what an absent
    // page size means.
    return Command{Command::List{std::move(workspace), std::move(project),
                                 s.get<std::uint32_t>("page_size"),
                                 s.get<std::string>("continuation_token"),
                                 s.get<std::string>("name_fuzzy")}};
  }
  if (sub.name == "get") {
    return Command{Command::Get{std::move(workspace), std::move(project),
                                TRY(s.required<std::string>("document_id"))}};
  }
  if (sub.name == "download") {
    return Command{Command::Download{std::move(workspace), std::move(project),
                                     TRY(s.required<std::string>("document_id")),
                                     s.get<std::string>("output"), s.flag("force")}};
  }
  // These ids arrive trimmed and limited to 1 to 100 by their parser; delete's ids below get
  // neither.
  if (sub.name == "inspect") {
    return Command{Command::Inspect{std::move(workspace), std::move(project),
                                    TRY(required_values(s, "document_ids"))}};
  }
  if (sub.name == "reload") {
    return Command{Command::Reload{std::move(workspace), std::move(project),
                                   TRY(s.required<std::string>("document_id"))}};
  }
  if (sub.name == "delete") {
    return Command{Command::Delete{std::move(workspace), std::move(project),
                                   TRY(required_values(s, "document_ids"))}};
  }
  // A name defined in kSubcommands without a matching branch above ends up here as unrecognized.
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin

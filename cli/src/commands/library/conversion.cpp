// The `library` level of a parse result as a LibraryCommand. Values are moved over unchanged:
// the value parsers have already trimmed, split and checked what they own, and the defaults
// (`MY_SPACE`) are filled in by the parser.

#include <string>
#include <vector>

#include "commands/library/library_command.hpp"

namespace tessavorin {

namespace {

using Texts = std::vector<std::string>;

args::Converted<LibraryXattrCommand> xattr_command_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  // Set and delete both take an item id, so it is read before the subcommand name is compared.
  auto item_id = TRY(s.required<std::string>("item_id"));
  if (sub.name == "set") {
    // `attrs` arrives as a StringMap that its parser has already checked is non-empty, so no check
    // is repeated here.
    auto attrs = TRY(s.required<StringMap>("attrs"));
    return LibraryXattrCommand{LibraryXattrCommand::Set{std::move(item_id), std::move(attrs)}};
  }
  if (sub.name == "delete") {
    // The keys come as one list, already split at commas by the parser.
    auto keys = TRY(s.required<Texts>("keys"));
    return LibraryXattrCommand{LibraryXattrCommand::Delete{std::move(item_id), std::move(keys)}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace

args::Converted<LibraryCommand> library_command_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "get") {
    return LibraryCommand{LibraryCommand::Get{TRY(s.required<std::string>("item_id"))}};
  }
  if (sub.name == "list") {
    // `item_id` is read as required although the command line lets it be left out, because the
    // parser fills in `MY_SPACE`.
    auto item_id = TRY(s.required<std::string>("item_id"));
    return LibraryCommand{LibraryCommand::List{std::move(item_id),
                                               s.get<std::uint32_t>("page_size"),
                                               s.get<std::string>("continuation_token"),
                                               s.get<Texts>("xattr_keys")}};
  }
  if (sub.name == "mkdir") {
    auto name = TRY(s.required<std::string>("name"));
    // `parent` is required for the same reason: its default is supplied during parsing.
    auto parent = TRY(s.required<std::string>("parent"));
    return LibraryCommand{LibraryCommand::Mkdir{std::move(name), std::move(parent),
                                                s.get<OnConflict>("on_conflict"),
                                                s.get<StringMap>("xattrs")}};
  }
  if (sub.name == "upload") {
    auto file = TRY(s.required<std::string>("file"));
    auto parent = TRY(s.required<std::string>("parent"));
    // Only `--name` may stay unset for upload; the file path and the parent are always present.
    return LibraryCommand{LibraryCommand::Upload{
        std::move(file), std::move(parent), s.get<std::string>("name"),
        s.get<OnConflict>("on_conflict"), s.get<StringMap>("xattrs")}};
  }
  if (sub.name == "xattr") {
    // A failure inside the nested `xattr` level passes straight out through TRY.
    return LibraryCommand{LibraryCommand::Xattr{TRY(xattr_command_from_arg_matches(s))}};
  }
  if (sub.name == "delete") {
    return LibraryCommand{LibraryCommand::Delete{TRY(s.required<std::string>("item_id"))}};
  }
  // Names not matched above fail as unrecognized rather than being ignored.
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin

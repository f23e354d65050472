// The definitions of the `library` subcommands.

#include <expected>
#include <string>
#include <string_view>

#include "commands/library/library_command.hpp"
#include "tree/structured_parsers.hpp"
#include "tree/value_enums.hpp"
#include "tree/paging_args.hpp"

namespace tessavorin {

// The JSON object parse runs first and its error is passed on; only a well-formed but empty object
// such as `{}` is then rejected. Both `--xattrs` and `xattr set --attrs` use it.
std::expected<StringMap, std::string> parse_attribute_object(std::string_view text) {
  auto map = TRY(parse_json_object_arg(text));
  if (map.empty()) return std::unexpected(std::string("must name at least one attribute"));
  return map;
}

namespace {

using args::Arg;
using args::Command;

// A local file path: any bytes, but not empty.
std::expected<std::string, std::string> parse_local_path(std::string_view text) {
  // Only emptiness is rejected: the text is not trimmed, so `" a.txt"` keeps its leading space as
  // part of the path.
  if (text.empty()) return std::unexpected(std::string("must not be empty"));
  return std::string(text);
}

// Built in a function so that the `raw_bytes` flag can be set on the parser before it is used in a
// constant.
constexpr args::ValueParser local_path() {
  args::ValueParser parser = args::with<&parse_local_path>();
  parser.raw_bytes = true;
  return parser;
}

// One on-conflict option reused by mkdir and upload, each giving its own help text; the accepted
// values come from the OnConflict enum.
constexpr Arg kOnConflictArg = Arg::option("on_conflict")
                                   .value_name("ON_CONFLICT")
                                   .parser(value_enum_parser<OnConflict>());

// A function rather than a constant, so mkdir and upload share the parser and value name but
// differ in help.
constexpr Arg xattrs_arg(std::string_view help) {
  return Arg::option("xattrs")
      .value_name("JSON")
      .parser(args::with<&parse_attribute_object>())
      .help(help);
}

// Get has no default, unlike list, so the item id must always be typed, `MY_SPACE` included.
constexpr Arg kGetArgs[] = {
    Arg::positional("item_id")
        .value_name("ITEM_ID")
        .required()
        .help("Item id, or `MY_SPACE` for the workspace root"),
};

// Every list argument is optional; the item id defaults to `MY_SPACE`, and the keys option is
// split at commas by parse_comma_list.
constexpr Arg kListArgs[] = {
    Arg::positional("item_id")
        .value_name("ITEM_ID")
        .default_value("MY_SPACE")
        .help("Folder item id, or `MY_SPACE` for the workspace root"),
    kPageSizeArg.value_name("PAGE_SIZE").help("Number of items per page (the API accepts 1\u201350)"),
    kContinuationTokenArg.value_name("CONTINUATION_TOKEN"),
    Arg::option("xattr_keys")
        .value_name("KEYS")
        .parser(args::with<&parse_comma_list>())
        .help("Extended-attribute keys to include on each item (comma-separated). `x_attrs` then "
              "holds those keys only, instead of the server's default set"),
};

// The folder name is positional and required; the parent is an option that defaults to the
// workspace root.
constexpr Arg kMkdirArgs[] = {
    Arg::positional("name").value_name("NAME").required().help("Folder name"),
    Arg::option("parent").value_name("PARENT").default_value("MY_SPACE").help(
        "Parent folder item id"),
    kOnConflictArg.help("What to do if the name is taken. Folders accept only `rename` and `deny`"),
    xattrs_arg("Extended attributes to create the folder with, as a non-empty JSON object of "
               "strings, e.g. '{\"team\":\"core\"}'"),
};

// The file path goes through local_path, so it is the only value here with `raw_bytes` set.
constexpr Arg kUploadArgs[] = {
    Arg::positional("file").value_name("FILE").required().parser(local_path()).help(
        "Local file to upload"),
    Arg::option("parent").value_name("PARENT").default_value("MY_SPACE").help(
        "Destination folder item id"),
    Arg::option("name").value_name("NAME").help(
        "Name to store it under (defaults to the local file name)"),
    kOnConflictArg.help("What to do if the name is taken"),
    xattrs_arg("Extended attributes to create the file with, as a non-empty JSON object of "
               "strings, e.g. '{\"team\":\"core\"}'"),
};

// `--attrs` uses the same parser as `--xattrs`, so an empty object is rejected before any request.
constexpr Arg kXattrSetArgs[] = {
    Arg::positional("item_id").value_name("ITEM_ID").required().help(
        "Item id of the file or folder"),
    Arg::option("attrs")
        .value_name("JSON")
        .required()
        .parser(args::with<&parse_attribute_object>())
        .help("Attributes as a non-empty JSON object of strings, e.g. '{\"team\":\"core\"}'"),
};

// Both arguments are required; there is no default item here.
constexpr Arg kXattrDeleteArgs[] = {
    Arg::positional("item_id").value_name("ITEM_ID").required().help(
        "Item id of the file or folder"),
    Arg::option("keys")
        .value_name("KEYS")
        .required()
        .parser(args::with<&parse_comma_list>())
        .help("Keys to remove (comma-separated). A key containing a comma cannot be named"),
};

// Delete, like get, requires the item id with no default.
constexpr Arg kDeleteArgs[] = {
    Arg::positional("item_id").value_name("ITEM_ID").required().help("Item id to delete"),
};

constexpr Command kXattrSubcommands[] = {
    Command("set")
        .about("Add or overwrite extended attributes")
        .long_about("Add or overwrite extended attributes.\n\nMerges: only the keys given are "
                    "written, every other attribute is left as it was. Read them back with "
                    "`library get`.")
        .args(kXattrSetArgs),
    Command("delete")
        .about("Remove extended attributes by key")
        .long_about("Remove extended attributes by key.\n\nIrreversible and not confirmed. A key "
                    "the item does not carry is ignored.")
        .args(kXattrDeleteArgs),
};

// `xattr` is built with args::group and holds subcommands instead of arguments; the conversion
// reads it through its own nested level.
constexpr Command kSubcommands[] = {
    Command("get").about("Show a file or folder").args(kGetArgs),
    Command("list").about("List the contents of a folder").args(kListArgs),
    Command("mkdir").about("Create a folder").args(kMkdirArgs),
    Command("upload").about("Upload a local file").args(kUploadArgs),
    args::group("xattr")
        .about("Set or remove extended attributes on a file or folder")
        .subcommands(kXattrSubcommands),
    Command("delete")
        .about("Delete a file or folder")
        .long_about("Delete a file or folder.\n\nDeleting a folder recursively removes everything "
                    "inside it. This is irreversible and is not confirmed.")
        .args(kDeleteArgs),
};

constexpr Command kLibrary = Command("library").subcommands(kSubcommands);

}  // namespace

// Returns a reference to the namespace-scope constexpr tree, valid for the whole run.
const args::Command& build_library_commands() { return kLibrary; }

}  // namespace tessavorin

#pragma once
// The `library` command group: its definitions, its command value with the conversion from the
// parsed command line, and its handler.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"
#include "tree/structured_parsers.hpp"
#include "tree/value_enums.hpp"

namespace tessavorin {

// What an upload or a new folder does when its name is taken: the words of `--on-conflict`.
enum class OnConflict : std::uint8_t { Rename, Deny, Overwrite, Replace };
template <>
struct ValueEnumTable<OnConflict> {
  static constexpr std::array<args::PossibleValue, 4> kValues{{
      {"rename", "Append a `_N` suffix. Server default"},
      {"deny", "Fail with a conflict error"},
      {"overwrite", "Files only: replace content, keeping the same item id"},
      {"replace", "Files only: delete and recreate, yielding a new item id"},
  }};
};

// The extended attributes of `--xattrs` and `xattr set --attrs`: a JSON object of texts
// (parse_json_object_arg) with at least one member.
std::expected<StringMap, std::string> parse_attribute_object(std::string_view text);

// The value of `library xattr`.
struct LibraryXattrCommand {
  struct Set {
    std::string item_id;
    StringMap attrs;  // at least one attribute, ordered by key
  };
  struct Delete {
    std::string item_id;
    std::vector<std::string> keys;  // at least one, in the order given
  };
  std::variant<Set, Delete> command;
};

// The value of `library`. Item ids and names are kept exactly as typed; `MY_SPACE` (the
// default of the folder arguments) names the workspace root.
struct LibraryCommand {
  struct Get {
    std::string item_id;
  };
  struct List {
    std::string item_id;
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
    std::optional<std::vector<std::string>> xattr_keys;
  };
  struct Mkdir {
    std::string name;
    std::string parent;
    std::optional<OnConflict> on_conflict;
    std::optional<StringMap> xattrs;
  };
  struct Upload {
    std::string file;
    std::string parent;
    std::optional<std::string> name;  // absent: the file's own name
    std::optional<OnConflict> on_conflict;
    std::optional<StringMap> xattrs;
  };
  struct Xattr {
    LibraryXattrCommand xattr;
  };
  struct Delete {
    std::string item_id;
  };
  std::variant<Get, List, Mkdir, Upload, Xattr, Delete> command;
};

// The subcommands of `library` with their arguments, for the root command's `library` entry.
const args::Command& build_library_commands();

// The `library` level of a parse result.
args::Converted<LibraryCommand> library_command_from_arg_matches(const args::Matches& library);

// Runs one `library` command with the global `--profile` and `--base-url` values.
Result<void> run_library_command(LibraryCommand command, std::optional<std::string> profile,
                                 std::optional<std::string> base_url);

// The name an upload stores a file under when none is given: the path's last component, as
// the path library walks it ("docs/report.pdf" and "docs/" give "report.pdf" and "docs");
// none for "", "/", ".", a path ending in "..", or a component that is not UTF-8.
std::optional<std::string> upload_name_from_path(const std::string& path);

}  // namespace tessavorin

// `run_library_command`: the `library` subcommands against the service, and their output.
// Library items are addressed by item id alone, so no workspace is resolved.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/library/drive_items.hpp"
#include "api/library/upload.hpp"
#include "commands/library/library_command.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "support/overloaded.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

// Builds the create options shared by `mkdir` and `upload`. The conflict strategy is set only when
// `--on-conflict` was given, so an absent flag leaves the choice to the service. The attributes
// are moved in whether they are present or absent.
CreateItemOptions create_options(const std::optional<OnConflict>& on_conflict,
                                 std::optional<StringMap> xattrs) {
  CreateItemOptions options;
  // The strategy travels as its text word rather than as the enum.
  if (on_conflict) options.name_conflict_strategy = std::string(value_name(*on_conflict));
  options.x_attrs = std::move(xattrs);
  return options;
}

// Upload naming: an explicit `--name` wins; otherwise the name is the path's last component. A
// path that yields no name fails here, before any request is sent. For example, "docs/" uploads as
// "docs", while "a/.." fails with the `--name` hint.
Result<void> upload(const ApiClient& client, LibraryCommand::Upload& upload) {
  auto name = upload.name ? upload.name : upload_name_from_path(upload.file);
  if (!name) return failf("cannot derive a name from `{}`; pass --name", upload.file);
  // The attributes are moved out of the command value, so the Upload value is consumed by this
  // call.
  return print_result(
      upload_library_file(client, std::filesystem::path(upload.file), upload.parent, *name,
                          create_options(upload.on_conflict, std::move(upload.xattrs))),
      "upload file to library");
}

// Runs `xattr set` or `xattr delete`: one request each, with the item id in the error context. On
// success it prints a one-line summary on stdout instead of the service reply.
Result<void> run_xattr(const ApiClient& client, LibraryXattrCommand& xattr) {
  return std::visit(
      Overloaded{
          [&](LibraryXattrCommand::Set& set) -> Result<void> {
            TRY(with_context(set_item_xattrs(client, set.item_id, set.attrs),
                             fmt::format("set extended attributes on `{}`", set.item_id)));
            // The summary lists keys in the map's own order, not as typed. For example, attrs
            // {"b":"1","a":"2"} print "Set 2 extended attribute(s) on `x`: a, b".
            std::vector<std::string_view> keys;
            for (const auto& [key, value] : set.attrs) keys.push_back(key);
            return write_stdout(fmt::format("Set {} extended attribute(s) on `{}`: {}\n",
                                            keys.size(), set.item_id, fmt::join(keys, ", ")));
          },
          [&](LibraryXattrCommand::Delete& del) -> Result<void> {
            TRY(with_context(delete_item_xattrs(client, del.item_id, del.keys),
                             fmt::format("delete extended attributes from `{}`", del.item_id)));
            // Delete echoes the keys in the order they were given. The line is written only after
            // the request succeeded, because TRY returns the error first.
            return write_stdout(fmt::format("Deleted extended attribute(s) {} from `{}`\n",
                                            fmt::join(del.keys, ", "), del.item_id));
          },
      },
      xattr.command);
}

}  // namespace

std::optional<std::string> upload_name_from_path(const std::string& path) {
  // The last component, with empty and "." components skipped as the path library does.
  std::string_view last;
  std::string_view rest = path;
  // Splits at each '/' and keeps the last component that is neither empty nor ".". For example,
  // "docs/./" keeps "docs" and skips "." and "". A leading "/" gives an empty first component,
  // which is skipped.
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    if (!component.empty() && component != ".") last = component;
    // The break is required: with npos, slash + 1 wraps to 0, so remove_prefix would remove
    // nothing and the loop would never end.
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  // A path ending in ".." names no file, even when an earlier component would.
  if (last.empty() || last == ".." || !text::is_valid_utf8(last)) return std::nullopt;
  // The view points into `path`, so it is copied into an owned string before returning.
  return std::string(last);
}

Result<void> run_library_command(LibraryCommand command, std::optional<std::string> profile,
                                 std::optional<std::string> base_url) {
  // The client comes from the profile before dispatch, so a profile or base-URL failure is
  // reported before any subcommand runs, even before upload's local name check.
  const ApiClient client = TRY(client_from_profile(std::move(profile), std::move(base_url)));

  // Each lambda takes its alternative by non-const reference so that strings and maps can be moved
  // into the requests.
  return std::visit(
      Overloaded{
          [&](LibraryCommand::Get& get) -> Result<void> {
            return print_result(get_drive_item(client, get.item_id), "get library item");
          },
          [&](LibraryCommand::List& list) -> Result<void> {
            // The page size, token and key filters are moved into the query as they are; absent
            // ones stay absent.
            const ItemChildrenQuery query{list.page_size, std::move(list.continuation_token),
                                          std::move(list.xattr_keys)};
            return print_result(list_item_children(client, list.item_id, query),
                                "list library items");
          },
          [&](LibraryCommand::Mkdir& mkdir) -> Result<void> {
            return print_result(
                create_folder(client, mkdir.parent, mkdir.name,
                              create_options(mkdir.on_conflict, std::move(mkdir.xattrs))),
                "create library folder");
          },
          [&](LibraryCommand::Upload& up) -> Result<void> { return upload(client, up); },
          [&](LibraryCommand::Xattr& xattr) -> Result<void> {
            return run_xattr(client, xattr.xattr);
          },
          [&](LibraryCommand::Delete& del) -> Result<void> {
            // Delete prints a confirmation line instead of the service reply, and only after the
            // request succeeded.
            TRY(with_context(delete_drive_item(client, del.item_id), "delete library item"));
            return write_stdout(fmt::format("Deleted item `{}`\n", del.item_id));
          },
      },
      command.command);
}

}  // namespace tessavorin

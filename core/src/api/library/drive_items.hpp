#pragma once
// The library: drive items (folders and files with extended attributes) addressed by item id,
// with `MY_SPACE` naming the workspace root. The records the service returns about them, and the
// calls that read, list, create, annotate and delete them. The multipart upload of a local file
// is in upload.hpp; it ends in `create_file_from_upload` here.
//
// A decoded record is already the printable value (`print_json_value`). Library records drop
// the members they do not declare and leave absent members out (never null), except a page's
// `continuation_token`, which prints as null on the last page. Callers that need typed values
// read them from a decoded record:
//
//   auto item = TRY(get_drive_item(client, id));
//   if (is_folder(item)) { ... record::get_string(item, "item_id") ... }
//   auto page = TRY(list_item_children(client, id, ItemChildrenQuery{.page_size = 50}));
//   for (const auto& child : page["items"]) { ... }
//   auto next = record::get_string(page, "continuation_token");  // none on the last page

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/common/body.hpp"
#include "client/api_client.hpp"
#include "client/query.hpp"
#include "client/request.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// The system folder that stands for the workspace root, addressed like an item id.
inline constexpr std::string_view kMySpace = "MY_SPACE";
// The `type` of a folder; any other value is some kind of file.
inline constexpr std::string_view kFolderItemType = "directory";

// One drive item: `uri`, `item_id`, `name` and `type` required; `size`, `etag`,
// `parent_item_id`, `created_at` and `updated_at` left out when absent or null; `x_attrs` (an
// object of texts, keys sorted) read as empty when absent and left out when empty (see
// `get_drive_item`).
inline constexpr record::Field kItemFields[] = {
    record::required("uri", record::kString),
    record::required("item_id", record::kString),
    record::required("name", record::kString),
    record::required("type", record::kString),
    record::optional("size", record::kU64),
    record::optional("etag", record::kString),
    record::optional("parent_item_id", record::kString),
    record::optional("created_at", record::kString),
    record::optional("updated_at", record::kString),
    record::defaulted("x_attrs", record::map_of(record::Kind::String)),
};
inline constexpr record::RecordSchema kItem{"Item", kItemFields, record::Unknown::Drop, true};

// The reply of an item read: the item under `item`.
inline constexpr record::Field kGetItemDataFields[] = {
    record::required("item", record::nested(kItem)),
};
inline constexpr record::RecordSchema kGetItemData{"GetItemData", kGetItemDataFields,
                                                   record::Unknown::Drop, true};

// One page of a folder's children: `items` (absent reads as empty), then `continuation_token`
// (null on the last page). No total.
inline constexpr record::Field kItemListFields[] = {
    record::defaulted("items", record::array_of(kItem)),
    record::optional("continuation_token", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kItemList{"ItemList", kItemListFields,
                                                record::Unknown::Drop, true};

// The reply of both creations (folder, and file from an upload).
inline constexpr record::Field kCreatedItemFields[] = {
    record::required("uri", record::kString),
    record::required("item_id", record::kString),
    record::required("name", record::kString),
};
inline constexpr record::RecordSchema kCreatedItem{"CreatedItem", kCreatedItemFields,
                                                   record::Unknown::Drop, true};

// One part of an upload session's plan.
inline constexpr record::Field kPartItemFields[] = {
    record::required("number", record::kU32),
    record::required("size", record::kU64),
    record::required("upload_url", record::kString),
};
inline constexpr record::RecordSchema kPartItem{"PartItem", kPartItemFields,
                                                record::Unknown::Drop, true};

// The reply of the upload-session request: its id and its part plan (absent reads as empty).
inline constexpr record::Field kUploadSessionFields[] = {
    record::required("upload_id", record::kString),
    record::defaulted("part_items", record::array_of(kPartItem)),
};
inline constexpr record::RecordSchema kUploadSession{"UploadSession", kUploadSessionFields,
                                                     record::Unknown::Drop, true};

// "/api/v1/drives/items": creation of folders and files.
inline constexpr std::string_view kDriveItemsPath = "/api/v1/drives/items";
// The path of one item: kDriveItemsPath, "/" and the id as one encoded segment.
std::string drive_item_path(std::string_view item_id);

// True when the decoded item is a folder.
bool is_folder(const record::Json& item);

// The paging and attribute choice of a listing; each is sent only when given.
struct ItemChildrenQuery {
  std::optional<std::uint32_t> page_size;  // the service accepts 1 to 50
  std::optional<std::string> continuation_token;
  // The extended-attribute keys each item's `x_attrs` is to hold instead of the service's
  // default set; sent joined by "," as `with_xattr_keys`.
  std::optional<std::vector<std::string>> xattr_keys;
};

// `page_size`, `continuation_token`, `with_xattr_keys`, in that order.
QueryPairs item_children_query_pairs(const ItemChildrenQuery& query);

// None of these calls adds a context of its own; the caller names the operation.

// GET of one item; returns the `Item` of the reply.
CoreResult<record::Json> get_drive_item(const ApiClient& client, std::string_view item_id);
// GET of one page of a folder's children; returns the `ItemList` page. A page without a
// continuation token is the last.
CoreResult<record::Json> list_item_children(const ApiClient& client, std::string_view item_id,
                                            const ItemChildrenQuery& query);

// What the service does with a name that is taken, and the attributes of the new item; each
// sent only when given (a given empty map as {}).
struct CreateItemOptions {
  // "rename", "deny", "overwrite" or "replace", sent as `name_conflict_strategy`; folders
  // accept only the first two, which is the service's rule to apply.
  std::optional<std::string> name_conflict_strategy;
  std::optional<MetadataMap> x_attrs;
};

// The tag storage returned for one uploaded part; a part without one is sent as its number
// alone.
struct PartEtag {
  std::uint32_t number = 0;
  std::optional<std::string> etag;
};

// A finished upload session: its id and the tags of its parts, in part order.
struct UploadSource {
  std::string upload_id;
  std::vector<PartEtag> part_etags;
};

// POST of a folder named `name` in `parent_item_id`; returns the `CreatedItem`.
CoreResult<record::Json> create_folder(const ApiClient& client, std::string_view parent_item_id,
                                       std::string_view name, const CreateItemOptions& options);
// POST of a file made from a finished upload session; returns the `CreatedItem`.
CoreResult<record::Json> create_file_from_upload(const ApiClient& client,
                                                 std::string_view parent_item_id,
                                                 std::string_view name,
                                                 const UploadSource& source,
                                                 const CreateItemOptions& options);
// Sends a built create-item request and decodes the `CreatedItem` of its reply.
CoreResult<record::Json> send_create_item(const ApiClient& client, RequestBuilder request);

// PUT of the attributes (added or overwritten; the others are kept). An empty map is
// `NoXattrs` ("set"); nothing is sent.
CoreResult<void> set_item_xattrs(const ApiClient& client, std::string_view item_id,
                                 const MetadataMap& attrs);
// DELETE of the attributes with these keys, sent as one `key` pair joined by "," in the order
// given. No keys is `NoXattrs` ("delete"); an empty key or one holding a comma (which could not
// be told apart) is `InvalidXattrKey`; nothing is sent.
CoreResult<void> delete_item_xattrs(const ApiClient& client, std::string_view item_id,
                                    const std::vector<std::string>& keys);
// DELETE of one item; a folder goes with everything in it.
CoreResult<void> delete_drive_item(const ApiClient& client, std::string_view item_id);

}  // namespace tessavorin

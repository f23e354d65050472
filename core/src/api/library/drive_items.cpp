/*
 * Builds drive-item paths, query pairs and JSON bodies, sends them through the shared call helpers
 * and decodes each reply against the schemas in the header. Reads and listings strip an empty
 * x_attrs after decoding, because the schema fills it in as {} when it is absent. Both creations
 * start from create_item_body, add their own members, append the options with write_create_options
 * and post through post_create_item, which hands the built request to send_create_item. The
 * attribute calls check their input first and send nothing when it is refused.
 */
#include "api/library/drive_items.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/common/calls.hpp"
#include "client/paging.hpp"
#include "client/path.hpp"

namespace tessavorin {

namespace {

// `x_attrs` is shown only when the item has attributes.
void drop_empty_x_attrs(record::Json& item) {
  // The schema defaults x_attrs to {}, so an item sent without attributes arrives here with an
  // empty object. An item holding at least one attribute is left unchanged.
  auto found = item.find("x_attrs");
  if (found != item.end() && found->empty()) item.erase(found);
}

std::string xattrs_path(std::string_view item_id) {
  // For item id "x" this gives "/api/v1/drives/items/x/xattrs", with the id encoded by
  // drive_item_path.
  return fmt::format("{}/xattrs", drive_item_path(item_id));
}

// The members every creation shares: type, parent and name, in that order.
record::Json create_item_body(std::string_view item_type, std::string_view parent_item_id,
                              std::string_view name) {
  record::Json body = record::Json::object();
  body["item_type"] = item_type;
  body["parent_item_id"] = parent_item_id;
  body["name"] = name;
  return body;
}

// The members that follow: the conflict strategy, then the attributes, each when given.
void write_create_options(record::Json& body, const CreateItemOptions& options) {
  if (options.name_conflict_strategy) {
    body["name_conflict_strategy"] = *options.name_conflict_strategy;
  }
  if (options.x_attrs) write_x_attrs(body, *options.x_attrs);
}

CoreResult<record::Json> post_create_item(const ApiClient& client, const record::Json& body) {
  // api_post builds the request, and TRY returns its error before anything is sent.
  return send_create_item(client, TRY(api_post(client, kDriveItemsPath, body)));
}

}  // namespace

std::string drive_item_path(std::string_view item_id) {
  return fmt::format("{}/{}", kDriveItemsPath, encode_path_segment(item_id));
}

bool is_folder(const record::Json& item) {
  // Only the type "directory" counts; any other value gives false.
  return record::get_string(item, "type") == kFolderItemType;
}

QueryPairs item_children_query_pairs(const ItemChildrenQuery& query) {
  QueryPairs pairs;
  page_query(pairs, query.page_size, query.continuation_token);
  // A key list that is given but empty still sends with_xattr_keys as the empty text. Keys ["a",
  // "b"] send "a,b".
  if (query.xattr_keys) {
    pairs.emplace_back("with_xattr_keys", fmt::format("{}", fmt::join(*query.xattr_keys, ",")));
  }
  return pairs;
}

CoreResult<record::Json> get_drive_item(const ApiClient& client, std::string_view item_id) {
  auto data = TRY(get_and_decode(client, drive_item_path(item_id), kGetItemData));
  // Only the item is kept; the rest of the decoded reply is dropped together with data.
  record::Json item = std::move(data["item"]);
  drop_empty_x_attrs(item);
  return item;
}

CoreResult<record::Json> list_item_children(const ApiClient& client, std::string_view item_id,
                                            const ItemChildrenQuery& query) {
  auto page = TRY(get_and_decode(client, fmt::format("{}/children", drive_item_path(item_id)),
                                 kItemList, item_children_query_pairs(query)));
  // items is always an array here, because the schema reads an absent one as empty.
  for (auto& item : page["items"]) drop_empty_x_attrs(item);
  return page;
}

CoreResult<record::Json> create_folder(const ApiClient& client, std::string_view parent_item_id,
                                       std::string_view name, const CreateItemOptions& options) {
  // A folder's body holds only the shared members and the options.
  record::Json body = create_item_body("folder", parent_item_id, name);
  write_create_options(body, options);
  return post_create_item(client, body);
}

CoreResult<record::Json> create_file_from_upload(const ApiClient& client,
                                                 std::string_view parent_item_id,
                                                 std::string_view name,
                                                 const UploadSource& source,
                                                 const CreateItemOptions& options) {
  record::Json body = create_item_body("file", parent_item_id, name);
  // Each part becomes {"number": n}, with "etag" added only when storage returned one, in the
  // order of source.part_etags. For example, parts 1 and 2 with only the first tagged as "t" send
  // [{"number":1,"etag":"t"},{"number":2}].
  record::Json part_etags = record::Json::array();
  for (const auto& part : source.part_etags) {
    record::Json entry = record::Json::object();
    entry["number"] = part.number;
    if (part.etag) entry["etag"] = *part.etag;
    part_etags.push_back(std::move(entry));
  }
  record::Json from = record::Json::object();
  from["upload_id"] = source.upload_id;
  from["part_etags"] = std::move(part_etags);
  // from holds the session id and the part list; the creation options are written after it.
  body["from"] = std::move(from);
  write_create_options(body, options);
  return post_create_item(client, body);
}

CoreResult<record::Json> send_create_item(const ApiClient& client, RequestBuilder request) {
  return send_and_decode(client, std::move(request), kCreatedItem);
}

CoreResult<void> set_item_xattrs(const ApiClient& client, std::string_view item_id,
                                 const MetadataMap& attrs) {
  // This is checked before any request is built, so an empty map sends nothing.
  if (attrs.empty()) return std::unexpected(core_error::NoXattrs{"set"});
  record::Json body = record::Json::object();
  write_x_attrs(body, attrs);
  auto request = TRY(api_request(client, Method::Put, xattrs_path(item_id)));
  request.json(body);
  return send_ignoring_data(client, std::move(request));
}

CoreResult<void> delete_item_xattrs(const ApiClient& client, std::string_view item_id,
                                    const std::vector<std::string>& keys) {
  if (keys.empty()) return std::unexpected(core_error::NoXattrs{"delete"});
  // Every key is checked before anything is sent, and the first empty key or key holding a comma
  // is reported. The keys travel joined by commas, so such a key would split apart or vanish.
  for (const auto& key : keys) {
    if (key.empty() || key.find(',') != std::string::npos) {
      return std::unexpected(core_error::InvalidXattrKey{key});
    }
  }
  auto request = TRY(api_request(client, Method::Delete, xattrs_path(item_id)));
  // All keys go in one key pair, so ["a", "b"] gives key=a,b. Duplicate keys are sent as given.
  request.query({{"key", fmt::format("{}", fmt::join(keys, ","))}});
  return send_ignoring_data(client, std::move(request));
}

CoreResult<void> delete_drive_item(const ApiClient& client, std::string_view item_id) {
  // This DELETE is sent without an idempotency header.
  return api_delete(client, drive_item_path(item_id));
}

}  // namespace tessavorin

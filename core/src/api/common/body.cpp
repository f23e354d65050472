#include "api/common/body.hpp"

#include "support/record.hpp"

namespace tessavorin {

namespace {

// The map is walked in ascending key order, so entries are added in that order; each value becomes
// a JSON string.
record::Json string_object(const MetadataMap& map) {
  record::Json object = record::Json::object();
  for (const auto& [key, value] : map) object[key] = value;  // std::map: key order
  return object;
}

}  // namespace

void add_if_given(record::Json& body, std::string_view name,
                  const std::optional<record::Json>& value) {
  // A missing value leaves the body unchanged; a present one replaces any existing member of that
  // name.
  if (value) body[std::string(name)] = *value;
}

void write_string_metadata_field(record::Json& body, const MetadataMap& metadata) {
  body["metadata"] = string_object(metadata);
}

void write_x_attrs(record::Json& body, const MetadataMap& x_attrs) {
  body["x_attrs"] = string_object(x_attrs);
}

void write_string_metadata_field(record::Json& body, const std::optional<MetadataMap>& metadata) {
  if (metadata) {
    write_string_metadata_field(body, *metadata);
  } else {
    // No map writes an explicit null instead of leaving the member out, unlike an empty map, which
    // writes {}.
    body["metadata"] = nullptr;
  }
}

void write_json_metadata_field(record::Json& body, const record::Json& metadata) {
  // The copy is sorted, so the caller's value keeps its own member order.
  record::Json object = metadata;
  record::sort_keys(object);
  body["metadata"] = std::move(object);
}

void write_json_metadata_field(record::Json& body, const std::optional<record::Json>& metadata) {
  if (metadata) {
    write_json_metadata_field(body, *metadata);
  } else {
    body["metadata"] = nullptr;
  }
}

}  // namespace tessavorin

#include "api/common/body.hpp"

namespace tessavorin {

void write_string_metadata_field(record::Json& body, const MetadataMap& metadata) {
  record::Json object = record::Json::object();
  for (const auto& [key, value] : metadata) object[key] = value;  // std::map: key order
  body["metadata"] = std::move(object);
}

void write_string_metadata_field(record::Json& body, const std::optional<MetadataMap>& metadata) {
  if (metadata) {
    write_string_metadata_field(body, *metadata);
  } else {
    body["metadata"] = nullptr;
  }
}

void write_json_metadata_field(record::Json& body, const record::Json& metadata) {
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

CoreResult<RequestBuilder> json_body_request(const ApiClient& client, Method method,
                                             std::string_view path, record::Json body) {
  auto request = TRY(api_request(client, method, path));
  record::sort_keys(body);
  request.json(body);
  return request;
}

CoreResult<RequestBuilder> post_json_body(const ApiClient& client, std::string_view path,
                                          record::Json body) {
  return json_body_request(client, Method::Post, path, std::move(body));
}

}  // namespace tessavorin

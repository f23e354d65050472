#pragma once
// Members that many request bodies share. A body is built as a JSON object and sent compactly
// (`RequestBuilder::json`), so each helper adds its member to the object being built, after the
// members already in it.
//
//   record::Json body = record::Json::object();
//   body["name"] = *args.name;
//   if (args.metadata) write_string_metadata_field(body, *args.metadata);
//   auto request = TRY(api_request(client, Method::Patch, path));
//   request.json(body);

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "support/json_fwd.hpp"

namespace tessavorin {

// Adds the member `name` with the value (a text, a number) when one is given; nothing otherwise.
void add_if_given(record::Json& body, std::string_view name,
                  const std::optional<record::Json>& value);

// A map from text keys to text values, ordered by key (byte order), that request bodies carry
// as their member `metadata`. The same type as the command line's JSON-object-of-texts values.
using MetadataMap = std::map<std::string, std::string>;

// Adds the member "metadata": a JSON object of the map's entries, keys in ascending byte order,
// values as JSON strings. An empty map gives an empty object, which tells the service to clear
// the stored map. Callers add it only when the user gave a map.
void write_string_metadata_field(record::Json& body, const MetadataMap& metadata);
// As above; no map gives the member as null.
void write_string_metadata_field(record::Json& body, const std::optional<MetadataMap>& metadata);

// Adds the member "x_attrs" (a drive item's extended attributes): a JSON object of the map's
// entries, keys in ascending byte order, values as JSON strings; an empty map as {}.
void write_x_attrs(record::Json& body, const MetadataMap& x_attrs);

// Adds the member "metadata": the JSON object with its members in key order (at every depth)
// and each value as held (texts, numbers, booleans, null, arrays, objects). An empty object
// clears the stored metadata. Callers add it only when the user gave metadata.
void write_json_metadata_field(record::Json& body, const record::Json& metadata);
// As above; no metadata gives the member as null.
void write_json_metadata_field(record::Json& body, const std::optional<record::Json>& metadata);

}  // namespace tessavorin

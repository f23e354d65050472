#pragma once
// The JSON value type of records, declared without the JSON library's definitions: for headers
// that only pass values by reference. Files that build, read or copy values include
// "support/record.hpp".

#include <nlohmann/json_fwd.hpp>

namespace tessavorin::record {

using Json = nlohmann::ordered_json;

}  // namespace tessavorin::record

#pragma once
// The agent configuration object: the JSON object that `agent create`, `agent update` and
// `agent version create` send, read from their `--config` file with their flags laid over it.
// An untyped object, so it goes out with its members in ascending byte order of their names.

#include <optional>
#include <string>
#include <string_view>

#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// The file's JSON object; an empty object without a path. Failures: "read config file {path}"
// over the system's error, "parse JSON from config file {path}" over the reader's error, or
// "config file {path} must hold a JSON object at the top level, found {kind}".
Result<record::Json> read_agent_config_file(const std::optional<std::string>& path);

// A flag that was given replaces the member of that name with its text.
void set_config_field(record::Json& config, std::string_view field,
                      const std::optional<std::string>& flag);

// Fails with "`{field}` is required; pass --{option} or set \"{field}\" in --config" unless the
// member is present and neither null nor a blank text.
Result<void> require_config_field(const record::Json& config, std::string_view field,
                                  std::string_view option);

// Fails when the object holds any of the configuration fields (by name, whatever the value),
// which only a new version may change; names them and points at `agent version create`.
Result<void> reject_config_fields_on_update(const record::Json& config);

}  // namespace tessavorin

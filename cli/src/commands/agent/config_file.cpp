/*
 * Reads the agent configuration object from an optional `--config` file, lays string flags over
 * its members, and checks it before it is sent. The usual order is to read the file first, then
 * set the flag fields on the object, then run the checks. `require_config_field` checks that one
 * member is present and not blank, and `reject_config_fields_on_update` refuses any configuration
 * member for `agent update`. Every failure comes back as a `Result` error with a message formatted
 * through fmt.
 */
#include "commands/agent/config_file.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <vector>

#include "output/json_output.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

// The members that only a new version of an agent may carry, in the order messages list them.
constexpr std::array<std::string_view, 9> kConfigurationFields = {
    "model",  "capabilities",  "policies",       "output",          "subagents",
    "skills", "system_prompt", "model_settings", "runtime_bindings"};

// The members that `agent update` may change.
constexpr std::string_view kIdentityFields = "name, description, metadata";

// Called only after the top-level value has failed the object check, to name its kind in the
// error. Any kind not tested here is reported as "an array".
std::string_view kind_of(const record::Json& value) {
  if (value.is_null()) return "null";
  if (value.is_boolean()) return "a boolean";
  if (value.is_number()) return "a number";
  if (value.is_string()) return "a string";
  return "an array";
}

}  // namespace

Result<record::Json> read_agent_config_file(const std::optional<std::string>& path) {
  // Without a path the callers start from an empty object, so only flags fill it.
  if (!path) return record::Json::object();
  const std::string text = TRY(read_text_file(*path, "config file"));
  auto parsed = record::parse_json(text);
  if (!parsed) {
    // The reader's own error is kept, and the file name is added as context on top of it.
    return std::unexpected(Error(std::move(parsed).error())
                               .context(fmt::format("parse JSON from config file {}", *path)));
  }
  // For example, a file holding `[1,2]` fails here with "found an array".
  if (!parsed->is_object()) {
    return failf("config file {} must hold a JSON object at the top level, found {}", *path,
                 kind_of(*parsed));
  }
  return std::move(*parsed);
}

void set_config_field(record::Json& config, std::string_view field,
                      const std::optional<std::string>& flag) {
  // Replaces the whole member with a JSON string, even if the file held an object there. An absent
  // flag leaves the file's value untouched.
  if (flag) config[std::string(field)] = *flag;
}

Result<void> require_config_field(const record::Json& config, std::string_view field,
                                  std::string_view option) {
  const record::Json* value = record::get(config, field);
  // A whitespace-only string counts as missing. A present non-string value, such as a number or an
  // object, passes.
  const bool blank = value && value->is_string() && text::is_blank(value->get<std::string>());
  if (value == nullptr || blank) {
    return failf("`{}` is required; pass --{} or set \"{}\" in --config", field, option, field);
  }
  return {};
}

Result<void> reject_config_fields_on_update(const record::Json& config) {
  std::vector<std::string_view> present;
  // Matches by key only, so `"model": null` in the file is still rejected.
  for (auto field : kConfigurationFields) {
    if (config.find(std::string(field)) != config.end()) present.push_back(field);
  }
  if (present.empty()) return {};
  // For example, if `model` and `skills` are present, the message reads "`model`, `skills` are
  // configuration, and `agent update` changes identity only (name, description, metadata).",
  // followed by "Configuration fields can only change…".
  const bool one = present.size() == 1;
  return failf(
      "{} configuration, and `agent update` changes identity only ({}).\nConfiguration {} can "
      "only change by creating a new version \u2014 use `tessavorin agent version create`.",
      fmt::format("`{}` {}", fmt::join(present, "`, `"), one ? "is" : "are"), kIdentityFields,
      one ? "field" : "fields");
}

}  // namespace tessavorin

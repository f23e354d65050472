/*
 * Builds the paths and JSON bodies of the skill and skill-version calls and sends them through the
 * common call helpers. Each reply is decoded against the `Skill`, `SkillVersion` or list schema.
 * Every path starts from `kSkillsPath`, with the id encoded once in `skill_path`. The create calls
 * name the package only by storage URI under `package_ref`, so the package must be in storage
 * before they run.
 */
#include "api/skills/skills.hpp"

#include <utility>

#include <fmt/format.h>

#include "api/common/calls.hpp"
#include "client/paging.hpp"
#include "client/path.hpp"

namespace tessavorin {

namespace {

constexpr std::string_view kSkillsPath = "/api/v3/skills";

// Builds on `skill_path`, so the id is encoded there and not again.
std::string versions_path(std::string_view id) { return skill_path(id) + "/versions"; }

}  // namespace

std::string skill_path(std::string_view id) {
  return fmt::format("{}/{}", kSkillsPath, encode_path_segment(id));
}

// Replaces any `package_ref` already in `body`. Both body builders call it after their optional
// members.
void write_package_ref(record::Json& body, std::string_view s3_uri) {
  record::Json ref = record::Json::object();
  ref["s3_uri"] = s3_uri;
  body["package_ref"] = std::move(ref);
}

CoreResult<record::Json> send_and_decode_skill(const ApiClient& client, RequestBuilder request) {
  return send_and_decode(client, std::move(request), kSkill);
}

CoreResult<record::Json> send_and_decode_skill_version(const ApiClient& client,
                                                       RequestBuilder request) {
  return send_and_decode(client, std::move(request), kSkillVersion);
}

CoreResult<record::Json> list_skills(const ApiClient& client, const SkillListOptions& options) {
  // The three options go through one shared query helper. The page is decoded with `kSkillList`,
  // which drops members it does not name.
  const auto query = name_filtered_page_query(options.page_size, options.continuation_token,
                                              options.name_fuzzy);
  return get_and_decode(client, kSkillsPath, kSkillList, query);
}

record::Json new_skill_body(const NewSkill& skill) {
  record::Json body = record::Json::object();
  body["name"] = skill.name;
  body["display_title"] = skill.display_title;
  if (skill.description) body["description"] = *skill.description;
  write_package_ref(body, skill.s3_uri);
  return body;
}

CoreResult<record::Json> create_skill(const ApiClient& client, const NewSkill& skill) {
  return send_and_decode_skill(client, TRY(api_post(client, kSkillsPath, new_skill_body(skill))));
}

CoreResult<record::Json> get_skill(const ApiClient& client, std::string_view id) {
  return get_and_decode(client, skill_path(id), kSkill);
}

// With neither field set, the body is an empty object {}, and that is still what the PATCH sends.
record::Json skill_update_body(const SkillUpdate& update) {
  record::Json body = record::Json::object();
  if (update.display_title) body["display_title"] = *update.display_title;
  if (update.description) body["description"] = *update.description;
  return body;
}

CoreResult<record::Json> update_skill(const ApiClient& client, std::string_view id,
                                      const SkillUpdate& update) {
  // The request comes from `api_request` without a body, so the JSON is set on the builder before
  // sending.
  auto request = TRY(api_request(client, Method::Patch, skill_path(id)));
  request.json(skill_update_body(update));
  return send_and_decode_skill(client, std::move(request));
}

CoreResult<void> delete_skill(const ApiClient& client, std::string_view id) {
  return api_delete(client, skill_path(id));
}

record::Json new_skill_version_body(const NewSkillVersion& version) {
  record::Json body = record::Json::object();
  // Only presence is checked, so an empty changelog is written as "".
  if (version.changelog) body["changelog"] = *version.changelog;
  write_package_ref(body, version.s3_uri);
  return body;
}

CoreResult<record::Json> create_skill_version(const ApiClient& client, std::string_view id,
                                              const NewSkillVersion& version) {
  return send_and_decode_skill_version(
      client, TRY(api_post(client, versions_path(id), new_skill_version_body(version))));
}

CoreResult<record::Json> list_skill_versions(const ApiClient& client, std::string_view id,
                                             std::optional<std::uint32_t> page_size,
                                             const std::optional<std::string>& continuation_token) {
  QueryPairs query;
  // Versions have no name filter; only page size and token fill the query.
  page_query(query, page_size, continuation_token);
  return get_and_decode(client, versions_path(id), kSkillVersionList, query);
}

CoreResult<record::Json> get_skill_version(const ApiClient& client, std::string_view id,
                                           std::uint64_t version) {
  // The version number becomes its own decimal segment. For example, an id needing no encoding,
  // "x", with version 3 gives "/api/v3/skills/x/versions/3".
  const auto path = fmt::format("{}/{}", versions_path(id), version);
  return get_and_decode(client, path, kSkillVersion);
}

}  // namespace tessavorin

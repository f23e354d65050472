#pragma once
// Skills of a team and their published versions: the records the service returns and the calls
// that list, publish, read, retitle and delete them. A skill or a version is published from a
// package already in storage, named by its storage URI (packages.hpp uploads one).
//
// `Skill` and `SkillVersion` keep every member they do not name (printed after the known ones,
// sorted by key) and leave absent optional members out; they are read from JSON objects only.
// The two pages drop what they do not name, read `items` as empty when it is missing (never
// null), print `total` only when sent and `continuation_token` always (null on the last page),
// and are also read from a JSON array holding those three by position.
//
// None of the calls adds a context of its own; the command names the operation.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/api_client.hpp"
#include "client/page.hpp"
#include "client/query.hpp"
#include "client/request.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// One skill. `latest_security_status` is the review state of its newest version, a free text
// ("pending", "safe", "blocked", "errored", ...).
inline constexpr record::Field kSkillFields[] = {
    record::required("id", record::kString),
    record::optional("name", record::kString),
    record::optional("description", record::kString),
    record::optional("display_title", record::kString),
    record::optional("latest_version", record::kU64),
    record::optional("latest_security_status", record::kString),
    record::optional("created_at", record::kString),
    record::optional("created_by", record::kString),
    record::optional("updated_at", record::kString),
};
inline constexpr record::RecordSchema kSkill{"Skill", kSkillFields, record::Unknown::Keep, false};

// One published version of a skill, with the review state of that version.
inline constexpr record::Field kSkillVersionFields[] = {
    record::required("version", record::kU64),
    record::optional("skill_id", record::kString),
    record::optional("changelog", record::kString),
    record::optional("security_status", record::kString),
    record::optional("created_at", record::kString),
};
inline constexpr record::RecordSchema kSkillVersion{"SkillVersion", kSkillVersionFields,
                                                    record::Unknown::Keep, false};

inline constexpr record::RecordSchema kSkillList{"SkillList", kPageFields<kSkill>,
                                                 record::Unknown::Drop, true};
inline constexpr record::RecordSchema kSkillVersionList{
    "SkillVersionList", kPageFields<kSkillVersion>, record::Unknown::Drop, true};

// "/api/v3/skills/{id}", the id encoded as one path segment.
std::string skill_path(std::string_view id);

// Adds the member `package_ref`: an object whose one member `s3_uri` is the storage URI.
void write_package_ref(record::Json& body, std::string_view s3_uri);

// Sends a built request and decodes the reply's `data` as a `Skill` / `SkillVersion`.
CoreResult<record::Json> send_and_decode_skill(const ApiClient& client, RequestBuilder request);
CoreResult<record::Json> send_and_decode_skill_version(const ApiClient& client,
                                                       RequestBuilder request);

// The filter and paging of the skill list; each is sent only when given (an empty text too).
struct SkillListOptions {
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> continuation_token;
  std::optional<std::string> name_fuzzy;  // partial skill name
};

// One page of the team's skills (`SkillList`): `page_size`, `continuation_token`, `name_fuzzy`.
CoreResult<record::Json> list_skills(const ApiClient& client, const SkillListOptions& options);

// A new skill: its body holds `name`, `display_title`, `description` (only when given) and
// `package_ref`, in this order, texts as given.
struct NewSkill {
  std::string name;
  std::string display_title;
  std::optional<std::string> description;
  std::string s3_uri;
};
record::Json new_skill_body(const NewSkill& skill);
CoreResult<record::Json> create_skill(const ApiClient& client, const NewSkill& skill);

CoreResult<record::Json> get_skill(const ApiClient& client, std::string_view id);

// A change of a skill: `display_title`, then `description`, each only when given (an empty
// text clears the description).
struct SkillUpdate {
  std::optional<std::string> display_title;
  std::optional<std::string> description;
};
record::Json skill_update_body(const SkillUpdate& update);
CoreResult<record::Json> update_skill(const ApiClient& client, std::string_view id,
                                      const SkillUpdate& update);

// Deletes the skill with every version; the reply's `data` is dropped.
CoreResult<void> delete_skill(const ApiClient& client, std::string_view id);

// A new version: its body holds `changelog` (only when given; an empty text is sent as one),
// then `package_ref`.
struct NewSkillVersion {
  std::string s3_uri;
  std::optional<std::string> changelog;
};
record::Json new_skill_version_body(const NewSkillVersion& version);
CoreResult<record::Json> create_skill_version(const ApiClient& client, std::string_view id,
                                              const NewSkillVersion& version);

// One page of a skill's versions (`SkillVersionList`): `page_size`, then `continuation_token`.
CoreResult<record::Json> list_skill_versions(const ApiClient& client, std::string_view id,
                                             std::optional<std::uint32_t> page_size,
                                             const std::optional<std::string>& continuation_token);
CoreResult<record::Json> get_skill_version(const ApiClient& client, std::string_view id,
                                           std::uint64_t version);

}  // namespace tessavorin

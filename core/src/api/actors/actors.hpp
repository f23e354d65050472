#pragma once
// Actors of a team and their bindings to workspaces: the records the service returns, and the
// calls that read, create, change, delete, bind and unbind them.
//
// The four records drop the members they do not name, print every member they do name (an
// absent one as null), and are also read from a JSON array that holds their members by
// position.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/api_client.hpp"
#include "client/query.hpp"
#include "client/request.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// One actor. `actor_type` is "HUMAN", "ASSISTANT" or any other text, kept as received;
// `metadata` is whatever JSON value the service holds (objects with their keys sorted).
inline constexpr record::Field kActorFields[] = {
    record::required("id", record::kString),
    record::optional("custom_id", record::kString, record::Absent::Null),
    record::optional("actor_type", record::kString, record::Absent::Null),
    record::required("display_name", record::kString),
    record::optional("description", record::kString, record::Absent::Null),
    record::defaulted("tags", record::array_of(record::Kind::String)),
    record::optional("metadata", record::kAny, record::Absent::Null),
    record::optional("created_at", record::kString, record::Absent::Null),
    record::optional("created_by", record::kString, record::Absent::Null),
    record::optional("updated_at", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kActor{"Actor", kActorFields, record::Unknown::Drop, true};

// An actor as bound to one workspace. The binding of a deleted actor stays, with the status
// "INACTIVE".
inline constexpr record::Field kActorBindingFields[] = {
    record::required("actor_id", record::kString),
    record::optional("custom_id", record::kString, record::Absent::Null),
    record::optional("actor_type", record::kString, record::Absent::Null),
    record::optional("display_name", record::kString, record::Absent::Null),
    record::defaulted("tags", record::array_of(record::Kind::String)),
    record::optional("status", record::kString, record::Absent::Null),
    record::optional("bound_at", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kActorBinding{"ActorBinding", kActorBindingFields,
                                                    record::Unknown::Drop, true};

// One page of a team's actors.
inline constexpr record::Field kActorListFields[] = {
    record::defaulted("items", record::array_of(kActor)),
    record::optional("continuation_token", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kActorList{"ActorList", kActorListFields,
                                                 record::Unknown::Drop, true};

// One page of the actors bound to a workspace.
inline constexpr record::Field kWorkspaceActorListFields[] = {
    record::defaulted("items", record::array_of(kActorBinding)),
    record::optional("continuation_token", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kWorkspaceActorList{
    "WorkspaceActorList", kWorkspaceActorListFields, record::Unknown::Drop, true};

// The path of the actor that the calling API key acts as.
inline constexpr std::string_view kMyActorPath = "/api/v3/defaults/my-actor";

// "/api/v3/actors/{id}" with the id encoded as one path segment.
std::string actor_path(std::string_view id);

// Filters and paging of an actor listing.
struct ActorListQuery {
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> continuation_token;
  std::optional<std::string> display_name_fuzzy;
  std::optional<std::vector<std::string>> tags;  // all must match
};

// `page_size`, `continuation_token`, `display_name_fuzzy`, each only when given, then one
// `tags` pair per tag in order.
QueryPairs actor_list_query_pairs(const ActorListQuery& query);

// The body of an actor creation.
struct ActorCreate {
  std::string custom_id;
  std::string display_name;
  std::optional<std::string> description;
  std::optional<std::vector<std::string>> tags;
  std::optional<record::Json> metadata;  // a JSON object
};
// `custom_id`, `display_name`, then `description`, `tags` and `metadata` when given.
record::Json actor_create_body(const ActorCreate& create);

// The body of an actor update: only what is given is changed. Tags and metadata replace the
// stored ones whole; an empty tag list removes every tag.
struct ActorUpdate {
  std::optional<std::string> display_name;
  std::optional<std::string> description;
  std::optional<std::vector<std::string>> tags;
  std::optional<record::Json> metadata;  // a JSON object

  bool changes_nothing() const { return !display_name && !description && !tags && !metadata; }
};
// `display_name`, `description`, `tags`, `metadata`, each only when given.
record::Json actor_update_body(const ActorUpdate& update);

// Sends a request built by the caller and decodes the `data` of the reply as an `Actor`.
CoreResult<record::Json> send_and_decode_actor(const ApiClient& client, RequestBuilder request);

// GET of one actor: `path` is `actor_path(id)` or `kMyActorPath`; `query` is empty or the
// pair by_custom_id=true.
CoreResult<record::Json> get_actor(const ApiClient& client, std::string_view path,
                                   const QueryPairs& query = {});

// One page of all actors of the team (`ActorList`).
CoreResult<record::Json> list_actors(const ApiClient& client, const ActorListQuery& query);
// One page of the actors bound to a workspace (`WorkspaceActorList`).
CoreResult<record::Json> list_workspace_actors(const ApiClient& client, std::string_view workspace,
                                               const ActorListQuery& query);

CoreResult<record::Json> create_actor(const ApiClient& client, const ActorCreate& create);
CoreResult<record::Json> update_actor(const ApiClient& client, std::string_view id,
                                      const ActorUpdate& update);
CoreResult<void> delete_actor(const ApiClient& client, std::string_view id);

// Binds an existing actor to a workspace; returns the `ActorBinding`.
CoreResult<record::Json> bind_actor(const ApiClient& client, std::string_view workspace,
                                    std::string_view actor);
// Removes an actor's binding to a workspace; the actor itself stays.
CoreResult<void> unbind_actor(const ApiClient& client, std::string_view workspace,
                              std::string_view actor);

}  // namespace tessavorin

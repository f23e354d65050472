/*
 * Turns the scope-set arguments into a checked AccessScopeUpdate. read_scope_entries takes the
 * JSON text from `--scopes`, or from the file or standard input named by `--scopes-file`, and
 * hands it to parse_scope_entries. That function decodes the text against the entry and instance
 * schemas, copies each decoded entry into a ScopeEntryInput, applies the duplicate and mode rules,
 * and then prunes shadowed actions. Each step stops at its first fault with a single message, and
 * read_scope_entries adds a context naming the source. scope_set_args_from_arg_matches only copies
 * option values; the rule that exactly one source is given belongs to the argument group.
 */
#include "tree/scope_set.hpp"

#include <set>
#include <utility>

#include <fmt/format.h>

#include "api/scopes/scopes.hpp"
#include "output/json_output.hpp"
#include "support/record.hpp"

namespace tessavorin {

args::Converted<ScopeSetArgs> scope_set_args_from_arg_matches(const args::Matches& matches) {
  ScopeSetArgs out;
  out.scopes = matches.get<std::string>("scopes");
  if (auto file = matches.get<std::string>("scopes_file")) out.scopes_file = std::move(*file);
  // Only `reason` can fail here, and TRY returns early on it; the other three members stay empty
  // when their option was not given.
  out.reason = TRY(matches.required<std::string>("reason"));
  out.if_match = matches.get<std::string>("if_match");
  return out;
}

namespace {

// The members an instance or an entry may carry, in the order the refusal of an unknown one
// lists them. The read-only members of a scope read are accepted and never sent.
constexpr record::Field kScopeInstanceInputFields[] = {
    record::required("id", record::kString),
    record::optional("workspace_id", record::kString),
    record::optional("actions", record::array_of(record::Kind::String)),
    record::optional("via_permission_level", record::kBool),
    record::optional("effective_actions", record::kAny),
    record::optional("shadowed_actions", record::array_of(record::Kind::String)),
    record::optional("permission_level", record::kAny),
};
// With Unknown::Refuse, a misspelt member becomes a decode error instead of being ignored.
constexpr record::RecordSchema kScopeInstanceInput{"ScopeInstanceInput", kScopeInstanceInputFields,
                                                   record::Unknown::Refuse, false};

constexpr record::Field kScopeEntryInputFields[] = {
    record::required("resource_type", record::kString),
    record::required("mode", record::kString),
    record::optional("instances", record::array_of(kScopeInstanceInput)),
    record::optional("available_actions", record::kAny),
};
// Nesting the instance schema through array_of means one decode checks the entries and their
// instances together.
constexpr record::RecordSchema kScopeEntryInput{"ScopeEntryInput", kScopeEntryInputFields,
                                                record::Unknown::Refuse, false};

using Texts = std::vector<std::string>;

// An absent member gives nullopt; otherwise the conversion relies on decode having already proved
// the member is an array of strings.
std::optional<Texts> texts(const record::Json& checked, std::string_view name) {
  const record::Json* value = record::get(checked, name);
  if (value == nullptr) return std::nullopt;
  return value->get<Texts>();
}

std::optional<std::string> text(const record::Json& checked, std::string_view name) {
  auto value = record::get_string(checked, name);
  if (!value) return std::nullopt;
  return std::string(*value);
}

// A checked entry (its members of the right kinds) as the values sent.
ScopeEntryInput entry_from(const record::Json& checked) {
  // Dereferencing is sound only because the schema requires `resource_type` and `mode` as strings.
  // Read-only members such as `effective_actions`, `permission_level` and `available_actions` are
  // never copied, so they are dropped here.
  ScopeEntryInput entry{*text(checked, "resource_type"), *text(checked, "mode"), std::nullopt};
  // An `instances` member that is present but empty still yields an engaged, empty vector;
  // has_instances treats that the same as an absent one.
  if (const record::Json* instances = record::get(checked, "instances")) {
    entry.instances.emplace();
    for (const auto& instance : *instances) {
      entry.instances->push_back(ScopeInstanceInput{
          *text(instance, "id"), text(instance, "workspace_id"), texts(instance, "actions"),
          record::get_bool(instance, "via_permission_level"), texts(instance, "shadowed_actions")});
    }
  }
  return entry;
}

bool has_instances(const ScopeEntryInput& entry) {
  return entry.instances && !entry.instances->empty();
}

// The duplicate and mode rules, entry by entry in input order.
std::expected<void, std::string> check_entries(const std::vector<ScopeEntryInput>& entries) {
  // The set holds views into the entries' own strings, which stay unchanged during the loop. A
  // repeated type is reported at its second occurrence, before its mode is looked at.
  std::set<std::string_view> seen;
  for (const auto& entry : entries) {
    const auto& type = entry.resource_type;
    if (!seen.insert(type).second)
      return std::unexpected(fmt::format("`{}` is listed twice", type));
    if (entry.mode == "all") {
      if (has_instances(entry)) {
        return std::unexpected(fmt::format("`{}`: mode `all` takes no instances", type));
      }
    } else if (entry.mode == "instances") {
      if (!has_instances(entry)) {
        return std::unexpected(fmt::format(
            "`{}`: mode `instances` needs at least one instance. Leave the entry out to keep the "
            "type as it is; for an access group, mode `all` removes the type's instances",
            type));
      }
    } else {
      return std::unexpected(
          fmt::format("`{}`: mode must be `all` or `instances`, not `{}`", type, entry.mode));
    }
  }
  return {};
}

// Drops from each instance's actions those a scope read reported as no longer granted by the
// role; an instance left with none would be refused by the service, so it is refused here.
std::expected<void, std::string> prune_shadowed_actions(std::vector<ScopeEntryInput>& entries) {
  for (auto& entry : entries) {
    if (!entry.instances) continue;
    for (auto& instance : *entry.instances) {
      // An instance without `actions` keeps the service's default of every allowed action, so it
      // is left alone, as is one with nothing shadowed.
      if (!instance.actions || instance.actions->empty() || !instance.shadowed_actions ||
          instance.shadowed_actions->empty()) {
        continue;
      }
      // For example, actions [read, write] with shadowed [write] become [read]; with shadowed
      // [read, write] they become empty and are refused. The message then lists every shadowed
      // action, not only the removed ones.
      const std::set<std::string_view> shadowed(instance.shadowed_actions->begin(),
                                                instance.shadowed_actions->end());
      std::erase_if(*instance.actions,
                    [&](const std::string& action) { return shadowed.contains(action); });
      if (instance.actions->empty()) {
        return std::unexpected(fmt::format(
            "`{}`: instance `{}` lists only actions its role no longer grants ({}); remove the "
            "instance, or list actions from `available_actions`",
            entry.resource_type, instance.id, fmt::join(*instance.shadowed_actions, ", ")));
      }
    }
  }
  return {};
}

}  // namespace

std::expected<std::vector<ScopeEntryInput>, std::string> parse_scope_entries(
    std::string_view input) {
  auto value = record::parse_json(input);
  if (!value) return std::unexpected(fmt::format("scopes are not valid JSON: {}", value.error()));

  const record::Json* list = &*value;
  // In the object form only the `scopes` member is used and the object's other members are not
  // looked at; the member's kind is checked by the decode below.
  if (value->is_object()) {
    auto member = value->find("scopes");
    if (member == value->end()) {
      return std::unexpected(std::string("a scopes object must carry a `scopes` array"));
    }
    list = &*member;
  } else if (!value->is_array()) {
    return std::unexpected(
        std::string("scopes must be a JSON array, or an object with a `scopes` array"));
  }

  auto checked = record::decode(record::array_of(kScopeEntryInput), *list);
  if (!checked) return std::unexpected(fmt::format("invalid scope entry: {}", checked.error()));
  // A well-formed `[]` passes decode and is refused here.
  if (checked->empty()) return std::unexpected(std::string("no scope entries given"));

  std::vector<ScopeEntryInput> entries;
  entries.reserve(checked->size());
  for (const auto& entry : *checked) entries.push_back(entry_from(entry));
  // The mode rules see the instances as given; pruning runs only on entries that passed them, and
  // can still refuse one whose actions were all shadowed.
  TRY(check_entries(entries));
  TRY(prune_shadowed_actions(entries));
  return entries;
}

Result<AccessScopeUpdate> read_scope_entries(const ScopeSetArgs& args) {
  std::string input;
  std::string source;
  // `--scopes` is taken first if both were somehow set; the required group lets only one through.
  if (args.scopes) {
    input = *args.scopes;
    source = "invalid --scopes";
  } else if (args.scopes_file) {
    const std::string path = args.scopes_file->string();
    // A failed read is returned as the reader's own error, without the "invalid scopes" context.
    input = TRY(read_text_arg(path, "scopes file"));
    source = path == "-" ? std::string("invalid scopes on standard input")
                         : fmt::format("invalid scopes in {}", path);
  } else {
    return fail("no scope entries given: pass --scopes or --scopes-file");
  }
  auto entries = parse_scope_entries(input);
  // Only faults in parsing the entries get the context naming their source.
  if (!entries) return std::unexpected(Error(std::move(entries).error()).context(source));
  return AccessScopeUpdate{args.reason, std::move(*entries)};
}

}  // namespace tessavorin

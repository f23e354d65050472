// `run_skill_command`: the local checks (the package file, an update that changes something)
// before any configuration is read, then the client, then the requests of one subcommand and
// its output.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "api/skills/packages.hpp"
#include "api/skills/skills.hpp"
#include "commands/skill/skill_command.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "output/notes.hpp"
#include "support/overloaded.hpp"

namespace tessavorin {

namespace {

// The package file a subcommand names, to be checked before anything else happens.
const std::string* package_file(const SkillCommand& command) {
  // Gives a pointer into the command's own `--package` string, or nullptr when only
  // `--package-uri` was given. The pointer lives as long as the command it points into.
  const auto of = [](const PackageArgs& package) {
    return package.package ? &*package.package : nullptr;
  };
  // Create and version create yield their `--package` path, and Upload yields its positional path.
  // Every other alternative yields nullptr, so nothing is checked for it.
  return std::visit(
      Overloaded{
          [&](const SkillCommand::Create& create) { return of(create.package); },
          [](const SkillCommand::Upload& upload) { return &upload.path; },
          [&](const SkillCommand::Version& version) {
            // Of the `version` subcommands only `create` carries a package, so list and get fall
            // to nullptr.
            const auto* create = std::get_if<SkillVersionCommand::Create>(&version.version.command);
            return create != nullptr ? of(create->package) : nullptr;
          },
          [](const auto&) -> const std::string* { return nullptr; },
      },
      command.command);
}

// Runs before any profile is read or client built, so a bad package file or an empty update fails
// without configuration or network.
Result<void> check_locally(const SkillCommand& command) {
  if (const auto* path = package_file(command)) {
    TRY(check_skill_package_file(*path));
  }
  // An update with neither flag is refused. A description given as "" still counts, because the
  // optional holds a value.
  if (const auto* update = std::get_if<SkillCommand::Update>(&command.command)) {
    if (!update->title && !update->description) {
      return fail("nothing to update; pass --title and/or --description");
    }
  }
  return {};
}

// The note that a freshly published skill or version cannot be used by agents yet. Only the
// exact state "pending" is meant.
Result<void> print_skill_review_notice(std::string_view id,
                                       std::optional<std::string_view> status) {
  // Comparing the optional with the literal is false both for an absent status and for any other
  // state, so either way nothing is printed.
  if (status != "pending") return {};
  // The notice goes to stderr, so stdout carries only the JSON printed just before. The id passes
  // through escape_controls.
  return write_stderr(fmt::format(
      "Security review pending; agents cannot use this version until it is `safe`.\n"
      "Check with: tessavorin skill get {}\n",
      escape_controls(id)));
}

// The context of a failed publishing request. After a package was uploaded by this run it says
// how to publish that upload without sending it again.
std::string publish_context(std::string plain, const PackageSource& source) {
  // When this run did not upload anything, the failure context is the plain text alone. After an
  // upload it adds the URI twice: once as what was uploaded, once inside the ready-made
  // `--package-uri` retry flag.
  if (!source.uploaded) return plain;
  return fmt::format(
      "{}\nThe package was uploaded as {}; to retry without uploading again, replace --package "
      "with: --package-uri {}",
      plain, source.s3_uri, source.s3_uri);
}

// skill_package_source either uploads the `--package` file or takes the given URI. The name is not
// moved, because the error context below still formats it.
Result<void> create(const ApiClient& client, SkillCommand::Create& create) {
  const auto source =
      TRY(skill_package_source(client, create.package.package, create.package.package_uri));
  const NewSkill skill{create.name, std::move(create.title), std::move(create.description),
                       source.s3_uri};
  // A failed create gets the publish context, so after an upload the user learns how to retry
  // without sending the file again.
  const auto created =
      TRY(with_context(create_skill(client, skill),
                       publish_context(fmt::format("create skill `{}`", create.name), source)));
  TRY(print_json_value(created));
  // Prints the created skill before the notice. A reply without `id` yields an empty id in the
  // notice, and the review state is read from `latest_security_status`.
  return print_skill_review_notice(record::get_string(created, "id").value_or(""),
                                   record::get_string(created, "latest_security_status"));
}

// Same order as create: resolve the package, publish, print, then notice. Here the review state is
// read from the reply's `security_status`.
Result<void> create_version(const ApiClient& client, SkillVersionCommand::Create& create) {
  const auto source =
      TRY(skill_package_source(client, create.package.package, create.package.package_uri));
  const NewSkillVersion version{source.s3_uri, std::move(create.changelog)};
  const auto published = TRY(with_context(
      create_skill_version(client, create.id, version),
      publish_context(fmt::format("publish a new version of skill `{}`", create.id), source)));
  TRY(print_json_value(published));
  // The skill as the user named it: the reply's own `skill_id` is not what they typed.
  return print_skill_review_notice(create.id, record::get_string(published, "security_status"));
}

// Each version subcommand sends one request and prints its result with its own failure context,
// apart from create, which may upload first.
Result<void> run_version(const ApiClient& client, SkillVersionCommand& command) {
  return std::visit(
      Overloaded{
          [&](SkillVersionCommand::Create& create) { return create_version(client, create); },
          [&](SkillVersionCommand::List& list) -> Result<void> {
            return print_result(
                list_skill_versions(client, list.id, list.page_size, list.continuation_token),
                fmt::format("list versions of skill `{}`", list.id));
          },
          [&](SkillVersionCommand::Get& get) -> Result<void> {
            return print_result(get_skill_version(client, get.id, get.version),
                                fmt::format("get version {} of skill `{}`", get.version, get.id));
          },
      },
      command.command);
}

}  // namespace

Result<void> run_skill_command(SkillCommand command, std::optional<std::string> profile,
                               std::optional<std::string> base_url) {
  // Local checks come first, so a failure here means no profile was read and nothing was sent.
  TRY(check_locally(command));
  const ApiClient client = TRY(client_from_profile(std::move(profile), std::move(base_url)));

  return std::visit(
      Overloaded{
          [&](SkillCommand::List& list) -> Result<void> {
            const SkillListOptions options{list.page_size, std::move(list.continuation_token),
                                           std::move(list.name_fuzzy)};
            return print_result(list_skills(client, options), "list skills");
          },
          [&](SkillCommand::Create& c) { return create(client, c); },
          [&](SkillCommand::Get& get) -> Result<void> {
            return print_result(get_skill(client, get.id), fmt::format("get skill `{}`", get.id));
          },
          [&](SkillCommand::Update& update) -> Result<void> {
            const SkillUpdate change{std::move(update.title), std::move(update.description)};
            return print_result(update_skill(client, update.id, change),
                                fmt::format("update skill `{}`", update.id));
          },
          [&](SkillCommand::Delete& del) -> Result<void> {
            // The reply body is not printed. The confirmation line is written only after the
            // request succeeded.
            TRY(with_context(delete_skill(client, del.id),
                             fmt::format("delete skill `{}`", del.id)));
            return write_stdout(
                fmt::format("Deleted skill `{}` and all of its versions\n", del.id));
          },
          [&](SkillCommand::Upload& upload) -> Result<void> {
            // Wraps the returned URI in a one-field JSON object under `s3_uri`, so the output is
            // JSON like the other subcommands.
            auto uri = TRY(with_context(upload_skill_package(client, upload.path),
                                        upload_skill_package_context(upload.path)));
            record::Json document = record::Json::object();
            document["s3_uri"] = std::move(uri);
            return print_json_value(document);
          },
          [&](SkillCommand::Version& version) { return run_version(client, version.version); },
      },
      command.command);
}

}  // namespace tessavorin

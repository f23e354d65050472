// The definitions of the `skill` subcommands, `skill version` included.

#include <cstdint>

#include "commands/skill/skill_command.hpp"
#include "tree/paging_args.hpp"
#include "tree/text_parsers.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;

// The trimmed positional skill id. get, update, delete and every `version` subcommand share it.
constexpr Arg kIdArg =
    Arg::positional("id").required().parser(args::with<parse_trimmed_text>()).help("Skill id");

// The package of `create` and `version create`: a file to upload, or an earlier upload.
constexpr args::Group kPackageGroups[] = {
    args::Group("PackageArgs", "package package_uri").required(),
};
// args::path parses the file path, which is stored as typed. The file itself is checked by the
// handler before any configuration is read.
constexpr Arg kPackageArg = Arg::option("package")
                                .value_name("ZIP")
                                .parser(args::path())
                                .help("ZIP archive to upload and publish (at most 10 MiB)");
// Trimmed like the id. The handler uses it instead of uploading a file.
constexpr Arg kPackageUriArg = Arg::option("package_uri")
                                   .value_name("URI")
                                   .parser(args::with<parse_trimmed_text>())
                                   .help("Storage URI printed by an earlier `skill upload`");

// Paging options come from the shared paging arguments. `name_fuzzy` is typed as `--name` and has
// no parser, so its value arrives as typed.
constexpr Arg kListArgs[] = {
    kPageSize100Arg,
    kContinuationTokenArg,
    Arg::option("name_fuzzy").long_name("name").help("Fuzzy filter by skill name (partial match)"),
};

// parse_bounded_text_n caps the name at 255 and the title at 500. Both package options are listed
// here, and kPackageGroups, attached to the command, requires one of them.
constexpr Arg kCreateArgs[] = {
    Arg::option("name")
        .required()
        .parser(args::with<parse_bounded_text_n<255>>())
        .help("Stable identifier for the skill. Must be unique in the team"),
    Arg::option("title")
        .required()
        .parser(args::with<parse_bounded_text_n<500>>())
        .help("Title shown in the console"),
    Arg::option("description").help("What the skill does"),
    kPackageArg,
    kPackageUriArg,
};

// get and delete take only the id.
constexpr Arg kGetArgs[] = {kIdArg};

// Both changes are optional here, but the handler refuses an update that passes neither. With no
// parser on `--description`, an empty value is kept as an empty string, which differs from leaving
// the flag out.
constexpr Arg kUpdateArgs[] = {
    kIdArg,
    Arg::option("title")
        .parser(args::with<parse_bounded_text_n<500>>())
        .help("New title shown in the console"),
    Arg::option("description").help("New description. Pass \"\" to clear it"),
};

constexpr Arg kDeleteArgs[] = {kIdArg};

// A positional path with no package group. Only the upload happens, and nothing is published.
constexpr Arg kUploadArgs[] = {
    Arg::positional("path")
        .required()
        .value_name("ZIP")
        .parser(args::path())
        .help("ZIP archive to upload"),
};

// The same package pair and group as top-level `create`, plus an optional changelog.
constexpr Arg kVersionCreateArgs[] = {
    kIdArg,
    Arg::option("changelog").help("Release notes for this version"),
    kPackageArg,
    kPackageUriArg,
};

// Uses the same paging arguments as `skill list`.
constexpr Arg kVersionListArgs[] = {kIdArg, kPageSize100Arg, kContinuationTokenArg};

// Parsed as an unsigned 64-bit integer, so a negative or non-numeric version is a usage error.
constexpr Arg kVersionGetArgs[] = {
    kIdArg,
    Arg::positional("version")
        .required()
        .parser(args::integer<std::uint64_t>())
        .help("Version number"),
};

// Only `create` carries kPackageGroups. `list` and `get` take no package.
constexpr Command kVersionSubcommands[] = {
    Command("create")
        .about("Publish a new version of a skill from a ZIP package")
        .long_about("Publish a new version of a skill from a ZIP package.\n\nThe new version must "
                    "pass security review, so agents that follow the skill's latest version "
                    "cannot use it until then; agents pinned to an older version number are "
                    "unaffected.")
        .args(kVersionCreateArgs)
        .groups(kPackageGroups),
    Command("list").about("List a skill's versions, newest first").args(kVersionListArgs),
    Command("get")
        .about("Get one version of a skill, including its review state")
        .args(kVersionGetArgs),
};

// `version` is an args::group nesting kVersionSubcommands, so `skill version` on its own does not
// run anything.
constexpr Command kSubcommands[] = {
    Command("list").about("List your skills, newest first").args(kListArgs),
    Command("create")
        .about("Publish a new skill from a ZIP package")
        .long_about(
            "Publish a new skill from a ZIP package.\n\nThe archive must hold a SKILL.md at its "
            "root or one directory down and be at most 10 MiB. The skill comes back with its "
            "security review `pending`; poll `skill get <id>` until `latest_security_status` is "
            "`safe` before referencing it from an agent's `skills` list (`[{\"skill_id\": ..., "
            "\"skill_version\": N}]`). A skill that is still pending, blocked or errored is "
            "refused there with `SKILL_NOT_USABLE`.\n\nPass a .zip, not a directory: `cd "
            "my-skill && zip -r ../my-skill.zip .`")
        .args(kCreateArgs)
        .groups(kPackageGroups),
    Command("get")
        .about("Get a skill, including the review state of its latest version")
        .args(kGetArgs),
    Command("update")
        .about("Change a skill's title or description")
        .long_about("Change a skill's title or description.\n\nOnly the flags you pass are sent. "
                    "To replace the package, publish a new version with `skill version create`.")
        .args(kUpdateArgs),
    Command("delete")
        .about("Delete a skill and every one of its versions")
        .long_about("Delete a skill and every one of its versions.\n\nAgent versions that already "
                    "reference it are not rewritten. Built-in skills cannot be deleted. There is "
                    "no confirmation prompt.")
        .args(kDeleteArgs),
    Command("upload")
        .about("Upload a ZIP package without publishing it, and print its storage URI")
        .long_about("Upload a ZIP package without publishing it, and print its storage URI.\n\n"
                    "Pass the printed URI to `--package-uri` to create a skill or publish a "
                    "version from it without uploading again.")
        .args(kUploadArgs),
    args::group("version")
        .about("Manage a skill's published versions")
        .subcommands(kVersionSubcommands),
};

// The root of the `skill` tree, returned by reference from build_skill_commands.
constexpr Command kSkill = Command("skill").subcommands(kSubcommands);

}  // namespace

const args::Command& build_skill_commands() { return kSkill; }

}  // namespace tessavorin

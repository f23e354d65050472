#pragma once
// The skill documents compiled into the program (generated from skills/ at build time), grouped
// into skills, and what is computed from a skill's files: its digest and its description.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessavorin {

// One file: its path ("/" as separator) and its exact bytes. In the bundle table the path is
// relative to the bundle's root ("tessavorin-cli-access/references/change.md"); in a skill's file
// list it is relative to the skill's directory ("references/change.md").
struct BundleFile {
  std::string_view path;
  std::string_view content;
};

// Every file of the bundle in ascending byte order of its path. Generated from skills/ by
// cmake/embed_skill_bundle.cmake.
std::span<const BundleFile> skill_bundle_table();

// The bundle's skills by name (ascending byte order), each with its files in table order. The
// views point into the constant table.
using BundleSkills = std::map<std::string_view, std::vector<BundleFile>, std::less<>>;

// Groups a table by the text before the first "/" of each path; a top-level file (README.md)
// belongs to no skill.
BundleSkills bundle_skills(std::span<const BundleFile> table = skill_bundle_table());

// 64-bit FNV-1a over each file's path, a 0x00 byte, the content length (8 bytes, least
// significant first) and the content, in the order given; 16 lower-case hexadecimal digits.
std::string skill_digest(std::span<const BundleFile> files);

// The `description:` value of the front matter of the skill's "SKILL.md", trimmed; none when
// the skill has no such file, the file does not open with a "---" line, or the front matter
// ends without one.
std::optional<std::string> skill_description(std::span<const BundleFile> files);

}  // namespace tessavorin

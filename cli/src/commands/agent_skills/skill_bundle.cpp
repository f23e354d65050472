/*
 * Groups the program's embedded skill table into skills and computes what the installer and the
 * classifier both need from a skill's file list. skill_digest is the value install writes into a
 * marker and classification recomputes from disk, so both must see the same files in the same
 * order. skill_description pulls the `description:` line out of SKILL.md's front matter for the
 * list command.
 */
#include "commands/agent_skills/skill_bundle.hpp"

#include <cstdint>

#include <fmt/format.h>

#include "support/text.hpp"

namespace tessavorin {

namespace {

// The standard 64-bit FNV-1a offset basis and prime.
constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

void fnv1a(std::uint64_t& state, std::string_view bytes) {
  for (char c : bytes) {
    // Each byte is taken as 0 to 255, so bytes above 0x7F are not sign-extended into the state.
    state ^= static_cast<unsigned char>(c);
    state *= kFnvPrime;
  }
}

// A front-matter delimiter once trailing white space is removed.
bool is_delimiter_line(std::string_view line) {
  // "---  " counts as a delimiter, but "----" does not: the remainder "-" is not blank.
  return line.starts_with("---") && text::is_blank(line.substr(3));
}

}  // namespace

BundleSkills bundle_skills(std::span<const BundleFile> table) {
  BundleSkills skills;
  for (const BundleFile& file : table) {
    const auto slash = file.path.find('/');
    // A path without "/" (README.md) belongs to no skill and is skipped.
    if (slash == std::string_view::npos) continue;
    // "a/b/c.md" goes to skill "a" as "b/c.md"; both views point into the table.
    skills[file.path.substr(0, slash)].push_back({file.path.substr(slash + 1), file.content});
  }
  return skills;
}

std::string skill_digest(std::span<const BundleFile> files) {
  std::uint64_t state = kFnvOffsetBasis;
  for (const BundleFile& file : files) {
    fnv1a(state, file.path);
    // The 0x00 byte and the length keep file boundaries unambiguous: path "ab" with content "c"
    // hashes differently from path "a" with content "bc".
    fnv1a(state, std::string_view("\0", 1));
    char length[8];
    auto size = static_cast<std::uint64_t>(file.content.size());
    // Least significant byte first: a size of 300 gives 2C 01 followed by six zero bytes.
    for (char& byte : length) {
      byte = static_cast<char>(size & 0xFF);
      size >>= 8;
    }
    fnv1a(state, std::string_view(length, sizeof length));
    fnv1a(state, file.content);
  }
  // Zero-padded, so the digest is always 16 digits.
  return fmt::format("{:016x}", state);
}

std::optional<std::string> skill_description(std::span<const BundleFile> files) {
  const BundleFile* skill_md = nullptr;
  for (const BundleFile& file : files) {
    if (file.path == "SKILL.md") {
      skill_md = &file;
      break;
    }
  }
  if (skill_md == nullptr) return std::nullopt;
  // Invalid UTF-8 is replaced first, so the returned description is always valid text for JSON.
  const std::string content = text::utf8_lossy(skill_md->content);
  std::string_view rest(content);
  // The next line without its "\n" (and one "\r" before it); nullopt when the text has no
  // further line break.
  auto next_line = [&rest]() -> std::optional<std::string_view> {
    const auto end = rest.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = rest.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    rest.remove_prefix(end + 1);
    return line;
  };
  const auto first = next_line();
  // The first line must be a delimiter; a file with no line break at all has no description.
  if (!first || !is_delimiter_line(*first)) return std::nullopt;
  while (!rest.empty()) {
    std::string_view line;
    if (auto next = next_line()) {
      line = *next;
    } else {
      // Text after the last line break is still examined as a final line.
      line = rest;  // the last line, without a line break
      rest = {};
    }
    // A closing delimiter reached before any `description:` line means none.
    if (is_delimiter_line(line)) return std::nullopt;
    constexpr std::string_view kKey = "description:";
    // The key must start the line; the first match wins and is trimmed, so "description:  Does X "
    // gives "Does X".
    if (line.starts_with(kKey)) return std::string(text::trim(line.substr(kKey.size())));
  }
  return std::nullopt;
}

}  // namespace tessavorin

// The bundled skill documents hold to their authoring rules: every `tessavorin` line of a bash
// block is a command line the program's own parser accepts (so renaming a command or option
// without updating the documents fails here), SKILL.md front matter, UTF-8 with LF line ends
// and a final newline, and relative links that resolve inside the skill.

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "args/parser.hpp"
#include "commands/agent_skills/skill_bundle.hpp"
#include "commands/cli_command.hpp"
#include "commands/root.hpp"
#include "support/text.hpp"

namespace tessavorin {
namespace {

// Splits one shell command line into words the way a POSIX shell would for the simple forms the
// documents use: blanks separate words, single quotes keep everything, double quotes keep
// everything but `\"` and `\\`, a backslash outside quotes keeps the next character, `#` at the
// start of a word begins a comment. Expansions, pipes, redirections and command separators are
// refused: a quoted line must be one command that runs as written.
std::optional<std::vector<std::string>> shell_words(std::string_view line, std::string& problem) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // Blanks end the current word. Runs of blanks add no empty words, because in_word guards the
    // push.
    if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(std::exchange(word, {}));
      in_word = false;
      continue;
    }
    // Only a '#' that starts a word begins a comment. Inside a word it is kept as an ordinary
    // character.
    if (c == '#' && !in_word) break;
    // Checked before quotes are handled, so these characters are refused anywhere outside quotes.
    // Single-quote scanning jumps past them, and inside double quotes only $ and ` are refused.
    if (std::string_view("|;&<>$`(){}*?[]~").find(c) != std::string_view::npos) {
      problem = fmt::format("shell syntax `{}` is not allowed", c);
      return std::nullopt;
    }
    // Set before any quote is handled, so '' alone still yields an empty word. Adjacent quoted
    // parts also join, so 'it''s' becomes the single word "its".
    in_word = true;
    if (c == '\'') {
      const auto end = line.find('\'', i + 1);
      if (end == std::string_view::npos) {
        problem = "unterminated single quote";
        return std::nullopt;
      }
      word.append(line.substr(i + 1, end - i - 1));
      // Leaves i on the closing quote; the loop's ++i then moves past it.
      i = end;
    } else if (c == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '$' || line[i] == '`') {
          problem = "expansion inside double quotes is not allowed";
          return std::nullopt;
        }
        if (line[i] == '\\' && i + 1 < line.size() &&
            (line[i + 1] == '"' || line[i + 1] == '\\')) {
          ++i;
        }
        word += line[i];
      }
      // The inner loop stops on the closing quote, or at the line's end when there is none.
      if (i >= line.size()) {
        problem = "unterminated double quote";
        return std::nullopt;
      }
    } else if (c == '\\') {
      if (i + 1 >= line.size()) {
        problem = "dangling backslash";
        return std::nullopt;
      }
      word += line[++i];
    } else {
      word += c;
    }
  }
  // Pushes the last word when the line ends without a trailing blank.
  if (in_word) words.push_back(word);
  return words;
}

// Why the program would refuse the command line, or nothing when it accepts it (a help display
// counts as accepted).
std::optional<std::string> refusal(const std::vector<std::string>& words) {
  // Drops words[0], the program name, which is passed separately as "tessavorin". lint_document
  // calls this only for lines starting with "tessavorin", so words is never empty.
  const std::vector<std::string_view> args(words.begin() + 1, words.end());
  auto matches = args::parse(build_cli_command(), args, "tessavorin");
  if (!matches) {
    // --help comes back as a Help exit. It is counted as accepted, so "tessavorin role list
    // --help" passes.
    if (matches.error().kind() == args::Exit::Kind::Help) return std::nullopt;
    return matches.error().text();
  }
  // Some refusals happen only when matches are turned into a command value, so a command line must
  // also pass this step.
  auto command = cli_command_from_arg_matches(*matches);
  if (!command) return command.error().message;
  return std::nullopt;
}

// Splits on LF only, and any CR stays in the line. "a\nb\n" gives {"a","b"} with no empty last
// line, "a\n\nb" keeps its empty middle line, and empty text gives no lines.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// `target` taken relative to the directory of `from` (both "/"-separated, inside the bundle),
// or nothing when it climbs out of the bundle.
std::optional<std::string> resolve_link(std::string_view from, std::string_view target) {
  std::vector<std::string> parts;
  // The directory is everything before the last slash. A path with no slash has no directory, so
  // parts starts empty.
  const auto slash = from.rfind('/');
  if (slash != std::string_view::npos) {
    std::string_view dir = from.substr(0, slash);
    while (!dir.empty()) {
      const auto end = dir.find('/');
      parts.emplace_back(dir.substr(0, end));
      if (end == std::string_view::npos) break;
      dir.remove_prefix(end + 1);
    }
  }
  while (!target.empty()) {
    const auto end = target.find('/');
    const std::string_view part = target.substr(0, end);
    // Only a ".." that would climb above the bundle root fails here. From "s/references/a.md",
    // "../../README.md" resolves to "README.md", and lint_document then rejects it because it lies
    // outside the skill.
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (part != "." && !part.empty()) {
      parts.emplace_back(part);
    }
    if (end == std::string_view::npos) break;
    target.remove_prefix(end + 1);
  }
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : "/") + part;
  return out;
}

// The name must start with "tessavorin-cli" and contain only lower-case letters, digits and single
// hyphens, with no trailing hyphen. "tessavorin-cli-x" passes; "tessavorin-cli--x" and
// "tessavorin-cli-" do not.
bool is_skill_name(std::string_view name) {
  if (!name.starts_with("tessavorin-cli") || name.ends_with('-')) return false;
  char previous = 0;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok || (c == '-' && previous == '-')) return false;
    previous = c;
  }
  return true;
}

void check_front_matter(std::string_view path, const std::vector<std::string_view>& lines,
                        std::vector<std::string>& problems) {
  // The skill is the path's first component.
  const std::string_view skill = path.substr(0, path.find('/'));
  if (!is_skill_name(skill)) problems.push_back(fmt::format("bad skill name `{}`", skill));
  const std::string expected_name = fmt::format("name: {}", skill);
  // The first four lines must match this shape exactly. Returning early means the description is
  // not measured when the shape is wrong, so such a document gets one problem.
  if (lines.size() < 4 || lines[0] != "---" || lines[1] != expected_name ||
      !lines[2].starts_with("description: ") || lines[3] != "---") {
    problems.push_back(fmt::format(
        "front matter must be `---`, `{}`, `description: ...`, `---`", expected_name));
    return;
  }
  const auto description = lines[2].substr(std::string_view("description: ").size());
  // Counted in characters rather than bytes. It must be 1 to 1024 characters with nothing that
  // trim would remove at either end; an empty description gives "description of 0 characters".
  const auto length = text::char_count(description);
  if (length < 1 || length > 1024 || text::trim(description) != description) {
    problems.push_back(fmt::format("description of {} characters", length));
  }
}

// Every rule a bundled document breaks, one text each, for a document at `path` (relative to
// the bundle's root) among the bundle's `paths`.
std::vector<std::string> lint_document(std::string_view path, std::string_view content,
                                       const std::set<std::string, std::less<>>& paths) {
  std::vector<std::string> problems;
  // These whole-document checks always run, and each adds at most one problem.
  if (!text::is_valid_utf8(content)) problems.push_back("not valid UTF-8");
  if (content.find('\r') != std::string_view::npos) problems.push_back("CR in line ends");
  if (!content.ends_with('\n')) problems.push_back("no final newline");
  const auto lines = split_lines(content);
  // Front matter is checked only for a SKILL.md that sits directly in a skill directory, that is,
  // a path with exactly one slash.
  if (path.ends_with("/SKILL.md") && path.find('/') == path.rfind('/')) {
    check_front_matter(path, lines, problems);
  }

  bool in_block = false;
  std::string fence;    // the info string of the open code block
  std::string pending;  // a command line continued with a backslash
  for (std::size_t n = 0; n < lines.size(); ++n) {
    // Code blocks may be indented inside list items; their lines are read without the indent.
    std::string_view line = lines[n];
    // Strips leading spaces only. For a line of only spaces, find returns npos, and min clamps it
    // to the size, leaving an empty line.
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    const auto where = [&] { return fmt::format("{}:{}", path, n + 1); };
    // Any line starting with three backticks either opens a block, with the info string after
    // them, or closes the open block whatever follows.
    if (line.starts_with("```")) {
      if (!in_block) {
        in_block = true;
        fence = line.substr(3);
        if (fence.empty()) problems.push_back(where() + ": code block without a language");
      } else {
        // A backslash on a block's last command line leaves pending set, and the problem is
        // reported at the closing fence.
        if (!pending.empty()) problems.push_back(where() + ": command line continued past the block");
        pending.clear();
        in_block = false;
        fence.clear();
      }
      continue;
    }
    // Only bash blocks are parsed. Other blocks, such as text, may quote command lines the program
    // would refuse.
    if (in_block && fence == "bash") {
      std::string command = pending + std::string(line);
      // A trailing backslash is dropped and the line is joined with the next line's de-indented
      // text. "--actors act-123 \" followed by "--page-size 10" stays separate words only because
      // of the blank before the backslash.
      if (command.ends_with('\\')) {
        command.pop_back();
        pending = command;
        continue;
      }
      pending.clear();
      // Lines that do not run the program are skipped; a bare "tessavorin" is still checked.
      if (!command.starts_with("tessavorin ") && command != "tessavorin") continue;
      std::string problem;
      const auto words = shell_words(command, problem);
      if (!words) {
        problems.push_back(fmt::format("{}: {}: {}", where(), problem, command));
        continue;
      }
      for (const auto& word : *words) {
        // A word that is exactly "--api-key" is reported, and the line still goes on to the parser
        // check.
        if (word == "--api-key") problems.push_back(where() + ": a key on the command line");
      }
      if (auto refused = refusal(*words)) {
        problems.push_back(fmt::format("{}: refused: {}\n{}", where(), command, *refused));
      }
      continue;
    }
    // Lines inside non-bash blocks are not searched for links.
    if (in_block) continue;
    // Relative links: [text](target), outside code blocks.
    for (std::size_t at = line.find("]("); at != std::string_view::npos;
         at = line.find("](", at + 2)) {
      // The target runs up to the first ')' after "](".
      const auto end = line.find(')', at + 2);
      if (end == std::string_view::npos) break;
      std::string_view target = line.substr(at + 2, end - at - 2);
      // Web and mail links and in-page anchors are not checked. For other targets, any fragment is
      // cut off before resolving.
      if (target.starts_with("http://") || target.starts_with("https://") ||
          target.starts_with("mailto:") || target.starts_with('#')) {
        continue;
      }
      target = target.substr(0, target.find('#'));
      const auto resolved = resolve_link(path, target);
      // The prefix keeps its trailing slash, so "tessavorin-cli-x/" does not match files of a
      // skill named "tessavorin-cli-xy".
      const std::string_view skill = path.substr(0, path.find('/') + 1);
      // A link fails if it climbs out of the bundle, names no bundled file, or lands in another
      // skill.
      if (!resolved || !paths.contains(*resolved) || !resolved->starts_with(skill)) {
        problems.push_back(fmt::format("{}: link `{}` does not resolve inside the skill", where(),
                                       target));
      }
    }
  }
  // An unclosed block is reported with the path only, without a line number.
  if (in_block) problems.push_back(fmt::format("{}: code block not closed", path));
  return problems;
}

// Every bundled file's path, used to decide whether a link target exists.
std::set<std::string, std::less<>> bundle_paths() {
  std::set<std::string, std::less<>> paths;
  for (const auto& file : skill_bundle_table()) paths.emplace(file.path);
  return paths;
}

// Puts one problem on each line, so an empty string means none, and a failing expectation prints
// every problem.
std::string joined(const std::vector<std::string>& problems) {
  std::string out;
  for (const auto& p : problems) out += p + "\n";
  return out;
}

TEST(SkillDocuments, EveryBundledDocumentFollowsTheRules) {
  const auto paths = bundle_paths();
  std::size_t commands = 0;
  for (const auto& file : skill_bundle_table()) {
    EXPECT_EQ(joined(lint_document(file.path, file.content, paths)), "") << file.path;
    bool in_bash = false;
    for (auto line : split_lines(file.content)) {
      // A lighter count than lint_document's. Only an unindented "```bash" line opens a counted
      // block, so indented commands and continuation lines are not counted.
      if (line.starts_with("```")) in_bash = !in_bash && line == "```bash";
      if (in_bash && line.starts_with("tessavorin ")) ++commands;
    }
  }
  // The documents quote real command lines; a lint that checked none would prove nothing.
  EXPECT_GT(commands, 50u);
}

TEST(SkillDocuments, LintCatchesBrokenDocuments) {
  // A two-file bundle that the cases' links can resolve into.
  const std::set<std::string, std::less<>> paths = {"tessavorin-cli-x/SKILL.md",
                                                    "tessavorin-cli-x/references/a.md"};
  const std::string front = "---\nname: tessavorin-cli-x\ndescription: Use it when testing.\n---\n";
  struct Case {
    const char* name;
    std::string path;
    std::string content;
    std::string problem;  // the start of the only problem; empty: none
  };
  // Every failing case must produce exactly one problem, which shows that its rule fires and no
  // other rule does.
  const std::vector<Case> cases = {
      {"accepted", "tessavorin-cli-x/SKILL.md",
       front + "See [a](references/a.md).\n```bash\ntessavorin actor get act-123\n"
               "tessavorin fact list --actors act-123 \\\n  --page-size 10\n"
               "tessavorin role list --help\n```\n```text\ntessavorin actor lst <id>\n```\n",
       ""},
      {"renamed subcommand", "tessavorin-cli-x/SKILL.md",
       front + "```bash\ntessavorin actor lst\n```\n", "tessavorin-cli-x/SKILL.md:6: refused"},
      {"renamed option", "tessavorin-cli-x/references/a.md",
       "```bash\ntessavorin actor list --page-sz 5\n```\n",
       "tessavorin-cli-x/references/a.md:2: refused"},
      {"missing required argument", "tessavorin-cli-x/references/a.md",
       "```bash\ntessavorin actor get\n```\n", "tessavorin-cli-x/references/a.md:2: refused"},
      {"pipe", "tessavorin-cli-x/references/a.md",
       "```bash\ntessavorin actor list | jq .\n```\n", "tessavorin-cli-x/references/a.md:2: shell"},
      {"variable", "tessavorin-cli-x/references/a.md",
       "```bash\ntessavorin actor get \"$ID\"\n```\n", "tessavorin-cli-x/references/a.md:2: expansion"},
      {"broken link", "tessavorin-cli-x/references/a.md", "See [b](b.md).\n",
       "tessavorin-cli-x/references/a.md:1: link `b.md`"},
      {"link out of the skill", "tessavorin-cli-x/references/a.md", "See [r](../../README.md).\n",
       "tessavorin-cli-x/references/a.md:1: link"},
      {"CRLF", "tessavorin-cli-x/references/a.md", "text\r\n", "CR in line ends"},
      {"no final newline", "tessavorin-cli-x/references/a.md", "text", "no final newline"},
      {"wrong name", "tessavorin-cli-x/SKILL.md",
       "---\nname: tessavorin-cli-y\ndescription: d\n---\n", "front matter"},
      {"empty description", "tessavorin-cli-x/SKILL.md",
       "---\nname: tessavorin-cli-x\ndescription: \n---\n", "description of 0 characters"},
      {"renamed command in an indented block", "tessavorin-cli-x/references/a.md",
       "1. Look:\n\n   ```bash\n   tessavorin actor lst\n   ```\n",
       "tessavorin-cli-x/references/a.md:4: refused"},
      {"unclosed block", "tessavorin-cli-x/references/a.md", "```bash\n", "tessavorin-cli-x/references/a.md: code block"},
      {"block without language", "tessavorin-cli-x/references/a.md", "```\nx\n```\n",
       "tessavorin-cli-x/references/a.md:1: code block without"},
  };
  for (const auto& c : cases) {
    const auto problems = lint_document(c.path, c.content, paths);
    if (c.problem.empty()) {
      EXPECT_EQ(joined(problems), "") << c.name;
      continue;
    }
    // Checks the count first, so a case that trips a second rule fails and prints every problem.
    ASSERT_EQ(problems.size(), 1u) << c.name << "\n" << joined(problems);
    EXPECT_TRUE(problems[0].starts_with(c.problem)) << c.name << "\n" << problems[0];
  }
}

TEST(SkillDocuments, ShellWords) {
  std::string problem;
  EXPECT_EQ(shell_words(R"(tessavorin fact add --text 'it''s' --metadata '{"a":1}' "x \"y\"" a\ b)",
                        problem),
            (std::vector<std::string>{"tessavorin", "fact", "add", "--text", "its", "--metadata",
                                      "{\"a\":1}", "x \"y\"", "a b"}));
  // The comment after the blanks is dropped along with those blanks.
  EXPECT_EQ(shell_words("tessavorin version  # prints it", problem),
            (std::vector<std::string>{"tessavorin", "version"}));
}

}  // namespace
}  // namespace tessavorin

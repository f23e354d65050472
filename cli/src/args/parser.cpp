/*
 * Parses a list of command-line words against a command tree and returns either a tree of Matches
 * or an Exit that carries help, version or usage-error text. A Parser keeps a stack of Levels, one
 * for each command entered. The walk reads words from left to right, descends when a word names a
 * subcommand, and records options and positionals into the Matches of the level that owns them.
 * After the walk, run checks levels from the deepest up for missing subcommands, conflicts and
 * required arguments. It then fills in defaults and copies each global argument's final value
 * across the branch.
 */
#include "args/parser.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "args/help.hpp"
#include "args/suggest.hpp"
#include "args/tree.hpp"
#include "support/text.hpp"

namespace tessavorin::args {

// Writes the text to standard output or standard error, as to_stdout chooses. The flush is
// evaluated first, so it runs even after a short write, and the result is true only if both the
// write and the flush succeeded.
bool Exit::print() const {
  std::FILE* out = to_stdout() ? stdout : stderr;
  const bool written = std::fwrite(text_.data(), 1, text_.size(), out) == text_.size();
  return std::fflush(out) == 0 && written;
}

namespace {

// Shared by every path that refuses text that is not valid UTF-8, so the message is the same
// whatever the cause.
constexpr std::string_view kInvalidUtf8 = "invalid UTF-8 was detected in one or more arguments";

// A global argument in scope at a level, and the level whose matches collect its occurrences.
struct InScope {
  const Arg* arg;
  // Index into levels_, which only grows, so the index stays valid after later pushes.
  std::size_t owner;
};

// One command entered during the walk; levels_[0] is the root and each descend pushes one more.
struct Level {
  const Command* command = nullptr;
  std::string path;
  // Not owned here: the root's Matches belongs to root_matches_, and a subcommand's Matches is
  // handed to its parent's Matches by set_subcommand.
  Matches* matches = nullptr;
  std::vector<InScope> inherited;
  // In declaration order; next_positional is the index of the next slot to fill, and it equals
  // positionals.size() once every slot is used.
  std::vector<const Arg*> positionals;
  std::size_t next_positional = 0;
  std::size_t words = 0;          // words read at this level, after the command's name
  bool own_args_given = false;    // the level's own (not inherited) arguments were given
  bool is_root = false;

  const Command& body() const { return tree::body(*command); }
};

// A lone "-" is not option-like, so it reaches positional handling as an ordinary value. "-x" and
// "--x" are option-like.
bool option_like(std::string_view word) { return word.size() > 1 && word.front() == '-'; }

// Joins the names with ", ", for example "fast, slow"; an empty span gives an empty string.
std::string join_names(std::span<const PossibleValue> words) {
  std::string out;
  for (const auto& w : words) {
    if (!out.empty()) out += ", ";
    out += w.name;
  }
  return out;
}

// `s` with every maximal invalid UTF-8 sequence replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto lead = static_cast<unsigned char>(s[i]);
    // The lead byte gives the expected sequence length, and a stray continuation byte (0x80 to
    // 0xBF) gives 0, so it is always replaced.
    std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // A failed sequence replaces only its first byte, and scanning resumes at the next byte. For
    // "\xE2a", the lead wants 3 bytes but only 2 remain, so the output is U+FFFD followed by "a".
    if (len > 0 && i + len <= s.size() && text::is_valid_utf8(s.substr(i, len))) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      // The UTF-8 encoding of U+FFFD.
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

// Single use: run moves the root Matches out, so a Parser is built, run once and then dropped, as
// parse does.
class Parser {
 public:
  Parser(const Command& root, std::span<const std::string_view> words, std::string_view bin)
      : root_(root), words_(words) {
    auto m = std::make_unique<Matches>();
    root_matches_ = std::move(m);
    // The root level's path is the binary name, and it inherits no globals.
    open_level(root, std::string(bin), root_matches_.get(), {}, true);
  }

  // Each stage stops the run at its first Exit. Globals are propagated last so that values a
  // global received from its default are copied across the branch too.
  std::expected<Matches, Exit> run() {
    if (auto exit = walk()) return std::unexpected(std::move(*exit));
    if (auto exit = validate()) return std::unexpected(std::move(*exit));
    if (auto exit = apply_defaults()) return std::unexpected(std::move(*exit));
    propagate_globals();
    return std::move(*root_matches_);
  }

 private:
  // ---- levels -----------------------------------------------------------------------------

  void open_level(const Command& command, std::string path, Matches* matches,
                  std::vector<InScope> inherited, bool is_root) {
    Level level;
    level.command = &command;
    level.path = std::move(path);
    level.matches = matches;
    level.is_root = is_root;
    const Command& body = tree::body(command);
    // A global of an ancestor is shadowed by an argument of the same id declared here.
    std::erase_if(inherited, [&](const InScope& g) {
      return std::ranges::any_of(body.declared_args(),
                                 [&](const Arg& a) { return a.id() == g.arg->id(); });
    });
    level.inherited = std::move(inherited);
    for (const Arg& a : body.declared_args()) {
      matches->add(a);
      if (a.is_positional()) level.positionals.push_back(&a);
    }
    for (const InScope& g : level.inherited) matches->add(*g.arg);
    levels_.push_back(std::move(level));
  }

  // The child inherits the parent's inherited globals plus the parent's own globals, each tagged
  // with the parent's index as owner. `parent` is used only before open_level pushes, because that
  // push may reallocate levels_ and leave the reference dangling.
  void descend(const Command& sub) {
    Level& parent = levels_.back();
    std::vector<InScope> inherited = parent.inherited;
    const std::size_t parent_index = levels_.size() - 1;
    for (const Arg& a : parent.body().declared_args()) {
      if (a.is_global()) inherited.push_back({&a, parent_index});
    }
    auto matches = std::make_unique<Matches>();
    Matches* raw = matches.get();
    parent.matches->set_subcommand(sub.name(), std::move(matches));
    // The path grows by one word per level; for example "tool" and "build" give "tool build". Help
    // and error text use this path.
    open_level(sub, parent.path + " " + std::string(sub.name()), raw, std::move(inherited),
               false);
  }

  // Fills the caller's storage with the inherited arguments and passes that storage to the
  // Context, so each caller keeps it alive while rendering.
  help::Context context_of(const Level& level, std::vector<const Arg*>& storage) const {
    storage.clear();
    for (const auto& g : level.inherited) storage.push_back(g.arg);
    return help::Context{*level.command, level.path, storage, level.is_root};
  }

  Exit error_at(const Level& level, std::string_view message) const {
    std::vector<const Arg*> storage;
    return Exit(Exit::Kind::UsageError, help::render_error(context_of(level, storage), message));
  }
  // Errors found during the walk are rendered in the context of the deepest level entered so far.
  Exit error(std::string_view message) const { return error_at(levels_.back(), message); }

  Exit help_of(const Level& level, help::Style style, Exit::Kind kind) const {
    std::vector<const Arg*> storage;
    return Exit(kind, help::render_help(context_of(level, storage), style));
  }

  // ---- walking the words --------------------------------------------------------------------

  std::optional<Exit> walk() {
    bool only_positionals = false;
    while (pos_ < words_.size()) {
      const std::string_view word = words_[pos_];
      const std::size_t index = pos_++;
      // Read again on every word, because descend changes which level is last. A subcommand's own
      // name is therefore counted in its parent's words, not its own.
      Level& level = levels_.back();
      ++level.words;

      // After "--", every later word goes to positional handling, including words that look like
      // options or name a subcommand.
      if (!only_positionals && word == "--") {
        only_positionals = true;
        continue;
      }
      // "--" itself was handled above, so this branch sees "--name" or "--name=value".
      if (!only_positionals && word.starts_with("--")) {
        if (auto exit = long_option(word.substr(2), index)) return exit;
        continue;
      }
      // Any other word starting with '-' and longer than one character is a cluster of short
      // options.
      if (!only_positionals && option_like(word)) {
        if (auto exit = short_options(word, index)) return exit;
        continue;
      }
      if (!only_positionals) {
        const auto subs = level.body().declared_subcommands();
        // After one of the level's own arguments has been given, a command marked by
        // args_conflict_with_subcommands treats further words as positionals, not subcommand
        // names.
        const bool subcommand_allowed = !subs.empty() &&
                                        !(tree::args_conflict_with_subcommands(*level.command) &&
                                          level.own_args_given);
        if (subcommand_allowed) {
          if (const Command* sub = find_subcommand(subs, word)) {
            descend(*sub);
            continue;
          }
          // Reached only when no declared subcommand or alias is named "help", so a declared one
          // takes precedence.
          if (word == "help") return help_subcommand();
          // An unknown word still fills a free positional slot. With subcommands and one
          // positional FILE, the first unknown word becomes FILE and the second is reported as an
          // unrecognized subcommand.
          if (level.next_positional >= level.positionals.size()) {
            if (!text::is_valid_utf8(word)) return error(kInvalidUtf8);
            return error(with_tip(fmt::format("unrecognized subcommand '{}'", word),
                                  "subcommand", suggest_subcommand(subs, word)));
          }
        }
      }
      if (auto exit = positional(word, index)) return exit;
    }
    return std::nullopt;
  }

  // Returns the first subcommand, in declaration order, whose name or alias equals the word
  // exactly.
  static const Command* find_subcommand(std::span<const Command> subs, std::string_view word) {
    for (const Command& s : subs) {
      if (s.name() == word || tree::contains_word(s.alias_names(), word)) return &s;
    }
    return nullptr;
  }

  // Candidates are names, aliases and the built-in "help", so a typo of any of them can be
  // suggested.
  static std::optional<std::string> suggest_subcommand(std::span<const Command> subs,
                                                       std::string_view word) {
    std::vector<std::string_view> names;
    for (const Command& s : subs) {
      names.push_back(s.name());
      tree::any_word(s.alias_names(), [&](std::string_view a) {
        names.push_back(a);
        return false;
      });
    }
    names.push_back("help");
    if (auto best = closest_match(word, names)) return std::string(*best);
    return std::nullopt;
  }

  static std::string with_tip(std::string message, std::string_view what,
                              const std::optional<std::string>& similar) {
    // The tip is added only when a close match was found; otherwise the message is unchanged.
    if (similar) message += fmt::format("\n\n  tip: a similar {} exists: '{}'", what, *similar);
    return message;
  }

  // `help [SUBCOMMAND...]`: the long help of the named command, on standard output.
  std::optional<Exit> help_subcommand() {
    while (pos_ < words_.size()) {
      const std::string_view word = words_[pos_++];
      if (!text::is_valid_utf8(word)) return error(kInvalidUtf8);
      if (option_like(word)) return error(fmt::format("unexpected argument '{}' found", word));
      const auto subs = levels_.back().body().declared_subcommands();
      const Command* sub = find_subcommand(subs, word);
      if (!sub) {
        return error(with_tip(fmt::format("unrecognized subcommand '{}'", word), "subcommand",
                              suggest_subcommand(subs, word)));
      }
      descend(*sub);
    }
    return help_of(levels_.back(), help::Style::Long, Exit::Kind::Help);
  }

  struct Found {
    const Arg* arg;
    // May be an ancestor's index when the argument is an inherited global.
    std::size_t owner;  // level whose matches collect the value
  };

  // The level's own arguments are searched before inherited globals, so an argument declared here
  // wins over an ancestor's global that answers to the same name.
  std::optional<Found> find_long(std::string_view name) const {
    const Level& level = levels_.back();
    for (const Arg& a : level.body().declared_args()) {
      if (tree::answers_to(a, name)) return Found{&a, levels_.size() - 1};
    }
    for (const auto& g : level.inherited) {
      if (tree::answers_to(*g.arg, name)) return Found{g.arg, g.owner};
    }
    return std::nullopt;
  }

  // Positionals are skipped among the level's own arguments so that their short_char is never
  // matched.
  std::optional<Found> find_short(char c) const {
    const Level& level = levels_.back();
    for (const Arg& a : level.body().declared_args()) {
      if (!a.is_positional() && a.short_char() == c) return Found{&a, levels_.size() - 1};
    }
    for (const auto& g : level.inherited) {
      if (g.arg->short_char() == c) return Found{g.arg, g.owner};
    }
    return std::nullopt;
  }

  // The suggestion comes back with its "--" prefix. "version" is a candidate only where
  // has_version would accept it.
  std::optional<std::string> suggest_option(std::string_view name) const {
    const Level& level = levels_.back();
    std::vector<std::string> names;
    auto add = [&](const Arg& a) {
      if (a.is_positional()) return;
      names.push_back(tree::long_name(a));
      tree::any_word(a.long_aliases(), [&](std::string_view w) {
        names.emplace_back(w);
        return false;
      });
    };
    for (const Arg& a : level.body().declared_args()) add(a);
    for (const auto& g : level.inherited) add(*g.arg);
    names.emplace_back("help");
    if (level.is_root && !level.command->version_text().empty()) names.emplace_back("version");
    // The views are built only after names stops growing, so no later emplace_back can reallocate
    // the strings they point into.
    std::vector<std::string_view> views(names.begin(), names.end());
    if (auto best = closest_match(name, views)) return "--" + std::string(*best);
    return std::nullopt;
  }

  bool is_root_level() const { return levels_.back().is_root; }
  bool has_version() const {
    return is_root_level() && !levels_.back().command->version_text().empty();
  }

  // Always uses the root's name and version text, for example "tool 1.2\n", whatever level is
  // current.
  Exit version_exit() const {
    return Exit(Exit::Kind::Version,
                fmt::format("{} {}\n", root_.name(), root_.version_text()));
  }

  // Splits at the first '=' only: "--out=a=b" gives the name "out" and the value "a=b", while
  // "--out=" attaches an empty value.
  std::optional<Exit> long_option(std::string_view body, std::size_t index) {
    const auto eq = body.find('=');
    const std::string_view name = body.substr(0, eq);
    std::optional<std::string_view> attached;
    if (eq != std::string_view::npos) attached = body.substr(eq + 1);
    if (!text::is_valid_utf8(name)) return error(kInvalidUtf8);

    const auto found = find_long(name);
    if (!found) {
      // The built-in --help and --version are tried only when no declared argument answers, so a
      // declared one overrides them. "--help=x" falls through to the unexpected-argument error.
      if (name == "help" && !attached) return help_of(levels_.back(), help::Style::Long, Exit::Kind::Help);
      if (name == "version" && !attached && has_version()) return version_exit();
      return error(with_tip(fmt::format("unexpected argument '--{}' found", name), "argument",
                            suggest_option(name)));
    }
    const Arg& arg = *found->arg;
    if (!arg.takes_value()) {
      if (attached) {
        return error(fmt::format("unexpected value '{}' for '{}' found; no more were expected",
                                 *attached, tree::display_form(arg)));
      }
      return record(*found, index, {});
    }
    std::vector<std::string_view> values;
    // An attached value is the only value; following words are not read for it.
    if (attached) {
      values.push_back(*attached);
    } else if (auto exit = take_values(arg, values)) {
      return exit;
    }
    return record(*found, index, values);
  }

  // Each letter of a cluster is handled in turn: "-abc" records flags a, b and c. The first letter
  // that takes a value uses the rest of the word, so "-ofile" and "-o=file" both give "file", and
  // "-o" alone reads the next words.
  std::optional<Exit> short_options(std::string_view word, std::size_t index) {
    for (std::size_t i = 1; i < word.size(); ++i) {
      const char c = word[i];
      // A non-ASCII byte ends the cluster with an error naming the whole UTF-8 character, whose
      // length is found by counting the continuation bytes that follow it.
      if (static_cast<unsigned char>(c) >= 0x80) {
        if (!text::is_valid_utf8(word)) return error(kInvalidUtf8);
        std::size_t len = 1;
        while (i + len < word.size() && (static_cast<unsigned char>(word[i + len]) & 0xC0) == 0x80) {
          ++len;
        }
        return error(fmt::format("unexpected argument '-{}' found", word.substr(i, len)));
      }
      const auto found = find_short(c);
      if (!found) {
        // The built-in -h and -V apply only when no declared or inherited argument uses that
        // letter.
        if (c == 'h') return help_of(levels_.back(), help::Style::Short, Exit::Kind::Help);
        if (c == 'V' && has_version()) return version_exit();
        return error(fmt::format("unexpected argument '-{}' found", c));
      }
      const Arg& arg = *found->arg;
      if (!arg.takes_value()) {
        if (auto exit = record(*found, index, {})) return exit;
        continue;
      }
      std::string_view rest = word.substr(i + 1);
      if (rest.starts_with('=')) rest.remove_prefix(1);
      std::vector<std::string_view> values;
      if (!rest.empty()) {
        values.push_back(rest);
      } else if (auto exit = take_values(arg, values)) {
        return exit;
      }
      return record(*found, index, values);
    }
    return std::nullopt;
  }

  // Reads the values of an option from the following words: at least its minimum, at most its
  // maximum, stopping at the next word that reads as an option.
  std::optional<Exit> take_values(const Arg& arg, std::vector<std::string_view>& values) {
    std::optional<std::string_view> refused;
    // Each consumed word is counted in the level's words, so help_when_empty does not treat a
    // level whose only words were option values as empty.
    while (values.size() < arg.max_values() && pos_ < words_.size()) {
      const std::string_view next = words_[pos_];
      if (option_like(next) && !arg.allows_hyphen_values()) {
        refused = next;
        break;
      }
      values.push_back(next);
      ++pos_;
      ++levels_.back().words;
    }
    // At least one value is always required once the option is named. With min 0 and max 1, a
    // trailing "--opt" is still an error.
    const std::size_t needed = std::max<std::size_t>(arg.min_values(), 1);
    if (values.size() >= needed) return std::nullopt;
    std::string message =
        values.empty()
            ? fmt::format("a value is required for '{}' but none was supplied",
                          tree::display_form(arg))
            : fmt::format("{} values required by '{}'; only {} were provided", needed,
                          tree::display_form(arg), values.size());
    const auto& words = arg.value_parser().words;
    if (!words.empty()) message += fmt::format("\n  [possible values: {}]", join_names(words));
    // The tip is offered only for a refused word that is valid UTF-8, so the message stays valid
    // text.
    if (refused && text::is_valid_utf8(*refused)) {
      message += fmt::format("\n\n  tip: to pass '{}' as a value, use '--{}={}'", *refused,
                             tree::long_name(arg), *refused);
    }
    return error(message);
  }

  std::optional<Exit> positional(std::string_view word, std::size_t index) {
    Level& level = levels_.back();
    if (level.next_positional >= level.positionals.size()) {
      if (!text::is_valid_utf8(word)) return error(kInvalidUtf8);
      return error(fmt::format("unexpected argument '{}' found", word));
    }
    const Arg& arg = *level.positionals[level.next_positional];
    // An appending or multi-valued positional keeps its slot, so it absorbs every later positional
    // word instead of moving on.
    const bool takes_rest = arg.action() == Action::Append || arg.max_values() > 1;
    if (!takes_rest) ++level.next_positional;
    const std::string_view values[] = {word};
    // A positional that takes every remaining word counts as one occurrence.
    Matches::Entry* entry = level.matches->find(arg.id());
    // Later words are added without calling record, so occurrences stays at 1. With max 2 and the
    // words "a b c", "a" is recorded, "b" is added and "c" is refused.
    if (takes_rest && entry->occurrences > 0) {
      // A positional with a bounded number of values refuses the word after its last one.
      if (arg.action() != Action::Append && entry->values.size() >= arg.max_values()) {
        return error(fmt::format("unexpected value '{}' for '{}' found; no more were expected",
                                 word, tree::display_form(arg)));
      }
      return add_values(*entry, arg, values);
    }
    return record(Found{&arg, levels_.size() - 1}, index, values);
  }

  // ---- values -------------------------------------------------------------------------------

  std::optional<Exit> record(const Found& found, std::size_t index,
                             std::span<const std::string_view> values) {
    const Arg& arg = *found.arg;
    Matches::Entry* entry = levels_[found.owner].matches->find(arg.id());
    if (entry->occurrences > 0 &&
        (arg.action() == Action::Set || arg.action() == Action::Flag)) {
      return error(fmt::format("the argument '{}' cannot be used multiple times",
                               tree::display_form(arg)));
    }
    if (entry->occurrences == 0) entry->first_word = index;
    ++entry->occurrences;
    entry->source = Matches::Source::CommandLine;
    // Only a non-global argument owned by the current level marks that level's own arguments as
    // given.
    if (found.owner == levels_.size() - 1 && !arg.is_global()) levels_.back().own_args_given = true;
    return add_values(*entry, arg, values);
  }

  std::optional<Exit> add_values(Matches::Entry& entry, const Arg& arg,
                                 std::span<const std::string_view> values) {
    // With the delimiter ',', "a,b,,c" is cut into "a", "b", "" and "c", and each piece is parsed
    // separately. A delimiter of 0 means no splitting, and the first piece that fails to parse
    // ends the run with its error.
    for (std::string_view value : values) {
      const char delim = arg.value_delimiter();
      while (true) {
        const auto cut = delim ? value.find(delim) : std::string_view::npos;
        auto parsed = parse_value(arg, value.substr(0, cut));
        if (!parsed) return error(parsed.error());
        entry.values.push_back(std::move(*parsed));
        if (cut == std::string_view::npos) break;
        value.remove_prefix(cut + 1);
      }
    }
    return std::nullopt;
  }

  // The parsed value, or the text of the usage error that refuses it.
  static std::expected<std::any, std::string> parse_value(const Arg& arg, std::string_view raw) {
    const ValueParser& parser = arg.value_parser();
    std::string lossy;
    std::string_view text = raw;
    // Raw-byte parsers skip the UTF-8 check. Otherwise invalid text is refused, unless lossy_words
    // allows it with replacement characters.
    if (!parser.raw_bytes && !text::is_valid_utf8(raw)) {
      if (!parser.lossy_words) return std::unexpected(std::string(kInvalidUtf8));
      lossy = replace_invalid_utf8(raw);  // can never equal an allowed word
      text = lossy;
    }
    const std::string form = tree::display_form(arg);
    // Allowed words are compared exactly. An empty value gets the "required" message, and the
    // closest allowed word is offered only for non-empty text.
    if (!parser.words.empty()) {
      const bool known = std::ranges::any_of(parser.words,
                                             [&](const PossibleValue& w) { return w.name == text; });
      if (!known) {
        std::string message =
            text.empty() ? fmt::format("a value is required for '{}' but none was supplied", form)
                         : fmt::format("invalid value '{}' for '{}'", text, form);
        message += fmt::format("\n  [possible values: {}]", join_names(parser.words));
        std::vector<std::string_view> names;
        for (const auto& w : parser.words) names.push_back(w.name);
        if (!text.empty()) {
          if (auto best = closest_match(text, names)) {
            message += fmt::format("\n\n  tip: a similar value exists: '{}'", *best);
          }
        }
        return std::unexpected(std::move(message));
      }
    }
    // The parser's own parse function receives the checked text and the parser itself, and its
    // error text is appended to the message.
    auto value = parser.parse(text, parser);
    if (!value) {
      return std::unexpected(
          fmt::format("invalid value '{}' for '{}': {}", text, form, value.error()));
    }
    return std::move(*value);
  }

  // ---- checks after the walk ----------------------------------------------------------------

  static bool given(const Level& level, std::string_view id) {
    const Matches::Entry* e = level.matches->find(id);
    return e && e->source == Matches::Source::CommandLine;
  }

  // Falls back to the bare id when the level neither declares nor inherits an argument with that
  // id.
  static std::string form_of(const Level& level, std::string_view id) {
    for (const Arg& a : level.body().declared_args()) {
      if (a.id() == id) return tree::display_form(a);
    }
    for (const auto& g : level.inherited) {
      if (g.arg->id() == id) return tree::display_form(*g.arg);
    }
    return std::string(id);
  }

  std::optional<Exit> validate() {
    const Level& deepest = levels_.back();
    // Only the deepest level is checked, and only when no word followed its name; this gives short
    // help on the HelpOnError path.
    if (deepest.words == 0 && tree::help_when_empty(*deepest.command)) {
      return help_of(deepest, help::Style::Short, Exit::Kind::HelpOnError);
    }
    // Goes from the deepest level up to the root and stops at the first failure, so a subcommand's
    // errors are reported before its parent's.
    for (std::size_t i = levels_.size(); i-- > 0;) {
      const Level& level = levels_[i];
      const bool has_sub = i + 1 < levels_.size();
      if (!has_sub && tree::subcommand_required(*level.command)) {
        std::string message =
            fmt::format("'{}' requires a subcommand but one was not provided", level.path);
        const auto subs = level.body().declared_subcommands();
        if (!subs.empty()) {
          std::string names;
          for (const Command& s : subs) names += std::string(s.name()) + ", ";
          // The loop leaves a trailing ", " before "help", so the subcommands build and run give
          // "[subcommands: build, run, help]".
          message += fmt::format("\n  [subcommands: {}help]", names);
        }
        return error_at(level, message);
      }
      if (auto exit = check_conflicts(level)) return exit;
      if (auto exit = check_required(level)) return exit;
    }
    return std::nullopt;
  }

  std::optional<Exit> check_conflicts(const Level& level) const {
    const Command& body = level.body();
    auto conflict = [&](std::string_view a, std::string_view b) {
      // Name the later of the two first, as it is the one that broke the rule.
      const auto* ea = level.matches->find(a);
      const auto* eb = level.matches->find(b);
      // When a was given before b they are swapped, so the argument given later is named first.
      if (ea && eb && ea->first_word < eb->first_word) std::swap(a, b);
      return error_at(level, fmt::format("the argument '{}' cannot be used with '{}'",
                                         form_of(level, a), form_of(level, b)));
    };
    for (const Arg& a : body.declared_args()) {
      if (!given(level, a.id())) continue;
      std::optional<std::string_view> other;
      // For each given argument, only the first of its conflict ids that was also given is
      // reported.
      tree::any_word(a.conflict_ids(), [&](std::string_view id) {
        if (given(level, id)) other = id;
        return other.has_value();
      });
      if (other) return conflict(a.id(), *other);
    }
    for (const Group& g : body.declared_groups()) {
      if (g.is_multiple()) continue;
      std::vector<std::string_view> present;
      tree::any_word(g.member_ids(), [&](std::string_view id) {
        if (given(level, id)) present.push_back(id);
        return false;
      });
      if (present.size() > 1) {
        // Sorting by first use puts the earliest member at [0]. With --a at word 0 and --b at word
        // 3, the message is "the argument '--b' cannot be used with '--a'".
        std::ranges::sort(present, {}, [&](std::string_view id) {
          return level.matches->find(id)->first_word;
        });
        return conflict(present[1], present[0]);
      }
    }
    return std::nullopt;
  }

  // Collects every missing argument into one message and drops duplicate display forms, so an
  // argument both required and needed by another appears once.
  std::optional<Exit> check_required(const Level& level) const {
    const Command& body = level.body();
    std::vector<std::string> missing;
    auto note = [&](std::string form) {
      if (std::ranges::find(missing, form) == missing.end()) missing.push_back(std::move(form));
    };
    for (const Arg& a : body.declared_args()) {
      if (given(level, a.id())) {
        tree::any_word(a.needed_ids(), [&](std::string_view id) {
          if (!given(level, id)) note(form_of(level, id));
          return false;
        });
        continue;
      }
      if (a.is_required()) {
        note(tree::display_form(a));
      } else if (!a.required_unless_ids().empty()) {
        const bool excused = tree::any_word(a.required_unless_ids(),
                                            [&](std::string_view id) { return given(level, id); });
        if (!excused) note(tree::display_form(a));
      }
    }
    for (const Group& g : body.declared_groups()) {
      if (!g.is_required()) continue;
      const bool any =
          tree::any_word(g.member_ids(), [&](std::string_view id) { return given(level, id); });
      if (any) continue;
      std::string forms;
      // A required group with no member given is listed as its member forms joined by '|', for
      // example "<--json|--yaml>".
      tree::any_word(g.member_ids(), [&](std::string_view id) {
        if (!forms.empty()) forms += "|";
        forms += form_of(level, id);
        return false;
      });
      note("<" + forms + ">");
    }
    if (missing.empty()) return std::nullopt;
    std::string message = "the following required arguments were not provided:";
    for (const auto& m : missing) message += "\n  " + m;
    return error_at(level, message);
  }

  // Absent arguments with a default get it, run through their parser as if typed.
  std::optional<Exit> apply_defaults() {
    // Only arguments still Absent receive a default; the source is set to Default before parsing.
    // The text is cut at the delimiter just as add_values does.
    for (const Level& level : levels_) {
      for (const Arg& a : level.body().declared_args()) {
        if (!a.has_default()) continue;
        Matches::Entry* e = level.matches->find(a.id());
        if (e->source != Matches::Source::Absent) continue;
        e->source = Matches::Source::Default;
        std::string_view value = a.default_text();
        const char delim = a.value_delimiter();
        while (true) {
          const auto cut = delim ? value.find(delim) : std::string_view::npos;
          auto parsed = parse_value(a, value.substr(0, cut));
          if (!parsed) return error_at(level, parsed.error());
          e->values.push_back(std::move(*parsed));
          if (cut == std::string_view::npos) break;
          value.remove_prefix(cut + 1);
        }
      }
    }
    return std::nullopt;
  }

  // A global argument has one value for the whole branch: the value given to an argument of
  // the same id declared deeper (a subcommand's own option) wins over the global's own.
  void propagate_globals() {
    // The search starts from the owner's entry. Any deeper level where a different argument with
    // the same id came from the command line replaces it, and the deepest such level wins.
    for (std::size_t owner = 0; owner < levels_.size(); ++owner) {
      for (const Arg& g : levels_[owner].body().declared_args()) {
        if (!g.is_global()) continue;
        const Matches::Entry* final_entry = levels_[owner].matches->find(g.id());
        for (std::size_t i = owner + 1; i < levels_.size(); ++i) {
          const Matches::Entry* e = levels_[i].matches->find(g.id());
          if (e && e->arg != &g && e->source == Matches::Source::CommandLine) final_entry = e;
        }
        // One snapshot is copied to every other entry of that id, except shadowing arguments given
        // on the command line and, above the owner, entries of other arguments. Each entry keeps
        // its own arg pointer, and a copied non-Absent source becomes Inherited.
        const Matches::Entry copy = *final_entry;
        for (std::size_t i = 0; i < levels_.size(); ++i) {
          Matches::Entry* e = levels_[i].matches->find(g.id());
          if (!e || e == final_entry) continue;
          if (e->arg != &g && e->source == Matches::Source::CommandLine) continue;
          if (i < owner && e->arg != &g) continue;
          const Arg* own = e->arg;
          *e = copy;
          e->arg = own;
          if (e->source != Matches::Source::Absent) e->source = Matches::Source::Inherited;
        }
      }
    }
  }

  const Command& root_;
  // The caller's words; they must outlive the parser, because matched text is read from them
  // during the walk.
  std::span<const std::string_view> words_;
  // Index of the next unread word; walk, take_values and help_subcommand advance it.
  std::size_t pos_ = 0;
  // Heap-allocated so that the pointer stored in the root level stays valid until run moves the
  // contents out.
  std::unique_ptr<Matches> root_matches_;
  std::vector<Level> levels_;
};

}  // namespace

// Builds a parser for this one call and runs it.
std::expected<Matches, Exit> parse(const Command& root, std::span<const std::string_view> words,
                                   std::string_view bin_name) {
  return Parser(root, words, bin_name).run();
}

// Renders a usage error in the root's context with no inherited arguments.
Exit usage_error(const Command& root, std::string_view bin_name, std::string_view message) {
  std::vector<const Arg*> none;
  const help::Context ctx{root, std::string(bin_name), none, true};
  return Exit(Exit::Kind::UsageError, help::render_error(ctx, message));
}

}  // namespace tessavorin::args

/*
 * Renders a command's help page, its usage lines and usage-error text from the command definition
 * plus the global arguments it inherits through the Context. render_help writes the about text,
 * then the usage from render_usage, then the Commands, Arguments and Options sections. Each
 * section is built as Row pairs and laid out either as two aligned columns or with each help text
 * placed under its left cell. Arguments, groups and subcommands are read from tree::body(command),
 * while about, aliases and version are read from the command itself. Whether `--help` shows more
 * than `-h` decides the layout and the "see more" hints.
 */
#include "args/help.hpp"

#include <algorithm>
#include <vector>

#include "args/tree.hpp"

namespace tessavorin::args::help {

namespace {

constexpr std::string_view kHelpSubcommandAbout =
    "Print this message or the help of the given subcommand(s)";
// Indent of help text placed on the line below its left cell in the next-line layout.
constexpr std::size_t kNextLineIndent = 10;

struct Row {
  std::string left;
  std::string right;  // may hold several lines
};

bool has_possible_value_help(const Arg& arg) {
  return std::ranges::any_of(arg.value_parser().words,
                             [](const PossibleValue& v) { return !v.help.empty(); });
}

// The command's own named arguments in declaration order, then the inherited globals; positionals
// are never inherited, and the -h/-V rows are added later by render_help.
std::vector<const Arg*> options_of(const Context& ctx) {
  std::vector<const Arg*> out;
  for (const Arg& a : tree::body(ctx.command).declared_args()) {
    if (!a.is_positional()) out.push_back(&a);
  }
  for (const Arg* a : ctx.inherited) out.push_back(a);
  return out;
}

std::vector<const Arg*> positionals_of(const Context& ctx) {
  std::vector<const Arg*> out;
  for (const Arg& a : tree::body(ctx.command).declared_args()) {
    if (a.is_positional()) out.push_back(&a);
  }
  return out;
}

bool has_long_arg_text(const Arg& a) {
  return !a.long_help_text().empty() || has_possible_value_help(a);
}

// Any argument whose `--help` text differs from its `-h` line.
bool has_long_arg(const Context& ctx) {
  return std::ranges::any_of(tree::body(ctx.command).declared_args(), has_long_arg_text) ||
         std::ranges::any_of(ctx.inherited, [](const Arg* a) { return has_long_arg_text(*a); });
}

// Long content exists when `--help` shows more than `-h`.
bool has_long_content(const Context& ctx) {
  return !ctx.command.long_about_text().empty() || !tree::after_long_help(ctx.command).empty() ||
         has_long_arg(ctx);
}

// A required argument with value name ID gives "<ID>"; an optional appended one gives "[ID]...".
std::string positional_form(const Arg& a) {
  const std::string name = tree::value_name(a);
  std::string out = a.is_required() ? "<" + name + ">" : "[" + name + "]";
  if (a.action() == Action::Append || a.max_values() > 1) out += "...";
  return out;
}

// Without a short name, four spaces stand in for "-x, " so the long names line up; e.g. short 'p',
// long "page-size", value PAGE_SIZE gives "-p, --page-size <PAGE_SIZE>", and a counter gives
// "--verbose...".
std::string option_left(const Arg& a) {
  std::string out = a.short_char() ? std::string("-") + a.short_char() + ", " : "    ";
  out += "--" + tree::long_name(a);
  if (a.takes_value()) {
    out += " <" + tree::value_name(a) + ">";
    if (a.max_values() > 1) out += "...";
  } else if (a.action() == Action::Count) {
    out += "...";
  }
  return out;
}

// Joins the space-separated words with ", ", each with the prefix: "all every" with "--" gives
// "--all, --every".
std::string join_words(std::string_view list, std::string_view prefix) {
  std::string out;
  tree::any_word(list, [&](std::string_view w) {
    if (!out.empty()) out += ", ";
    out += prefix;
    out += w;
    return false;
  });
  return out;
}

// The help text of an argument with its bracketed facts: default, aliases, possible values.
std::string arg_text(const Arg& a, Style style) {
  std::string_view help = a.help_text();
  if (style == Style::Long && !a.long_help_text().empty()) help = a.long_help_text();
  // With no short help, the long help is used even by `-h`, so an argument documented only by
  // long_help still gets text.
  if (help.empty()) help = a.long_help_text();
  std::string out(help);

  std::vector<std::string> facts;
  if (a.has_default()) facts.push_back("[default: " + std::string(a.default_text()) + "]");
  if (!a.long_aliases().empty()) {
    facts.push_back("[aliases: " + join_words(a.long_aliases(), "--") + "]");
  }
  const auto& words = a.value_parser().words;
  // In Long style, when any allowed word has help, the words are listed one per line below instead
  // of in the bracketed fact.
  const bool list_with_help = style == Style::Long && has_possible_value_help(a);
  if (!words.empty() && !list_with_help) {
    std::string list;
    for (const auto& w : words) {
      if (!list.empty()) list += ", ";
      list += w.name;
    }
    facts.push_back("[possible values: " + list + "]");
  }
  for (const auto& f : facts) {
    // While the text is one line, facts follow after a space; once it holds a newline, including
    // one from an earlier fact, each fact becomes its own paragraph.
    if (!out.empty()) out += out.find('\n') == std::string::npos ? " " : "\n\n";
    out += f;
  }
  if (list_with_help) {
    if (!out.empty()) out += "\n\n";
    out += "Possible values:";
    for (const auto& w : words) {
      out += "\n- ";
      out += w.name;
      if (!w.help.empty()) {
        out += ": ";
        out += w.help;
      }
    }
  }
  return out;
}

// Copies text line by line, indenting each non-empty line except the first unless indent_first;
// empty lines get no trailing blanks, and no final newline is added.
void append_indented(std::string& out, std::string_view text, std::size_t indent,
                     bool indent_first) {
  bool first = true;
  while (true) {
    const auto nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    if (!line.empty() && (!first || indent_first)) out.append(indent, ' ');
    out += line;
    first = false;
    if (nl == std::string_view::npos) break;
    out += '\n';
    text.remove_prefix(nl + 1);
  }
}

// Callers pass the widest left cell as width, so help starts at column width + 4 and its
// continuation lines are indented to match; e.g. width 10 with "-h, --help" pads 2 spaces.
void render_rows_two_column(std::string& out, const std::vector<Row>& rows, std::size_t width) {
  for (const auto& r : rows) {
    out += "  ";
    out += r.left;
    if (!r.right.empty()) {
      out.append(width - r.left.size() + 2, ' ');
      append_indented(out, r.right, width + 4, false);
    }
    out += '\n';
  }
}

// Blank lines separate rows, but none follows the last row, so the section ends with a single
// newline.
void render_rows_next_line(std::string& out, const std::vector<Row>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out += "  ";
    out += rows[i].left;
    out += '\n';
    if (!rows[i].right.empty()) {
      append_indented(out, rows[i].right, kNextLineIndent, true);
      out += '\n';
    }
    if (i + 1 < rows.size()) out += '\n';
  }
}

// Order of tokens: path, [OPTIONS] when any named or inherited argument exists, lone required
// options, each required group as "<a|b>", positionals, then the subcommand token.
std::string usage_tokens(const Context& ctx, bool with_subcommand_token) {
  const Command& body = tree::body(ctx.command);
  std::string out = ctx.path;
  if (!options_of(ctx).empty()) out += " [OPTIONS]";

  // Required options outside groups, then required groups.
  auto in_required_group = [&](const Arg& a) {
    return std::ranges::any_of(body.declared_groups(), [&](const Group& g) {
      return g.is_required() && tree::contains_word(g.member_ids(), a.id());
    });
  };
  for (const Arg& a : body.declared_args()) {
    if (!a.is_positional() && a.is_required() && !in_required_group(a)) {
      out += " " + tree::display_form(a);
    }
  }
  for (const Group& g : body.declared_groups()) {
    if (!g.is_required()) continue;
    std::string forms;
    // Members appear in the group's id order; an id that no declared argument has adds nothing.
    tree::any_word(g.member_ids(), [&](std::string_view id) {
      for (const Arg& a : body.declared_args()) {
        if (a.id() == id) {
          if (!forms.empty()) forms += "|";
          forms += tree::display_form(a);
        }
      }
      return false;
    });
    out += " <" + forms + ">";
  }
  for (const Arg* a : positionals_of(ctx)) out += " " + positional_form(*a);
  if (with_subcommand_token) {
    // "<COMMAND>" when a subcommand must follow, "[COMMAND]" when one merely may.
    if (tree::subcommand_required(ctx.command)) {
      out += " <COMMAND>";
    } else if (!body.declared_subcommands().empty()) {
      out += " [COMMAND]";
    }
  }
  return out;
}

}  // namespace

std::string render_usage(const Context& ctx) {
  const Command& body = tree::body(ctx.command);
  // Arguments and subcommands exclude each other here, so two alternatives are shown; seven spaces
  // match the width of "Usage: " on the first line.
  if (tree::args_conflict_with_subcommands(ctx.command) && !body.declared_subcommands().empty()) {
    return usage_tokens(ctx, false) + "\n       " + ctx.path + " <COMMAND>";
  }
  return usage_tokens(ctx, true);
}

std::string render_help(const Context& ctx, Style style) {
  const Command& cmd = ctx.command;
  const Command& body = tree::body(cmd);
  std::string out;

  std::string_view about = cmd.about_text();
  if (style == Style::Long && !cmd.long_about_text().empty()) about = cmd.long_about_text();
  // Same fallback as for arguments: a command with only long_about still shows it under `-h`.
  if (about.empty()) about = cmd.long_about_text();
  if (!about.empty()) {
    out += about;
    out += "\n\n";
  }
  out += "Usage: " + render_usage(ctx) + "\n";

  const auto subs = body.declared_subcommands();
  if (!subs.empty()) {
    std::vector<Row> rows;
    for (const Command& s : subs) {
      std::string right(s.about_text());
      if (!s.alias_names().empty()) {
        if (!right.empty()) right += " ";
        right += "[aliases: " + join_words(s.alias_names(), "") + "]";
      }
      rows.push_back({std::string(s.name()), std::move(right)});
    }
    // A help row is always appended after the declared subcommands, and it takes part in the
    // width.
    rows.push_back({"help", std::string(kHelpSubcommandAbout)});
    std::size_t width = 0;
    for (const auto& r : rows) width = std::max(width, r.left.size());
    out += "\nCommands:\n";
    render_rows_two_column(out, rows, width);
  }

  // Decides the hint on the -h row: `-h` points to `--help`, and `--help` points back to `-h`.
  const bool long_content = has_long_content(ctx);
  std::vector<Row> arg_rows;
  std::vector<Row> option_rows;
  for (const Arg* a : positionals_of(ctx)) {
    arg_rows.push_back({positional_form(*a), arg_text(*a, style)});
  }
  for (const Arg* a : options_of(ctx)) option_rows.push_back({option_left(*a), arg_text(*a, style)});
  std::string help_text = "Print help";
  if (long_content) {
    help_text += style == Style::Short ? " (see more with '--help')" : " (see a summary with '-h')";
  }
  option_rows.push_back({"-h, --help", help_text});
  // `-V` is listed only at the root and only when a version text is set.
  if (ctx.is_root && !cmd.version_text().empty()) {
    option_rows.push_back({"-V, --version", "Print version"});
  }

  // `--help` puts each help text under its argument when any argument has long help.
  const bool next_line = style == Style::Long && has_long_arg(ctx);
  // One width over both sections, so Arguments and Options align with each other.
  std::size_t width = 0;
  for (const auto& r : arg_rows) width = std::max(width, r.left.size());
  for (const auto& r : option_rows) width = std::max(width, r.left.size());
  if (!arg_rows.empty()) {
    out += "\nArguments:\n";
    next_line ? render_rows_next_line(out, arg_rows) : render_rows_two_column(out, arg_rows, width);
  }
  // Options is always printed because it always holds the -h row.
  out += "\nOptions:\n";
  next_line ? render_rows_next_line(out, option_rows)
            : render_rows_two_column(out, option_rows, width);

  if (style == Style::Long) {
    const std::string_view after = tree::after_long_help(cmd);
    if (!after.empty()) {
      out += "\n";
      out += after;
      // Keeps the page ending in exactly one newline, whether or not the after-help text ends with
      // one.
      if (after.back() != '\n') out += "\n";
    }
  }
  return out;
}

// e.g. "error: {message}", a blank line, "Usage: ..." and the --help hint, each separated by blank
// lines.
std::string render_error(const Context& ctx, std::string_view message) {
  std::string out = "error: ";
  out += message;
  out += "\n\nUsage: " + render_usage(ctx) + "\n\nFor more information, try '--help'.\n";
  return out;
}

}  // namespace tessavorin::args::help

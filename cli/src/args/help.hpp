#pragma once
// Help pages and usage lines, rendered from the same definitions the parser reads.

#include <span>
#include <string>
#include <string_view>

#include "args/model.hpp"

namespace tessavorin::args::help {

// One command of the walked branch, with the global arguments that reach it from its
// ancestors (already filtered of the ids the command declares itself).
struct Context {
  const Command& command;
  std::string path;                         // e.g. "tessavorin auth login"
  std::span<const Arg* const> inherited;    // global arguments in scope, in declaration order
  bool is_root = false;
};

enum class Style { Short, Long };

std::string render_help(const Context& ctx, Style style);
// The usage lines without the "Usage: " prefix (two lines when arguments and subcommands
// exclude each other; the second is indented to line up).
std::string render_usage(const Context& ctx);
// A usage error: "error: {message}", the usage, and the hint to try --help.
std::string render_error(const Context& ctx, std::string_view message);

}  // namespace tessavorin::args::help

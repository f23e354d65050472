#pragma once
// Matching a command line against a command tree.

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "args/matches.hpp"
#include "args/model.hpp"

namespace tessavorin::args {

// A parse that ends the run instead of yielding matches: a help or version display, or a usage
// error. The text is complete and ready to be written.
class Exit {
 public:
  enum class Kind {
    Help,          // `-h`, `--help`, `help ...`: standard output, status 0
    Version,       // `-V`, `--version`: standard output, status 0
    HelpOnError,   // a command that needs more was given nothing: help on standard error, 2
    UsageError,    // standard error, status 2
  };
  Exit(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  bool to_stdout() const { return kind_ == Kind::Help || kind_ == Kind::Version; }
  int status() const { return to_stdout() ? 0 : 2; }
  // Writes the text to standard output or standard error. False when the write failed.
  bool print() const;

 private:
  Kind kind_;
  std::string text_;
};

// Matches `words` (the arguments after the program name) against `root`. `bin_name` is the
// program name shown in usage lines.
std::expected<Matches, Exit> parse(const Command& root, std::span<const std::string_view> words,
                                   std::string_view bin_name);

// A usage error with `message`, formatted against `root` (error line, usage, hint).
Exit usage_error(const Command& root, std::string_view bin_name, std::string_view message);

}  // namespace tessavorin::args

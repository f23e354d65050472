#pragma once
// Terminal prompts and Ctrl-C handling.
//
// Prompts draw on standard error and read keys from standard input, which must be a terminal.
// The terminal is always put back the way the first prompt found it. The first prompt also
// installs the interrupt watcher: from then on Ctrl-C, outside a choice list or line entry
// (where it cancels the prompt), restores the terminal and ends the process with status 130.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "support/error.hpp"

namespace tessavorin {

// The descriptors a prompt works on; tests point them at a pseudo-terminal.
struct TerminalFds {
  int input = STDIN_FILENO;    // keys are read here; its attributes are saved and restored
  int draw = STDERR_FILENO;    // the prompt is drawn here
  int output = STDOUT_FILENO;  // only gets the show-cursor sequence, and only when a terminal
};

// Fails with "interactive prompts require a TTY; pass flags for non-interactive use" unless the
// input is a terminal. Saves the terminal's attributes the first time it can read them and
// installs the interrupt watcher once per process.
Result<void> require_tty(const TerminalFds& fds = {});

// Reapplies the saved attributes (discarding pending input), shows the cursor again on the
// draw and output streams that are terminals, and writes a newline on the draw stream when
// asked to. Never fails.
void restore_terminal(bool newline, const TerminalFds& fds = {});

// A choice list (arrow keys or j/k, Enter), opening on the first item. Returns the chosen index.
// Ctrl-C cancels: "select option" over "cancelled".
Result<std::size_t> prompt_select(std::string_view prompt, const std::vector<std::string>& items,
                                  const TerminalFds& fds = {});

// A one-line entry; an empty line is not accepted. Returns the line as typed.
// Ctrl-C cancels: "read input" over "cancelled".
Result<std::string> prompt_text(std::string_view prompt, const TerminalFds& fds = {});

// A hidden entry (nothing echoed); an empty entry is not accepted. Returns the value untrimmed.
// Ctrl-C here ends the process through the interrupt watcher.
Result<std::string> prompt_secret(std::string_view prompt, const TerminalFds& fds = {});

// Restores the terminal, writes a newline on standard error and ends the process with status
// 130, without running exit handlers.
[[noreturn]] void on_interrupt();

}  // namespace tessavorin

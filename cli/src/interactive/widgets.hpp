#pragma once
// The prompt widgets themselves: raw key reading and drawing. The operations in tty.hpp wrap
// them with the terminal checks and restoration.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tessavorin::widgets {

struct Failure {
  bool interrupted = false;  // Ctrl-C typed while the widget read keys
  std::string message;
};
template <class T>
using Outcome = std::expected<T, Failure>;

Outcome<std::size_t> select(int in, int draw, std::string_view prompt,
                            const std::vector<std::string>& items);
Outcome<std::string> text(int in, int draw, std::string_view prompt);
// Keeps the terminal's interrupt key live, so Ctrl-C raises the signal.
Outcome<std::string> secret(int in, int draw, std::string_view prompt);

}  // namespace tessavorin::widgets

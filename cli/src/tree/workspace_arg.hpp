#pragma once
// `--workspace` of the commands that act in one workspace and default to the one `workspace use`
// remembered. Each command gives its own short help; the long help adds where the default comes
// from:
//
//   workspace_arg<"Workspace id that owns the project">()
//
// shows "Workspace id that owns the project" with `-h` and, with `--help`,
// "Workspace id that owns the project.\n\nDefaults to the workspace remembered by `workspace use`."
// A `--workspace` that does not default that way declares its own help.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "args/model.hpp"

namespace tessavorin {

namespace detail {

// A help text as a template argument.
template <std::size_t N>
struct WorkspaceHelp {
  char text[N]{};
  constexpr WorkspaceHelp(const char (&s)[N]) { std::copy_n(s, N, text); }  // NOLINT: implicit
  constexpr std::string_view view() const { return {text, N - 1}; }
};

inline constexpr std::string_view kWorkspaceDefaultNote =
    ".\n\nDefaults to the workspace remembered by `workspace use`.";

template <WorkspaceHelp Help>
inline constexpr auto kWorkspaceLongHelp = [] {
  constexpr std::string_view help = Help.view();
  std::array<char, help.size() + kWorkspaceDefaultNote.size()> out{};
  std::copy(help.begin(), help.end(), out.begin());
  std::copy(kWorkspaceDefaultNote.begin(), kWorkspaceDefaultNote.end(), out.begin() + help.size());
  return out;
}();

}  // namespace detail

template <detail::WorkspaceHelp Help>
constexpr args::Arg workspace_arg() {
  constexpr const auto& long_help = detail::kWorkspaceLongHelp<Help>;
  return args::Arg::option("workspace")
      .help(Help.view())
      .long_help(std::string_view(long_help.data(), long_help.size()));
}

}  // namespace tessavorin

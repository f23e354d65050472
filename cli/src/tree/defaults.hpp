#pragma once
// Built-in defaults of numeric options, as the texts the definitions hand to the command-line
// engine: the engine shows them in help and, when the option is left out, runs them through
// the option's own integer parser exactly as if they had been typed.

#include <string_view>

namespace tessavorin {

// `--timeout` of the shared waiting options (`integration create` and `update`): seconds.
inline constexpr std::string_view kDefaultWaitTimeoutSecs = "120";
// `project document import --max-files`: most files one invocation may import.
inline constexpr std::string_view kDefaultImportMaxFiles = "500";
// `project document import --timeout`: seconds to keep polling with `--wait`.
inline constexpr std::string_view kDefaultImportTimeoutSecs = "600";
// `conversation message append --timeout`: seconds to keep polling with `--wait`.
inline constexpr std::string_view kDefaultAppendTimeoutSecs = "600";

}  // namespace tessavorin

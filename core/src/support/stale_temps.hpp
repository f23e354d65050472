#pragma once
// Temporary files that carry the id of the process writing them, and the tidy-up of those whose
// writer is gone. A run stopped between creating such a file and renaming it into place leaves
// it behind for good; the next run that writes into the same directory removes it, and leaves
// alone every file whose writer still runs.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace tessavorin {

// A process id written in decimal: digits only, greater than 0, within the range of pid_t.
std::optional<pid_t> parse_pid(std::string_view digits);

// Whether a process with this id exists: signal 0 checks without sending anything, and a
// process of another user (EPERM) exists too.
bool process_exists(pid_t pid);

// Removes the entries of `dir` whose file name `writer_of` reads as a temporary file written by
// a process that no longer exists. Only regular files are removed: a symbolic link is neither
// followed nor removed, a directory is never touched. Failures are ignored: this only tidies up.
void remove_stale_temps(const std::filesystem::path& dir,
                        const std::function<std::optional<pid_t>(std::string_view)>& writer_of);

}  // namespace tessavorin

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

// What besides a gone writer a file must show before the tidy-up removes it.
enum class StaleProof {
  kWriterGone,  // its writer's process id names no process here
  // Also: a regular file of the user running the program whose writer's lock
  // (`lock_temp_file`) can be taken. A process id means nothing across pid namespaces (a
  // container sharing the directory); a lock held by a live writer is seen from everywhere.
  kWriterGoneAndUnlocked,
};

// Removes the entries of `dir` whose file name `writer_of` reads as a temporary file written by
// a process that no longer exists, and that pass `proof`. Only regular files are removed: a
// symbolic link is neither followed nor removed, a directory is never touched. Failures are
// ignored: this only tidies up.
void remove_stale_temps(const std::filesystem::path& dir,
                        const std::function<std::optional<pid_t>(std::string_view)>& writer_of,
                        StaleProof proof = StaleProof::kWriterGone);

// Takes the lock a writer holds on its temporary file for the whole write (`fd` open on it; the
// lock lasts while any descriptor of that open file is open). Waits only while a tidy-up holds
// it to check the file. On a file system without locks the file stays unlocked, and so is never
// taken for a leftover (`remove_unlocked_temp` removes only what it could lock).
void lock_temp_file(int fd);

// Removes `path` when it is a regular file of the user running the program and its lock can be
// taken, so no writer holds it anywhere; the lock is held while the name is removed. Returns
// whether it was removed. Symbolic links, other kinds of files and files of other users stay.
bool remove_unlocked_temp(const std::filesystem::path& path);

}  // namespace tessavorin

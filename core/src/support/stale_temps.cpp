/*
 * Finds and removes temporary files whose writing process has gone. parse_pid reads a decimal id,
 * and process_exists probes it with signal 0. remove_stale_temps walks a directory, asks
 * `writer_of` for the writer of each name and skips live writers. It then either unlinks regular
 * files directly or, under kWriterGoneAndUnlocked, goes through remove_unlocked_temp, which
 * removes only a file whose lock it can take. Writers hold lock_temp_file for the whole write so
 * that check sees them.
 */
#include "support/stale_temps.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <string>
#include <system_error>

namespace tessavorin {

std::optional<pid_t> parse_pid(std::string_view digits) {
  // from_chars accepts a leading '-' for a signed type, so "-5" is refused here. Trailing text
  // ("12x"), overflow and "0" are refused below.
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  pid_t pid = 0;
  const char* end = digits.data() + digits.size();
  auto [stop, error] = std::from_chars(digits.data(), end, pid);
  if (error != std::errc() || stop != end || pid <= 0) return std::nullopt;
  return pid;
}

// errno is read only when kill fails. Any failure other than EPERM, such as ESRCH, counts as gone.
bool process_exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

void remove_stale_temps(const std::filesystem::path& dir,
                        const std::function<std::optional<pid_t>(std::string_view)>& writer_of,
                        StaleProof proof) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    auto writer = writer_of(name);
    if (!writer || process_exists(*writer)) continue;
    if (proof == StaleProof::kWriterGoneAndUnlocked) {
      remove_unlocked_temp(it->path());
      continue;
    }
    struct stat status {};
    if (::lstat(it->path().c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      ::unlink(it->path().c_str());
    }
  }
}

void lock_temp_file(int fd) {
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

bool remove_unlocked_temp(const std::filesystem::path& path) {
  // Looked at before it is opened, so that no device or pipe is ever opened here.
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
      named.st_uid != ::geteuid()) {
    return false;
  }
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a pipe put under the name after the
  // lstat from blocking the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  struct stat opened {};
  if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev &&
      opened.st_ino == named.st_ino && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // The name may have been given to another file since it was opened: remove only this one.
    struct stat now {};
    if (::lstat(path.c_str(), &now) == 0 && now.st_dev == opened.st_dev &&
        now.st_ino == opened.st_ino) {
      removed = ::unlink(path.c_str()) == 0;
    }
  }
  ::close(fd);
  return removed;
}

}  // namespace tessavorin

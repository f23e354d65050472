#include "output/download_sink.hpp"
#include "support/text.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "client/content_disposition.hpp"
#include "support/stale_temps.hpp"

namespace tessavorin {

namespace {

// Files are created like any other file the user makes: 0666 before the umask.
constexpr mode_t kFileMode = 0666;

Error os_failure(int err, std::string context) {
  return Error(OsError::from_errno(err).text).context(std::move(context));
}

Error write_failure(int err) {
  return Error(CoreError(
      core_error::Io{"write downloaded content", "<writer>", OsError::from_errno(err)}));
}

Error already_exists(const std::filesystem::path& target) {
  return Error(fmt::format("{} already exists; pass --force to overwrite it", path_text(target)));
}

// Whether the status of `path` can be read, symbolic links followed.
bool status_readable(const std::filesystem::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::filesystem::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates `path` exclusively and takes the writer's lock on it. An entry already at that name is
// removed only when it is a regular file of this user that no writer holds (one left by an
// earlier run with the same process id); anything else there (a link, a directory, a file a
// live writer in another pid namespace holds) stays, and the creation fails with EEXIST.
int create_locked(const std::filesystem::path& path, int& fd) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  bool removed_one = false;
  for (int attempt = 0; attempt < 4; ++attempt) {
    do {
      fd = ::open(path.c_str(), kFlags, kFileMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (errno != EEXIST || removed_one || !remove_unlocked_temp(path)) return errno;
      removed_one = true;
      continue;
    }
    lock_temp_file(fd);
    // A tidy-up that found the file before it was locked has removed its name: start again.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_nlink > 0) return 0;
    ::close(fd);
    fd = -1;
  }
  return EEXIST;
}

// A download's temporary file is this prefix and the writer's pid: written by open(), read back
// by download_temp_writer() to find those of the same download left by killed runs.
std::string temp_name_prefix(std::string_view safe_id) {
  return fmt::format(".{}.download.", safe_id);
}

}  // namespace

namespace detail {

std::optional<pid_t> download_temp_writer(std::string_view name, std::string_view safe_id) {
  const std::string prefix = temp_name_prefix(safe_id);
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  // Only the pid as this program writes it: a leading zero is some other file's name.
  if (name.starts_with('0')) return std::nullopt;
  return parse_pid(name);
}

int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#elif defined(__APPLE__) && defined(RENAME_EXCL)
  if (::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0) return 0;
  if (errno != EINVAL && errno != ENOTSUP) return errno;
#endif
  // A hard link is created only when nothing is at the target yet.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  int err = errno;
  if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP && err != EMLINK) return err;
  // A file system without hard links: check, then rename. A small window remains here.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace detail

std::string path_text(const std::filesystem::path& path) { return text::utf8_lossy(path.native()); }

Result<DownloadSink> DownloadSink::open(const std::optional<std::string>& output,
                                        std::string_view id, bool force) {
  // An empty path names no file: refuse it before anything is requested or created, rather
  // than download into a temporary file that can never be moved into place.
  if (output && output->empty()) return fail(std::string(kEmptyOutputMessage));
  DownloadSink sink;
  sink.force_ = force;
  if (output && *output == "-") {
    sink.mode_ = Mode::kStdout;
    return sink;
  }
  if (!output) {
    sink.mode_ = Mode::kDirectory;
    sink.directory_ = ".";
  } else if (output->ends_with('/') || is_directory(*output)) {
    // A trailing "/" can only name a directory: one that does not exist yet is created below,
    // rather than taken for a file that could never be written there.
    sink.mode_ = Mode::kDirectory;
    sink.directory_ = *output;
  } else {
    sink.mode_ = Mode::kFile;
    sink.target_ = *output;
    sink.directory_ = sink.target_.parent_path();
    if (sink.directory_.empty()) sink.directory_ = ".";
    if (!force && status_readable(sink.target_)) return std::unexpected(already_exists(sink.target_));
  }

  std::error_code ec;
  std::filesystem::create_directories(sink.directory_, ec);
  if (ec) {
    // "exists" here means something that is not a directory is in the way (`-o file/`).
    const int err = ec.value() == EEXIST ? ENOTDIR : ec.value();
    return std::unexpected(
        os_failure(err, fmt::format("create directory {}", path_text(sink.directory_))));
  }
  // Only leftovers of this same download are tidied up: everything else in the directory, the
  // current one or the user's home as often as not, belongs to someone else.
  const std::string safe_id = safe_file_name(id);
  remove_stale_temps(
      sink.directory_,
      [&](std::string_view name) { return detail::download_temp_writer(name, safe_id); },
      StaleProof::kWriterGoneAndUnlocked);

  sink.temp_path_ = sink.directory_ / (temp_name_prefix(safe_id) + std::to_string(::getpid()));
  if (int err = create_locked(sink.temp_path_, sink.fd_); err != 0) {
    return std::unexpected(os_failure(err, fmt::format("create {}", path_text(sink.temp_path_))));
  }
  sink.temp_exists_ = true;
  // A second descriptor of the same open file keeps the writer's lock from the moment the
  // bytes are complete (the writing one is closed first, to see late write errors) until the
  // file has its final name.
  sink.lock_fd_ = ::fcntl(sink.fd_, F_DUPFD_CLOEXEC, 0);
  return sink;
}

DownloadSink::DownloadSink(DownloadSink&& other) noexcept
    : mode_(other.mode_),
      force_(other.force_),
      directory_(std::move(other.directory_)),
      target_(std::move(other.target_)),
      temp_path_(std::move(other.temp_path_)),
      fd_(other.fd_),
      lock_fd_(other.lock_fd_),
      temp_exists_(other.temp_exists_),
      bytes_(other.bytes_) {
  other.fd_ = -1;
  other.lock_fd_ = -1;
  other.temp_exists_ = false;
}

DownloadSink& DownloadSink::operator=(DownloadSink&& other) noexcept {
  if (this != &other) {
    discard();
    mode_ = other.mode_;
    force_ = other.force_;
    directory_ = std::move(other.directory_);
    target_ = std::move(other.target_);
    temp_path_ = std::move(other.temp_path_);
    fd_ = other.fd_;
    lock_fd_ = other.lock_fd_;
    temp_exists_ = other.temp_exists_;
    bytes_ = other.bytes_;
    other.fd_ = -1;
    other.lock_fd_ = -1;
    other.temp_exists_ = false;
  }
  return *this;
}

DownloadSink::~DownloadSink() { discard(); }

void DownloadSink::discard() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (temp_exists_) {
    ::unlink(temp_path_.c_str());
    temp_exists_ = false;
  }
  release_lock();
}

void DownloadSink::release_lock() noexcept {
  if (lock_fd_ >= 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
  }
}

Result<void> DownloadSink::write(std::string_view bytes) {
  if (mode_ == Mode::kStdout) {
    errno = 0;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
      return std::unexpected(write_failure(errno != 0 ? errno : EIO));
    }
    bytes_ += bytes.size();
    return {};
  }
  if (fd_ < 0) return std::unexpected(write_failure(EBADF));
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(write_failure(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    bytes_ += static_cast<std::uint64_t>(n);
  }
  return {};
}

Result<std::optional<std::filesystem::path>> DownloadSink::commit(
    const std::optional<std::string>& server_name, const std::optional<std::string>& fallback_name) {
  if (mode_ == Mode::kStdout) {
    errno = 0;
    if (std::fflush(stdout) != 0) {
      return std::unexpected(os_failure(errno != 0 ? errno : EIO, "flush stdout"));
    }
    return std::nullopt;
  }
  if (fd_ >= 0) {
    // A late write error (a full disk, a network file system) shows up here.
    int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && errno != EINTR) {
      int err = errno;
      discard();
      return std::unexpected(os_failure(err, fmt::format("write {}", path_text(temp_path_))));
    }
  }

  std::filesystem::path target = target_;
  if (mode_ == Mode::kDirectory) {
    // The server's name was made safe when it was read; checking again costs nothing.
    std::optional<std::string> name =
        server_name ? sanitize_download_name(*server_name) : std::nullopt;
    if (!name) name = fallback_name;
    if (!name) {
      discard();
      return fail(
          "the server did not say what this file is called; pass --output <path> to name it");
    }
    target = directory_ / *name;
  }

  int err = 0;
  if (force_) {
    err = ::rename(temp_path_.c_str(), target.c_str()) == 0 ? 0 : errno;
  } else if (status_readable(target)) {
    err = EEXIST;
  } else {
    err = detail::rename_no_replace(temp_path_, target);
  }
  if (err == EEXIST && !force_) {
    discard();
    return std::unexpected(already_exists(target));
  }
  temp_exists_ = false;
  release_lock();
  if (err != 0) {
    // The complete download stays in the temporary file.
    return std::unexpected(
        os_failure(err, fmt::format("move the downloaded file into place at {}", path_text(target))));
  }
  return target;
}

}  // namespace tessavorin

#pragma once
// The local side of a download: where the bytes go and how a complete file gets into place.
//
// A file on disk is written to a temporary file ".{id}.download.{pid}" in the destination
// directory and renamed into place only when complete, so the target never holds a partial
// file. The temporary file is created exclusively (never followed or truncated) and its writer
// holds an advisory lock on it until it is in place. A run killed before its rename leaves its
// temporary file behind; the next download of the same id into that directory removes the
// ones of that id whose writer is gone and whose lock is free, and touches nothing else. Without
// --force an existing target is never replaced, even one that appeared during the transfer. "-"
// streams to standard output instead.
//
// Use: open() before the request, write() every chunk of the body (the callback of
// fetch_download), then commit() with the server's file name. Destroying an uncommitted sink
// removes its temporary file.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace tessavorin {

// The refusal of an empty `--output`.
inline constexpr std::string_view kEmptyOutputMessage =
    "the output path must not be empty; pass a file or directory path, or - for standard output";

class DownloadSink {
 public:
  enum class Mode {
    kStdout,     // `--output -`
    kDirectory,  // no output, an existing directory or a path ending in "/": the name comes
                 // from the server
    kFile,       // any other output: the target is the output itself
  };

  // Chooses the destination from `output` and prepares it: an empty text is refused
  // (kEmptyOutputMessage) before anything is created; exactly "-" is standard output;
  // absent is the current directory; a path that is a directory (links followed), or that ends
  // in "/" whether it exists or not, is that directory; anything else names the target file. In
  // file mode without `force` an existing target fails with "{} already exists; pass --force to
  // overwrite it" before anything is created. Then the destination directory is created with
  // its parents ("create directory {}"), the temporary files this same download (the same
  // `id`) left in it when killed are removed, and the temporary file named from
  // safe_file_name(`id`) and the process id is created and locked ("create {}"; "File exists"
  // when something that is not such a leftover holds that name).
  static Result<DownloadSink> open(const std::optional<std::string>& output, std::string_view id,
                                   bool force);

  DownloadSink(DownloadSink&& other) noexcept;
  DownloadSink& operator=(DownloadSink&& other) noexcept;
  DownloadSink(const DownloadSink&) = delete;
  DownloadSink& operator=(const DownloadSink&) = delete;
  ~DownloadSink();

  // Writes one chunk whole. A failure is `Io` "write downloaded content" on "<writer>" with
  // the operating-system error as cause.
  Result<void> write(std::string_view bytes);

  // Finishes the download. Standard output is flushed ("flush stdout") and nullopt returned.
  // Otherwise the temporary file is closed and moved to the target: in directory mode the
  // directory joined with `server_name`, else `fallback_name`, else the download fails with
  // "the server did not say what this file is called; pass --output <path> to name it".
  // Without `force` an existing target fails with "{} already exists; pass --force to
  // overwrite it"; the temporary file is removed in both cases. A failed rename fails with its
  // error under "move the downloaded file into place at {}" and leaves the temporary file.
  // Returns the final path.
  Result<std::optional<std::filesystem::path>> commit(
      const std::optional<std::string>& server_name,
      const std::optional<std::string>& fallback_name = std::nullopt);

  Mode mode() const { return mode_; }
  // Bytes written so far.
  std::uint64_t bytes_written() const { return bytes_; }
  // The temporary file (empty in standard-output mode).
  const std::filesystem::path& temp_path() const { return temp_path_; }

 private:
  DownloadSink() = default;
  void discard() noexcept;       // closes and removes the temporary file, if any
  void release_lock() noexcept;  // lets the writer's lock go

  Mode mode_ = Mode::kStdout;
  bool force_ = false;
  std::filesystem::path directory_;
  std::filesystem::path target_;  // file mode only
  std::filesystem::path temp_path_;
  int fd_ = -1;
  int lock_fd_ = -1;  // holds the writer's lock until the file is in place or removed
  bool temp_exists_ = false;
  std::uint64_t bytes_ = 0;
};

// The text of a path for messages, invalid UTF-8 replaced.
std::string path_text(const std::filesystem::path& path);

namespace detail {
// The writer's process id when `name` is that of a temporary file of the download whose id made
// file-name-safe is `safe_id`: ".{safe_id}.download.{pid}", the pid in decimal as a process id
// is written (above 0, no leading zero); else nothing.
std::optional<pid_t> download_temp_writer(std::string_view name, std::string_view safe_id);

// Renames `from` to `to` only when nothing is at `to` (a dangling link counts as something):
// an atomic no-replace rename where the system has one, else a hard link and an unlink.
// Returns 0 or the errno value; EEXIST when `to` exists.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);
}  // namespace detail

}  // namespace tessavorin

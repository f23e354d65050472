/*
 * Uploads a local regular file into the library in parts. upload_library_file checks the file's
 * size and asks the service for an upload session of that size. check_part_plan then turns the
 * reply into a PartPlan with offsets once it has checked the numbering, sizes, URLs and total. The
 * parts are sent one after another: upload_part retries put_part with doubling waits on the
 * injected Clock, and each put_part opens the file afresh and streams its slice to the part's URL.
 * The collected tags go to create_file_from_upload, which makes the item.
 */
#include "api/library/upload.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <memory>
#include <span>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "api/common/calls.hpp"
#include "client/redaction.hpp"
#include "client/request.hpp"
#include "client/send.hpp"
#include "client/storage_put.hpp"
#include "support/log.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

constexpr std::string_view kSessionPath = "/api/v1/drives/items/upload";

// A file opened for one attempt of one part, closed when the attempt's request is done with it.
struct OpenFile {
  // -1 means no descriptor, and the destructor closes only a real one.
  int fd = -1;
  explicit OpenFile(int descriptor) : fd(descriptor) {}
  // Copying is refused so that one descriptor is never closed twice; sharing goes through
  // shared_ptr instead.
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

CoreError io_error(std::string action, const std::filesystem::path& path) {
  // Reads errno at the moment of the call, so it must run straight after the failing system call,
  // before anything else can change errno.
  return core_error::Io{std::move(action), path, OsError::from_errno(errno)};
}

// The status of the path, links followed. Anything but a regular file is refused here, before
// it is opened: a directory cannot be read as bytes, and a FIFO or device reads as empty, blocks
// or never ends.
CoreResult<std::uint64_t> regular_file_size(const std::filesystem::path& path) {
  struct stat status {};
  // stat follows symbolic links, so a link to a regular file passes and its target's size is
  // returned.
  if (::stat(path.c_str(), &status) != 0) return std::unexpected(io_error("stat", path));
  if (!S_ISREG(status.st_mode)) return std::unexpected(core_error::UploadNotRegularFile{path});
  return static_cast<std::uint64_t>(status.st_size);
}

// Opens the file at a part's offset. Opening does not wait (a FIFO put in the file's place
// since it was checked would otherwise block here) and the opened file is checked again.
CoreResult<std::shared_ptr<OpenFile>> open_at(const std::filesystem::path& path,
                                              std::uint64_t offset) {
  // O_NONBLOCK keeps the open itself from waiting on a FIFO, and O_CLOEXEC keeps the descriptor
  // out of any child process.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::unexpected(io_error("open", path));
  // The descriptor is wrapped at once, so every failure return below closes it when file goes out
  // of scope.
  auto file = std::make_shared<OpenFile>(fd);
  struct stat status {};
  // A failed fstat is reported under the action "open".
  if (::fstat(fd, &status) != 0) return std::unexpected(io_error("open", path));
  if (!S_ISREG(status.st_mode)) return std::unexpected(core_error::UploadNotRegularFile{path});
  // off_t is signed, so an offset above its largest value cannot be passed to lseek. errno is set
  // by hand so that io_error reports an overflow.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    errno = EOVERFLOW;
    return std::unexpected(io_error("seek", path));
  }
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    return std::unexpected(io_error("seek", path));
  }
  return file;
}

// 429 and every 5xx may succeed later. Anything else that is not 2xx, such as 403 or 404, is
// final.
bool retryable(std::uint16_t status) { return status == 429 || (status >= 500 && status <= 599); }

// The outcome of one attempt at one part.
struct Attempt {
  // kind decides which other member has meaning: etag for Done, error for Retry, refused_status
  // for Refused.
  enum class Kind { Done, Retry, Refused } kind = Kind::Done;
  std::optional<std::string> etag;           // Done
  std::optional<StorageError> error;         // Retry
  std::uint16_t refused_status = 0;          // Refused
};

// One PUT of a part to its pre-signed URL (storage_put.hpp: nothing of the API, sent once), its
// bytes read from the file as they are sent. With no limit on its whole length, a large part on
// a slow link still completes; it fails after the client's limit without any byte moving.
CoreResult<Attempt> put_part(const ApiClient& client, const std::filesystem::path& path,
                             const PlannedPart& part) {
  // Each attempt opens the file anew at the part's offset, so a retry re-reads the part from its
  // first byte. A failed open or seek here ends the whole upload, not just this attempt.
  auto file = TRY(open_at(path, part.offset));
  RequestBuilder builder = new_request(client, Method::Put, part.upload_url);
  builder.header("Content-Type", kPartContentType);
  // Only an idle limit is set, and it is taken from the client's default timeout.
  builder.idle_timeout(client.http->default_timeout());
  builder.streamed_body(StreamedBody{
      part.size, [file](std::span<char> out) -> std::expected<std::size_t, OsError> {
        ssize_t n = ::read(file->fd, out.data(), out.size());
        if (n < 0) return std::unexpected(OsError::from_errno(errno));
        return static_cast<std::size_t>(n);
      }});
  auto reply = send_storage_put(client, std::move(builder), "part upload response");
  // A failure before any status arrives is treated as retryable.
  if (!reply) {
    return Attempt{Attempt::Kind::Retry, {},
                   StorageError{StorageError::Transport{std::move(reply).error()}}};
  }
  const std::uint16_t status = reply->status();
  if (status >= 200 && status <= 299) {
    // Any 2xx finishes the part. The tag may still be none when the header is missing or unusable.
    return Attempt{Attempt::Kind::Done, part_etag(reply->header("etag")), std::nullopt};
  }
  // A refusal keeps only its status; the reply body is not read.
  if (!retryable(status)) return Attempt{Attempt::Kind::Refused, {}, std::nullopt, status};
  // Kept with the error for diagnosis, never shown.
  auto body = reply->read_all();
  // When the body cannot be read, the error keeps empty text; otherwise pre-signed parameters are
  // removed from the text first.
  std::string text = body ? redact_presigned_params(text::utf8_lossy(*body)) : std::string();
  return Attempt{Attempt::Kind::Retry, {},
                 StorageError{StorageError::Status{status, std::move(text)}}};
}

// Sends one part, retrying what may succeed later; returns its tag.
CoreResult<std::optional<std::string>> upload_part(const ApiClient& client,
                                                   const std::filesystem::path& path,
                                                   const PlannedPart& part, std::uint32_t total,
                                                   Clock& clock) {
  // The wait doubles after each failed attempt. With a first delay d the sleeps run d, 2d, 4d and
  // so on, one fewer sleep than the number of attempts.
  std::chrono::milliseconds wait = kPartRetryInitialDelay;
  for (std::uint32_t attempt = 1;; ++attempt) {
    // Errors from put_part itself, such as a failed open, propagate at once with no retry.
    Attempt outcome = TRY(put_part(client, path, part));
    switch (outcome.kind) {
      case Attempt::Kind::Done:
        return std::move(outcome.etag);
      case Attempt::Kind::Refused:
        return std::unexpected(
            core_error::UploadUrlRefused{path, part.number, outcome.refused_status});
      case Attempt::Kind::Retry:
        break;
    }
    // After the last allowed attempt, the final error is returned with the attempt count. Both
    // Retry paths in put_part set error, so dereferencing it holds here and in the log below.
    if (attempt >= kPartUploadMaxAttempts) {
      return std::unexpected(
          core_error::PartUpload{path, part.number, total, attempt, std::move(*outcome.error)});
    }
    // The log fields are built only when a warning would actually be written.
    if (log::enabled(log::Level::Warn, kUploadLogTarget)) {
      log::event(log::Level::Warn, kUploadLogTarget, "part upload failed; retrying",
                 {log::number("part", part.number), log::number("attempt", attempt),
                  log::number("max", kPartUploadMaxAttempts),
                  log::number("retry_in_ms", wait.count()),
                  log::raw("error", outcome.error->message())});
    }
    // The wait runs through the injected Clock rather than sleeping directly.
    clock.sleep_for(wait);
    wait *= 2;
  }
}

}  // namespace

CoreResult<PartPlan> check_part_plan(const std::filesystem::path& path,
                                     const record::Json& session, std::uint64_t file_size) {
  const auto unusable = [&](std::string reason) {
    return std::unexpected(core_error::UploadPlan{path, std::move(reason)});
  };
  PartPlan plan;
  // A missing upload_id reads as the empty text, which is then refused as blank.
  plan.upload_id = std::string(record::get_string(session, "upload_id").value_or(""));
  if (text::is_blank(plan.upload_id)) return unusable("session has no upload_id");
  const record::Json* items = record::get(session, "part_items");
  // The session schema reads an absent part_items as empty, and an empty list is refused here with
  // the same reason as a missing one.
  if (items == nullptr || !items->is_array() || items->empty()) {
    return unusable("plan contains no parts");
  }
  if (items->size() > kMaxUploadParts) {
    return unusable(
        fmt::format("plan has {} parts; at most {} are allowed", items->size(), kMaxUploadParts));
  }
  plan.parts.reserve(items->size());
  for (const auto& item : *items) {
    PlannedPart part;
    // Missing numbers and sizes read as 0, and a number of 0 then fails the sequence check below.
    part.number = static_cast<std::uint32_t>(record::get_u64(item, "number").value_or(0));
    part.size = record::get_u64(item, "size").value_or(0);
    part.upload_url = std::string(record::get_string(item, "upload_url").value_or(""));
    plan.parts.push_back(std::move(part));
  }
  // Position i must hold number i+1. Numbers 1, 2, 4 fail with position 3 numbered 4; a plan that
  // starts at 0 or repeats a number fails at its first mismatch.
  for (std::size_t i = 0; i < plan.parts.size(); ++i) {
    if (plan.parts[i].number != i + 1) {
      return unusable(fmt::format(
          "part numbers are not a contiguous 1-based sequence (position {} is numbered {})", i + 1,
          plan.parts[i].number));
    }
  }
  for (const auto& part : plan.parts) {
    if (part.upload_url.empty()) return unusable("a part is missing its upload URL");
  }
  // Zero-size parts are refused only for a non-empty file. For a file of 0 bytes every part may be
  // 0 bytes, since the total must then be 0 as well.
  if (file_size > 0) {
    for (const auto& part : plan.parts) {
      if (part.size == 0) return unusable(fmt::format("part {} is empty (0 bytes)", part.number));
    }
  }
  // Offsets, and the total without overflow: a sum past 2^64 cannot be the file's size.
  __extension__ using Total = unsigned __int128;
  Total total = 0;
  // Each offset is the sum of the sizes before it: sizes 5, 5 and 3 give offsets 0, 5 and 10 and a
  // total of 13. A truncated offset can only occur when the total passes 64 bits, and such a total
  // fails the check below.
  for (auto& part : plan.parts) {
    part.offset = static_cast<std::uint64_t>(total);
    total += part.size;
  }
  if (total != file_size) {
    // A total too large for 64 bits is shown as a phrase instead of a truncated number.
    std::string shown = total > std::numeric_limits<std::uint64_t>::max()
                            ? "more than 18446744073709551615"
                            : fmt::format("{}", static_cast<std::uint64_t>(total));
    return unusable(fmt::format("parts total {} bytes but the file is {} bytes", shown, file_size));
  }
  for (const auto& part : plan.parts) {
    // The scheme check comes last, so a plan with several problems reports the earlier reasons
    // first.
    if (!is_http_url(part.upload_url)) {
      return unusable("a part's upload URL is not an http or https URL");
    }
  }
  return plan;
}

std::optional<std::string> part_etag(std::optional<std::string_view> header) {
  // A missing header gives no tag.
  if (!header) return std::nullopt;
  for (char c : *header) {
    const auto byte = static_cast<unsigned char>(c);
    // Any control byte other than tab, or any byte outside printable ASCII, makes the whole header
    // unusable and gives no tag.
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return std::nullopt;
  }
  // Every leading and trailing quote is stripped, so "abc" in quotes becomes abc. A value made
  // only of quotes becomes empty and gives no tag.
  std::string_view value = *header;
  while (!value.empty() && value.front() == '"') value.remove_prefix(1);
  while (!value.empty() && value.back() == '"') value.remove_suffix(1);
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

CoreResult<record::Json> upload_library_file(const ApiClient& client,
                                             const std::filesystem::path& path,
                                             std::string_view parent_item_id,
                                             std::string_view name,
                                             const CreateItemOptions& options,
                                             Clock& clock) {

  // The size is checked before any request, so an empty file or a path that is not a regular file
  // sends nothing.
  const std::uint64_t size = TRY(regular_file_size(path));
  if (size == 0) return std::unexpected(core_error::EmptyUpload{path});

  record::Json body = record::Json::object();
  // The session request carries only the file size, and the service plans the parts from it.
  body["file_size"] = size;
  const record::Json session =
      TRY(send_and_decode(client, TRY(api_post(client, kSessionPath, body)), kUploadSession));
  // The plan is checked against the same size that was sent, so its parts must add up to exactly
  // that size.
  const PartPlan plan = TRY(check_part_plan(path, session, size));

  const auto total = static_cast<std::uint32_t>(plan.parts.size());
  UploadSource source{plan.upload_id, {}};
  source.part_etags.reserve(plan.parts.size());
  for (const auto& part : plan.parts) {
    // The file is checked again before every part. If its size differs from the planned size, the
    // upload stops before that part is sent.
    const std::uint64_t now = TRY(regular_file_size(path));
    if (now != size) return std::unexpected(core_error::UploadSizeChanged{path, size, now});
    if (log::enabled(log::Level::Debug, kUploadLogTarget)) {
      log::event(log::Level::Debug, kUploadLogTarget, "uploading part",
                 {log::number("part", part.number), log::number("total", total),
                  log::number("offset", static_cast<long long>(part.offset)),
                  log::number("size", static_cast<long long>(part.size))});
    }
    auto etag = TRY(upload_part(client, path, part, total, clock));
    // A part whose reply had no usable tag is recorded with its number only.
    source.part_etags.push_back(PartEtag{part.number, std::move(etag)});
  }
  // This runs only after every part has succeeded, with the tags in plan order.
  return create_file_from_upload(client, parent_item_id, name, source, options);
}

}  // namespace tessavorin

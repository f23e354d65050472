#include "api/skills/packages.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "api/common/calls.hpp"
#include "client/redaction.hpp"
#include "client/request.hpp"
#include "client/secret_members.hpp"
#include "client/storage_put.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

constexpr std::string_view kDirectoryReason =
    "it is a directory; zip it first (e.g. `cd dir && zip -r ../skill.zip .`) and pass the .zip";
constexpr std::string_view kEmptyReason = "the file is empty";
constexpr std::string_view kNotZipReason =
    "it is not a ZIP archive; ZIP is the only accepted package format";
constexpr std::string_view kPackageContentType = "application/zip";
constexpr std::uint64_t kPutBaseSeconds = 60;
constexpr std::uint64_t kPutBytesPerSecond = 32768;

// The slot reply names the pre-signed URL's parameters only inside `upload_url`, which the
// trace and error details redact; a slot that hands one of them over as a header carries it as
// a member of `upload_headers`, redacted there by name.
constexpr std::string_view kSlotSecretMembers[] = {
    "x-amz-signature", "x-amz-credential", "x-amz-security-token", "awsaccesskeyid", "signature",
};

// A file descriptor closed when it goes out of scope.
struct Fd {
  int fd = -1;
  explicit Fd(int descriptor) : fd(descriptor) {}
  Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

CoreError read_error(const std::filesystem::path& path) {
  return core_error::Io{"read", path, OsError::from_errno(errno)};
}

std::unexpected<CoreError> invalid(const std::filesystem::path& path, std::string_view reason) {
  return std::unexpected(CoreError(core_error::InvalidSkillPackage{path, std::string(reason)}));
}

std::string too_large_reason(std::uint64_t size) {
  return fmt::format("it is {} bytes; the server accepts at most {} (10 MiB)", size,
                     kSkillPackageMaxBytes);
}

bool is_zip_signature(std::string_view head) {
  if (head.size() < 4 || head[0] != 'P' || head[1] != 'K') return false;
  const auto pair = std::pair{head[2], head[3]};
  return pair == std::pair{'\x03', '\x04'} || pair == std::pair{'\x05', '\x06'} ||
         pair == std::pair{'\x07', '\x08'};
}

// Opening does not wait: a FIFO put in the file's place since its check would block here.
CoreResult<Fd> open_package(const std::filesystem::path& path) {
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.fd < 0) return std::unexpected(read_error(path));
  return file;
}

// Reads into `buffer` from `at` until it is full or the file ends; the new fill level.
CoreResult<std::size_t> read_into(const Fd& file, const std::filesystem::path& path,
                                  std::string& buffer, std::size_t at) {
  while (at < buffer.size()) {
    const ssize_t n = ::read(file.fd, buffer.data() + at, buffer.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(read_error(path));
    if (n == 0) break;
    at += static_cast<std::size_t>(n);
  }
  return at;
}

// The checks a package's size gets, before it is opened and again once it has been read.
std::optional<std::string> size_problem(std::uint64_t size) {
  if (size == 0) return std::string(kEmptyReason);
  if (size > kSkillPackageMaxBytes) return too_large_reason(size);
  return std::nullopt;
}

// The whole file, checked again as read: the bytes that go to storage are the bytes checked.
CoreResult<std::string> read_package(const std::filesystem::path& path) {
  const std::uint64_t checked = TRY(check_skill_package_file(path));
  const Fd file = TRY(open_package(path));
  // One byte more than the file had, so that growth shows; never more than one past the limit.
  constexpr std::size_t kCap = kSkillPackageMaxBytes + 1;
  std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(checked + 1, kCap)), '\0');
  std::size_t filled = TRY(read_into(file, path, bytes, 0));
  if (filled == bytes.size() && filled < kCap) {
    bytes.resize(kCap);
    filled = TRY(read_into(file, path, bytes, filled));
  }
  bytes.resize(filled);
  if (filled > kSkillPackageMaxBytes) {
    struct stat status {};
    std::uint64_t size = filled;
    if (::fstat(file.fd, &status) == 0) {
      size = std::max(size, static_cast<std::uint64_t>(status.st_size));
    }
    return invalid(path, too_large_reason(size));
  }
  if (auto problem = size_problem(filled)) return invalid(path, *problem);
  if (!is_zip_signature(bytes)) return invalid(path, kNotZipReason);
  return bytes;
}

struct UploadSlot {
  std::string upload_url;
  std::map<std::string, std::string> headers;  // by name, byte order
  std::string s3_uri;
};

CoreResult<UploadSlot> request_upload_slot(const ApiClient& client) {
  auto request = TRY(post_json_body(client, kSkillPackageUploadsPath, record::Json::object()));
  const auto data =
      TRY(send_and_decode(client, std::move(request), kPackageUploadSlot, kSlotSecretMembers));
  UploadSlot slot;
  slot.upload_url = std::string(record::get_string(data, "upload_url").value_or(""));
  slot.s3_uri = std::string(record::get_string(data, "s3_uri").value_or(""));
  if (const auto* headers = record::get(data, "upload_headers")) {
    for (const auto& [name, value] : headers->items()) slot.headers[name] = value.get<std::string>();
  }
  return slot;
}

// The PUT of the package: Content-Type "application/zip" unless the slot names a content type,
// then the slot's headers in name order. A header the client cannot send as given is refused
// before anything is sent.
CoreResult<void> put_package(const ApiClient& client, const UploadSlot& slot, std::string bytes) {
  RequestBuilder put = new_request(client, Method::Put, slot.upload_url);
  const bool slot_content_type = std::ranges::any_of(slot.headers, [](const auto& header) {
    return text::equals_ignore_ascii_case(header.first, "content-type");
  });
  if (!slot_content_type) put.header("content-type", kPackageContentType);
  for (const auto& [name, value] : slot.headers) put.header(name, value);
  put.timeout(skill_package_put_timeout(bytes.size()));
  put.body(std::move(bytes));
  auto reply = send_storage_put(client, std::move(put), "object upload response");
  if (!reply) return std::unexpected(CoreError(core_error::StorageTransport{std::move(reply).error()}));
  const std::uint16_t status = reply->status();
  if (status >= 200 && status <= 299) return {};
  auto body = reply->read_all();
  const std::string text = body ? text::utf8_lossy(*body) : std::string();
  return std::unexpected(CoreError(core_error::StorageUploadRefused{
      status, redact_presigned_params(text::trim(text))}));
}

}  // namespace

std::chrono::milliseconds skill_package_put_timeout(std::uint64_t length) {
  const std::uint64_t blocks = length / kPutBytesPerSecond + (length % kPutBytesPerSecond != 0);
  return std::chrono::seconds(kPutBaseSeconds + blocks);
}

CoreResult<std::uint64_t> check_skill_package_file(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::unexpected(read_error(path));
  if (S_ISDIR(status.st_mode)) return invalid(path, kDirectoryReason);
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (auto problem = size_problem(size)) return invalid(path, *problem);
  const Fd file = TRY(open_package(path));
  std::string head(4, '\0');
  const std::size_t got = TRY(read_into(file, path, head, 0));
  head.resize(got);
  if (!is_zip_signature(head)) return invalid(path, kNotZipReason);
  return size;
}

CoreResult<std::string> upload_skill_package(const ApiClient& client,
                                             const std::filesystem::path& path) {
  std::string bytes = TRY(read_package(path));
  const UploadSlot slot = TRY(request_upload_slot(client));
  TRY(put_package(client, slot, std::move(bytes)));
  return slot.s3_uri;
}

std::string upload_skill_package_context(std::string_view path) {
  return fmt::format("upload skill package {}", text::utf8_lossy(path));
}

Result<PackageSource> skill_package_source(const ApiClient& client,
                                           const std::optional<std::string>& package,
                                           const std::optional<std::string>& package_uri) {
  if (package) {
    auto uri = TRY(with_context(upload_skill_package(client, *package),
                                upload_skill_package_context(*package)));
    return PackageSource{std::move(uri), true};
  }
  if (package_uri) return PackageSource{*package_uri, false};
  return fail("pass --package <ZIP> or --package-uri <URI>");
}

}  // namespace tessavorin

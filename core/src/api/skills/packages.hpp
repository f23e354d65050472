#pragma once
// Skill packages: the ZIP archive (at most 10 MiB) that a skill or a version is published from.
// The service never receives the bytes itself: it hands out an upload slot, a short-lived
// pre-signed storage URL with the headers the PUT must carry, and the storage URI that the
// publishing request then names.
//
// A package is checked before anything is sent (its kind, size and ZIP signature), read whole
// into memory once and sent in one PUT to the slot's URL. That PUT is built apart from the API
// (storage_put.hpp): nothing of the API goes with it, only an http or https URL is used, the
// slot's header names and values are checked first, and it is sent once, never retried. The
// pre-signed parameters appear in no error and no log line.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "client/api_client.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// The largest package accepted; a file of exactly this size is.
inline constexpr std::uint64_t kSkillPackageMaxBytes = 10 * 1024 * 1024;
inline constexpr std::string_view kSkillPackageUploadsPath = "/api/v3/skills/package-uploads";

// The reply to the slot request. `upload_headers` may be left out (no headers), never null;
// each of its values must be a text.
inline constexpr record::Field kPackageUploadSlotFields[] = {
    record::required("upload_url", record::kString),
    record::defaulted("upload_headers", record::map_of(record::Kind::String)),
    record::required("s3_uri", record::kString),
    record::optional("expires_in_seconds", record::kU64),
};
inline constexpr record::RecordSchema kPackageUploadSlot{
    "PackageUploadSlot", kPackageUploadSlotFields, record::Unknown::Drop, false};

// The time limit of the PUT of `length` bytes: 60 s, and one second more for every started
// 32768 bytes.
std::chrono::milliseconds skill_package_put_timeout(std::uint64_t length);

// The local checks of a package file, links followed, in this order: its metadata can be read,
// it is not a directory, not empty, not larger than kSkillPackageMaxBytes, and its first four
// bytes are a ZIP signature ("PK" and 3 4, 5 6 or 7 8). Returns its size; fails with
// `InvalidSkillPackage` naming the reason, or `Io` "read".
CoreResult<std::uint64_t> check_skill_package_file(const std::filesystem::path& path);

// Checks the file, reads it whole (never more than one byte past the limit, so that a file that
// grew since the check fails with the size reason), asks for an upload slot, PUTs the bytes to
// it and returns the slot's storage URI. Failures: the file's, the slot request's, "unexpected
// API data …" for a slot that does not fit (nothing is sent to storage then),
// `StorageTransport` when no reply came from storage, `StorageUploadRefused` for a status
// outside 200-299.
CoreResult<std::string> upload_skill_package(const ApiClient& client,
                                             const std::filesystem::path& path);

// Where the package of a publishing request comes from.
struct PackageSource {
  std::string s3_uri;
  bool uploaded = false;  // uploaded by this run (a file), not named by a storage URI
};

// The file when one is given (uploaded now; a failure is "upload skill package {path}" over the
// core error), else the storage URI as it is, else the error "pass --package <ZIP> or
// --package-uri <URI>".
Result<PackageSource> skill_package_source(const ApiClient& client,
                                           const std::optional<std::string>& package,
                                           const std::optional<std::string>& package_uri);

// "upload skill package {path}", the path with invalid UTF-8 replaced.
std::string upload_skill_package_context(std::string_view path);

}  // namespace tessavorin

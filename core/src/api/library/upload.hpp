#pragma once
// Uploading a local file to the library. The service never receives the bytes itself: it opens
// an upload session that splits the file into numbered parts, each with a short-lived
// pre-signed storage URL; the parts are PUT there one after the other, streamed from the file
// (memory stays flat whatever the file or part size), and the file item is then created from
// the session with the ETag storage returned for each part.
//
// A part is retried (4 attempts, waits of 0.5 s, 1 s, 2 s) after a transport failure, 429 or a
// 5xx; any other refusal ends the upload at once. Pre-signed URLs carry credentials: they are
// never sent anything but the part, and appear in logs and errors only redacted.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/library/drive_items.hpp"
#include "client/api_client.hpp"
#include "support/clock.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

inline constexpr std::string_view kUploadLogTarget = "tessavorin_core::api::library::upload";
inline constexpr std::uint32_t kPartUploadMaxAttempts = 4;
// The wait before a part's second attempt; it doubles before each further one.
inline constexpr std::chrono::milliseconds kPartRetryInitialDelay{500};
inline constexpr std::string_view kPartContentType = "application/octet-stream";
// The most parts a plan may have: the usual limit of object storage's multipart uploads. A
// larger plan cannot be completed there, and would only cost a request for each part first.
inline constexpr std::size_t kMaxUploadParts = 10000;

// One part of a checked plan: where its bytes lie in the file and where they go.
struct PlannedPart {
  std::uint32_t number = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::string upload_url;
};

struct PartPlan {
  std::string upload_id;
  std::vector<PlannedPart> parts;  // in the session's order, which is part order
};

// Checks a decoded `UploadSession` against the file size, failing with `UploadPlan` and the
// reason of the first check that fails: no upload id, no parts, more than kMaxUploadParts
// parts, numbers that are not 1, 2, 3… in order, an empty upload URL, a part of no bytes (of a
// file that has some), sizes that do not add up to the file size, and an upload URL that is not
// an absolute http or https URL (so that no part is sent when one cannot be).
CoreResult<PartPlan> check_part_plan(const std::filesystem::path& path,
                                     const record::Json& session, std::uint64_t file_size);

// The tag of a part from its reply's ETag header: none without a header, with a byte outside
// visible ASCII and TAB, or with nothing left once the surrounding double quotes are removed.
std::optional<std::string> part_etag(std::optional<std::string_view> header);

// Uploads the file at `path` (followed through links) into the folder `parent_item_id` under
// `name` and returns the `CreatedItem`. Only a regular file of at least one byte is uploaded;
// it is checked again before each part, since a file that changes while it is sent would be
// stored corrupted. `sleep` defaults to sleeping the calling thread.
CoreResult<record::Json> upload_library_file(const ApiClient& client,
                                             const std::filesystem::path& path,
                                             std::string_view parent_item_id,
                                             std::string_view name,
                                             const CreateItemOptions& options,
                                             Clock& clock = real_clock());

}  // namespace tessavorin

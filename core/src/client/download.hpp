#pragma once
// Downloads: one authenticated GET whose body is streamed, piece by piece, into a sink the
// caller opened (see cli/src/output/download_sink.hpp); the body is never held whole.
//
//   auto sink = TRY(DownloadSink::open(output, id, force));
//   auto result = with_context(fetch_download(client, path, {},
//                                             [&](std::string_view b) { return sink.write(b); }),
//                              fmt::format("download {}", label));

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "client/api_client.hpp"
#include "client/query.hpp"
#include "support/error.hpp"

namespace tessavorin {

struct DownloadResult {
  std::optional<std::string> file_name;     // from Content-Disposition, made safe
  std::optional<std::string> content_type;  // absent when missing or not plain visible ASCII
  std::uint64_t bytes = 0;                  // body bytes handed to the sink
};

// Receives each piece of the body (at most 8 KiB) in order.
using DownloadChunkSink = std::function<Result<void>(std::string_view)>;

// Sends the GET (path guard, authorization, connection retry). A status outside 200-299 is
// judged as an API reply and fails with its error (the sink receives nothing). A failure to
// read the body is `Io` "failed to write downloaded content <writer>"; a sink failure is
// returned as the sink reported it. Bytes already handed over stay with the sink.
Result<DownloadResult> fetch_download(const ApiClient& client, std::string_view path,
                                      const QueryPairs& query, const DownloadChunkSink& on_chunk);

}  // namespace tessavorin

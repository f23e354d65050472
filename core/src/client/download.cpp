/*
 * Streams the body of one authenticated GET into a caller's sink. fetch_download builds and sends
 * the request with retry, and turns a status outside 2xx into the error of the reply. It takes the
 * file name and content type from the headers, then reads the body into a stack buffer and hands
 * each piece to the sink while counting the bytes.
 */
#include "client/download.hpp"

#include <cerrno>

#include <fmt/format.h>

#include "client/content_disposition.hpp"
#include "client/request.hpp"
#include "client/send.hpp"
#include "client/trace.hpp"

namespace tessavorin {

namespace {

constexpr std::size_t kChunk = 8 * 1024;

// The header value when every byte is TAB or visible ASCII.
std::optional<std::string> plain_header(const HttpReply& reply, std::string_view name) {
  auto value = reply.header(name);
  if (!value) return std::nullopt;
  for (char c : *value) {
    auto b = static_cast<unsigned char>(c);
    // A single control or non-ASCII byte drops the whole value; nothing is stripped.
    if (b != '\t' && (b < 0x20 || b > 0x7E)) return std::nullopt;
  }
  return std::string(*value);
}

}  // namespace

Result<DownloadResult> fetch_download(const ApiClient& client, std::string_view path,
                                      const QueryPairs& query, const DownloadChunkSink& on_chunk) {
  auto request = TRY(api_request(client, Method::Get, path));
  request.query(query);
  std::string url = request.url();
  auto reply = TRY(send_with_retry(client, std::move(request)));
  trace_download_response(reply.status(), url);

  std::uint16_t status = reply.status();
  if (status < 200 || status > 299) {
    // TRY returns any error that read_api_response finds in the body. The generic status message
    // below applies only when it finds none.
    TRY(read_api_response(std::move(reply)));
    return std::unexpected(Error(core_error::Api{
        fmt::format("download failed with status {} {}", status,
                    http_reason_phrase(status).value_or("<unknown status code>")),
        std::nullopt}));
  }

  DownloadResult result;
  if (auto disposition = plain_header(reply, "content-disposition")) {
    result.file_name = content_disposition_file_name(*disposition);
  }
  result.content_type = plain_header(reply, "content-type");

  char buffer[kChunk];
  for (;;) {
    auto n = reply.read(buffer);
    if (!n) {
      const HttpFailure& failure = n.error();
      // A timeout maps to ETIMEDOUT; every other read failure maps to EIO.
      int code = failure.kind == HttpFailure::Kind::Timeout ? ETIMEDOUT : EIO;
      return std::unexpected(Error(core_error::Io{"write downloaded content", "<writer>",
                                                  OsError{code, failure.text}}));
    }
    // A read of zero bytes marks the end of the body.
    if (*n == 0) break;
    TRY(on_chunk(std::string_view(buffer, *n)));
    // Bytes are counted only after the sink accepts the piece, so a sink failure leaves them
    // uncounted.
    result.bytes += *n;
  }
  return result;
}

}  // namespace tessavorin

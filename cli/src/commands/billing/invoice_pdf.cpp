#include "commands/billing/invoice_pdf.hpp"

#include <fmt/format.h>

#include "api/billing/invoices.hpp"
#include "client/download.hpp"
#include "output/download_sink.hpp"
#include "output/json_output.hpp"
#include "output/notes.hpp"
#include "output/stdout_lock.hpp"

namespace tessavorin {

Result<void> download_invoice_pdf(const ApiClient& client, std::string_view invoice_id,
                                  std::string_view description, const std::string& fallback_name,
                                  const std::optional<std::string>& output, bool force) {
  // Standard output carries nothing but the PDF's bytes while they are written.
  std::optional<StdoutLock> stdout_lock;
  if (output && *output == "-") stdout_lock.emplace();

  // The destination is chosen and prepared before anything is requested; a sink that is not
  // committed removes its temporary file.
  auto sink = TRY(DownloadSink::open(output, invoice_id, force));
  const auto fetched = TRY(with_context(
      fetch_download(client, invoice_pdf_path(invoice_id), {},
                     [&](std::string_view bytes) { return sink.write(bytes); }),
      fmt::format("download {}", description)));
  const auto target = TRY(sink.commit(fetched.file_name, fallback_name));
  if (!target) return write_stderr(fmt::format("wrote {} bytes to stdout\n", fetched.bytes));
  return write_stdout(fmt::format("downloaded {} ({} bytes)\n", path_text(*target), fetched.bytes));
}

}  // namespace tessavorin

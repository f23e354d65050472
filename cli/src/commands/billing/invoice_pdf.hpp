#pragma once
// The download of an invoice's PDF into a file, a directory or standard output.

#include <optional>
#include <string>
#include <string_view>

#include "client/api_client.hpp"
#include "support/error.hpp"

namespace tessavorin {

// Fetches the PDF of the invoice. `output` "-" streams it to standard output (then "wrote {}
// bytes to stdout" on standard error); an existing directory, or none (the current directory),
// receives it under the server's file name, else `fallback_name`; any other path is the target
// itself. The body goes to a temporary file ".{safe id}.download.{pid}" in the target's
// directory, which is moved into place when complete ("downloaded {} ({} bytes)" on standard
// output) and removed on every failure. An existing target is never replaced without `force`.
// A failed transfer is reported under "download {description}".
Result<void> download_invoice_pdf(const ApiClient& client, std::string_view invoice_id,
                                  std::string_view description, const std::string& fallback_name,
                                  const std::optional<std::string>& output, bool force);

}  // namespace tessavorin

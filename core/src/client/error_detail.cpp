#include "client/error_detail.hpp"

#include <fmt/format.h>

#include "client/redaction.hpp"
#include "support/core_error.hpp"
#include "support/record.hpp"
#include "support/secret_values.hpp"
#include "support/text.hpp"

namespace tessavorin {

std::string body_excerpt(std::string_view body) {
  if (body.size() <= kDetailBodyLimit) return std::string(body);
  return std::string(text::truncate_utf8(body, kDetailBodyLimit)) + "…";
}

std::string http_error_detail(std::uint16_t status, std::string_view body, SecretMembers extra) {
  // A body that is not valid UTF-8 is shown with replacement characters, never as raw bytes.
  std::string text = text::utf8_lossy(body);
  // Secret values are replaced before the cut, so that none is shown in part.
  std::string shown = redact_secret_values(
      redact_secret_body(redact_presigned_params(std::string(text::trim(text))), extra));
  return fmt::format("HTTP {:03} {}\n{}", status,
                     http_reason_phrase(status).value_or("<unknown status code>"),
                     shown.empty() ? std::string("(empty body)") : body_excerpt(shown));
}

}  // namespace tessavorin

#include "client/error_detail.hpp"

#include <fmt/format.h>

#include "client/redaction.hpp"
#include "support/core_error.hpp"
#include "support/record.hpp"
#include "support/secret_values.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

// quoted_body of a text that is valid UTF-8 already.
std::string quote_valid_text(std::string_view text, SecretMembers extra) {
  // Secrets are replaced before the cut: a cut inside one would leave its first part behind.
  std::string shown =
      redact_secret_values(redact_secret_body(redact_presigned_params(text), extra));
  if (shown.size() <= kDetailBodyLimit) return shown;
  return std::string(text::truncate_utf8(shown, kDetailBodyLimit)) + "…";
}

}  // namespace

std::string quoted_body(std::string_view body, SecretMembers extra) {
  return quote_valid_text(text::utf8_lossy(body), extra);
}

std::string http_error_detail(std::uint16_t status, std::string_view body, SecretMembers extra) {
  // Trimmed as text: a body that is not valid UTF-8 keeps its replacement characters.
  const std::string text = text::utf8_lossy(body);
  const std::string_view trimmed = text::trim(text);
  return fmt::format("HTTP {:03} {}\n{}", status,
                     http_reason_phrase(status).value_or("<unknown status code>"),
                     trimmed.empty() ? std::string("(empty body)") : quote_valid_text(trimmed, extra));
}

}  // namespace tessavorin

#pragma once
// Redaction applied before any body, URL or header reaches an error message or the log.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/secret_members.hpp"
#include "support/record.hpp"

namespace tessavorin {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::string_view kRedacted = "REDACTED";
inline constexpr std::string_view kWithheldBody =
    "<body withheld: it names a secret field but is not JSON>";
inline constexpr std::string_view kNonUtf8Header = "<non-utf8>";

// Replaces the value of every pre-signed URL parameter (X-Amz-Signature, X-Amz-Credential,
// X-Amz-Security-Token, AWSAccessKeyId, Signature; any ASCII case) written as `name=value`,
// anywhere in the text, by "REDACTED". The text is returned unchanged when none occurs.
std::string redact_presigned_params(std::string_view text);

// A text that may quote what a peer sent (a service message, a URL it redirected to), as it is
// shown on standard error: pre-signed URL parameters and the run's registered secret values
// (`register_secret_value`) redacted. Text holding neither is returned unchanged.
std::string redact_shown_text(std::string_view text);

// When the text names a secret member ("password", "credentials", "appsecret", "secret",
// "bottoken", "apptoken", or one of the call's `extra` names, between double quotes, any ASCII
// case): the compact JSON of the parsed text with those members' values redacted and every
// object's members sorted by key, or the withheld text when it is not JSON. Otherwise the text
// unchanged.
std::string redact_secret_body(std::string_view text, SecretMembers extra = {});

// Replaces the value of every member named like a secret, built-in or one of `extra` (any ASCII
// case, any depth, whatever its type) by the text "REDACTED".
void redact_secret_fields(record::Json& value, SecretMembers extra = {});

// The headers as (name, printable value) pairs for the log: a value with a byte outside
// visible ASCII and TAB becomes "<non-utf8>"; the Authorization value keeps its scheme and at
// most the last 4 characters of the credential.
HeaderList mask_request_headers(const HeaderList& headers);

}  // namespace tessavorin

#pragma once
// Judging a reply of the service's API: success, authentication failure, API error or not an
// envelope at all; and decoding a successful envelope's `data` into a record.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "client/secret_members.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// The reply envelope: `success` (required), `error_code` and `message` (text or null), `data`
// (any value; absent and null both read as null). Unknown members are skipped; a JSON array of
// the values in this order is also read.
inline constexpr record::Field kApiEnvelopeFields[] = {
    record::required("success", record::kBool),
    record::optional("error_code", record::kString),
    record::optional("message", record::kString),
    record::optional("data", record::kAny, record::Absent::Null),
};
inline constexpr record::RecordSchema kApiEnvelope{"ApiEnvelope", kApiEnvelopeFields,
                                                   record::Unknown::Drop, true};

// The body of an authentication failure: `type` and `message`, text or null.
inline constexpr record::Field kAuthErrorBodyFields[] = {
    record::optional("type", record::kString),
    record::optional("message", record::kString),
};
inline constexpr record::RecordSchema kAuthErrorBody{"AuthErrorBody", kAuthErrorBodyFields,
                                                     record::Unknown::Drop, true};

// An authentication failure: one required member `error`.
inline constexpr record::Field kAuthErrorEnvelopeFields[] = {
    record::required("error", record::nested(kAuthErrorBody)),
};
inline constexpr record::RecordSchema kAuthErrorEnvelope{
    "AuthErrorEnvelope", kAuthErrorEnvelopeFields, record::Unknown::Drop, true};

// A successfully judged reply. URL, body and status are kept so that a later failure to decode
// `data` can still show them.
struct ApiReply {
  record::Json data;  // the envelope's `data` (null when absent); object members sorted by key
  std::string url;
  std::string body;
  std::uint16_t status = 0;
  // The body as read when the envelope was judged. `decode_api_data` checks `data` there, where
  // a member given twice is still visible (`data` above keeps only its last value), without
  // reading the body again; a reply built without it has its `body` read instead.
  std::shared_ptr<const record::Document> document = {};
  // The call's own secret member names, redacted from the detail of a later decoding failure.
  SecretMembers secret_members = {};
};

// Judges a reply. Every failure is `CoreError` `Api` with the message the user sees, ending in
// the detail block of `http_error_detail`, which redacts the call's `extra` secret member names
// as well (they are kept in the reply for `decode_api_data`); the code is the envelope's
// non-blank `error_code`. A reply that is not an envelope gets a hint: for a reply from
// `ReplySource::Redirected` (the service redirected the request to another host, such as
// object storage) that the link refused; otherwise, unless the status is a server error, that
// the base URL may be wrong, with the built-in default (TESSAVORIN_GLOBAL_ENDPOINT).
enum class ReplySource { Requested, Redirected };
CoreResult<ApiReply> decode_api_envelope(std::uint16_t status, std::string_view url,
                                         std::string_view body, SecretMembers extra = {},
                                         ReplySource source = ReplySource::Requested);

// Decodes the reply's `data` against a record (or any type, such as a list of records) and
// returns its printable form; a mismatch is `Api` "unexpected API data from {}: {}\n{}", whose
// detail redacts the reply's `secret_members` too. `data`
// is read from the body as sent, so a known member given twice inside it is refused ("duplicate
// field `{}`"); the decoder's message carries no position.
CoreResult<record::Json> decode_api_data(const ApiReply& reply, const record::RecordSchema& schema);
CoreResult<record::Json> decode_api_data(const ApiReply& reply, const record::Type& type);

}  // namespace tessavorin

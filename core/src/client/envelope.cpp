/*
 * Judges a raw API reply and decodes its `data`. decode_api_envelope parses the body once and
 * tries the authentication-failure shape before the general envelope. A successful envelope under
 * a 2xx status becomes an ApiReply that keeps the parsed document. Every other case becomes an
 * `Api` error ending in http_error_detail. decode_api_data later decodes `data` against a type,
 * reusing the kept document when there is one and parsing the body otherwise.
 */
#include "client/envelope.hpp"

#include <memory>
#include <optional>

#include <fmt/format.h>

#include "client/error_detail.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

// A value that is absent or blank reads as none, so callers fall back to their defaults.
std::optional<std::string_view> non_blank(const record::Json& record, std::string_view name) {
  auto value = record::get_string(record, name);
  if (value && !text::is_blank(*value)) return value;
  return std::nullopt;
}

core_error::Api api_error(std::string message, std::optional<std::string> code = std::nullopt) {
  return core_error::Api{std::move(message), std::move(code)};
}

// The authentication-failure judgement of a body that reads as `AuthErrorEnvelope`; none when
// the body must be judged as an envelope instead.
std::optional<core_error::Api> auth_failure(std::uint16_t status, std::string_view body,
                                            const record::Json& envelope, SecretMembers extra) {
  const record::Json* error = record::get(envelope, "error");
  if (error == nullptr) return std::nullopt;
  std::string_view message = non_blank(*error, "message").value_or("unauthorized");
  std::string_view type = non_blank(*error, "type").value_or("authentication_error");
  // The auth shape alone is not enough: the reply counts as an auth failure only on 401 or 403, or
  // when the type contains "auth". A missing or blank type defaults to "authentication_error", so
  // such a body always counts. Status 500 with type "rate_limit" returns none.
  if (status != 401 && status != 403 && type.find("auth") == std::string_view::npos) {
    return std::nullopt;
  }
  return api_error(fmt::format("API key was rejected by the server ({}): {}\n{}", type, message,
                               http_error_detail(status, body, extra)));
}

}  // namespace

CoreResult<ApiReply> decode_api_envelope(std::uint16_t status, std::string_view url,
                                         std::string_view body, SecretMembers extra,
                                         ReplySource source) {
  auto document = record::Document::parse(body);
  std::string json_error;
  if (document) {
    // The auth shape is checked before the envelope, so a body that matches it without being an
    // auth failure goes on to the envelope decoding.
    if (auto auth = record::decode(kAuthErrorEnvelope, *document)) {
      if (auto failure = auth_failure(status, body, *auth, extra)) return std::unexpected(*failure);
    }
    auto envelope = record::decode(kApiEnvelope, *document);
    if (envelope) {
      bool success = record::get_bool(*envelope, "success").value_or(false);
      // Both conditions are needed. `success` true under a non-2xx status, or a 2xx status with
      // `success` false, takes the error path.
      if (success && status >= 200 && status <= 299) {
        ApiReply reply;
        reply.data = std::move((*envelope)["data"]);
        reply.url = std::string(url);
        reply.body = std::string(body);
        reply.status = status;
        // Keeping the parsed document lets decode_api_data see duplicate members without parsing
        // the body again.
        reply.document = std::make_shared<const record::Document>(std::move(*document));
        reply.secret_members = extra;
        return reply;
      }
      auto message = non_blank(*envelope, "message");
      auto code = non_blank(*envelope, "error_code");
      // Message "quota exceeded" with error_code "Q1" gives "quota exceeded [Q1]" followed by the
      // detail block. With neither present, the text is "request failed".
      std::string text = fmt::format(
          "{}{}\n{}", message ? *message : std::string_view("request failed"),
          code ? fmt::format(" [{}]", *code) : std::string(),
          http_error_detail(status, body, extra));
      std::optional<std::string> code_value;
      if (code) code_value = std::string(*code);
      return std::unexpected(api_error(std::move(text), std::move(code_value)));
    }
    // The envelope decoder's message becomes the JSON error shown to the user.
    json_error = std::move(envelope).error();
  } else {
    json_error = std::move(document).error();
  }

  std::string hint;
  if (source == ReplySource::Redirected) {
    // The base URL is not in question: the service answered with a redirect, and the host it
    // led to (object storage, for a download) refused.
    hint =
        "hint: the service redirected this request to a storage link, which refused it; the link "
        "may have expired, so run the command again for a new one\n";
  } else if (status < 500 || status > 599) {
    hint = fmt::format(
        "hint: this does not look like the Tessavorin API; check the base URL (`tessavorin auth "
        "status` shows it). It normally ends in `/openapi/tessavorin`, e.g. {}\n",
        TESSAVORIN_GLOBAL_ENDPOINT);
  }
  return std::unexpected(api_error(fmt::format(
      "unexpected response from {} (expected Tessavorin API envelope with `success`; JSON error: "
      "{})\n{}{}",
      url, json_error, hint, http_error_detail(status, body, extra))));
}

CoreResult<record::Json> decode_api_data(const ApiReply& reply, const record::Type& type) {
  record::DecodeResult decoded;
  // Prefers the document kept by decode_api_envelope. A reply built without one has its body
  // parsed here, and a parse failure becomes the decode error.
  if (reply.document) {
    decoded = record::decode_field(type, *reply.document, kApiEnvelope, "data");
  } else if (auto document = record::Document::parse(reply.body)) {
    decoded = record::decode_field(type, *document, kApiEnvelope, "data");
  } else {
    decoded = std::unexpected(std::move(document).error());
  }
  if (!decoded) {
    return std::unexpected(api_error(fmt::format("unexpected API data from {}: {}\n{}", reply.url,
                                                 decoded.error(),
                                                 http_error_detail(reply.status, reply.body,
                                                                   reply.secret_members))));
  }
  return std::move(*decoded);
}

CoreResult<record::Json> decode_api_data(const ApiReply& reply,
                                         const record::RecordSchema& schema) {
  // Wraps the record schema as a nested type, so both overloads share one decoding path.
  return decode_api_data(reply, record::nested(schema));
}

}  // namespace tessavorin

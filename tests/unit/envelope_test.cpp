/*
 * Table-driven checks of how the client judges an HTTP reply. decode_api_envelope takes a status,
 * URL and body and returns one of two things: an ApiReply that echoes all three along with its
 * data, or an error holding core_error::Api whose message and optional code are compared exactly.
 * decode_api_data then checks a reply's data against a record type; a reply without the parsed
 * document has its body parsed instead. Every failure message ends with the detail from
 * http_error_detail, which is a status line with its reason phrase followed by the body, trimmed,
 * cut, redacted and made valid UTF-8.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/opendata/opendata.hpp"
#include "client/envelope.hpp"
#include "client/error_detail.hpp"

namespace {

using namespace tessavorin;

// Passed as the URL to every decode call; failure messages quote it and a successful reply must
// carry it back unchanged.
constexpr std::string_view kUrl = "https://api.example.test/api/v1/things";

// Expected hint for a body that is not an envelope. It ends with TESSAVORIN_GLOBAL_ENDPOINT and a
// newline, so the expected text follows that constant. The 502 case expects no hint at all.
std::string hint() {
  return std::string(
             "hint: this does not look like the Tessavorin API; check the base URL (`tessavorin "
             "auth status` shows it). It normally ends in `/openapi/tessavorin`, e.g. ") +
         TESSAVORIN_GLOBAL_ENDPOINT + "\n";
}

// Expected message for a body the envelope parser rejects: the URL, the parser's error with its
// line and column, then the hint (possibly empty) and the detail, in that order.
std::string not_envelope(std::string_view json_error, std::string_view hint_text,
                         std::string_view detail) {
  return "unexpected response from " + std::string(kUrl) +
         " (expected Tessavorin API envelope with `success`; JSON error: " +
         std::string(json_error) + ")\n" + std::string(hint_text) + std::string(detail);
}

// Expected message for an error body judged to be an auth failure: the type in parentheses, the
// message, a newline, then the detail.
std::string rejected(std::string_view type, std::string_view message, std::string_view detail) {
  return "API key was rejected by the server (" + std::string(type) + "): " +
         std::string(message) + "\n" + std::string(detail);
}

TEST(Envelope, JudgesEveryKindOfReply) {
  struct Case {
    std::string name;
    std::uint16_t status;
    std::string body;
    std::string want;  // data (compact) on success, else the message
    // Defaults to true, so only the success cases set it; code stays empty unless an API error
    // carries one.
    bool error = true;
    std::optional<std::string> code = std::nullopt;
  };
  // With status 401 the reply counts as an auth failure even though the type is invalid_request.
  const std::string auth_invalid = R"({"error":{"type":"invalid_request","message":"bad key"}})";
  // The type alone makes this an auth failure at 400; with no message, the default text
  // unauthorized is used.
  const std::string auth_no_message = R"({"error":{"type":"authentication_error"}})";
  // Not the exact type text, so at 400 this falls through to the envelope parser. The parser fails
  // at column 25, the closing brace that ends this 25-character body, because `success` is
  // missing.
  const std::string auth_capital = R"({"error":{"type":"Auth"}})";
  // No type at all still makes an auth failure, with authentication_error filled in as the type.
  const std::string auth_untyped = R"({"error":{"message":"not found"}})";
  // A failed envelope whose message gets the code appended in brackets, and whose code is also
  // returned on its own.
  const std::string role_missing =
      R"({"success":false,"error_code":"NOT_FOUND","message":"no such role"})";
  // The cases show the rules. Success needs `success` true and a 2xx status, and the array form
  // takes the data from its fourth element. An `error` member only counts as the auth shape when
  // it is an object, and a blank type or message takes the default. A blank message and code give
  // request failed and no code. Duplicate keys, trailing text, an empty body and a numeric
  // error_code are parse errors. Columns count characters up to the fault, e.g. 18 for the second
  // object after the 16-character envelope and a space.
  const std::vector<Case> cases = {
      {"success with data sorted", 200, R"({"success":true,"data":{"b":1,"a":[2]}})",
       R"({"a":[2],"b":1})", false},
      {"success without data", 200, R"({"success":true})", "null", false},
      {"success in array form", 201, R"([true,null,null,{"x":1}])", R"({"x":1})", false},
      {"unknown members skipped", 200, R"({"extra":1,"success":true,"data":7})", "7", false},
      {"status decides an auth failure", 401, auth_invalid,
       rejected("invalid_request", "bad key", "HTTP 401 Unauthorized\n" + auth_invalid)},
      {"type decides an auth failure", 400, auth_no_message,
       rejected("authentication_error", "unauthorized", "HTTP 400 Bad Request\n" + auth_no_message)},
      {"the type test is case-sensitive", 400, auth_capital,
       not_envelope("missing field `success` at line 1 column 25", hint(),
                    "HTTP 400 Bad Request\n" + auth_capital)},
      {"an error without a type is an auth failure", 404, auth_untyped,
       rejected("authentication_error", "not found", "HTTP 404 Not Found\n" + auth_untyped)},
      {"an empty error object", 404, R"({"error":{}})",
       rejected("authentication_error", "unauthorized", "HTTP 404 Not Found\n{\"error\":{}}")},
      {"blank type and message take the defaults", 403,
       R"({"error":{"type":"  ","message":""}})",
       rejected("authentication_error", "unauthorized",
                "HTTP 403 Forbidden\n{\"error\":{\"type\":\"  \",\"message\":\"\"}}")},
      {"an error that is null is not the auth shape", 400, R"({"error":null,"success":false})",
       "request failed\nHTTP 400 Bad Request\n{\"error\":null,\"success\":false}"},
      {"an error that is text is not the auth shape", 401, R"({"error":"x","success":false})",
       "request failed\nHTTP 401 Unauthorized\n{\"error\":\"x\",\"success\":false}"},
      {"API error with code", 200, role_missing,
       "no such role [NOT_FOUND]\nHTTP 200 OK\n" + role_missing, true, "NOT_FOUND"},
      {"blank message and code", 409, R"({"success":false,"error_code":" ","message":" "})",
       "request failed\nHTTP 409 Conflict\n{\"success\":false,\"error_code\":\" \",\"message\":\" \"}"},
      {"success needs a 2xx status", 500, R"({"success":true})",
       "request failed\nHTTP 500 Internal Server Error\n{\"success\":true}"},
      {"plain text with the hint", 404, "not here",
       not_envelope("expected ident at line 1 column 2", hint(), "HTTP 404 Not Found\nnot here")},
      {"plain text from a server error without the hint", 502, "not here",
       not_envelope("expected ident at line 1 column 2", "", "HTTP 502 Bad Gateway\nnot here")},
      {"numeric error code", 200, R"({"success":true,"error_code":5})",
       not_envelope("invalid type: integer `5`, expected a string at line 1 column 30", hint(),
                    "HTTP 200 OK\n{\"success\":true,\"error_code\":5}")},
      {"success given twice", 200, R"({"success":true,"success":true})",
       not_envelope("duplicate field `success` at line 1 column 25", hint(),
                    "HTTP 200 OK\n{\"success\":true,\"success\":true}")},
      {"empty body", 204, "",
       not_envelope("EOF while parsing a value at line 1 column 0", hint(),
                    "HTTP 204 No Content\n(empty body)")},
      {"text after the value", 200, R"({"success":true} {})",
       not_envelope("trailing characters at line 1 column 18", hint(),
                    "HTTP 200 OK\n{\"success\":true} {}")},
  };
  // Every case is decoded with the same URL; the trace names the case that fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = decode_api_envelope(c.status, kUrl, c.body);
    // A success must echo URL, body and status, and its data is compared by its compact dump,
    // whose keys come out sorted.
    if (!c.error) {
      ASSERT_TRUE(reply.has_value());
      EXPECT_EQ(reply->data.dump(), c.want);
      EXPECT_EQ(reply->url, kUrl);
      EXPECT_EQ(reply->body, c.body);
      EXPECT_EQ(reply->status, c.status);
      continue;
    }
    // Every failure must be the Api kind of error, not some other error, before its message and
    // code are compared.
    ASSERT_FALSE(reply.has_value());
    const auto* api = reply.error().get<core_error::Api>();
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->message, c.want);
    EXPECT_EQ(api->code, c.code);
  }
}

// A well-formed envelope whose data does not match the record type. The message names the URL and
// the decoder's complaint, adds the usual detail, and carries no code.
TEST(Envelope, DecodeApiDataReportsTheMismatchWithTheDetail) {
  const std::string body = R"({"success":true,"data":[{"name":"n"}]})";
  auto reply = decode_api_envelope(200, kUrl, body);
  ASSERT_TRUE(reply.has_value());
  auto data = decode_api_data(*reply, kOpendataList);
  ASSERT_FALSE(data.has_value());
  const auto* api = data.error().get<core_error::Api>();
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->message, "unexpected API data from " + std::string(kUrl) +
                              ": missing field `id`\nHTTP 200 OK\n" + body);
  EXPECT_EQ(api->code, std::nullopt);

  // The same list with its required `id` decodes and prints back unchanged.
  auto ok = decode_api_envelope(200, kUrl, R"({"success":true,"data":[{"id":"a"}]})");
  EXPECT_EQ(decode_api_data(*ok, kOpendataList)->dump(), R"([{"id":"a"}])");
}

// Checks decode_api_data on data the envelope accepted. Duplicate known members are errors,
// optional ones included. A repeated unknown member, or any value under record::kAny, keeps its
// last value. With several faults, the first by sorted key is reported, so `id` wins over `name`.
// Absent data is null and fails a list type.
TEST(Envelope, DecodeApiDataReadsDataAsSent) {
  struct Case {
    std::string name;
    std::string body;
    std::string want;  // data (compact) on success, else the decoder's message
    bool error = true;
    // Every case decodes as an opendata list unless it names another type.
    record::Type type = kOpendataList;
  };
  const std::vector<Case> cases = {
      {"a known member given twice", R"({"success":true,"data":[{"id":"a","id":"b"}]})",
       "duplicate field `id`"},
      {"an optional member given twice",
       R"({"success":true,"data":[{"id":"a"},{"name":null,"id":"b","name":"n"}]})",
       "duplicate field `name`"},
      {"inside an envelope in array form", R"([true,null,null,[{"id":"a","id":"b"}]])",
       "duplicate field `id`"},
      {"a repeated unknown member keeps its last value",
       R"({"success":true,"data":[{"x":1,"id":"a","x":2}]})", R"([{"id":"a","x":2}])", false},
      {"several failures: the first in key order is reported",
       R"({"success":true,"data":[{"name":5,"id":7}]})",
       "invalid type: integer `7`, expected a string"},
      {"any value, repeats keep the last value", R"({"success":true,"data":{"b":1,"a":2,"b":3}})",
       R"({"a":2,"b":3})", false, record::kAny},
      {"absent data", R"({"success":true})", "invalid type: null, expected a sequence"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = decode_api_envelope(200, kUrl, c.body);
    ASSERT_TRUE(reply.has_value());
    // A reply put together without the read document has its body read instead.
    ApiReply built;
    built.url = reply->url;
    built.body = reply->body;
    built.status = reply->status;
    // Both replies must give the same outcome, so decoding from the body agrees with decoding the
    // already parsed data.
    for (const ApiReply* judged : {&*reply, &built}) {
      auto data = decode_api_data(*judged, c.type);
      if (!c.error) {
        ASSERT_TRUE(data.has_value());
        EXPECT_EQ(data->dump(), c.want);
        continue;
      }
      ASSERT_FALSE(data.has_value());
      const auto* api = data.error().get<core_error::Api>();
      ASSERT_NE(api, nullptr);
      EXPECT_EQ(api->message, "unexpected API data from " + std::string(kUrl) + ": " + c.want +
                                  "\nHTTP 200 OK\n" + c.body);
      EXPECT_EQ(api->code, std::nullopt);
    }
  }
}

// http_error_detail formats the status line and the body. Surrounding blanks are trimmed, U+3000
// included, and a blank body reads (empty body). Bodies over 2048 bytes are cut to at most 2048
// bytes at a character boundary and end in an ellipsis. A status without a reason phrase reads
// <unknown status code>. Secret JSON members and signature query values become REDACTED, and
// invalid UTF-8 becomes U+FFFD.
TEST(ErrorDetail, CutsRedactsAndNamesTheStatus) {
  // Two bytes in UTF-8: placed at bytes 2048 and 2049 it lies across the cut, and at bytes 2047
  // and 2048 it sits just inside.
  const std::string e_acute = "\xC3\xA9";
  struct Case {
    std::string name;
    std::uint16_t status;
    std::string body;
    std::string want;
  };
  // The secret case also shows that a JSON body is written back out with its keys sorted, not kept
  // as sent.
  const std::vector<Case> cases = {
      {"trimmed", 404, " \n\tgone\u3000\n", "HTTP 404 Not Found\ngone"},
      {"blanks only", 500, " \n ", "HTTP 500 Internal Server Error\n(empty body)"},
      {"3000 bytes", 400, std::string(3000, 'x'),
       "HTTP 400 Bad Request\n" + std::string(2048, 'x') + "…"},
      {"exactly 2048 bytes", 400, std::string(2048, 'x'),
       "HTTP 400 Bad Request\n" + std::string(2048, 'x')},
      {"cut before a character that straddles the limit", 400,
       std::string(2047, 'a') + e_acute + "tail",
       "HTTP 400 Bad Request\n" + std::string(2047, 'a') + "…"},
      {"character ending at the limit is kept", 400, std::string(2046, 'a') + e_acute + "tail",
       "HTTP 400 Bad Request\n" + std::string(2046, 'a') + e_acute + "…"},
      {"unknown status", 599, "x", "HTTP 599 <unknown status code>\nx"},
      {"secret member", 400, R"({"password":"p","a":1})",
       "HTTP 400 Bad Request\n{\"a\":1,\"password\":\"REDACTED\"}"},
      {"pre-signed URL", 403, "denied https://s3/x?X-Amz-Signature=abc&x=1",
       "HTTP 403 Forbidden\ndenied https://s3/x?X-Amz-Signature=REDACTED&x=1"},
      {"invalid UTF-8 replaced", 400, "bad\xFF", "HTTP 400 Bad Request\nbad\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(http_error_detail(c.status, c.body), c.want);
  }
}

}  // namespace

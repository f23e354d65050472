// The password redaction of failed db-connection commands: which chains are rewritten, and that
// a rewritten chain keeps its texts and order.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/db_connection/db_connection_command.hpp"

namespace {

using namespace tessavorin;
using Chain = std::vector<std::string>;

// Builds the failure the redaction is fed: an API error with code "BAD" that carries the message,
// under the context "create database connection". Its chain lists that context first, then the
// message.
Error api_failure(std::string message) {
  return Error(CoreError(core_error::Api{std::move(message), std::string("BAD")}))
      .context("create database connection");
}

TEST(DbConnectionRedaction, RewritesOnlyChainsThatHoldThePassword) {
  struct Case {
    std::string name;
    std::optional<std::string> password;
    std::string message;
    Chain want;
    bool rewritten;
  };
  const std::vector<Case> cases = {
      {"no password", std::nullopt, "bad pw1", {"create database connection", "bad pw1"}, false},
      {"empty password", "", "bad", {"create database connection", "bad"}, false},
      {"not in any text", "pw12", "bad pw1", {"create database connection", "bad pw1"}, false},
      {"under four bytes: not looked for in free text",
       "pw1",
       "pw1 refused",
       {"create database connection", "pw1 refused"},
       false},
      {"every occurrence in the failing line",
       "pw12",
       "pw12 refused\nHTTP 400 Bad Request\n{\"message\":\"pw12 refused\"}",
       {"create database connection",
        "REDACTED refused\nHTTP 400 Bad Request\n{\"message\":\"REDACTED refused\"}"},
       true},
      {"escaped in the detail block",
       R"(q"\é)",
       "login q\"\\é failed\nHTTP 400 Bad Request\n"
       "{\"message\":\"login q\\\"\\\\\\u00e9 failed\"}",
       {"create database connection",
        "login REDACTED failed\nHTTP 400 Bad Request\n{\"message\":\"login REDACTED failed\"}"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Error got = redact_password_in_error(api_failure(c.message), c.password);
    EXPECT_EQ(got.chain(), c.want);
    // An unchanged error keeps its library cause (the API code); a rewritten one holds texts.
    EXPECT_EQ(got.core() == nullptr, c.rewritten);
  }
}

// Redaction covers every context as well as the innermost message and replaces each occurrence. A
// context without the password stays as it was, and the chain lists the outermost context first.
TEST(DbConnectionRedaction, ContextsAreRewrittenToo) {
  const Error error = Error("inner s3cret").context("middle").context("outer s3cret s3cret");
  EXPECT_EQ(redact_password_in_error(error, "s3cret").chain(),
            (Chain{"outer REDACTED REDACTED", "middle", "inner REDACTED"}));
}

}  // namespace

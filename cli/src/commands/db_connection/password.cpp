// The database password: read from the source the user named, asked for at a terminal, and
// kept out of every text the command shows.

#include <string>
#include <utility>
#include <vector>

#include "commands/db_connection/db_connection_command.hpp"
#include "client/redaction.hpp"
#include "interactive/secret_source.hpp"
#include "support/secret_values.hpp"

namespace tessavorin {

namespace {

constexpr SecretSourceTexts kPasswordTexts{
    .env_option = "--password-env",
    .prompt = "Database password",
    .prompt_context = "read password",
    .stdin_label = "password",
    .file_label = "password file",
    .env_line_ending = LineEnding::Keep,
};

Result<std::optional<std::string>> obtain_password(const PasswordSource& source, bool optional,
                                                   std::string_view need) {
  auto password = TRY(read_secret_source(
      {source.password_env, source.password_stdin, source.password_file}, kPasswordTexts));
  if (password) {
    if (password->empty()) return fail("the database password is empty");
    return password;
  }
  if (optional) return std::nullopt;
  if (stdin_is_terminal()) return TRY(prompt_secret_source(kPasswordTexts));
  return failf(
      "{}\npass it with --password-env <VAR>, --password-stdin, or --password-file <PATH>\n"
      "(there is no --password flag: a value there would be saved in shell history)",
      need);
}

}  // namespace

Result<std::optional<std::string>> read_database_password(const PasswordSource& source,
                                                          bool optional, std::string_view need) {
  auto password = TRY(obtain_password(source, optional, need));
  if (password) register_secret_value(*password);
  return password;
}

Error redact_password_in_error(Error error, const std::optional<std::string>& password) {
  // A password too short to tell from ordinary words is masked only where it is known to stand.
  if (!password || !is_searched_secret(*password)) return error;
  const std::vector<std::string> texts = error.chain();
  bool found = false;
  for (const auto& text : texts) found = found || contains_secret(text, *password);
  if (!found) return error;
  // Innermost first: the innermost text becomes the root, each outer one a context around it.
  auto redacted = [&](const std::string& text) {
    return replace_secret(text, *password, kRedacted);
  };
  Error rewritten(redacted(texts.back()));
  for (auto it = texts.rbegin() + 1; it != texts.rend(); ++it) rewritten.context(redacted(*it));
  return rewritten;
}

}  // namespace tessavorin

/*
 * Reads the secret from the one source that is set, checking the environment variable first, then
 * standard input, then the file. Standard input that is a terminal is prompted for instead of
 * read. Text from standard input or a file always loses one final line ending; an environment
 * value loses it only when the texts ask for it.
 */
#include "interactive/secret_source.hpp"

#include <cstdlib>

#include <unistd.h>

#include "interactive/tty.hpp"
#include "output/json_output.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

Result<std::string> read_env(std::string_view option, const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return failf("{}: environment variable `{}` is not set", option, name);
  if (!text::is_valid_utf8(value)) {
    return failf("{}: environment variable `{}` is not valid UTF-8", option, name);
  }
  return std::string(value);
}

}  // namespace

std::string_view drop_line_ending(std::string_view text) {
  if (text.ends_with("\r\n")) return text.substr(0, text.size() - 2);
  if (text.ends_with('\n')) return text.substr(0, text.size() - 1);
  return text;
}

bool stdin_is_terminal() { return ::isatty(STDIN_FILENO) == 1; }

Result<std::string> prompt_secret_source(const SecretSourceTexts& texts) {
  return with_context(prompt_secret(texts.prompt), texts.prompt_context);
}

Result<std::optional<std::string>> read_secret_source(const SecretSource& source,
                                                      const SecretSourceTexts& texts) {
  if (source.env) {
    std::string value = TRY(read_env(texts.env_option, *source.env));
    // The string is cut to the length of the trimmed view, which is only ever shorter at the end;
    // for example "abc\r\n" becomes "abc".
    if (texts.env_line_ending == LineEnding::Drop) value.resize(drop_line_ending(value).size());
    return value;
  }
  // A prompted value is returned as entered; the widget stops at Enter without storing it, so
  // there is no line ending to drop.
  if (source.from_stdin && stdin_is_terminal()) return TRY(prompt_secret_source(texts));
  std::string text;
  if (source.from_stdin) {
    text = TRY(read_text_arg("-", texts.stdin_label));
  } else if (source.file) {
    text = TRY(read_text_arg(source.file->native(), texts.file_label));
  } else {
    return std::nullopt;
  }
  text.resize(drop_line_ending(text).size());
  return text;
}

}  // namespace tessavorin

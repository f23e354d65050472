#pragma once
// Reading a secret from the source the user named: an environment variable, standard input (a
// hidden prompt when it is a terminal) or a file. Secrets never come from an option value,
// where they would be kept in shell history and shown in process listings.
//
// Each kind of secret names its options, prompt and read labels once:
//
//   constexpr SecretSourceTexts kPasswordTexts{
//       .env_option = "--password-env", .prompt = "Database password",
//       .prompt_context = "read password", .stdin_label = "password",
//       .file_label = "password file", .env_line_ending = LineEnding::Keep};
//   auto text = TRY(read_secret_source({args.password_env, args.password_stdin,
//                                       args.password_file}, kPasswordTexts));
//
// What the text must then hold (not empty, a JSON object, ...) and what happens when no source
// is given (ask at a terminal, fail, go without) is the caller's.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace tessavorin {

// The parsed values of a secret-source argument group; the parser lets at most one be given.
struct SecretSource {
  std::optional<std::string> env;             // the name of an environment variable
  bool from_stdin = false;                    // standard input, or the prompt at a terminal
  std::optional<std::filesystem::path> file;  // a file; "-" reads standard input
};

// Whether a value taken from the environment loses one line ending, as standard input and
// files always do.
enum class LineEnding : bool { Keep, Drop };

// How one kind of secret is named in its prompt and its messages.
struct SecretSourceTexts {
  std::string_view env_option;      // "{}: environment variable `{}` is not set"
  std::string_view prompt;          // the hidden prompt
  std::string_view prompt_context;  // the context over a failed prompt
  std::string_view stdin_label;     // "read {} from standard input"
  std::string_view file_label;      // "read {} {}" with the path
  LineEnding env_line_ending = LineEnding::Keep;
};

// The text of the one source given, or none when none is given (nothing is read or asked).
// - env: the variable's value; not set: "{env_option}: environment variable `{}` is not set";
//   not UTF-8: "... is not valid UTF-8".
// - from_stdin: at a terminal the hidden prompt (`prompt_secret_source`); otherwise all of
//   standard input as UTF-8 text (`read_text_arg` with "-" and the stdin label).
// - file: the whole file as UTF-8 text (`read_text_arg` with the path and the file label).
// Text read from standard input or a file loses one line ending (`drop_line_ending`), and so
// does an environment value when the texts say so.
Result<std::optional<std::string>> read_secret_source(const SecretSource& source,
                                                      const SecretSourceTexts& texts);

// The hidden prompt of `texts` on the terminal (`prompt_secret`: "value must not be empty" for
// an empty entry); a failure gets the prompt context.
Result<std::string> prompt_secret_source(const SecretSourceTexts& texts);

// Whether standard input is a terminal, where a secret is asked for instead of read.
bool stdin_is_terminal();

// `text` without one final line ending: "\r\n" when it ends so, else "\n"; nothing else.
std::string_view drop_line_ending(std::string_view text);

}  // namespace tessavorin

// The shared secret-source reader: which source is read, the one line ending removed, and the
// messages that name the option or the label. Standard input and the terminal are shown end to
// end (tests/e2e/db_connection_test.cpp).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interactive/secret_source.hpp"

namespace {

using namespace tessavorin;

// Texts shared by most cases. env_option and the labels reach the error messages, as in
// "--thing-env: ..." and "read thing file <path>". Keep leaves an environment value's line ending
// in place.
constexpr SecretSourceTexts kTexts{
    .env_option = "--thing-env",
    .prompt = "Thing",
    .prompt_context = "read thing",
    .stdin_label = "thing",
    .file_label = "thing file",
    .env_line_ending = LineEnding::Keep,
};

// Only one trailing LF or CR LF is removed. So "pw\n\n" becomes "pw\n", while "pw\r" and "pw\n\r"
// stay as they are, and empty text stays empty.
TEST(SecretSource, DropsOneLineEnding) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"pw", "pw"},     {"pw\n", "pw"},     {"pw\r\n", "pw"}, {"pw\n\n", "pw\n"},
      {"pw\r", "pw\r"}, {"pw\n\r", "pw\n\r"}, {"\n", ""},     {"", ""},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(drop_line_ending(text), want);
  }
}

// Gives each test a temporary directory named with the process id. The destructor removes it and
// everything in it.
class SecretSourceFiles : public ::testing::Test {
 protected:
  SecretSourceFiles() {
    dir_ = std::filesystem::temp_directory_path() /
           ("secret_source_test." + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  ~SecretSourceFiles() override { std::filesystem::remove_all(dir_); }

  // Binary mode writes "\r\n" and the non-UTF-8 bytes exactly as given, with no newline
  // translation.
  std::filesystem::path write(const std::string& name, const std::string& content) const {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  std::filesystem::path dir_;
};

TEST_F(SecretSourceFiles, ReadsTheSourceGiven) {
  ::setenv("SECRET_SOURCE_TEST_SET", "value\n", 1);
  ::setenv("SECRET_SOURCE_TEST_BAD", "\xff", 1);
  ::unsetenv("SECRET_SOURCE_TEST_UNSET");
  const auto crlf = write("crlf", "from file\r\n");
  const auto bad = write("bad", "\xfe\xff");
  const auto missing = dir_ / "missing";

  struct Case {
    std::string name;
    // Each source here is built as {environment variable name, a flag left false in every case,
    // file path}. An empty source means nothing was given.
    SecretSource source;
    SecretSourceTexts texts;
    std::optional<std::string> want;  // none: no source
    // An empty error means the case expects success.
    std::string error = {};
  };
  // A copy of kTexts that differs only in dropping the environment value's line ending.
  SecretSourceTexts dropping = kTexts;
  dropping.env_line_ending = LineEnding::Drop;
  const std::vector<Case> cases = {
      {"nothing given", {}, kTexts, std::nullopt},
      {"environment kept as it is", {"SECRET_SOURCE_TEST_SET", false, {}}, kTexts, "value\n"},
      {"environment with its line ending dropped", {"SECRET_SOURCE_TEST_SET", false, {}},
       dropping, "value"},
      {"environment unset", {"SECRET_SOURCE_TEST_UNSET", false, {}}, kTexts, std::nullopt,
       "--thing-env: environment variable `SECRET_SOURCE_TEST_UNSET` is not set"},
      {"environment not UTF-8", {"SECRET_SOURCE_TEST_BAD", false, {}}, kTexts, std::nullopt,
       "--thing-env: environment variable `SECRET_SOURCE_TEST_BAD` is not valid UTF-8"},
      {"file with CR LF", {std::nullopt, false, crlf}, kTexts, "from file"},
      {"file missing", {std::nullopt, false, missing}, kTexts, std::nullopt,
       "read thing file " + missing.string()},
      {"file not UTF-8", {std::nullopt, false, bad}, kTexts, std::nullopt,
       "read thing file " + bad.string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = read_secret_source(c.source, c.texts);
    // The whole message is compared, including the option name or label and the path.
    if (!c.error.empty()) {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().message(), c.error);
    } else {
      ASSERT_TRUE(got.has_value()) << got.error().message();
      EXPECT_EQ(*got, c.want);
    }
  }
}

}  // namespace

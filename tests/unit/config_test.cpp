// config.toml and credentials.toml: exact file text, decoding, file modes and failure modes,
// and the login and workspace changes written through them.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/base_url.hpp"
#include "config/files.hpp"
#include "config/login.hpp"
#include "config/paths.hpp"

namespace tessavorin {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A fresh configuration directory (not yet created) inside a temporary directory.
class ConfigDir : public ::testing::Test {
 protected:
  // mkdtemp rewrites the trailing XXXXXX of pattern in place, so afterwards pattern names the
  // directory it created. The paths point at root_/cfg, which is left uncreated so tests can check
  // that reads treat its absence as empty and that writes create it.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tessavorin-config-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    paths_ = config_paths_in(root_ / "cfg");
  }
  // Permissions are put back before removal because several tests strip search or write bits from
  // root_ or paths_.dir, and remove_all cannot empty a directory it cannot enter. The error_code
  // overloads keep a failed cleanup step from throwing out of TearDown.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    // Called without perm_options, fs::permissions replaces the whole mode with owner_all. This
    // also undoes the read-and-exec or read-and-write modes that tests leave on the directory.
    if (fs::exists(paths_.dir)) fs::permissions(paths_.dir, fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }

  // Reading in binary mode gives the bytes exactly as written, so the exact-text comparisons
  // cannot be affected by newline translation.
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Parent directories are created first, so a test can seed a file inside cfg before any save has
  // created that directory.
  static void write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // Masking with 07777 keeps the permission and special bits and drops the file-type bits. That is
  // what lets the result compare directly to values such as 0644 or 0600.
  static mode_t mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
  }
  // A process whose effective uid is 0 passes permission checks, so tests that depend on a denied
  // read, search or write skip their remaining checks when running as root.
  static bool running_as_root() { return ::geteuid() == 0; }

  fs::path root_;
  ConfigPaths paths_;
};

// The default endpoint is copied into a std::string so it can be concatenated into the expected
// file text of the login cases.
std::string default_url() { return std::string(kDefaultBaseUrl); }

// ----------------------------------------------------------------------------------------------
// Exact text of the written files

TEST(ConfigText, FileConfigShapes) {
  // Each case pairs a FileConfig with the exact text that render_file_config must produce for it.
  struct Case {
    const char* name;
    FileConfig config;
    std::string want;
  } cases[] = {
      {"nothing", {}, "[profiles]\n"},
      {"active only", {"work", {}}, "active_profile = \"work\"\n\n[profiles]\n"},
      {"names sorted, no active, first header without blank line",
       {std::nullopt, {{"b", {}}, {"a", {"https://a.example", std::nullopt}}}},
       "[profiles.a]\nbase_url = \"https://a.example\"\n\n[profiles.b]\n"},
      {"active with both values",
       {"a", {{"a", {"https://x", "ws_1"}}}},
       "active_profile = \"a\"\n\n[profiles.a]\nbase_url = \"https://x\"\nworkspace = \"ws_1\"\n"},
      {"workspace without base URL", {std::nullopt, {{"p", {std::nullopt, "w"}}}},
       "[profiles.p]\nworkspace = \"w\"\n"},
      {"empty active name", {"", {}}, "active_profile = \"\"\n\n[profiles]\n"},
      {"bytewise order puts upper case first", {std::nullopt, {{"a", {}}, {"B", {}}}},
       "[profiles.B]\n\n[profiles.a]\n"},
  };
  // Together the cases show the rules of the rendered text. Profiles are sorted bytewise, so "B"
  // comes before "a". A blank line separates sections but none precedes the first header. An empty
  // profile map still writes a bare [profiles] header, and an absent optional value writes no key
  // at all.
  for (const auto& c : cases) {
    auto text = render_file_config(c.config);
    ASSERT_TRUE(text) << c.name;
    EXPECT_EQ(*text, c.want) << c.name;
  }
}

// Empty credentials render as a bare [profiles] header. Profile b is inserted first but a is
// written first, and the key " ka " keeps its surrounding spaces.
TEST(ConfigText, CredentialsShapes) {
  EXPECT_EQ(render_credentials_file({}).value(), "[profiles]\n");
  CredentialsFile two{{{"b", {"kb", "api_key"}}, {"a", {" ka ", "api_key"}}}};
  EXPECT_EQ(render_credentials_file(two).value(),
            "[profiles.a]\napi_key = \" ka \"\nlogin_method = \"api_key\"\n\n"
            "[profiles.b]\napi_key = \"kb\"\nlogin_method = \"api_key\"\n");
}

// Names and values from the command line must never change the structure of the file.
TEST(ConfigText, HostileNamesAndValuesAreEscapedAndRoundTrip) {
  // The same name serves as both the active profile and the profile key. header is the exact table
  // header that the name must produce.
  struct Case {
    std::string name;
    std::string value;
    std::string header;
  } cases[] = {
      {"we\"ird", "v", "[profiles.\"we\\\"ird\"]"},
      {"x]\n[profiles.evil", "v", "[profiles.\"x]\\n[profiles.evil\"]"},
      {"a.b", "v", "[profiles.\"a.b\"]"},
      {"", "v", "[profiles.\"\"]"},
      {"back\\slash", "v", "[profiles.\"back\\\\slash\"]"},
      {"café", "v", "[profiles.\"café\"]"},
      {"ok_name-1", "line\"\nworkspace = \"injected", "[profiles.ok_name-1]"},
      {"tab", "a\tb\x01\x7f\r\\", "[profiles.tab]"},
  };
  // Bare names such as ok_name-1 stay unquoted. Names with quotes, dots, backslashes, newlines or
  // non-ASCII text are quoted and escaped, and so is the empty name. Each value must also parse
  // back to an equal structure, so values cannot add keys or tables either.
  for (const auto& c : cases) {
    FileConfig config{c.name, {{c.name, {c.value, std::nullopt}}}};
    auto text = render_file_config(config);
    ASSERT_TRUE(text) << c.name;
    EXPECT_THAT(*text, HasSubstr(c.header + "\n")) << *text;
    auto back = parse_file_config(*text, "config.toml");
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, config) << *text;

    // The hostile value is used for both api_key and login_method, so escaping is checked in both
    // fields of the credentials file.
    CredentialsFile credentials{{{c.name, {c.value, c.value}}}};
    auto cred_text = render_credentials_file(credentials);
    ASSERT_TRUE(cred_text);
    auto cred_back = parse_credentials_file(*cred_text, "credentials.toml");
    ASSERT_TRUE(cred_back) << cred_back.error().message();
    EXPECT_EQ(*cred_back, credentials) << *cred_text;
  }
}

// A lone 0xff byte and a truncated two-byte lead 0xc3 are not valid UTF-8. Rendering returns a
// failed result for them instead of text.
TEST(ConfigText, InvalidUtf8IsRefusedRatherThanWrittenBroken) {
  EXPECT_FALSE(render_file_config({"bad\xff", {}}));
  EXPECT_FALSE(render_credentials_file({{{"p", {"k\xc3", "api_key"}}}}));
}

// ----------------------------------------------------------------------------------------------
// Decoding

TEST(ConfigDecode, AcceptedShapes) {
  // Each case pairs a document with the FileConfig it must decode to.
  struct Case {
    const char* name;
    const char* text;
    FileConfig want;
  } cases[] = {
      {"empty document", "", {}},
      {"unknown keys and comments skipped",
       "# comment\nactive_profile = \"a\"\ncolour = 3\n[profiles.a]\nbase_url = \"u\"\nextra = "
       "[1]\n[other]\nx = 1\n",
       {"a", {{"a", {"u", std::nullopt}}}}},
      {"empty strings stay empty strings", "active_profile = \"\"\n[profiles.a]\nworkspace = \"\"\n",
       {"", {{"a", {std::nullopt, ""}}}}},
      {"array entry, one value", "[profiles]\na = [\"u\"]\n", {std::nullopt, {{"a", {"u", std::nullopt}}}}},
      {"array entry, extra values ignored", "profiles.a = [\"u\", \"w\", \"x\"]\n",
       {std::nullopt, {{"a", {"u", "w"}}}}},
      {"array entry, empty", "profiles.a = []\n", {std::nullopt, {{"a", {}}}}},
      {"inline table", "profiles = { \"q x\" = { workspace = \"w\" } }\n",
       {std::nullopt, {{"q x", {std::nullopt, "w"}}}}},
  };
  // The accepted shapes show what the decoder ignores and how it reads arrays. Unknown top-level
  // keys, unknown profile keys and unrelated tables are skipped. A profile given as an array maps
  // by position to base_url and then workspace, and extra elements are ignored. An empty array
  // gives a profile with both values absent.
  for (const auto& c : cases) {
    auto got = parse_file_config(c.text, "config.toml");
    ASSERT_TRUE(got) << c.name << ": " << got.error().message();
    EXPECT_EQ(*got, c.want) << c.name;
  }

  // In credentials the array form maps by position to api_key and then login_method, so ["kb",
  // "api_key", "more"] gives {kb, api_key}. The [profiles] table written after [profiles.a] adds b
  // without conflicting with a.
  auto credentials = parse_credentials_file(
      "[profiles.a]\napi_key = \"k\"\nlogin_method = \"m\"\nnote = 1\n[profiles]\nb = [\"kb\", "
      "\"api_key\", \"more\"]\n",
      "credentials.toml");
  ASSERT_TRUE(credentials) << credentials.error().message();
  EXPECT_EQ(*credentials,
            (CredentialsFile{{{"a", {"k", "m"}}, {"b", {"kb", "api_key"}}}}));
}

// Each case feeds a document to one decoder, chosen by the credentials flag. The result must be a
// Toml error whose message contains both the description and the prefix naming that file.
TEST(ConfigDecode, RefusedShapesNameTheProblem) {
  struct Case {
    bool credentials;
    const char* text;
    const char* want;
  } cases[] = {
      {false, "active_profile = 5\n", "invalid type: integer `5`, expected a string"},
      {false, "profiles = 1\n", "invalid type: integer `1`, expected a map"},
      {false, "profiles.a = \"x\"\n", "expected struct ProfileConfig"},
      {false, "profiles.a = [1]\n", "invalid type: integer `1`, expected a string"},
      {false, "[profiles.a]\nbase_url = true\n", "invalid type: boolean `true`, expected a string"},
      {false, "active_profile = \n", "invalid TOML in config.toml: "},
      {false, "a = 1\na = 2\n", "invalid TOML in config.toml: "},
      {true, "[profiles.a]\napi_key = \"k\"\n", "missing field `login_method`"},
      {true, "[profiles.a]\nlogin_method = \"api_key\"\n", "missing field `api_key`"},
      {true, "profiles.a = [\"k\"]\n",
       "invalid length 1, expected struct ProfileCredentials with 2 elements"},
      {true, "profiles.a = 3\n", "expected struct ProfileCredentials"},
      {true, "[profiles.a]\napi_key = 1\nlogin_method = \"api_key\"\n", "expected a string"},
  };
  for (const auto& c : cases) {
    auto error = c.credentials ? parse_credentials_file(c.text, "credentials.toml").error()
                               : parse_file_config(c.text, "config.toml").error();
    // get<core_error::Toml>() is null for any other error kind. The ASSERT stops the case before
    // the message checks, which assume a decode error.
    ASSERT_NE(error.get<core_error::Toml>(), nullptr) << c.text;
    EXPECT_THAT(error.message(), HasSubstr(c.want)) << c.text;
    EXPECT_THAT(error.message(),
                HasSubstr(c.credentials ? "invalid TOML in credentials.toml: "
                                        : "invalid TOML in config.toml: "));
  }
}

// ----------------------------------------------------------------------------------------------
// Reading files

TEST_F(ConfigDir, MissingFilesAndDirectoriesReadAsEmpty) {
  // A missing file, or a missing directory above it, loads as an empty value rather than as an
  // error.
  EXPECT_EQ(load_file_config(paths_.config_file).value(), FileConfig{});
  EXPECT_EQ(load_credentials_file(paths_.credentials_file).value(), CredentialsFile{});
  // A path through a regular file is "missing" too.
  write(root_ / "plain", "x");
  EXPECT_EQ(load_file_config(root_ / "plain" / "config.toml").value(), FileConfig{});
}

// A directory standing where the file belongs gives an Io error. Its action is "read" and its
// message is "failed to read " followed by the path.
TEST_F(ConfigDir, UnreadableFilesAreErrorsNotEmpty) {
  fs::create_directories(paths_.config_file);  // a directory where the file belongs
  auto dir_error = load_file_config(paths_.config_file).error();
  const auto* io = dir_error.get<core_error::Io>();
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->action, "read");
  EXPECT_EQ(dir_error.message(), "failed to read " + paths_.config_file.string());

  // The 0xff byte inside a quoted string makes the credentials file fail with an Io error, not a
  // Toml one.
  write(paths_.credentials_file, "[profiles.a]\napi_key = \"\xff\"\nlogin_method = \"x\"\n");
  auto utf8_error = load_credentials_file(paths_.credentials_file).error();
  ASSERT_NE(utf8_error.get<core_error::Io>(), nullptr);

  // A failure to look at the file other than its absence (here a link loop) is an error.
  fs::create_symlink(root_ / "loop", root_ / "loop");
  // The link points at itself, so following it cannot end. That failure to look at the file must
  // be reported, not taken as a missing file.
  EXPECT_NE(load_file_config(root_ / "loop").error().get<core_error::Io>(), nullptr);

  // Every check after this point relies on a permission being denied.
  if (running_as_root()) GTEST_SKIP() << "permissions do not bind root";
  // The credentials file is recreated as a plain file before its mode is set to none, which makes
  // it unreadable by the owner.
  fs::remove(paths_.credentials_file);
  write(paths_.credentials_file, "[profiles]\n");
  fs::permissions(paths_.credentials_file, fs::perms::none);
  EXPECT_NE(load_credentials_file(paths_.credentials_file).error().get<core_error::Io>(), nullptr);
  // A directory that cannot be searched must not pass for "no profiles": a later write would
  // drop them.
  fs::permissions(paths_.credentials_file, fs::perms::owner_read | fs::perms::owner_write);
  fs::remove(paths_.config_file);
  write(paths_.config_file, "active_profile = \"a\"\n");
  // Without the execute bit the directory can be listed but not searched, so config.toml cannot be
  // reached even though it exists.
  fs::permissions(paths_.dir, fs::perms::owner_read | fs::perms::owner_write);
  auto search_error = load_file_config(paths_.config_file);
  // The mode is restored before the assertions, so a failing ASSERT returns with the directory
  // already searchable.
  fs::permissions(paths_.dir, fs::perms::owner_all);
  ASSERT_FALSE(search_error);
  EXPECT_NE(search_error.error().get<core_error::Io>(), nullptr);
}

// ----------------------------------------------------------------------------------------------
// Writing files

TEST_F(ConfigDir, WritesCreateTheDirectoryAndSetModes) {
  // A known umask of 022 makes the expected 0644 for config.toml independent of the runner's own
  // umask. credentials.toml is expected at 0600 either way.
  mode_t mask = ::umask(022);
  ASSERT_TRUE(save_file_config(paths_, {"a", {{"a", {}}}}));
  ASSERT_TRUE(save_credentials_file(paths_, {{{"a", {"k", "api_key"}}}}));
  ::umask(mask);
  EXPECT_EQ(mode_of(paths_.config_file), 0644u);
  EXPECT_EQ(mode_of(paths_.credentials_file), 0600u);
  EXPECT_EQ(read(paths_.config_file), "active_profile = \"a\"\n\n[profiles.a]\n");
  // Nothing but the two files is left behind.
  std::vector<std::string> names;
  // Listing the directory shows that saving leaves no temporary files beside the two targets.
  for (const auto& entry : fs::directory_iterator(paths_.dir)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("config.toml", "credentials.toml"));
}

// An existing config.toml keeps its 0640 mode through a save, while credentials.toml at 0644 is
// narrowed to 0600.
TEST_F(ConfigDir, ExistingModesKeptForConfigAndNarrowedForCredentials) {
  write(paths_.config_file, "old");
  write(paths_.credentials_file, "old");
  ::chmod(paths_.config_file.c_str(), 0640);
  ::chmod(paths_.credentials_file.c_str(), 0644);
  ASSERT_TRUE(save_file_config(paths_, {}));
  ASSERT_TRUE(save_credentials_file(paths_, {}));
  EXPECT_EQ(mode_of(paths_.config_file), 0640u);
  EXPECT_EQ(mode_of(paths_.credentials_file), 0600u);
  EXPECT_EQ(read(paths_.credentials_file), "[profiles]\n");
}

// Saving through a symbolic link writes the new text into the link's target, and config.toml is
// still a link afterwards.
TEST_F(ConfigDir, SymlinkedFileIsUpdatedWhereItLives) {
  fs::path elsewhere = root_ / "dotfiles" / "tessavorin-config.toml";
  write(elsewhere, "old");
  fs::create_directories(paths_.dir);
  fs::create_symlink(elsewhere, paths_.config_file);
  ASSERT_TRUE(save_file_config(paths_, {"a", {}}));
  EXPECT_TRUE(fs::is_symlink(paths_.config_file));
  EXPECT_EQ(read(elsewhere), "active_profile = \"a\"\n\n[profiles]\n");
}

TEST_F(ConfigDir, FailedWritesReportAndKeepTheOldFile) {
  // The placeholder makes paths_.dir exist, so the entry count below includes it.
  write(paths_.dir / "placeholder", "");
  fs::path blocked_dir = root_ / "file-not-dir";
  write(blocked_dir, "");
  // The cfg directory would have to be created under a regular file, which fails. That failure is
  // reported as an Io error with action "create".
  auto create_error = save_file_config(config_paths_in(blocked_dir / "cfg"), {}).error();
  ASSERT_NE(create_error.get<core_error::Io>(), nullptr);
  EXPECT_EQ(create_error.get<core_error::Io>()->action, "create");

  // The rename onto a directory fails: reported as a write, and no temporary file is left.
  fs::create_directories(paths_.credentials_file / "inside");
  auto rename_error = save_credentials_file(paths_, {{{"a", {"secret", "api_key"}}}});
  ASSERT_FALSE(rename_error);
  EXPECT_EQ(rename_error.error().message(), "failed to write " + paths_.credentials_file.string());
  // Exactly two entries must remain, the placeholder and the blocking directory, showing that the
  // temporary file was removed after the failed rename.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(paths_.dir)) ++entries;
  EXPECT_EQ(entries, 2u);  // placeholder and the directory in the way
  // The blocking directory is removed so the permission checks below start from a clean path.
  fs::remove_all(paths_.credentials_file);

  if (running_as_root()) GTEST_SKIP() << "permissions do not bind root";
  write(paths_.config_file, "active_profile = \"keep\"\n");
  // With read and exec only, the directory can be searched but no new entry can be created in it.
  // Both saves must fail as writes, the old config text must survive unchanged, and no credentials
  // file may appear.
  fs::permissions(paths_.dir, fs::perms::owner_read | fs::perms::owner_exec);
  auto write_error = save_file_config(paths_, {});
  auto cred_error = save_credentials_file(paths_, {});
  fs::permissions(paths_.dir, fs::perms::owner_all);
  ASSERT_FALSE(write_error);
  EXPECT_EQ(write_error.error().message(), "failed to write " + paths_.config_file.string());
  ASSERT_FALSE(cred_error);
  EXPECT_EQ(cred_error.error().get<core_error::Io>()->action, "write");
  EXPECT_EQ(read(paths_.config_file), "active_profile = \"keep\"\n");
  EXPECT_FALSE(fs::exists(paths_.credentials_file));
}

// A non-empty TESSAVORIN_CONFIG_DIR is used verbatim, including surrounding spaces and relative
// paths. When it is empty or unset, the directory is HOME joined with .tessavorin.
TEST(ConfigPathsTest, DirectoryFromEnvironmentOrHome) {
  struct Case {
    const char* config_dir;  // nullptr: unset
    const char* home;
    std::string want_dir;  // empty: HomeDir error expected unless the user database has one
  } cases[] = {
      {" /tmp/x ", "/home/h", " /tmp/x "},
      {"rel/dir", "/home/h", "rel/dir"},
      {"", "/home/h", "/home/h/.tessavorin"},
      {nullptr, "/home/h", "/home/h/.tessavorin"},
  };
  // The values are copied into strings because the pointers returned by getenv can be invalidated
  // by the setenv calls in the loop. The copies are put back afterwards.
  const char* saved_dir = std::getenv("TESSAVORIN_CONFIG_DIR");
  const char* saved_home = std::getenv("HOME");
  std::string saved_dir_value = saved_dir ? saved_dir : "";
  std::string saved_home_value = saved_home ? saved_home : "";
  for (const auto& c : cases) {
    if (c.config_dir) {
      ::setenv("TESSAVORIN_CONFIG_DIR", c.config_dir, 1);
    } else {
      ::unsetenv("TESSAVORIN_CONFIG_DIR");
    }
    ::setenv("HOME", c.home, 1);
    auto paths = config_paths();
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->dir, fs::path(c.want_dir));
    EXPECT_EQ(paths->config_file, fs::path(c.want_dir) / "config.toml");
    EXPECT_EQ(paths->credentials_file, fs::path(c.want_dir) / "credentials.toml");
  }
  saved_dir ? ::setenv("TESSAVORIN_CONFIG_DIR", saved_dir_value.c_str(), 1)
            : ::unsetenv("TESSAVORIN_CONFIG_DIR");
  saved_home ? ::setenv("HOME", saved_home_value.c_str(), 1) : ::unsetenv("HOME");
}

// ----------------------------------------------------------------------------------------------
// Login and workspace changes, as the files read afterwards

TEST_F(ConfigDir, StoreLoginFiles) {
  const std::string url = default_url();
  // One store_login call. A nullopt base_url means no URL was given on the command line.
  struct Step {
    const char* profile;
    const char* key;
    std::optional<std::string> base_url;
  };
  // config_before is seeded into config.toml before the steps run. The two expected texts are the
  // exact files after all steps.
  struct Case {
    const char* name;
    std::string config_before;  // empty: no file
    std::vector<Step> steps;
    std::string config_after;
    std::string credentials_after;
  } cases[] = {
      {"fresh login stores the default endpoint",
       "",
       {{"default", "tsv_key", std::nullopt}},
       "active_profile = \"default\"\n\n[profiles.default]\nbase_url = \"" + url + "\"\n",
       "[profiles.default]\napi_key = \"tsv_key\"\nlogin_method = \"api_key\"\n"},
      {"given URL is validated and loses its trailing slash; key stored untrimmed",
       "",
       {{"p", " k ", "  HTTPS://Api.Example:8443/base// "}},
       "active_profile = \"p\"\n\n[profiles.p]\nbase_url = \"HTTPS://Api.Example:8443/base\"\n",
       "[profiles.p]\napi_key = \" k \"\nlogin_method = \"api_key\"\n"},
      {"stored URL and workspace survive a new login",
       "active_profile = \"other\"\n[profiles.p]\nbase_url = \"https://kept\"\nworkspace = \"ws\"\n",
       {{"p", "k2", std::nullopt}},
       "active_profile = \"p\"\n\n[profiles.p]\nbase_url = \"https://kept\"\nworkspace = \"ws\"\n",
       "[profiles.p]\napi_key = \"k2\"\nlogin_method = \"api_key\"\n"},
      {"second profile keeps the first and becomes active",
       "",
       {{"a", "ka", "http://localhost:1"}, {"b", "kb", std::nullopt}},
       "active_profile = \"b\"\n\n[profiles.a]\nbase_url = \"http://localhost:1\"\n\n"
       "[profiles.b]\nbase_url = \"" + url + "\"\n",
       "[profiles.a]\napi_key = \"ka\"\nlogin_method = \"api_key\"\n\n"
       "[profiles.b]\napi_key = \"kb\"\nlogin_method = \"api_key\"\n"},
      {"hostile profile name stays one profile",
       "",
       {{"x\"]\nactive_profile = \"y", "k", std::nullopt}},
       "active_profile = \"x\\\"]\\nactive_profile = \\\"y\"\n\n"
       "[profiles.\"x\\\"]\\nactive_profile = \\\"y\"]\nbase_url = \"" + url + "\"\n",
       "[profiles.\"x\\\"]\\nactive_profile = \\\"y\"]\napi_key = \"k\"\nlogin_method = \"api_key\"\n"},
  };
  for (const auto& c : cases) {
    fs::remove_all(paths_.dir);
    if (!c.config_before.empty()) write(paths_.config_file, c.config_before);
    for (const auto& step : c.steps) {
      auto stored = store_login(paths_, step.profile, step.key, step.base_url);
      ASSERT_TRUE(stored) << c.name << ": " << stored.error().message();
    }
    EXPECT_EQ(read(paths_.config_file), c.config_after) << c.name;
    EXPECT_EQ(read(paths_.credentials_file), c.credentials_after) << c.name;
    EXPECT_EQ(mode_of(paths_.credentials_file), 0600u) << c.name;
  }
}

TEST_F(ConfigDir, StoreLoginWritesNothingWhenItFailsEarly) {
  // The URL carries a query and is refused with InvalidBaseUrl. This happens before anything
  // touches the disk, so the cfg directory is never created.
  auto bad_url = store_login(paths_, "p", "k", "https://api.example/?x=1");
  ASSERT_FALSE(bad_url);
  // core() gives the underlying core error, or null when the error is of another kind.
  ASSERT_NE(bad_url.error().core(), nullptr);
  EXPECT_NE(bad_url.error().core()->get<core_error::InvalidBaseUrl>(), nullptr);
  EXPECT_FALSE(fs::exists(paths_.dir));

  // The credentials file lacks login_method, so decoding it fails. store_login reports that Toml
  // error and leaves config.toml as it was.
  write(paths_.config_file, "active_profile = \"a\"\n");
  write(paths_.credentials_file, "[profiles.a]\napi_key = \"k\"\n");  // no login_method
  auto unreadable = store_login(paths_, "p", "k", std::nullopt);
  ASSERT_FALSE(unreadable);
  ASSERT_NE(unreadable.error().core(), nullptr);
  EXPECT_NE(unreadable.error().core()->get<core_error::Toml>(), nullptr);
  EXPECT_EQ(read(paths_.config_file), "active_profile = \"a\"\n");
}

// The other changes that commands make (logout, switch, workspace use) go through the same
// writer: the files after each.
TEST_F(ConfigDir, ProfileChangesThroughTheWriter) {
  ASSERT_TRUE(store_login(paths_, "a", "ka", "https://a"));
  ASSERT_TRUE(store_login(paths_, "b", "kb", "https://b"));

  // workspace use on b
  auto config = load_file_config(paths_.config_file).value();
  config.profiles["b"].workspace = "ws_9";
  ASSERT_TRUE(save_file_config(paths_, config));
  EXPECT_EQ(read(paths_.config_file),
            "active_profile = \"b\"\n\n[profiles.a]\nbase_url = \"https://a\"\n\n"
            "[profiles.b]\nbase_url = \"https://b\"\nworkspace = \"ws_9\"\n");

  // switch to a
  config = load_file_config(paths_.config_file).value();
  config.active_profile = "a";
  ASSERT_TRUE(save_file_config(paths_, config));
  EXPECT_EQ(read(paths_.config_file),
            "active_profile = \"a\"\n\n[profiles.a]\nbase_url = \"https://a\"\n\n"
            "[profiles.b]\nbase_url = \"https://b\"\nworkspace = \"ws_9\"\n");

  // workspace use --clear on b, and on a profile config.toml does not know
  ASSERT_TRUE(clear_profile_workspace(paths_, "b"));
  EXPECT_EQ(read(paths_.config_file),
            "active_profile = \"a\"\n\n[profiles.a]\nbase_url = \"https://a\"\n\n"
            "[profiles.b]\nbase_url = \"https://b\"\n");
  // Clearing a profile that config.toml does not know succeeds without rewriting the file, so its
  // modification time is unchanged.
  auto before = fs::last_write_time(paths_.config_file);
  ASSERT_TRUE(clear_profile_workspace(paths_, "nobody"));
  EXPECT_EQ(fs::last_write_time(paths_.config_file), before);

  // logout of the active profile a
  config = load_file_config(paths_.config_file).value();
  auto credentials = load_credentials_file(paths_.credentials_file).value();
  config.profiles.erase("a");
  credentials.profiles.erase("a");
  // With the active profile reset, the rendered text starts directly with the first profile
  // header, with no active_profile line and no blank line.
  config.active_profile.reset();
  ASSERT_TRUE(save_file_config(paths_, config));
  ASSERT_TRUE(save_credentials_file(paths_, credentials));
  EXPECT_EQ(read(paths_.config_file), "[profiles.b]\nbase_url = \"https://b\"\n");
  EXPECT_EQ(read(paths_.credentials_file),
            "[profiles.b]\napi_key = \"kb\"\nlogin_method = \"api_key\"\n");

  // logout of the last one
  ASSERT_TRUE(save_file_config(paths_, {}));
  ASSERT_TRUE(save_credentials_file(paths_, {}));
  EXPECT_EQ(read(paths_.config_file), "[profiles]\n");
  EXPECT_EQ(read(paths_.credentials_file), "[profiles]\n");
}

// When there is no config, clearing succeeds and does not create the configuration directory.
TEST_F(ConfigDir, ClearWorkspaceWithoutConfigCreatesNothing) {
  ASSERT_TRUE(clear_profile_workspace(paths_, "p"));
  EXPECT_FALSE(fs::exists(paths_.dir));
}

}  // namespace
}  // namespace tessavorin

// Profile, base-URL, API-key and workspace resolution, base-URL validation and key masking.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/base_url.hpp"
#include "config/client_setup.hpp"
#include "config/login.hpp"
#include "config/resolution.hpp"

namespace tessavorin {
namespace {

namespace fs = std::filesystem;

// The only variables the fixture clears and restores; any other variable a test sets, such as
// TESSAVORIN_CONFIG_DIR, must be restored by that test.
constexpr const char* kEnvNames[] = {"TESSAVORIN_BASE_URL", "TESSAVORIN_API_KEY",
                                     "TESSAVORIN_WORKSPACE"};

// Clears the variables resolution reads and puts them back afterwards; gives each test a fresh
// configuration directory.
class Resolution : public ::testing::Test {
 protected:
  // Saves each variable that exists before unsetting it, so values from the surrounding shell
  // cannot change which source wins.
  void SetUp() override {
    for (const char* name : kEnvNames) {
      if (const char* value = std::getenv(name)) saved_[name] = value;
      ::unsetenv(name);
    }
    // mkdtemp overwrites the XXXXXX in place, which needs the writable buffer std::string::data()
    // gives; a null return means no directory, and the ASSERT stops SetUp.
    std::string pattern = (fs::temp_directory_path() / "tessavorin-resolve-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // The config and credentials file paths inside this fresh directory, used by files() and by
    // the resolvers.
    paths_ = config_paths_in(root_);
  }
  // Unsets every variable and then restores only the saved ones, so a variable absent before the
  // test is absent after it.
  void TearDown() override {
    for (const char* name : kEnvNames) ::unsetenv(name);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(root_, ec);
  }

  // Sets or (for nullptr) unsets a variable for this test.
  static void env(const char* name, const char* value) {
    // Overwrite flag 1 replaces an existing value.
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  // Removes both files before writing, so nothing from a previous case lingers; an empty string
  // leaves that file absent rather than empty.
  void files(const std::string& config, const std::string& credentials) {
    fs::remove(paths_.config_file);
    fs::remove(paths_.credentials_file);
    if (!config.empty()) std::ofstream(paths_.config_file) << config;
    if (!credentials.empty()) std::ofstream(paths_.credentials_file) << credentials;
  }

  // Holds only variables that were set before the test.
  std::map<std::string, std::string> saved_;
  fs::path root_;
  ConfigPaths paths_;
};

// kDefaultBaseUrl as std::string, for comparison with resolved URLs.
const std::string kDefault(kDefaultBaseUrl);

// ----------------------------------------------------------------------------------------------
// validate_base_url

TEST(BaseUrl, BuiltInEndpointsPassValidation) {
  // The built-in endpoints come back unchanged from validation when no source is given.
  EXPECT_EQ(validate_base_url(kDefaultBaseUrl).value(), kDefault);
  EXPECT_EQ(validate_base_url(kChinaBaseUrl).value(), std::string(kChinaBaseUrl));
  EXPECT_TRUE(kDefault.starts_with("https://"));
  EXPECT_TRUE(kDefault.ends_with("/openapi/tessavorin"));
}

TEST(BaseUrl, AcceptedUrlsKeepTheirTextWithoutTrailingSlashes) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"https://api.example.com/openapi/x/", "https://api.example.com/openapi/x"},
      {"  HTTPS://Api.Example.com//  ", "HTTPS://Api.Example.com"},
      {"http://localhost:8080", "http://localhost:8080"},
      {"https://api.example.com:443/%7Ebase", "https://api.example.com:443/%7Ebase"},
      {"http://127.0.0.1:9/", "http://127.0.0.1:9"},
      {"https://0x7f.1", "https://0x7f.1"},  // a valid short IPv4 form
      {"https://[::1]:8443/p", "https://[::1]:8443/p"},
  };
  for (const auto& c : cases) {
    auto got = validate_base_url(c.in, ValueSource::Cli);
    ASSERT_TRUE(got) << c.in << ": " << got.error().message();
    EXPECT_EQ(*got, c.want);
  }
}

TEST(BaseUrl, RefusalsNameTheUrlTheOriginAndTheReason) {
  const std::string kQuery =
      "it must not contain `?` or `#`, because request paths are appended to it";
  struct Case {
    const char* in;
    std::optional<ValueSource> source;
    const char* url;
    std::optional<std::string> origin;
    std::string reason;
  } cases[] = {
      {"", ValueSource::Cli, "", "--base-url", "it is empty"},
      {"  \t", std::nullopt, "", std::nullopt, "it is empty"},
      {" api.example.com/x ", ValueSource::Cli, "api.example.com/x", "--base-url",
       "it must start with http:// or https:// (did you mean `https://api.example.com/x`?)"},
      {"localhost:8080/", ValueSource::Profile, "localhost:8080/",
       "the profile's base_url in config.toml",
       "it must start with http:// or https:// (did you mean `https://localhost:8080`?)"},
      {"ftp://files.example", ValueSource::Env, "ftp://files.example", "TESSAVORIN_BASE_URL",
       "it must start with http:// or https://"},
      {"a b", std::nullopt, "a b", std::nullopt, "it must start with http:// or https://"},
      {"https://", ValueSource::Default, "https://", "the built-in default", "empty host"},
      {"https://:80/x", ValueSource::Cli, "https://:80/x", "--base-url", "empty host"},
      {"https://api.example:99999", ValueSource::Cli, "https://api.example:99999", "--base-url",
       "invalid port number"},
      {"https://api.example:x", ValueSource::Cli, "https://api.example:x", "--base-url",
       "invalid port number"},
      {"https://bad host", ValueSource::Cli, "https://bad host", "--base-url",
       "invalid domain character"},
      {"https://a<b", ValueSource::Cli, "https://a<b", "--base-url", "invalid domain character"},
      {"https://[::1", ValueSource::Cli, "https://[::1", "--base-url", "invalid IPv6 address"},
      {"https://[::g]", ValueSource::Cli, "https://[::g]", "--base-url", "invalid IPv6 address"},
      {"https://1.2.3.256", ValueSource::Cli, "https://1.2.3.256", "--base-url",
       "invalid IPv4 address"},
      {"https://256.1/x", ValueSource::Cli, "https://256.1/x", "--base-url",
       "invalid IPv4 address"},
      {"https://api.example/?", ValueSource::Cli, "https://api.example/?", "--base-url", kQuery},
      {"https://api.example/#", ValueSource::Cli, "https://api.example/#", "--base-url", kQuery},
      {"https://api.example/v1?x=1", std::nullopt, "https://api.example/v1?x=1", std::nullopt,
       kQuery},
  };
  for (const auto& c : cases) {
    auto got = validate_base_url(c.in, c.source);
    // The streamed text only runs when the assertion fails, that is when got holds a value.
    ASSERT_FALSE(got) << c.in << " accepted as " << *got;
    const auto* e = got.error().get<core_error::InvalidBaseUrl>();
    ASSERT_NE(e, nullptr) << c.in;
    EXPECT_EQ(e->url, c.url) << c.in;
    EXPECT_EQ(e->origin, c.origin) << c.in;
    EXPECT_EQ(e->reason, c.reason) << c.in;
  }
  // message() joins URL, origin and reason; without a source the "from" part is omitted, as the
  // blank input shows.
  EXPECT_EQ(validate_base_url("ftp://x", ValueSource::Env).error().message(),
            "invalid base URL `ftp://x` from TESSAVORIN_BASE_URL: it must start with http:// or "
            "https://");
  EXPECT_EQ(validate_base_url(" ").error().message(), "invalid base URL ``: it is empty");
}

// Each source enum prints as a lower-case word.
TEST(BaseUrl, SourceTexts) {
  EXPECT_EQ(to_string(ValueSource::Cli), "cli");
  EXPECT_EQ(to_string(ValueSource::Profile), "profile");
  EXPECT_EQ(to_string(ValueSource::Env), "env");
  EXPECT_EQ(to_string(ValueSource::Default), "default");
  EXPECT_EQ(to_string(ApiKeySource::Profile), "profile");
  EXPECT_EQ(to_string(ApiKeySource::Env), "env");
  EXPECT_EQ(to_string(WorkspaceSource::Cli), "cli");
  EXPECT_EQ(to_string(WorkspaceSource::Profile), "profile");
  EXPECT_EQ(to_string(WorkspaceSource::Env), "env");
}

// ----------------------------------------------------------------------------------------------
// resolve_base_url

TEST_F(Resolution, BaseUrlPrecedenceSkipsBlanks) {
  using Opt = std::optional<std::string>;
  // An env_value of nullptr unsets the variable.
  struct Case {
    Opt cli, profile;
    const char* env_value;
    std::string want;
    ValueSource source;
  } cases[] = {
      {"https://cli", "https://profile", "https://env", "https://cli", ValueSource::Cli},
      {" \t", "https://profile", "https://env", "https://profile", ValueSource::Profile},
      {std::nullopt, "  ", "https://env", "https://env", ValueSource::Env},
      {std::nullopt, std::nullopt, "  https://env/  ", "https://env", ValueSource::Env},
      {"", "", " ", kDefault, ValueSource::Default},
      {std::nullopt, std::nullopt, nullptr, kDefault, ValueSource::Default},
      {std::nullopt, std::nullopt, "https://bad\xff", kDefault, ValueSource::Default},
  };
  // Candidates are taken as flag, then profile, then environment, then default, each skipped when
  // blank after trimming; the last case expects an environment value that is not valid UTF-8 to be
  // skipped as well.
  for (const auto& c : cases) {
    env("TESSAVORIN_BASE_URL", c.env_value);
    auto got = resolve_base_url(c.cli, c.profile);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->url, c.want);
    EXPECT_EQ(got->source, c.source);
  }

  // The chosen candidate is validated with its own origin; later ones are not consulted.
  env("TESSAVORIN_BASE_URL", "https://env");
  // "nope" from the flag fails although the profile value is valid, since only the chosen
  // candidate is validated.
  EXPECT_EQ(resolve_base_url("nope", "https://profile").error().get<core_error::InvalidBaseUrl>()->origin,
            "--base-url");
  EXPECT_EQ(resolve_base_url(std::nullopt, "https://p/?").error().get<core_error::InvalidBaseUrl>()->origin,
            "the profile's base_url in config.toml");
  // An environment value without a scheme gets the same did-you-mean suggestion.
  env("TESSAVORIN_BASE_URL", "env.example");
  EXPECT_EQ(resolve_base_url(std::nullopt, std::nullopt).error().message(),
            "invalid base URL `env.example` from TESSAVORIN_BASE_URL: it must start with http:// "
            "or https:// (did you mean `https://env.example`?)");
}

// ----------------------------------------------------------------------------------------------
// resolve_credentials

TEST_F(Resolution, CredentialsOutcomes) {
  using Opt = std::optional<std::string>;
  // a's key carries spaces to check trimming, blank has a whitespace key, upper spells the login
  // method in capitals, and "" names a profile with an empty name.
  const std::string kCreds =
      "[profiles.a]\napi_key = \"  ka  \"\nlogin_method = \"api_key\"\n"
      "[profiles.b]\napi_key = \"kb\"\nlogin_method = \"api_key\"\n"
      "[profiles.blank]\napi_key = \"   \"\nlogin_method = \"api_key\"\n"
      "[profiles.upper]\napi_key = \"ku\"\nlogin_method = \"API_KEY\"\n"
      "[profiles.\"\"]\napi_key = \"ke\"\nlogin_method = \"api_key\"\n";
  // a is active and has a URL with a trailing slash, cfgonly exists only in this file, and upper's
  // base_url has no scheme.
  const std::string kConfig =
      "active_profile = \"a\"\n[profiles.a]\nbase_url = \"https://a.example/\"\n"
      "[profiles.b]\n[profiles.cfgonly]\nbase_url = \"https://c\"\n[profiles.upper]\nbase_url = "
      "\"bad\"\n";
  struct Want {
    std::string profile, base_url, api_key;
    ValueSource base_url_source;
    ApiKeySource api_key_source;
  };
  // A row with want set must succeed with those values; otherwise error is matched as a prefix of
  // the message.
  struct Case {
    const char* name;
    std::string config, credentials;
    Opt profile, base_url;
    const char* env_key;
    const char* env_url;
    std::optional<Want> want;  // else the error message
    std::string error = {};
  } cases[] = {
      {"active profile, stored key trimmed, stored URL", kConfig, kCreds, {}, {}, "env-key",
       "https://env", Want{"a", "https://a.example", "ka", ValueSource::Profile, ApiKeySource::Profile}},
      {"--profile overrides active; URL from env", kConfig, kCreds, "b", {}, nullptr, "https://env",
       Want{"b", "https://env", "kb", ValueSource::Env, ApiKeySource::Profile}},
      {"--base-url overrides the profile", kConfig, kCreds, {}, "http://cli:1/", nullptr, nullptr,
       Want{"a", "http://cli:1", "ka", ValueSource::Cli, ApiKeySource::Profile}},
      {"blank stored key falls back to the environment", kConfig, kCreds, "blank", {}, " ek ",
       nullptr, Want{"blank", kDefault, "ek", ValueSource::Default, ApiKeySource::Env}},
      {"empty --profile names the empty profile", kConfig, kCreds, "", {}, nullptr, nullptr,
       Want{"", kDefault, "ke", ValueSource::Default, ApiKeySource::Profile}},
      {"nothing chosen: not logged in even with env", "", "", {}, {}, "k", "https://env", {},
       "not logged in; run `tessavorin auth login`"},
      {"unknown --profile", kConfig, kCreds, "ghost", {}, "k", nullptr, {},
       "unknown profile `ghost`"},
      {"unknown empty --profile", "", "", "", {}, "k", nullptr, {}, "unknown profile ``"},
      {"active profile in neither file is not looked up", "active_profile = \"ghost\"\n", kCreds,
       {}, "https://x", "k", nullptr, {},
       "profile `ghost` has no API key; run `tessavorin auth login`"},
      {"config-only profile ignores the env key", kConfig, kCreds, "cfgonly", {}, "k", nullptr, {},
       "profile `cfgonly` has no API key; run `tessavorin auth login`"},
      {"blank key and no env key", kConfig, kCreds, "blank", {}, "  ", nullptr, {},
       "profile `blank` has no API key; run `tessavorin auth login`"},
      {"login method compared exactly", kConfig, kCreds, "upper", "https://ok", nullptr, nullptr,
       {}, "profile `upper` uses unsupported login method `API_KEY`"},
      // Order of the checks.
      {"bad base URL before the login method", kConfig, kCreds, "upper", {}, nullptr, nullptr, {},
       "invalid base URL `bad` from the profile's base_url in config.toml: it must start with "
       "http:// or https:// (did you mean `https://bad`?)"},
      {"bad base URL before a missing key", kConfig, kCreds, "cfgonly", "ftp://x", "k", nullptr,
       {}, "invalid base URL `ftp://x` from --base-url: it must start with http:// or https://"},
      {"unknown profile before a bad base URL", kConfig, kCreds, "ghost", "ftp://x", nullptr,
       nullptr, {}, "unknown profile `ghost`"},
      {"file error before not logged in", "", "[profiles.a]\napi_key = \"k\"\n", {}, {}, nullptr,
       nullptr, {}, "invalid TOML in "},
  };
  // Each case rewrites both files and sets both variables, so no row depends on the one before.
  // The rows show the order of checks: the file must read, the profile must exist, then the base
  // URL is validated, then login method and key; the environment key stands in only for a blank
  // stored key.
  for (const auto& c : cases) {
    files(c.config, c.credentials);
    env("TESSAVORIN_API_KEY", c.env_key);
    env("TESSAVORIN_BASE_URL", c.env_url);
    auto got = resolve_credentials(paths_, c.profile, c.base_url);
    if (c.want) {
      ASSERT_TRUE(got) << c.name << ": " << got.error().message();
      EXPECT_EQ(got->profile, c.want->profile) << c.name;
      EXPECT_EQ(got->base_url, c.want->base_url) << c.name;
      EXPECT_EQ(got->base_url_source, c.want->base_url_source) << c.name;
      EXPECT_EQ(got->api_key, c.want->api_key) << c.name;
      EXPECT_EQ(got->api_key_source, c.want->api_key_source) << c.name;
      EXPECT_EQ(got->login_method, "api_key") << c.name;
    } else {
      ASSERT_FALSE(got) << c.name;
      // A prefix match, since the TOML error continues with the file path, which differs each run.
      EXPECT_THAT(got.error().message(), ::testing::StartsWith(c.error)) << c.name;
    }
  }
}

// ----------------------------------------------------------------------------------------------
// mask_api_key

TEST(MaskApiKey, Table) {
  // The last four show only when at least four characters stay hidden, and the prefix through the
  // first "_" shows only if four still stay hidden after it and the tail: "ab_cdefgh" has nine, 3
  // plus 4 leaves 2, so the prefix is dropped; "_abcdefgh" leaves exactly 4 and keeps it;
  // "abcdefg" leaves 3 and shows nothing.
  struct Case {
    const char* key;
    const char* want;
  } cases[] = {
      // Ordinary keys: the prefix up to the first "_", four asterisks, the last four.
      {"sk_abcdefgh1234", "sk_****1234"},
      {"tsv_live_0123456789abcdef", "tsv_****cdef"},
      {"  sk_abcdefgh1234\n", "sk_****1234"},
      {"abcdefghi", "****fghi"},
      {"abcdefgh", "****efgh"},
      {"_abcdefgh", "_****efgh"},
      {"ab_cdefghijk", "ab_****hijk"},
      // Short keys: nothing or less is shown, never fewer than four characters hidden.
      {"abcd", "****"},
      {"abc", "****"},
      {"", "****"},
      {"   ", "****"},
      {"abcdefg", "****"},
      {"ab_cdefgh", "****efgh"},
      {"longprefixvalue_abcd", "****abcd"},
      {"abc_", "****"},
      // Characters, not bytes, and never a split one.
      {"ключ_абвгдежз", "ключ_****дежз"},
      {"ééééééééé", "****éééé"},
      {"bad\xff-utf8-key", "****"},
  };
  // Keys are trimmed first and counted in UTF-8 characters; invalid UTF-8 yields bare asterisks.
  for (const auto& c : cases) EXPECT_EQ(mask_api_key(c.key), c.want) << c.key;
}

// Whatever the key, the mask shows at most a prefix ending in the first "_" and the last four
// characters, and hides at least four.
TEST(MaskApiKey, NeverRevealsTooMuch) {
  // Every length from 0 to 24 with the underscore at each position, or none when underscore equals
  // length; letters are ASCII, so bytes and characters coincide.
  for (std::size_t length = 0; length <= 24; ++length) {
    for (std::size_t underscore = 0; underscore <= length; ++underscore) {
      std::string key;
      for (std::size_t i = 0; i < length; ++i) key += static_cast<char>('a' + i % 26);
      if (underscore < length) key[underscore] = '_';
      std::string mask = mask_api_key(key);
      auto stars = mask.find("****");
      ASSERT_NE(stars, std::string::npos) << key;
      std::string head = mask.substr(0, stars), tail = mask.substr(stars + 4);
      EXPECT_TRUE(key.starts_with(head)) << key << " -> " << mask;
      EXPECT_TRUE(key.ends_with(tail)) << key << " -> " << mask;
      EXPECT_LE(tail.size(), 4u) << key;
      // A shown head is exactly the key through its first "_"; with no "_", find gives npos, npos
      // + 1 wraps to 0 and substr yields an empty string.
      EXPECT_TRUE(head.empty() || head == key.substr(0, key.find('_') + 1)) << key;
      // At least four characters stay hidden unless the mask is nothing but the four asterisks.
      EXPECT_GE(key.size(), head.size() + tail.size() + (head.empty() && tail.empty() ? 0 : 4))
          << key << " -> " << mask;
    }
  }
}

// ----------------------------------------------------------------------------------------------
// Workspace

TEST_F(Resolution, WorkspaceSources) {
  using Opt = std::optional<std::string>;
  // active_profile names other, but resolve_workspace is handed a profile and must use that one;
  // p's workspace has spaces to check trimming.
  const std::string kConfig =
      "active_profile = \"other\"\n[profiles.p]\nworkspace = \" ws_profile \"\n"
      "[profiles.blank]\nworkspace = \"  \"\n[profiles.other]\nworkspace = \"ws_other\"\n";
  struct Case {
    const char* name;
    std::string config;
    const char* profile;
    Opt flag;
    const char* env_value;
    std::optional<ResolvedWorkspace> want;
  } cases[] = {
      {"flag wins, trimmed", kConfig, "p", "  ws_flag ", "ws_env",
       ResolvedWorkspace{"ws_flag", WorkspaceSource::Cli}},
      {"flag wins even over a broken config", "profiles = 1\n", "p", "ws_flag", nullptr,
       ResolvedWorkspace{"ws_flag", WorkspaceSource::Cli}},
      {"blank flag falls back to the profile", kConfig, "p", " ", "ws_env",
       ResolvedWorkspace{"ws_profile", WorkspaceSource::Profile}},
      {"blank remembered workspace falls back to env", kConfig, "blank", {}, " ws_env ",
       ResolvedWorkspace{"ws_env", WorkspaceSource::Env}},
      {"the given profile, not the active one", kConfig, "unknown", {}, nullptr, std::nullopt},
      {"blank env counts as absent", kConfig, "blank", "", "   ", std::nullopt},
      {"no config at all", "", "p", {}, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    files(c.config, "");
    env("TESSAVORIN_WORKSPACE", c.env_value);
    // An expected holding an optional: an error for an unreadable config, an empty optional when
    // flag, profile and environment are all blank or absent; a non-blank flag wins without the
    // config being read, so broken TOML does not matter then.
    auto got = resolve_workspace(paths_.config_file, c.profile, c.flag);
    ASSERT_TRUE(got) << c.name << ": " << got.error().message();
    ASSERT_EQ(got->has_value(), c.want.has_value()) << c.name;
    if (c.want) {
      EXPECT_EQ((*got)->id, c.want->id) << c.name;
      EXPECT_EQ((*got)->source, c.want->source) << c.name;
    }
  }
}

TEST_F(Resolution, RequireWorkspace) {
  files("[profiles.p]\nworkspace = \"ws_1\"\n", "");
  // Profile p remembers ws_1, which is returned when no flag is given.
  EXPECT_EQ(require_workspace(paths_.config_file, "p", std::nullopt).value(), "ws_1");

  // A blank flag counts as none; the error is a single three-line message naming the profile.
  auto missing = require_workspace(paths_.config_file, "q", " ");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().chain(),
            std::vector<std::string>{
                "no workspace given and none remembered for profile `q`\n"
                "pick one to reuse:  tessavorin workspace use\n"
                "or name it here:    --workspace <id>"});

  // profiles = 1 is well-formed TOML but not a table of profiles, and the test expects it reported
  // as a TOML error kept as the core error under the chain.
  files("profiles = 1\n", "");
  auto broken = require_workspace(paths_.config_file, "p", std::nullopt);
  ASSERT_FALSE(broken);
  ASSERT_NE(broken.error().core(), nullptr);
  EXPECT_NE(broken.error().core()->get<core_error::Toml>(), nullptr);
  EXPECT_THAT(broken.error().message(), ::testing::StartsWith("invalid TOML in "));
}

// The shared command set-up: each step's failure under its own context.
TEST_F(Resolution, ClientSetup) {
  // TESSAVORIN_CONFIG_DIR is not among kEnvNames, so it is saved here and put back at the end;
  // pointing it at root_ makes the client setup read this test's files.
  const char* saved = std::getenv("TESSAVORIN_CONFIG_DIR");
  std::string saved_value = saved ? saved : "";
  ::setenv("TESSAVORIN_CONFIG_DIR", root_.c_str(), 1);

  // With no files, the chain is the step's context followed by the cause.
  auto fresh = client_from_profile(std::nullopt, std::nullopt);
  ASSERT_FALSE(fresh);
  EXPECT_EQ(fresh.error().chain(),
            (std::vector<std::string>{"resolve API credentials",
                                      "not logged in; run `tessavorin auth login`"}));
  EXPECT_EQ(client_from_profile("ghost", std::nullopt).error().chain(),
            (std::vector<std::string>{"resolve API credentials", "unknown profile `ghost`"}));

  // A URL with a trailing slash and a key with spaces, both normalised in the resulting client.
  files("active_profile = \"a\"\n[profiles.a]\nbase_url = \"http://127.0.0.1:9/base/\"\n",
        "[profiles.a]\napi_key = \" ka \"\nlogin_method = \"api_key\"\n");
  auto client = client_from_profile(std::nullopt, std::nullopt);
  ASSERT_TRUE(client) << client.error().message();
  EXPECT_EQ(client->base_url, "http://127.0.0.1:9/base");
  EXPECT_EQ(client->api_key, "ka");

  // The explicit URL overrides the profile's, while the profile name and paths come from the same
  // resolution.
  auto setup = client_and_credentials_from_profile("a", "http://127.0.0.1:10");
  ASSERT_TRUE(setup) << setup.error().message();
  EXPECT_EQ(setup->profile, "a");
  EXPECT_EQ(setup->paths.config_file, paths_.config_file);
  EXPECT_EQ(setup->client.base_url, "http://127.0.0.1:10");

  // Restores the variable's earlier value, or unsets it if it had none.
  saved ? ::setenv("TESSAVORIN_CONFIG_DIR", saved_value.c_str(), 1)
        : ::unsetenv("TESSAVORIN_CONFIG_DIR");
}

}  // namespace
}  // namespace tessavorin

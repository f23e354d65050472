#pragma once
// Runs the built program (or any executable) as a child process in a clean environment with a
// private temporary HOME and configuration directory.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessavorin::testing {

using Ms = std::chrono::milliseconds;

// The program under test: TESSAVORIN_TEST_PROGRAM when it is set (the sanitizer run points the
// end-to-end tests at its own build of the program), else the one built beside the tests.
const char* program_path();

struct RunResult {
  int status = -1;  // exit code, or 128 + the signal that ended the process
  std::string out;
  std::string err;
  bool operator==(const RunResult&) const = default;
};

// Printed by GoogleTest when an assertion on a RunResult fails.
std::ostream& operator<<(std::ostream& os, const RunResult& result);
void PrintTo(const RunResult& result, std::ostream* os);

enum class StdoutMode {
  capture,      // a pipe read by the runner
  closed,       // descriptor 1 closed in the child
  broken_pipe,  // a pipe whose reading end is already closed, as after `| head` quit
};

// One environment change on top of the Cli's: a value sets the variable, nullopt removes it.
using EnvChange = std::pair<std::string, std::optional<std::string>>;

struct RunOptions {
  std::vector<std::string> args;
  std::string stdin_data;    // written to a pipe on standard input, then the pipe is closed
  bool close_stdin = false;  // descriptor 0 closed in the child instead
  StdoutMode stdout_mode = StdoutMode::capture;
  std::vector<EnvChange> env;
  // After this the process (and its process group) is killed and the test fails.
  Ms timeout{30000};
  std::optional<std::filesystem::path> cwd;  // default: work_dir()
  std::optional<std::string> program;        // default: the built tessavorin binary
};

// A run whose standard output was watched while the program wrote it (see Cli::run_watching).
struct WatchedRun {
  std::string first;         // standard output when the awaited text had arrived
  bool running_then = false;  // the program had not exited by then
  int status = -1;           // exit status, as in RunResult
  std::string out;           // the whole standard output
};

// One test's sandbox: a temporary directory holding `home/` (HOME) and `work/` (the default
// working directory), removed with everything in it when the Cli is destroyed. The environment
// of every run is built from scratch: PATH, LANG=C.UTF-8, HOME and TESSAVORIN_CONFIG_DIR
// (`<root>/config`, not created until something writes there), plus the changes the test makes.
// Nothing of the parent's environment leaks in apart from PATH and the sanitizer options.
class Cli {
 public:
  Cli();
  ~Cli();
  Cli(Cli&&) noexcept;
  Cli& operator=(Cli&&) noexcept;
  Cli(const Cli&) = delete;
  Cli& operator=(const Cli&) = delete;

  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& home() const { return home_; }
  const std::filesystem::path& work_dir() const { return work_; }
  // The directory the program will use: TESSAVORIN_CONFIG_DIR when set and not empty (a
  // relative value is taken from work_dir()), else HOME/.tessavorin.
  std::filesystem::path config_dir() const;
  std::filesystem::path config_file() const { return config_dir() / "config.toml"; }
  std::filesystem::path credentials_file() const { return config_dir() / "credentials.toml"; }

  void set_env(std::string name, std::string value);
  void unset_env(const std::string& name);
  std::optional<std::string> env(const std::string& name) const;

  RunResult run(std::vector<std::string> args, std::string stdin_data = {}) const;
  RunResult run_with(const RunOptions& options) const;
  // Runs the program with standard output on a pipe (standard input and error closed) and
  // reads it until it holds `awaited`, the pipe ends or 20 seconds pass; notes whether the
  // program was still running then, and reads the rest. For showing that a streamed reply is
  // printed while the service is still sending it.
  WatchedRun run_watching(std::vector<std::string> args, std::string_view awaited) const;

  // Writes config.toml and credentials.toml (the latter with mode 0600) in the exact shape the
  // program writes them, as after `auth login` of `profile` against `base_url`: the profile
  // becomes the active one. The files are rewritten whole from what earlier login calls of this
  // Cli stored, so several profiles can be logged in one after the other.
  void login(std::string base_url, std::string api_key = "tsk_test_0123456789abcdef",
             std::string profile = "default", std::optional<std::string> workspace = {});

  // Relative paths are taken from work_dir(). read_file fails the test when the file cannot be
  // read; write_file creates missing parent directories and sets the given permissions.
  std::string read_file(const std::filesystem::path& path) const;
  void write_file(const std::filesystem::path& path, std::string_view content,
                  std::filesystem::perms perms = static_cast<std::filesystem::perms>(0644)) const;
  std::filesystem::path resolve(const std::filesystem::path& path) const;

  // The child's whole environment for these changes, as NAME=VALUE entries. `defaults` are
  // added first and may be overridden by the Cli's settings and by `changes`.
  std::vector<std::string> environment(const std::vector<EnvChange>& changes,
                                       const std::vector<EnvChange>& defaults = {}) const;

 private:
  struct LoggedProfile {
    std::string base_url;
    std::optional<std::string> workspace;
    std::string api_key;
  };

  std::filesystem::path root_, home_, work_;
  std::map<std::string, std::string> env_;
  std::map<std::string, LoggedProfile> logins_;
  std::optional<std::string> active_profile_;
};

// The id of a process that has ended and been reaped: a writer that is gone. Nothing else gets
// this id until the system wraps around its process ids.
pid_t gone_pid();

// The TOML forms the program writes: a basic string, and a key (bare when it may be).
std::string toml_string(std::string_view text);
std::string toml_key(std::string_view key);

}  // namespace tessavorin::testing

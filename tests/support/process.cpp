/*
 * Runs the program under test as a child process inside a throwaway directory tree and captures
 * its exit status, standard output and standard error. Cli makes a temporary root holding home and
 * work directories and an environment map seeded from PATH, a fixed locale, HOME and a config
 * directory under the root. run_with merges that map with per-run changes, spawns the child, then
 * feeds and drains its pipes together until they close or a deadline passes. run_watching reads
 * standard output only until an awaited text shows up, to look at a program that is still running.
 * login rewrites config and credentials files from every profile given so far, and the destructor
 * removes the whole root.
 */
#include "tests/support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/support/spawn.hpp"

namespace tessavorin::testing {

// A non-empty TESSAVORIN_TEST_PROGRAM wins; an unset or empty one falls back to the compile-time
// TESSAVORIN_BUILT_PROGRAM.
const char* program_path() {
  const char* chosen = std::getenv("TESSAVORIN_TEST_PROGRAM");
  return chosen != nullptr && *chosen != '\0' ? chosen : TESSAVORIN_BUILT_PROGRAM;
}
namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// Used only when the test process has no PATH or an empty one.
constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";
// Passed through so that a sanitizer build's settings also reach the child.
constexpr const char* kPassedThrough[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

// The runner writes to pipes whose reader may already be gone; that must be an EPIPE error
// here, not the end of the test process. Children get the default disposition back.
void ignore_sigpipe() {
  // call_once keeps Cli objects made on several threads from installing the disposition more than
  // once.
  static std::once_flag once;
  std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
}

// Falls back to /tmp when the temporary directory cannot be found; on a mkdtemp failure it records
// a test failure and returns an empty path, which the destructor takes as nothing to remove.
fs::path make_temp_root() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "tessavorin-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp " << pattern << ": " << std::strerror(errno);
    return {};
  }
  // Canonical, so paths the program prints match ours (macOS's /tmp is a symbolic link).
  return fs::weakly_canonical(pattern, ec);
}

// Resetting to -1 lets close_all run after single ends were already closed without closing any
// descriptor twice.
void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The characters a TOML bare key may hold: ASCII letters, digits, underscore and hyphen.
bool is_bare_key_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '-';
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const RunResult& result) {
  return os << "status " << result.status << "\n--- stdout ---\n"
            << result.out << "\n--- stderr ---\n"
            << result.err << "\n---";
}

void PrintTo(const RunResult& result, std::ostream* os) { *os << result; }

// Forks a child that exits at once and reaps it, retrying waitpid on EINTR, so the pid returned
// names a process that has already exited; when fork fails, -1 comes back with a failure recorded.
pid_t gone_pid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  EXPECT_GT(child, 0) << "fork: " << std::strerror(errno);
  while (child > 0 && ::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return child;
}

std::string toml_string(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{:04X}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// A key stays bare only when it is non-empty and every character is bare: "default" stays as is,
// "my profile" becomes "\"my profile\"", and an empty key becomes "\"\"".
std::string toml_key(std::string_view key) {
  bool bare = !key.empty();
  for (char c : key) bare = bare && is_bare_key_char(c);
  return bare ? std::string(key) : toml_string(key);
}

// env_ is the base of every child environment; apart from the sanitizer settings, nothing else of
// the test process's environment reaches the child.
Cli::Cli() {
  ignore_sigpipe();
  root_ = make_temp_root();
  home_ = root_ / "home";
  work_ = root_ / "work";
  fs::create_directories(home_);
  fs::create_directories(work_);
  const char* path = std::getenv("PATH");
  env_["PATH"] = path != nullptr && *path != '\0' ? path : kDefaultPath;
  env_["LANG"] = "C.UTF-8";
  env_["HOME"] = home_.string();
  env_["TESSAVORIN_CONFIG_DIR"] = (root_ / "config").string();
  for (const char* name : kPassedThrough) {
    if (const char* value = std::getenv(name)) env_[name] = value;
  }
}

// A moved-from Cli has an empty root_ and removes nothing. Errors are ignored through ec; the
// permission pass stops at the first error, and remove_all is tried anyway.
Cli::~Cli() {
  if (root_.empty()) return;
  std::error_code ec;
  // Files the program made read-only or unsearchable must not keep the directory alive.
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(root_, ec);
}

// std::exchange leaves other.root_ empty, so the moved-from object's destructor does not delete
// the tree now owned here.
Cli::Cli(Cli&& other) noexcept
    : root_(std::exchange(other.root_, {})),
      home_(std::move(other.home_)),
      work_(std::move(other.work_)),
      env_(std::move(other.env_)),
      logins_(std::move(other.logins_)),
      active_profile_(std::move(other.active_profile_)) {}

// The old state moves into `dying`, whose destructor removes the old tree at the end of the block,
// after this object has taken over the other's tree.
Cli& Cli::operator=(Cli&& other) noexcept {
  if (this != &other) {
    Cli dying(std::move(*this));
    root_ = std::exchange(other.root_, {});
    home_ = std::move(other.home_);
    work_ = std::move(other.work_);
    env_ = std::move(other.env_);
    logins_ = std::move(other.logins_);
    active_profile_ = std::move(other.active_profile_);
  }
  return *this;
}

// Follows the same lookup as the child's environment: a non-empty TESSAVORIN_CONFIG_DIR, else
// HOME/.tessavorin, else the test's own home; relative values resolve against the work directory.
fs::path Cli::config_dir() const {
  if (auto dir = env("TESSAVORIN_CONFIG_DIR"); dir && !dir->empty()) return resolve(*dir);
  auto home = env("HOME");
  return resolve(home && !home->empty() ? fs::path(*home) : home_) / ".tessavorin";
}

void Cli::set_env(std::string name, std::string value) { env_[std::move(name)] = std::move(value); }

void Cli::unset_env(const std::string& name) { env_.erase(name); }

std::optional<std::string> Cli::env(const std::string& name) const {
  auto it = env_.find(name);
  if (it == env_.end()) return std::nullopt;
  return it->second;
}

// Precedence rises from defaults to env_ to changes, and a change without a value removes the
// name. E.g. defaults A=1, env_ A=2, change A unset: A is absent. Entries come out sorted by name
// because of the map.
std::vector<std::string> Cli::environment(const std::vector<EnvChange>& changes,
                                          const std::vector<EnvChange>& defaults) const {
  std::map<std::string, std::string> merged;
  auto apply = [&merged](const EnvChange& change) {
    if (change.second) {
      merged[change.first] = *change.second;
    } else {
      merged.erase(change.first);
    }
  };
  for (const auto& change : defaults) apply(change);
  for (const auto& [name, value] : env_) merged[name] = value;
  for (const auto& change : changes) apply(change);
  std::vector<std::string> entries;
  for (const auto& [name, value] : merged) entries.push_back(name + "=" + value);
  return entries;
}

RunResult Cli::run(std::vector<std::string> args, std::string stdin_data) const {
  RunOptions options;
  options.args = std::move(args);
  options.stdin_data = std::move(stdin_data);
  return run_with(options);
}

RunResult Cli::run_with(const RunOptions& options) const {
  RunResult result;
  const std::string program = options.program.value_or(program_path());
  const std::string what = detail::describe(program, options.args);

  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  auto close_all = [&] {
    for (int* fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1]}) close_fd(*fd);
  };
  // The stdin pipe is skipped when close_stdin is set and the stdout pipe when stdout is closed,
  // so those ends stay -1.
  if ((!options.close_stdin && !detail::make_pipe(in)) ||
      (options.stdout_mode != StdoutMode::closed && !detail::make_pipe(out)) ||
      !detail::make_pipe(err)) {
    close_all();
    return result;
  }
  // Closing the reading end before the spawn means the child's stdout writes find no reader.
  if (options.stdout_mode == StdoutMode::broken_pipe) close_fd(out[0]);

  detail::SpawnSpec launch;
  launch.program = program;
  launch.argv.push_back(program);
  launch.argv.insert(launch.argv.end(), options.args.begin(), options.args.end());
  launch.env = environment(options.env);
  launch.cwd = options.cwd ? resolve(*options.cwd) : work_;
  launch.fds = {in[0], out[1], err[1]};
  pid_t pid = detail::spawn(launch);
  // The parent drops the child's ends, so its reads see end of file once the child side closes;
  // otherwise the loop below would never end.
  close_fd(in[0]);
  close_fd(out[1]);
  close_fd(err[1]);
  if (pid < 0) {
    close_all();
    return result;
  }

  const auto deadline = steady_clock::now() + options.timeout;
  std::size_t written = 0;
  // Empty input is closed at once, so the child sees end of input instead of waiting on it.
  if (in[1] >= 0 && options.stdin_data.empty()) close_fd(in[1]);
  for (int fd : {in[1], out[0], err[0]}) {
    if (fd >= 0) detail::set_nonblocking(fd);
  }

  // Feed standard input and drain both outputs together, so that neither side can fill a pipe
  // and wait for the other.
  bool timed_out = false;
  while (in[1] >= 0 || out[0] >= 0 || err[0] >= 0) {
    auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
    if (left <= 0) {
      timed_out = true;
      break;
    }
    std::vector<pollfd> fds;
    if (in[1] >= 0) fds.push_back({in[1], POLLOUT, 0});
    if (out[0] >= 0) fds.push_back({out[0], POLLIN, 0});
    if (err[0] >= 0) fds.push_back({err[0], POLLIN, 0});
    // poll waits no longer than the time left; on EINTR every revents stays 0 and the loop just
    // rechecks the deadline.
    int ready = poll(fds.data(), fds.size(), static_cast<int>(left));
    if (ready < 0 && errno != EINTR) {
      ADD_FAILURE() << "poll: " << std::strerror(errno);
      timed_out = true;
      break;
    }
    for (const auto& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == in[1]) {
        // Writes are non-blocking and may be partial: `written` advances, and a full pipe gives
        // EAGAIN and waits for the next POLLOUT.
        ssize_t n = write(in[1], options.stdin_data.data() + written,
                          options.stdin_data.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        // A reader that went away (EPIPE) simply ends the input.
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == options.stdin_data.size()) {
          close_fd(in[1]);
        }
        continue;
      }
      // A hang-up without data makes read return 0, which closes that output.
      int& fd = p.fd == out[0] ? out[0] : err[0];
      std::string& sink = p.fd == out[0] ? result.out : result.err;
      char buf[65536];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        sink.append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        close_fd(fd);
      }
    }
  }
  close_all();

  int status = -1;
  // After a timeout the process tree is killed and reaped without further waiting; otherwise the
  // wait shares the same deadline, and a process still alive at it also counts as timed out.
  if (timed_out) {
    detail::kill_tree(pid);
    detail::wait_until(pid, steady_clock::now(), &status);
  } else {
    timed_out = !detail::wait_until(pid, deadline, &status);
  }
  result.status = status;
  if (timed_out) {
    ADD_FAILURE() << "timed out after " << options.timeout.count() << " ms and killed: " << what
                  << "\n"
                  << result;
  }
  return result;
}

// Standard input and error are passed as -1. Output is read until `awaited` appears, end of file,
// or 20 seconds; `first` keeps what had arrived then.
WatchedRun Cli::run_watching(std::vector<std::string> args, std::string_view awaited) const {
  WatchedRun run;
  int out[2];
  if (!detail::make_pipe(out)) return run;
  detail::SpawnSpec launch;
  launch.program = program_path();
  launch.argv.push_back(launch.program);
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.env = environment({});
  launch.cwd = work_;
  launch.fds = {-1, out[1], -1};
  const pid_t pid = detail::spawn(launch);
  close_fd(out[1]);
  if (pid < 0) {
    close_fd(out[0]);
    return run;
  }

  const auto deadline = steady_clock::now() + seconds(20);
  char buffer[4096];
  while (run.out.find(awaited) == std::string::npos && steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    // The 100 ms poll rechecks the deadline even while the program prints nothing.
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    run.out.append(buffer, static_cast<std::size_t>(n));
  }
  run.first = run.out;
  int status = 0;
  // A result of 0 means still running; a process that had exited is reaped here, and its status is
  // decoded below instead of waited for again.
  run.running_then = waitpid(pid, &status, WNOHANG) == 0;
  ssize_t n;
  // The descriptor is blocking, so this waits until the program and anything holding its stdout
  // close it.
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
    run.out.append(buffer, static_cast<std::size_t>(n));
  }
  close_fd(out[0]);
  if (!run.running_then) {
    run.status = detail::decode_wait_status(status);
  } else if (!detail::wait_until(pid, steady_clock::now() + seconds(20), &run.status)) {
    ADD_FAILURE() << "timed out and killed: " << detail::describe(launch.program, args);
  }
  return run;
}

fs::path Cli::resolve(const fs::path& path) const {
  // Relative paths are taken against the work directory, the child's default working directory.
  return path.is_absolute() ? path : work_ / path;
}

std::string Cli::read_file(const fs::path& path) const {
  std::ifstream in(resolve(path), std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << resolve(path);
    return {};
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Missing parent directories are created first; their errors are ignored, and a failure then shows
// up at open.
void Cli::write_file(const fs::path& path, std::string_view content, fs::perms perms) const {
  const fs::path target = resolve(path);
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // Created with its final permissions, so a secret is never readable by others for a moment.
  int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                static_cast<mode_t>(perms) & 0777);
  if (fd < 0) {
    ADD_FAILURE() << "cannot write " << target << ": " << std::strerror(errno);
    return;
  }
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ADD_FAILURE() << "cannot write " << target << ": " << std::strerror(errno);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // The mode given to open passes through the umask and is ignored for an existing file; fchmod
  // sets exactly the requested bits, including the special ones masked out above.
  fchmod(fd, static_cast<mode_t>(perms) & 07777);
  close(fd);
}

// logins_ keeps every profile given so far and each call rewrites both files whole, so two logins
// with different profiles leave both, the latest active; the same profile again replaces its
// entry.
void Cli::login(std::string base_url, std::string api_key, std::string profile,
                std::optional<std::string> workspace) {
  logins_[profile] = {std::move(base_url), std::move(workspace), std::move(api_key)};
  active_profile_ = profile;

  // The layout the program itself writes: key = value lines, profiles in name order, one empty
  // line before each table header that follows other lines.
  std::string config = "active_profile = " + toml_string(*active_profile_) + "\n";
  std::string credentials;
  for (const auto& [name, entry] : logins_) {
    config += "\n[profiles." + toml_key(name) + "]\n";
    config += "base_url = " + toml_string(entry.base_url) + "\n";
    if (entry.workspace) config += "workspace = " + toml_string(*entry.workspace) + "\n";
    // Credential tables are separated by one empty line, with none before the first.
    if (!credentials.empty()) credentials += "\n";
    credentials += "[profiles." + toml_key(name) + "]\n";
    credentials += "api_key = " + toml_string(entry.api_key) + "\n";
    credentials += "login_method = \"api_key\"\n";
  }
  write_file(config_file(), config);
  write_file(credentials_file(), credentials, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace tessavorin::testing

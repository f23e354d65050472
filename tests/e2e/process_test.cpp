// The process around the command: standard descriptors, closed pipes, exit statuses, and the
// log filter variable as the built program sees it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

enum class Stdout {
  Captured,    // a pipe the test reads
  Closed,      // descriptor 1 not open at all
  BrokenPipe,  // a pipe whose reader has already gone
};

struct Launch {
  std::vector<std::string> args;
  std::vector<std::string> env;  // NAME=value, on top of PATH
  Stdout out = Stdout::Captured;
  bool close_stdin = false;
};

struct Outcome {
  int status = -1;  // exit code, or 128 + signal
  std::string out;
  std::string err;
};

// Runs the built program with a clean environment and collects its output. Kept small and
// local to this file: it only has to cover the descriptor set-ups above.
Outcome run(const Launch& launch) {
  int out_pipe[2] = {-1, -1};
  int err_pipe[2];
  if (launch.out != Stdout::Closed && ::pipe(out_pipe) != 0) return {};
  if (::pipe(err_pipe) != 0) return {};
  if (launch.out == Stdout::BrokenPipe) {
    ::close(out_pipe[0]);
    out_pipe[0] = -1;
  }

  std::vector<std::string> args = {TESSAVORIN_BINARY};
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  env.insert(env.end(), launch.env.begin(), launch.env.end());
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid == 0) {
    // Two descriptors are placed by dup2 before anything is closed, so the closed one stays
    // free in the program.
    if (out_pipe[1] >= 0) ::dup2(out_pipe[1], STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      if (fd > STDERR_FILENO) ::close(fd);
    }
    if (launch.out == Stdout::Closed) ::close(STDOUT_FILENO);
    if (launch.close_stdin) ::close(STDIN_FILENO);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (out_pipe[1] >= 0) ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  Outcome outcome;
  std::vector<std::pair<int, std::string*>> open_fds;
  if (out_pipe[0] >= 0) open_fds.emplace_back(out_pipe[0], &outcome.out);
  open_fds.emplace_back(err_pipe[0], &outcome.err);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!open_fds.empty() && std::chrono::steady_clock::now() < deadline) {
    std::vector<pollfd> polls;
    for (auto& [fd, sink] : open_fds) polls.push_back({fd, POLLIN, 0});
    if (::poll(polls.data(), polls.size(), 1000) < 0) break;
    for (std::size_t i = polls.size(); i-- > 0;) {
      if (polls[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = ::read(polls[i].fd, buf, sizeof buf);
      if (n > 0) {
        open_fds[i].second->append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(polls[i].fd);
        open_fds.erase(open_fds.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  for (auto& [fd, sink] : open_fds) ::close(fd);
  if (!open_fds.empty()) ::kill(pid, SIGKILL);  // timed out

  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return outcome;
}

TEST(ProcessTest, StandardDescriptors) {
  struct Case {
    const char* name;
    Launch launch;
    int status;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"plain run", {{"version"}, {}}, 0, "v20261015\n", ""},
      // The output goes to the null device that takes descriptor 1's place.
      {"stdout closed", {{"version"}, {}, Stdout::Closed}, 0, "", ""},
      {"stdin closed", {{"version"}, {}, Stdout::Captured, true}, 0, "v20261015\n", ""},
      // The reader went away: the command fails quietly instead of dying of SIGPIPE.
      {"stdout pipe without reader", {{"version"}, {}, Stdout::BrokenPipe}, 1, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome got = run(c.launch);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.err, c.err);
  }
}

TEST(ProcessTest, BadLogDirectiveIsReportedAndSkipped) {
#if !__has_include("cli/src/dispatch.hpp")
  GTEST_SKIP() << "this build's cli_main does not install logging yet";
#endif
  Outcome got = run({{"version"}, {"TESSAVORIN_LOG=bogus=nope,info"}});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, "v20261015\n");
  EXPECT_TRUE(got.err.starts_with("ignoring `bogus=nope`: ")) << got.err;
  EXPECT_EQ(std::count(got.err.begin(), got.err.end(), '\n'), 1) << got.err;
}

}  // namespace

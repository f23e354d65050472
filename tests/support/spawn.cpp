/*
 * Starts child processes with fork and execve. spawn prepares argv, the environment and the
 * working directory before fork. The child then places its three standard descriptors, closes the
 * rest, sets up its session or process group, resets signal dispositions and the mask, and execs.
 * A close-on-exec report pipe carries errno back to the parent when any step in the child fails;
 * end of file with no data means exec succeeded. wait_until polls the child and kills its group at
 * the deadline, and decode_wait_status turns a raw status into the shell's form.
 */
#include "tests/support/spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tessavorin::testing::detail {
namespace {

// Moves a descriptor to 3 or above with close-on-exec set.
int move_high(int fd) {
  // F_DUPFD_CLOEXEC takes the lowest free descriptor from 3 up, which keeps it clear of 0, 1 and 2
  // even when the test process has one of those closed.
  int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  // errno is saved across close so the caller's message reports why the duplication failed.
  int saved = errno;
  close(fd);
  errno = saved;
  return high;
}

// Closes every descriptor from `from` upwards except `keep`. Only async-signal-safe calls: this
// runs in the child between fork and exec.
void close_from(int from, int keep, int limit) {
#if defined(__linux__) && defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
  // keep >= from always holds here: every descriptor of ours is numbered 3 or above.
  bool low_closed = keep == from ||
                    close_range(static_cast<unsigned>(from), static_cast<unsigned>(keep - 1), 0) == 0;
  // Two close_range calls cover the descriptors below and above `keep`; if either fails, the loop
  // below closes them one by one.
  if (low_closed && close_range(static_cast<unsigned>(keep + 1), ~0U, 0) == 0) return;
#endif
  for (int fd = from; fd < limit; ++fd) {
    if (fd != keep) close(fd);
  }
}

// _exit skips exit handlers and stdio flushing, which would otherwise act on state copied from the
// test process; status 127 is only seen when the parent reaps the child.
[[noreturn]] void child_fail(int report_fd) {
  int code = errno;
  ssize_t ignored = write(report_fd, &code, sizeof code);
  (void)ignored;
  _exit(127);
}

}  // namespace

bool make_pipe(int fds[2]) {
  int raw[2];
  if (pipe(raw) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return false;
  }
  // pipe takes the lowest free descriptors, which may be 0, 1 or 2, so both ends are moved high.
  fds[0] = move_high(raw[0]);
  fds[1] = move_high(raw[1]);
  if (fds[0] < 0 || fds[1] < 0) {
    ADD_FAILURE() << "fcntl(F_DUPFD_CLOEXEC): " << std::strerror(errno);
    if (fds[0] >= 0) close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
    return false;
  }
  return true;
}

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

pid_t spawn(const SpawnSpec& launch) {
  // Everything the child needs is prepared before fork: between fork and exec only
  // async-signal-safe calls are allowed, since the test process has other threads.
  std::vector<char*> argv;
  // The pointers refer to launch's strings, which outlive the fork and exec below.
  for (const auto& a : launch.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : launch.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const std::string cwd = launch.cwd.string();
  long open_max = sysconf(_SC_OPEN_MAX);
  // Caps the fallback close loop; a failed sysconf, which returns -1, also falls back to 65536.
  const int fd_limit = open_max > 0 && open_max < 65536 ? static_cast<int>(open_max) : 65536;

  int report[2];
  if (!make_pipe(report)) return -1;

  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    close(report[0]);
    close(report[1]);
    return -1;
  }
  if (pid == 0) {
    const int sources[3] = {launch.fds.in, launch.fds.out, launch.fds.err};
    // Copies made by dup2 do not carry close-on-exec, so they survive exec while the flagged
    // originals close.
    for (int target = 0; target < 3; ++target) {
      if (sources[target] < 0) {
        close(target);
      } else if (dup2(sources[target], target) < 0) {
        child_fail(report[1]);
      }
    }
    // report[1] stays open here and closes only at exec through its close-on-exec flag, which
    // gives the parent its end of file.
    close_from(3, report[1], fd_limit);
    if (launch.new_session) {
      if (setsid() < 0) child_fail(report[1]);
      // setsid leaves the child a session and group leader without a terminal; TIOCSCTTY then
      // makes its standard input the controlling terminal, and kill_tree can reach the group by
      // the child's pid.
      if (ioctl(STDIN_FILENO, TIOCSCTTY, 0) < 0) child_fail(report[1]);
    } else {
      setpgid(0, 0);
    }
    // Ignored signals stay ignored across exec, and the test process ignores SIGPIPE.
    for (int sig = 1; sig < 32; ++sig) {
      // Covers signals 1 to 31; SIGKILL and SIGSTOP cannot be changed.
      if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    // The signal mask is inherited across both fork and exec.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (chdir(cwd.c_str()) != 0) child_fail(report[1]);
    execve(launch.program.c_str(), argv.data(), envp.data());
    child_fail(report[1]);
  }

  // Both sides set the group so that it exists before either can kill it.
  if (!launch.new_session) setpgid(pid, pid);  // also done by the child; whichever runs first
  close(report[1]);
  int child_errno = 0;
  ssize_t n;
  do {
    // Blocks until the child reports an errno, or until report[1] closes at exec or exit.
    n = read(report[0], &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  // The failed child has exited with 127 and is reaped here, so no zombie is left.
  if (n > 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // argv[0] is left out, since describe starts with the program itself.
    std::vector<std::string> args(launch.argv.begin() + (launch.argv.empty() ? 0 : 1), launch.argv.end());
    ADD_FAILURE() << "cannot start " << describe(launch.program, args) << ": "
                  << std::strerror(child_errno);
    return -1;
  }
  return pid;
}

// exit(3) gives 3, death by SIGKILL (9) gives 137, and any other status gives -1.
int decode_wait_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

void kill_tree(pid_t pid) {
  // The group comes first, then the child itself, in case it does not lead its group yet.
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
}

bool wait_until(pid_t pid, std::chrono::steady_clock::time_point deadline, int* status) {
  int raw = 0;
  for (;;) {
    // With WNOHANG, waitpid returns 0 while the child still runs.
    pid_t r = waitpid(pid, &raw, WNOHANG);
    if (r == pid) {
      *status = decode_wait_status(raw);
      return true;
    }
    // An error other than EINTR, such as ECHILD for a child already reaped, counts as ended with
    // status -1.
    if (r < 0 && errno != EINTR) {
      *status = -1;
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill_tree(pid);
  // After SIGKILL the blocking wait returns soon and reaps the child.
  while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  *status = 128 + SIGKILL;
  return false;
}

std::string describe(const std::string& program, const std::vector<std::string>& args) {
  std::string text = program;
  for (const auto& a : args) text += " " + a;
  return text;
}

}  // namespace tessavorin::testing::detail

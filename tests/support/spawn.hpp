#pragma once
// Starting a child process with a chosen environment and standard streams; shared by the
// process runner and the pseudo-terminal session.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tessavorin::testing::detail {

// The descriptors the child gets as 0, 1 and 2; -1 leaves that descriptor closed in the child.
struct ChildFds {
  int in = -1;
  int out = -1;
  int err = -1;
};

struct SpawnSpec {
  std::string program;            // path of the executable (not searched in PATH)
  std::vector<std::string> argv;  // argv[0] included
  std::vector<std::string> env;   // NAME=VALUE entries, the child's whole environment
  std::filesystem::path cwd;
  ChildFds fds;
  // Start a new session whose controlling terminal is the child's standard input; otherwise
  // the child leads a new process group, so a timeout can kill it with its own children.
  bool new_session = false;
};

// Starts the child; returns its pid, or -1 after adding a test failure that says why.
pid_t spawn(const SpawnSpec& launch);

// A pipe whose two ends are close-on-exec and numbered 3 or above, so that they never collide
// with the standard descriptors in the child. Returns false after adding a test failure.
bool make_pipe(int fds[2]);

void set_nonblocking(int fd);

// Exit status as a shell reports it: the exit code, or 128 + the signal number.
int decode_wait_status(int status);

// Waits for the child until the deadline; on expiry kills its process group and the child,
// reaps it and returns false with *status set to 128 + SIGKILL.
bool wait_until(pid_t pid, std::chrono::steady_clock::time_point deadline, int* status);

void kill_tree(pid_t pid);

// "prog arg1 arg2", for failure messages.
std::string describe(const std::string& program, const std::vector<std::string>& args);

}  // namespace tessavorin::testing::detail

/*
 * Runs a program on a pseudo-terminal. The constructor opens an 80x24 terminal pair and a pipe,
 * then spawns the child in a new session with the terminal's slave side on standard input and
 * error and the pipe on standard output. A reader thread then polls the master side and the pipe,
 * appends to transcript_ and stdout_ under mutex_, and notifies changed_ after every pass.
 * wait_for and finish block on that condition variable. finish reaps the child, lets the reader
 * drain, then stops and joins it; the destructor kills a child that finish never reaped before
 * stopping the reader the same way.
 */
#include "tests/support/pty.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/support/spawn.hpp"

namespace tessavorin::testing {
using namespace std::chrono;

std::ostream& operator<<(std::ostream& os, const PtyResult& result) {
  return os << "status " << result.status << "\n--- stdout ---\n"
            << result.out << "\n--- terminal ---\n"
            << result.transcript << "\n---";
}

void PrintTo(const PtyResult& result, std::ostream* os) { *os << result; }

namespace {

RunOptions with_args(std::vector<std::string> args) {
  RunOptions options;
  options.args = std::move(args);
  return options;
}

}  // namespace

PtySession::PtySession(const Cli& cli, std::vector<std::string> args)
    : PtySession(cli, with_args(std::move(args))) {}

PtySession::PtySession(const Cli& cli, const RunOptions& options) : timeout_(options.timeout) {
  // These two settings are only checked, not honoured: the spawn below always puts the terminal on
  // standard input and error and a pipe on standard output.
  EXPECT_FALSE(options.close_stdin) << "a terminal session always has a terminal on stdin";
  EXPECT_EQ(options.stdout_mode, StdoutMode::capture) << "a terminal session captures stdout";
  const std::string program = options.program.value_or(program_path());
  what_ = detail::describe(program, options.args);

  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  int master = -1, slave = -1;
  // On each early return below, pid_ and master_ stay -1, so finish returns the default result and
  // send fails the test.
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return;
  }
  // Close-on-exec keeps the parent's copies out of the child; the child still gets the slave
  // through its copies on 0 and 2, which do not carry the flag.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  int out[2];
  if (!detail::make_pipe(out)) {
    close(master);
    close(slave);
    return;
  }

  detail::SpawnSpec launch;
  launch.program = program;
  launch.argv.push_back(program);
  launch.argv.insert(launch.argv.end(), options.args.begin(), options.args.end());
  // TERM is passed as a default, so the Cli's settings or options.env can override it.
  launch.env = cli.environment(options.env, {{"TERM", "xterm-256color"}});
  launch.cwd = options.cwd ? cli.resolve(*options.cwd) : cli.work_dir();
  // The program's own output goes to the pipe, apart from what it draws on the terminal.
  launch.fds = {slave, out[1], slave};
  // A new session lets spawn make the slave the child's controlling terminal.
  launch.new_session = true;
  pid_ = detail::spawn(launch);
  // The parent must drop its slave and write end: otherwise the master never reports EIO and the
  // pipe never ends, and the reader would only stop when told to.
  close(slave);
  close(out[1]);
  if (pid_ < 0) {
    close(master);
    close(out[0]);
    return;
  }
  master_ = master;
  out_ = out[0];
  // The reader starts only after master_ and out_ hold the descriptors it polls.
  reader_ = std::thread([this] { read_loop(); });
  if (!options.stdin_data.empty()) send(options.stdin_data);
}

PtySession::~PtySession() {
  if (pid_ > 0 && !finished_) {
    detail::kill_tree(pid_);
    int status = 0;
    // With a deadline of now, wait_until kills again and blocks in waitpid if its first check
    // misses the exit, so the child is always reaped here.
    detail::wait_until(pid_, steady_clock::now(), &status);
  }
  {
    std::lock_guard lock(mutex_);
    // The reader checks this flag once per pass, and each poll lasts at most 20 ms, so the join
    // returns promptly even if descendants still hold the terminal.
    stop_reader_ = true;
  }
  if (reader_.joinable()) reader_.join();
  if (master_ >= 0) close(master_);
  if (out_ >= 0) close(out_);
}

void PtySession::read_loop() {
  bool master_open = true, out_open = true;
  while (master_open || out_open) {
    {
      std::lock_guard lock(mutex_);
      if (stop_reader_) break;
    }
    // poll ignores a descriptor of -1, so a side that has ended drops out while the other is still
    // read.
    pollfd fds[2] = {{master_open ? master_ : -1, POLLIN, 0}, {out_open ? out_ : -1, POLLIN, 0}};
    if (poll(fds, 2, 20) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[16384];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // The terminal reports EIO once no process holds its other side any more.
        (i == 0 ? master_open : out_open) = false;
        continue;
      }
      std::lock_guard lock(mutex_);
      (i == 0 ? transcript_ : stdout_).append(buf, static_cast<std::size_t>(n));
    }
    // Notified even after a pass with no data; waiters recheck their own condition.
    changed_.notify_all();
  }
  {
    std::lock_guard lock(mutex_);
    // Lets wait_for and finish stop waiting as soon as no more output can arrive.
    reader_done_ = true;
  }
  changed_.notify_all();
}

void PtySession::send(std::string_view keys) {
  if (master_ < 0) {
    ADD_FAILURE() << "no terminal session to type into";
    return;
  }
  // write may take only part of the keys, so the loop continues from the unwritten rest.
  while (!keys.empty()) {
    ssize_t n = write(master_, keys.data(), keys.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ADD_FAILURE() << "typing on the terminal: " << std::strerror(errno);
      return;
    }
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool PtySession::wait_for(std::string_view text, Ms timeout) {
  std::unique_lock lock(mutex_);
  std::size_t found = std::string::npos;
  // The search starts at cursor_. For example, with the transcript "ab>cd>" and cursor_ 0,
  // wait_for(">") finds index 2 and sets cursor_ to 3; the next wait_for(">") then matches only
  // the second ">".
  bool seen = changed_.wait_for(lock, timeout, [&] {
    found = transcript_.find(text, cursor_);
    return found != std::string::npos || reader_done_;
  });
  // The predicate can also hold because the reader is done while the text is still missing, which
  // is reported below as a failure.
  if (seen && found != std::string::npos) {
    cursor_ = found + text.size();
    return true;
  }
  ADD_FAILURE() << "the terminal did not show \"" << text << "\" within " << timeout.count()
                << " ms" << (reader_done_ ? " (the program ended)" : "") << ": " << what_
                << "\n--- terminal after the previous match ---\n"
                << transcript_.substr(std::min(cursor_, transcript_.size())) << "\n---";
  return false;
}

std::string PtySession::transcript() const {
  std::lock_guard lock(mutex_);
  return transcript_;
}

std::string PtySession::out() const {
  std::lock_guard lock(mutex_);
  return stdout_;
}

PtyResult PtySession::finish() {
  // A repeated call returns the stored result; a failed spawn returns the default, with status -1.
  if (finished_ || pid_ < 0) return result_;
  finished_ = true;
  int status = -1;
  // On a timeout, wait_until has already killed and reaped the child, and status is 128 + SIGKILL.
  bool exited = detail::wait_until(pid_, steady_clock::now() + timeout_, &status);
  {
    // Whatever the program wrote before it ended is still in the pipes; give the reader a
    // moment to drain them.
    std::unique_lock lock(mutex_);
    // Descendants still holding the terminal can keep reader_done_ false; after 10 seconds the
    // stop flag ends the reader anyway.
    changed_.wait_for(lock, seconds(10), [&] { return reader_done_; });
    stop_reader_ = true;
  }
  reader_.join();
  std::lock_guard lock(mutex_);
  result_ = {status, stdout_, transcript_};
  if (!exited) {
    ADD_FAILURE() << "timed out after " << timeout_.count() << " ms and killed: " << what_ << "\n"
                  << result_;
  }
  return result_;
}

}  // namespace tessavorin::testing

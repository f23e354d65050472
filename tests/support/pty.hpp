#pragma once
// Runs a program with a pseudo-terminal as its controlling terminal on standard input and
// standard error (where prompts draw) and a separate pipe on standard output, so a test can
// type keys, watch the screen and still read the command's own output apart.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/process.hpp"

namespace tessavorin::testing {

struct PtyResult {
  int status = -1;  // exit code, or 128 + the signal that ended the process
  std::string out;         // standard output (the pipe)
  std::string transcript;  // everything drawn on the terminal, echoed keys included
};

std::ostream& operator<<(std::ostream& os, const PtyResult& result);
void PrintTo(const PtyResult& result, std::ostream* os);

namespace keys {
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kCtrlC = "\x03";
inline constexpr std::string_view kBackspace = "\x7f";
}  // namespace keys

class PtySession {
 public:
  // Starts the program in the Cli's sandbox and environment, with TERM=xterm-256color unless
  // the Cli or the options set TERM, on an 80x24 terminal. Of the options, args, env, cwd,
  // program and timeout (for finish) apply; stdin_data is typed at once; the other stream
  // settings must stay at their defaults.
  PtySession(const Cli& cli, std::vector<std::string> args);
  PtySession(const Cli& cli, const RunOptions& options);
  ~PtySession();  // kills the program if it still runs
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Types keys on the terminal.
  void send(std::string_view keys);
  // Waits until `text` appears in the transcript after the end of the previous match, so
  // successive waits follow the screen in order. On timeout fails the test and returns false.
  bool wait_for(std::string_view text, Ms timeout = Ms{10000});
  std::string transcript() const;
  std::string out() const;
  pid_t pid() const { return pid_; }

  // Waits for the program to end (killing it and failing the test after the run timeout) and
  // returns its status, standard output and the terminal transcript.
  PtyResult finish();

 private:
  void read_loop();

  pid_t pid_ = -1;
  int master_ = -1;
  int out_ = -1;
  std::string what_;
  Ms timeout_{30000};
  std::size_t cursor_ = 0;
  bool finished_ = false;
  PtyResult result_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string transcript_;
  std::string stdout_;
  bool reader_done_ = false;
  bool stop_reader_ = false;
  std::thread reader_;
};

}  // namespace tessavorin::testing

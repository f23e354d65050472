// Process entry: make the standard streams safe to use, run the command, report its error and
// turn the outcome into the exit status.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "cli_main.hpp"
#include "output/error_report.hpp"

namespace {

// A closed standard descriptor would be handed out by the next open(), so that results or
// prompts would land in whatever file the program opened first. Occupy it with /dev/null.
void ensure_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = ::open("/dev/null", O_RDWR);
    if (opened == -1) std::abort();  // running on would write into unrelated files
    if (opened != fd) {
      // Lower descriptors are open, so open() returns `fd` itself; this is only a fallback.
      if (::dup2(opened, fd) == -1) std::abort();
      ::close(opened);
    }
  }
}

// Flushes everything written to standard output; false when any write to it failed.
bool flush_standard_output() {
  std::cout.flush();
  bool ok = !std::cout.bad();
  if (std::fflush(stdout) != 0) ok = false;
  if (std::ferror(stdout)) ok = false;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  ensure_standard_descriptors();
  // A write into a closed pipe must fail with EPIPE, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);

  int status;
  auto result = tessavorin::cli_main(argc, argv);
  if (result) {
    status = *result;
  } else {
    tessavorin::write_error_report(result.error());
    status = 1;
  }
  // Output that could not be delivered (a reader that went away, a full disk) ends the command
  // as failed, quietly: the reader is gone, and a report would only add noise on stderr.
  if (!flush_standard_output()) status = 1;
  return status;
}

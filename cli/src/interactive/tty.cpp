#include "interactive/tty.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>

#include "interactive/widgets.hpp"

namespace tessavorin {

namespace {

constexpr std::string_view kShowCursor = "\x1b[?25h";

// The attributes the first prompt found, shared by the main thread and the interrupt watcher.
struct TerminalState {
  std::mutex mutex;
  std::optional<int> fd;  // the input the attributes belong to
  dev_t device = 0;
  termios attributes{};
};

TerminalState& terminal_state() {
  // Never destroyed: the watcher may still use it while the process exits.
  static auto* state = new TerminalState;
  return *state;
}

void write_ignoring_errors(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The write end of the pipe that wakes the watcher. Set before the handler is installed.
int g_wake_fd = -1;

extern "C" void wake_watcher(int) {
  int saved = errno;
  char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(g_wake_fd, &byte, 1);
  errno = saved;
}

void watch(int wake_read_fd) {
  for (;;) {
    char byte;
    ssize_t n = ::read(wake_read_fd, &byte, 1);
    if (n == 1) on_interrupt();
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

bool set_cloexec(int fd) { return ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0; }

// A detached thread that handles SIGINT outside of the signal handler, which only writes one
// byte into a pipe. Failing to set it up leaves Ctrl-C with its default effect.
void install_interrupt_watcher() {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return;
  if (!set_cloexec(pipe_fds[0]) || !set_cloexec(pipe_fds[1]) ||
      ::fcntl(pipe_fds[1], F_SETFL, O_NONBLOCK) != 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return;
  }
  try {
    std::thread(watch, pipe_fds[0]).detach();
  } catch (...) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return;
  }
  g_wake_fd = pipe_fds[1];
  struct sigaction action {};
  action.sa_handler = wake_watcher;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the main thread's interrupted calls carry on
  ::sigaction(SIGINT, &action, nullptr);
}

// Runs a widget between the terminal check and the restoration that every prompt shares.
template <class T, class Widget>
Result<T> run_prompt(const TerminalFds& fds, std::string_view context, Widget widget) {
  TRY(require_tty(fds));
  widgets::Outcome<T> outcome = widget();
  if (outcome) {
    restore_terminal(false, fds);
    return std::move(*outcome);
  }
  Error error("cancelled");
  if (outcome.error().interrupted) {
    restore_terminal(true, fds);
  } else {
    restore_terminal(false, fds);
    error = Error(std::move(outcome.error().message));
  }
  error.context(std::string(context));
  restore_terminal(false, fds);
  return std::unexpected(std::move(error));
}

}  // namespace

Result<void> require_tty(const TerminalFds& fds) {
  if (!::isatty(fds.input)) {
    return fail("interactive prompts require a TTY; pass flags for non-interactive use");
  }
  {
    TerminalState& state = terminal_state();
    std::lock_guard lock(state.mutex);
    // Saved once per terminal; the process only ever prompts on one, but tests use several.
    struct stat status {};
    dev_t device = ::fstat(fds.input, &status) == 0 ? status.st_rdev : 0;
    if (state.fd != fds.input || state.device != device) {
      termios attributes{};
      if (::tcgetattr(fds.input, &attributes) == 0) {
        state.fd = fds.input;
        state.device = device;
        state.attributes = attributes;
      }
    }
  }
  static std::once_flag watcher_installed;
  std::call_once(watcher_installed, install_interrupt_watcher);
  return {};
}

void restore_terminal(bool newline, const TerminalFds& fds) {
  {
    TerminalState& state = terminal_state();
    std::lock_guard lock(state.mutex);
    if (state.fd) ::tcsetattr(*state.fd, TCSAFLUSH, &state.attributes);
  }
  // Only terminals get the sequence: a redirected output must stay exactly what was printed.
  if (::isatty(fds.draw)) write_ignoring_errors(fds.draw, kShowCursor);
  if (::isatty(fds.output)) write_ignoring_errors(fds.output, kShowCursor);
  if (newline) write_ignoring_errors(fds.draw, "\n");
}

Result<std::size_t> prompt_select(std::string_view prompt, const std::vector<std::string>& items,
                                  const TerminalFds& fds) {
  return run_prompt<std::size_t>(fds, "select option",
                                 [&] { return widgets::select(fds.input, fds.draw, prompt, items); });
}

Result<std::string> prompt_text(std::string_view prompt, const TerminalFds& fds) {
  return run_prompt<std::string>(fds, "read input",
                                 [&] { return widgets::text(fds.input, fds.draw, prompt); });
}

Result<std::string> prompt_secret(std::string_view prompt, const TerminalFds& fds) {
  auto value = TRY(run_prompt<std::string>(
      fds, "read secret", [&] { return widgets::secret(fds.input, fds.draw, prompt); }));
  if (value.empty()) return fail("value must not be empty");
  return value;
}

void on_interrupt() {
  restore_terminal(true);
  ::_exit(130);
}

}  // namespace tessavorin

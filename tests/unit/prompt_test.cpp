// Terminal prompts driven through a pseudo-terminal: keys typed on the master side, the drawing
// read back from it.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "interactive/tty.hpp"

namespace tessavorin {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

class Pty {
 public:
  Pty() {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 24;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) master_ = slave_ = -1;
  }
  ~Pty() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return master_ >= 0; }
  int master() const { return master_; }
  int slave() const { return slave_; }

  // Everything drawn so far, waiting up to `limit` for `needle` to appear.
  std::string read_until(std::string_view needle, std::chrono::milliseconds limit = 20000ms) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (seen_.find(needle) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) break;
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      seen_.append(buffer, static_cast<std::size_t>(n));
    }
    return seen_;
  }
  const std::string& seen() const { return seen_; }
  // Whatever arrives within a short while.
  std::string drain() { return read_until("\x01never\x01", 200ms); }

  void type(std::string_view keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string seen_;
};

// Runs a prompt on another thread while the test types.
template <class F>
auto start(F f) {
  return std::async(std::launch::async, std::move(f));
}
// Waits for the prompt, reading what it draws meanwhile: restoring the terminal waits until
// its output has been read, as a terminal emulator would.
template <class T>
T finish(std::future<T>& running, Pty& pty) {
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (running.wait_for(0s) != std::future_status::ready) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "prompt did not finish; drawn so far: " << ::testing::PrintToString(pty.seen());
      std::abort();  // the prompt thread would block the test run forever
    }
    pty.read_until("\x01never\x01", 20ms);
  }
  return running.get();
}

termios attributes_of(int fd) {
  termios t{};
  EXPECT_EQ(::tcgetattr(fd, &t), 0);
  return t;
}

const std::vector<std::string> kItems = {"Global — https://g", "China — https://c",
                                         "Other (enter a URL)"};

TEST(PromptSelect, KeysMoveAndEnterChooses) {
  struct Case {
    const char* keys;
    std::size_t want;
  } cases[] = {
      {"\r", 0},
      {"\x1b[B\r", 1},
      {"jj\r", 2},
      {"k\r", 2},  // wraps to the last item
      {"\x1b[A\x1b[B\x1b[B\r", 1},
      {"\x1bOB\r", 1},
      {"x \x1b\r", 0},  // other keys are ignored
  };
  for (const auto& c : cases) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    TerminalFds fds{pty.slave(), pty.slave(), pty.slave()};
    auto running = start([&] { return prompt_select("Select the Tessavorin endpoint", kItems, fds); });
    pty.read_until("Other (enter a URL)");
    pty.type(c.keys);
    auto got = finish(running, pty);
    ASSERT_TRUE(got) << c.keys << ": " << got.error().message();
    EXPECT_EQ(*got, c.want) << c.keys;
    // The choice is reported after the prompt, and the cursor shown again.
    std::string drawn = pty.read_until(kItems[c.want] + "\x1b[0m\x1b[?25h");
    EXPECT_THAT(drawn, HasSubstr("Select the Tessavorin endpoint"));
    EXPECT_THAT(drawn, HasSubstr(kItems[c.want] + "\x1b[0m\x1b[?25h"));
  }
}

TEST(PromptText, LineEditing) {
  struct Case {
    const char* keys;
    const char* want;
  } cases[] = {
      {"https://x\r", "https://x"},
      {"\r  \r", "  "},  // an empty line is not accepted; spaces are left to the caller
      {"abc\x7f\x7fz\r", "az"},
      {"\xc3\xa9\x7f" "e\r", "e"},  // backspace removes a whole character
      {"abc\x15" "d\r", "d"},
      {"\xc3\xa9t\xc3\xa9\r", "\xc3\xa9t\xc3\xa9"},
  };
  for (const auto& c : cases) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    TerminalFds fds{pty.slave(), pty.slave(), pty.slave()};
    auto running = start([&] { return prompt_text("Base URL", fds); });
    pty.read_until("Base URL");
    pty.type(c.keys);
    auto got = finish(running, pty);
    ASSERT_TRUE(got) << c.keys << ": " << got.error().message();
    EXPECT_EQ(*got, c.want);
  }
}

TEST(PromptSecret, HiddenEntry) {
  struct Case {
    const char* keys;
    const char* want;
  } cases[] = {
      {"tsv_s3cret\r", "tsv_s3cret"},
      {"\r\rk\r", "k"},  // empty entries are not accepted
      {" k \r", " k "},  // returned untrimmed
      {"ab\x7f" "c\r", "ac"},
  };
  for (const auto& c : cases) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    TerminalFds fds{pty.slave(), pty.slave(), pty.slave()};
    auto running = start([&] { return prompt_secret("API key", fds); });
    pty.read_until("API key");
    // While the entry waits: nothing echoed, and Ctrl-C still raises the signal.
    termios during = attributes_of(pty.slave());
    EXPECT_EQ(during.c_lflag & ECHO, 0u);
    EXPECT_NE(during.c_lflag & ISIG, 0u);
    pty.type(c.keys);
    auto got = finish(running, pty);
    ASSERT_TRUE(got) << c.keys << ": " << got.error().message();
    EXPECT_EQ(*got, c.want);
    EXPECT_THAT(pty.drain(), Not(HasSubstr("s3cret")));
  }
}

TEST(PromptCancel, CtrlCInAChoiceOrLineCancels) {
  struct Case {
    const char* name;
    std::function<Result<std::string>(const TerminalFds&)> run;
    const char* context;
    const char* prompt;  // drawn only once the terminal reads single keys
  } cases[] = {
      {"select",
       [](const TerminalFds& fds) -> Result<std::string> {
         auto r = prompt_select("Pick", kItems, fds);
         if (!r) return std::unexpected(r.error());
         return std::to_string(*r);
       },
       "select option", "Pick"},
      {"text", [](const TerminalFds& fds) { return prompt_text("Base URL", fds); }, "read input",
       "Base URL"},
  };
  for (const auto& c : cases) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    TerminalFds fds{pty.slave(), pty.slave(), pty.slave()};
    termios before = attributes_of(pty.slave());
    auto running = start([&] { return c.run(fds); });
    pty.read_until(c.prompt);
    EXPECT_EQ(attributes_of(pty.slave()).c_lflag & ISIG, 0u) << c.name;  // Ctrl-C is a key here
    pty.type("ab\x03");
    auto got = finish(running, pty);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().chain(), (std::vector<std::string>{c.context, "cancelled"}));
    // Restored: the line discipline is back, and a newline ends the cancelled prompt.
    termios after = attributes_of(pty.slave());
    EXPECT_EQ(after.c_lflag, before.c_lflag) << c.name;
    EXPECT_THAT(pty.read_until("\x1b[?25h\r\n"), HasSubstr("\x1b[?25h\r\n")) << c.name;
  }
}

TEST(PromptTty, WithoutATerminalNothingIsDrawn) {
  int in[2], draw[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(draw), 0);
  TerminalFds fds{in[0], draw[1], draw[1]};
  const std::string kMessage =
      "interactive prompts require a TTY; pass flags for non-interactive use";
  EXPECT_EQ(require_tty(fds).error().chain(), std::vector<std::string>{kMessage});
  EXPECT_EQ(prompt_select("Pick", kItems, fds).error().chain(), std::vector<std::string>{kMessage});
  EXPECT_EQ(prompt_text("Base URL", fds).error().chain(), std::vector<std::string>{kMessage});
  EXPECT_EQ(prompt_secret("API key", fds).error().chain(), std::vector<std::string>{kMessage});
  ::close(draw[1]);
  char byte;
  EXPECT_EQ(::read(draw[0], &byte, 1), 0);  // not a byte was written
  ::close(draw[0]);
  ::close(in[0]);
  ::close(in[1]);
}

TEST(PromptTty, DrawStreamNotATerminal) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  int draw[2];
  ASSERT_EQ(::pipe(draw), 0);
  TerminalFds fds{pty.slave(), draw[1], draw[1]};
  EXPECT_EQ(prompt_text("Base URL", fds).error().chain(),
            (std::vector<std::string>{"read input", "not a terminal"}));
  ::close(draw[0]);
  ::close(draw[1]);
}

// The show-cursor sequence goes only to terminals: a redirected standard output stays exactly
// what the command printed.
TEST(PromptTty, ShowCursorOnlyOnTerminals) {
  Pty pty, output_pty;
  ASSERT_TRUE(pty.ok() && output_pty.ok());
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);

  for (int output : {::fileno(file), output_pty.slave()}) {
    TerminalFds fds{pty.slave(), pty.slave(), output};
    auto running = start([&] { return prompt_select("Pick", kItems, fds); });
    pty.read_until("Other (enter a URL)");
    pty.type("\r");
    ASSERT_TRUE(finish(running, pty));
  }
  EXPECT_EQ(std::ftell(file), 0L);
  EXPECT_THAT(output_pty.read_until("\x1b[?25h"), HasSubstr("\x1b[?25h"));
  std::fclose(file);
}

// Item texts come from the service (workspace names): control characters in them are drawn
// as replacement characters, never sent to the terminal.
TEST(PromptTty, ItemTextCannotDriveTheTerminal) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  TerminalFds fds{pty.slave(), pty.slave(), pty.slave()};
  std::vector<std::string> items = {"ws\x1b]0;pwned\x07", "second\xc2\x9b" "2J"};
  auto running = start([&] { return prompt_select("Pick", items, fds); });
  pty.read_until("2J");
  pty.type("j\r");
  ASSERT_EQ(finish(running, pty).value(), 1u);
  pty.read_until("\x1b[?25h");  // the prompt's last output
  std::string drawn = pty.drain();
  EXPECT_THAT(drawn, HasSubstr("ws\uFFFD]0;pwned\uFFFD"));
  EXPECT_THAT(drawn, HasSubstr("second\uFFFD" "2J"));
  EXPECT_THAT(drawn, Not(HasSubstr("\x1b]0;")));
  EXPECT_THAT(drawn, Not(HasSubstr("\xc2\x9b")));
}

TEST(PromptTty, RestoreReappliesTheFirstAttributes) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  TerminalFds fds{pty.slave(), pty.slave(), pty.slave()};
  termios first = attributes_of(pty.slave());
  ASSERT_TRUE(require_tty(fds));

  termios changed = first;
  changed.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &changed), 0);
  ASSERT_TRUE(require_tty(fds));  // a second check keeps the first attributes

  restore_terminal(true, fds);
  EXPECT_EQ(attributes_of(pty.slave()).c_lflag, first.c_lflag);
  pty.read_until("\x1b[?25h\x1b[?25h\r\n");
  EXPECT_EQ(pty.drain(), "\x1b[?25h\x1b[?25h\r\n");  // and nothing more
}

// The interrupt watcher ends the process; these run in a child process of their own.
class PromptInterrupt : public ::testing::Test {
 public:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

  // Makes the pty the child's controlling terminal, so that a typed Ctrl-C raises SIGINT.
  static void take_terminal(const Pty& pty) {
    if (!pty.ok() || ::setsid() < 0 || ::ioctl(pty.slave(), TIOCSCTTY, 0) != 0) ::_exit(3);
  }
  // Types `keys` once `needle` has been drawn.
  static std::thread typist(Pty& pty, std::string needle, std::string keys) {
    return std::thread([&pty, needle = std::move(needle), keys = std::move(keys)] {
      pty.read_until(needle);
      pty.type(keys);
    });
  }
};

// Child bodies: each ends the process itself.
[[noreturn]] void ctrl_c_during_hidden_entry() {
  Pty pty;
  PromptInterrupt::take_terminal(pty);
  TerminalFds fds{pty.slave(), pty.slave(), pty.slave()};
  auto keys = PromptInterrupt::typist(pty, "API key", "tsv\x03");
  auto got = prompt_secret("API key", fds);
  keys.join();
  ::_exit(got ? 4 : 5);  // must not be reached
}

[[noreturn]] void ctrl_c_after_a_prompt() {
  Pty pty;
  PromptInterrupt::take_terminal(pty);
  TerminalFds fds{pty.slave(), pty.slave(), pty.slave()};
  auto keys = PromptInterrupt::typist(pty, "Other (enter a URL)", "\r");
  auto got = prompt_select("Pick", kItems, fds);
  keys.join();
  if (!got) ::_exit(4);
  // Later work, such as a request, is interrupted: the watcher ends the process.
  std::raise(SIGINT);
  for (;;) ::pause();
}

[[noreturn]] void ctrl_c_in_a_choice() {
  Pty pty;
  PromptInterrupt::take_terminal(pty);
  TerminalFds fds{pty.slave(), pty.slave(), pty.slave()};
  auto keys = PromptInterrupt::typist(pty, "Other (enter a URL)", "\x03");
  auto got = prompt_select("Pick", kItems, fds);
  keys.join();
  ::_exit(!got && got.error().message() == "select option" ? 0 : 6);
}

TEST_F(PromptInterrupt, CtrlCDuringHiddenEntryExitsWith130) {
  EXPECT_EXIT(ctrl_c_during_hidden_entry(), ::testing::ExitedWithCode(130), "");
}

TEST_F(PromptInterrupt, CtrlCAfterAPromptExitsWith130) {
  EXPECT_EXIT(ctrl_c_after_a_prompt(), ::testing::ExitedWithCode(130), "^\n$");
}

TEST_F(PromptInterrupt, CtrlCInAChoiceStillOnlyCancels) {
  EXPECT_EXIT(ctrl_c_in_a_choice(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tessavorin

/*
 * Implements the prompt widgets on raw descriptors. KeyMode puts the input into byte-at-a-time,
 * no-echo mode for the widget's lifetime. KeyReader turns bytes into keys, including arrow-key
 * escape sequences. Frame redraws the prompt block in place by moving up over the rows it last
 * took. Each widget checks that the draw descriptor is a terminal, enters key mode, then loops
 * reading keys until Enter, Ctrl-C or a read or write error. Only Ctrl-C produces a Failure with
 * `interrupted` set.
 */
#include "interactive/widgets.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include <fmt/format.h>

namespace tessavorin::widgets {

namespace {

// The look of the prompts.
constexpr std::string_view kAsk = "\x1b[33m?\x1b[0m";
constexpr std::string_view kDone = "\x1b[32m✔\x1b[0m";
constexpr std::string_view kPointer = "\x1b[36m❯";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";

std::unexpected<Failure> failure(std::string message) {
  return std::unexpected(Failure{false, std::move(message)});
}
// Reads errno, so it must be called right after the failing call, before anything else can change
// errno.
std::unexpected<Failure> os_failure() { return failure(std::generic_category().message(errno)); }

// Text as it may be shown: control characters (which could move the cursor, change colours or
// retitle the window when they come from the service) are replaced.
std::string printable(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    // Bytes below 0x20 and DEL become U+FFFD. C1 controls U+0080 to U+009F are encoded as 0xC2
    // followed by 0x80 to 0x9F, so both bytes are replaced by one U+FFFD. All other bytes,
    // including the rest of multibyte characters, pass through.
    if (c < 0x20 || c == 0x7F) {
      out += "\uFFFD";
    } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
      out += "\uFFFD";  // C1 control
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

Outcome<void> write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_failure();
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Puts the input into key-at-a-time mode without echo for the widget's lifetime.
class KeyMode {
 public:
  // When tcgetattr fails, active_ stays false, the destructor restores nothing, and each widget
  // fails with the OS error.
  KeyMode(int fd, bool keep_interrupt_key) : fd_(fd) {
    if (::tcgetattr(fd, &original_) != 0) return;
    termios raw = original_;
    // ICANON off delivers each byte without waiting for Enter, and ECHO off keeps keys from being
    // shown. IXON off lets Ctrl-S and Ctrl-Q arrive as bytes. ICRNL turns Enter's carriage return
    // into '\n'.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON);
    raw.c_iflag |= ICRNL;
    if (keep_interrupt_key) {
      // Ctrl-C still raises the signal; the keys that would stop or dump the process with echo
      // off are disabled.
      raw.c_lflag |= ISIG;
      raw.c_cc[VQUIT] = _POSIX_VDISABLE;
      raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    } else {
      // With ISIG off, Ctrl-C arrives as byte 0x03, which KeyReader reports as Interrupt.
      raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    }
    // A read blocks until at least one byte is available, with no timeout.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = ::tcsetattr(fd, TCSANOW, &raw) == 0;
  }
  ~KeyMode() {
    if (active_) ::tcsetattr(fd_, TCSANOW, &original_);
  }
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;
  bool active() const { return active_; }

 private:
  int fd_;
  termios original_{};
  bool active_ = false;
};

enum class KeyKind { Char, Enter, Backspace, KillLine, Up, Down, Interrupt, Ignored };
struct Key {
  KeyKind kind = KeyKind::Ignored;
  char byte = 0;
};

// End of input is a failure, so a widget whose input closes ends instead of looping.
Outcome<char> read_byte(int fd) {
  for (;;) {
    char c;
    ssize_t n = ::read(fd, &c, 1);
    if (n == 1) return c;
    if (n == 0) return failure("unexpected end of input");
    if (errno != EINTR) return os_failure();
  }
}

// A poll error or timeout both count as nothing pending.
bool byte_pending(int fd, int wait_ms) {
  pollfd p{fd, POLLIN, 0};
  int n;
  do {
    n = ::poll(&p, 1, wait_ms);
  } while (n < 0 && errno == EINTR);
  return n > 0;
}

// Reads keys, decoding the escape sequences of the arrow keys.
class KeyReader {
 public:
  explicit KeyReader(int fd) : fd_(fd) {}

  Outcome<Key> next() {
    auto byte = take();
    if (!byte) return std::unexpected(byte.error());
    char c = *byte;
    switch (c) {
      // 0x03 is Ctrl-C and 0x15 is Ctrl-U. Bytes at or above 0x80 fall through as Char, so
      // multibyte characters are collected byte by byte.
      case 0x03: return Key{KeyKind::Interrupt};
      case '\r':
      case '\n': return Key{KeyKind::Enter};
      case 0x7F:
      case 0x08: return Key{KeyKind::Backspace};
      case 0x15: return Key{KeyKind::KillLine};
      case 0x1B: return escape_sequence();
      default:
        if (static_cast<unsigned char>(c) < 0x20) return Key{};
        return Key{KeyKind::Char, c};
    }
  }

 private:
  // Returns a byte held back by escape_sequence before reading new input.
  Outcome<char> take() {
    if (pending_) {
      char c = *pending_;
      pending_.reset();
      return c;
    }
    return read_byte(fd_);
  }

  // An escape sequence arrives at once; a lone Escape key is ignored, and a key that merely
  // follows it is read on its own.
  Outcome<Key> escape_sequence() {
    // The rest of a sequence is expected within 50 ms; with nothing pending the Escape is dropped.
    if (!byte_pending(fd_, 50)) return Key{};
    auto intro = read_byte(fd_);
    if (!intro) return std::unexpected(intro.error());
    // Arrow keys come as ESC [ or ESC O followed by a letter. Any other byte is kept in pending_,
    // so the next call returns it as its own key.
    if (*intro != '[' && *intro != 'O') {
      pending_ = *intro;
      return Key{};
    }
    // Parameter bytes are skipped up to the final byte in 0x40 to 0x7E. Only 'A' (up) and 'B'
    // (down) are used; other keys, such as left and right, are ignored.
    for (;;) {
      auto next = read_byte(fd_);
      if (!next) return std::unexpected(next.error());
      auto b = static_cast<unsigned char>(*next);
      if (b >= 0x40 && b <= 0x7E) {
        if (b == 'A') return Key{KeyKind::Up};
        if (b == 'B') return Key{KeyKind::Down};
        return Key{};
      }
    }
  }

  int fd_;
  std::optional<char> pending_;
};

// Removes one whole UTF-8 character: continuation bytes (10xxxxxx) first, then the lead byte. For
// example, "aé" (61 C3 A9) becomes "a".
void pop_char(std::string& s) {
  while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
  if (!s.empty()) s.pop_back();
}

// Redraws a block of lines in place, remembering how many screen rows the last block took.
class Frame {
 public:
  explicit Frame(int fd) : fd_(fd) {
    winsize size{};
    // columns_ stays 80 when the window size cannot be read or is zero.
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) columns_ = size.ws_col;
  }

  Outcome<void> draw(const std::vector<std::string>& lines) {
    std::string out = clear_sequence();
    // rows_ is recounted for the new block, so the next clear moves up exactly over it.
    rows_ = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) out += '\n';
      out += lines[i];
      rows_ += rows_of(lines[i]);
    }
    return write_all(fd_, out);
  }

  // Replaces the block with a final line and moves below it.
  Outcome<void> finish(std::string_view line) {
    std::string out = clear_sequence();
    rows_ = 0;
    out += line;
    out += '\n';
    return write_all(fd_, out);
  }

 private:
  std::string clear_sequence() const {
    std::string out = "\r";
    // The cursor is on the block's last row. "\r" and an upward move of rows_ - 1 reach the
    // block's start, and ESC[J clears from there down; for example, a 3-row block moves up 2.
    if (rows_ > 1) out += fmt::format("\x1b[{}A", rows_ - 1);
    out += "\x1b[J";
    return out;
  }

  // Rows a line takes on screen, escape sequences not counted.
  std::size_t rows_of(std::string_view line) const {
    // An escape is skipped through its 'm', which covers the colour sequences used here. Every
    // byte that is not a continuation byte counts as one column. The row count rounds up; for
    // example, 170 columns at width 80 gives 3 rows, and an empty line still takes 1.
    std::size_t width = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\x1b') {
        while (i < line.size() && line[i] != 'm') ++i;
        continue;
      }
      if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++width;
    }
    return width == 0 ? 1 : (width + columns_ - 1) / columns_;
  }

  int fd_;
  std::size_t columns_ = 80;
  std::size_t rows_ = 0;
};

std::string question(std::string_view prompt) {
  return fmt::format("{} \x1b[1m{}\x1b[0m \x1b[90m›\x1b[0m ", kAsk, printable(prompt));
}

// The prompt is made printable here but the value is not, so callers pass values already made
// printable.
std::string answer(std::string_view prompt, std::string_view value) {
  return fmt::format("{} \x1b[1m{}\x1b[0m \x1b[90m·\x1b[0m \x1b[32m{}\x1b[0m", kDone,
                     printable(prompt), value);
}

Outcome<void> check_draw_terminal(int draw) {
  if (!::isatty(draw)) return failure("not a terminal");
  return {};
}

// The interrupted flag tells callers that this failure was Ctrl-C rather than an error.
std::unexpected<Failure> interrupted() { return std::unexpected(Failure{true, "interrupted"}); }

}  // namespace

Outcome<std::size_t> select(int in, int draw, std::string_view prompt,
                            const std::vector<std::string>& items) {
  if (auto r = check_draw_terminal(draw); !r) return std::unexpected(r.error());
  // Refused here because the loop uses items.size() as a modulus and indexes items[selected].
  if (items.empty()) return failure("no items to select from");
  KeyMode mode(in, /*keep_interrupt_key=*/false);
  if (!mode.active()) return os_failure();
  // The cursor stays hidden until Enter, which appends kShowCursor to the final line.
  if (auto r = write_all(draw, kHideCursor); !r) return std::unexpected(r.error());

  Frame frame(draw);
  KeyReader keys(in);
  std::size_t selected = 0;
  for (;;) {
    std::vector<std::string> lines{question(prompt)};
    for (std::size_t i = 0; i < items.size(); ++i) {
      lines.push_back(i == selected ? fmt::format("{} {}\x1b[0m", kPointer, printable(items[i]))
                                    : "  " + printable(items[i]));
    }
    if (auto r = frame.draw(lines); !r) return std::unexpected(r.error());

    auto key = keys.next();
    if (!key) return std::unexpected(key.error());
    switch (key->kind) {
      case KeyKind::Interrupt: return interrupted();
      case KeyKind::Enter: {
        std::string shown = answer(prompt, printable(items[selected])) + std::string(kShowCursor);
        if (auto r = frame.finish(shown); !r) return std::unexpected(r.error());
        return selected;
      }
      // Up from the first item wraps to the last, and Down wraps through the modulus; 'k' and 'j'
      // do the same.
      case KeyKind::Up: selected = selected == 0 ? items.size() - 1 : selected - 1; break;
      case KeyKind::Down: selected = (selected + 1) % items.size(); break;
      case KeyKind::Char:
        if (key->byte == 'k') selected = selected == 0 ? items.size() - 1 : selected - 1;
        if (key->byte == 'j') selected = (selected + 1) % items.size();
        break;
      default: break;
    }
  }
}

Outcome<std::string> text(int in, int draw, std::string_view prompt) {
  if (auto r = check_draw_terminal(draw); !r) return std::unexpected(r.error());
  KeyMode mode(in, /*keep_interrupt_key=*/false);
  if (!mode.active()) return os_failure();

  Frame frame(draw);
  KeyReader keys(in);
  std::string line;
  for (;;) {
    // The whole line is redrawn after every key; only the shown copy is made printable.
    if (auto r = frame.draw({question(prompt) + printable(line)}); !r) {
      return std::unexpected(r.error());
    }
    auto key = keys.next();
    if (!key) return std::unexpected(key.error());
    switch (key->kind) {
      case KeyKind::Interrupt: return interrupted();
      case KeyKind::Enter:
        if (line.empty()) break;  // an empty line is not accepted
        if (auto r = frame.finish(answer(prompt, printable(line))); !r) {
          return std::unexpected(r.error());
        }
        return line;
      case KeyKind::Backspace: pop_char(line); break;
      case KeyKind::KillLine: line.clear(); break;
      // Bytes are stored raw, so the returned line holds exactly what was typed.
      case KeyKind::Char: line += key->byte; break;
      default: break;
    }
  }
}

Outcome<std::string> secret(int in, int draw, std::string_view prompt) {
  if (auto r = check_draw_terminal(draw); !r) return std::unexpected(r.error());
  // Ctrl-C raises SIGINT, which the interrupt watcher handles, instead of arriving as a byte.
  KeyMode mode(in, /*keep_interrupt_key=*/true);
  if (!mode.active()) return os_failure();

  Frame frame(draw);
  // Drawn once and never redrawn while typing, so the secret's length is not shown.
  if (auto r = frame.draw({question(prompt)}); !r) return std::unexpected(r.error());
  KeyReader keys(in);
  std::string value;
  for (;;) {
    auto key = keys.next();
    if (!key) return std::unexpected(key.error());
    switch (key->kind) {
      case KeyKind::Interrupt: return interrupted();  // only when the terminal sends it as a key
      case KeyKind::Enter:
        if (value.empty()) break;  // an empty entry is not accepted
        // A fixed mask is shown whatever the secret's length.
        if (auto r = frame.finish(answer(prompt, "********")); !r) {
          return std::unexpected(r.error());
        }
        return value;
      case KeyKind::Backspace: pop_char(value); break;
      case KeyKind::KillLine: value.clear(); break;
      case KeyKind::Char: value += key->byte; break;
      default: break;
    }
  }
}

}  // namespace tessavorin::widgets

#include "output/json_output.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "support/text.hpp"

namespace tessavorin {

namespace {

OsError os_error(int code) { return OsError{code, std::strerror(code)}; }

// Reads the descriptor to its end.
std::expected<std::string, OsError> read_all(int fd) {
  std::string out;
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return out;
    } else if (errno != EINTR) {
      return std::unexpected(os_error(errno));
    }
  }
}

}  // namespace

// The shortest text that reads back to the same double: the fewest significant digits, written
// as plain decimals from 1e-5 up to below 1e16 and with a bare exponent ("1e16", "1.5e-7")
// outside that range. The JSON library's own form pads the exponent ("1e+16", "1.5e-07").
std::string format_json_float(double value) {
  if (!std::isfinite(value)) return "null";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                 std::chars_format::scientific);
  if (ec != std::errc()) return fmt::format("{}", value);  // cannot happen: the buffer fits
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  std::string out;
  if (text.starts_with('-')) {
    out += '-';
    text.remove_prefix(1);
  }
  const std::size_t e_pos = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exp_text = text.substr(e_pos + 1);
  if (exp_text.starts_with('+')) exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

  const int length = static_cast<int>(digits.size());
  const int point = exponent + 1;  // digits before the decimal point
  if (point >= length && point <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(point - length), '0');
    out += ".0";
  } else if (point > 0 && point <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else if (point > -5 && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits.front();
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += fmt::format("e{}", point - 1);
  }
  return out;
}

namespace {

void append_pretty(std::string& out, const nlohmann::ordered_json& value, std::size_t depth) {
  constexpr std::size_t kIndent = 2;
  if (value.is_object() || value.is_array()) {
    const bool object = value.is_object();
    if (value.empty()) {
      out += object ? "{}" : "[]";
      return;
    }
    out += object ? "{\n" : "[\n";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!first) out += ",\n";
      first = false;
      out.append((depth + 1) * kIndent, ' ');
      if (object) {
        out += nlohmann::ordered_json(it.key()).dump(
            -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        out += ": ";
      }
      append_pretty(out, *it, depth + 1);
    }
    out += '\n';
    out.append(depth * kIndent, ' ');
    out += object ? '}' : ']';
  } else if (value.is_number_float()) {
    out += format_json_float(value.get<double>());
  } else {
    out += value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  }
}

}  // namespace

std::string format_json_pretty(const nlohmann::ordered_json& value) {
  std::string out;
  append_pretty(out, value, 0);
  return out;
}

Result<void> print_json_value(const nlohmann::ordered_json& value) {
  std::string text;
  try {
    text = format_json_pretty(value);
  } catch (const nlohmann::json::exception& e) {
    return fail(fmt::format("write JSON: {}", e.what()));
  }
  text += '\n';
  return write_stdout(text);
}

Result<void> write_stdout(std::string_view text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
    int err = errno;
    std::clearerr(stdout);
    return std::unexpected(
        Error(CoreError(core_error::Io{"write standard output", "<stdout>", os_error(err)})));
  }
  if (std::fflush(stdout) != 0) {
    int err = errno;
    std::clearerr(stdout);
    return std::unexpected(
        Error(CoreError(core_error::Io{"write standard output", "<stdout>", os_error(err)})));
  }
  return {};
}

namespace {

Result<std::string> checked_text(std::expected<std::string, OsError> content, std::string context) {
  if (!content) return std::unexpected(Error(content.error().text).context(std::move(context)));
  if (!text::is_valid_utf8(*content)) {
    return std::unexpected(Error("not valid UTF-8").context(std::move(context)));
  }
  return std::move(*content);
}

}  // namespace

Result<std::string> read_text_file_arg(std::string_view path, std::string_view what) {
  std::expected<std::string, OsError> content;
  std::string name(path);
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    content = std::unexpected(os_error(errno));
  } else {
    content = read_all(fd);
    ::close(fd);
  }
  return checked_text(std::move(content), fmt::format("read {} {}", what, path));
}

Result<std::string> read_text_arg(std::string_view path, std::string_view what) {
  if (path != "-") return read_text_file_arg(path, what);
  return checked_text(read_all(STDIN_FILENO), fmt::format("read {} from standard input", what));
}

}  // namespace tessavorin

/*
 * Renders JSON values in an indented form of its own and writes them to standard output, and reads
 * whole text arguments from a file or standard input. append_pretty walks objects and arrays
 * recursively, handing floating-point numbers to format_json_float and every other scalar, and
 * each object key, to the library's compact dump with invalid UTF-8 replaced. print_json_value
 * turns a library exception raised while rendering into an ordinary failure before anything is
 * written, then writes the text with write_stdout. Reading goes through read_all and then
 * checked_text, so an open failure, a read failure and invalid UTF-8 all come back under one "read
 * …" context.
 */
#include "output/json_output.hpp"

#include <cerrno>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "support/text.hpp"

namespace tessavorin {

namespace {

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
      return std::unexpected(OsError::from_errno(errno));
    }
  }
}

// The text read, if it was read and is valid UTF-8; else the failure under `context`.
Result<std::string> checked_text(std::expected<std::string, OsError> content,
                                 std::string context) {
  if (!content) return std::unexpected(Error(content.error().text).context(std::move(context)));
  if (!text::is_valid_utf8(*content)) {
    return std::unexpected(Error("not valid UTF-8").context(std::move(context)));
  }
  return std::move(*content);
}

}  // namespace

namespace {

void append_pretty(std::string& out, const nlohmann::ordered_json& value, std::size_t depth) {
  constexpr std::size_t kIndent = 2;
  if (value.is_object() || value.is_array()) {
    const bool object = value.is_object();
    // Empty containers print on one line, so an empty object never spans "{\n\n}".
    if (value.empty()) {
      out += object ? "{}" : "[]";
      return;
    }
    out += object ? "{\n" : "[\n";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!first) out += ",\n";
      first = false;
      // Each member sits one level deeper than its container: {"a":[1]} prints "{\n  \"a\": [\n
      // 1\n  ]\n}", the members at 2 and 4 spaces and the closing brackets at 2 and 0.
      out.append((depth + 1) * kIndent, ' ');
      if (object) {
        // The key is wrapped in a JSON string and dumped, so it gets the same escaping and U+FFFD
        // replacement as string values.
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

Result<void> print_result(CoreResult<nlohmann::ordered_json> result, std::string_view context) {
  return print_json_value(TRY(with_context(std::move(result), context)));
}

Result<void> write_stdout(std::string_view text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
    // errno is taken at once, before another call can change it; clearerr resets the stream's
    // error flag so it does not outlast this failure.
    int err = errno;
    std::clearerr(stdout);
    return std::unexpected(
        Error(CoreError(core_error::Io{"write standard output", "<stdout>",
                                       OsError::from_errno(err)})));
  }
  if (std::fflush(stdout) != 0) {
    int err = errno;
    std::clearerr(stdout);
    return std::unexpected(
        Error(CoreError(core_error::Io{"write standard output", "<stdout>",
                                       OsError::from_errno(err)})));
  }
  return {};
}

Result<std::string> read_text_file(std::string_view path, std::string_view what) {
  std::expected<std::string, OsError> content;
  std::string name(path);
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    content = std::unexpected(OsError::from_errno(errno));
  } else {
    // The descriptor is closed whether or not the read succeeded; a failed close is not reported.
    content = read_all(fd);
    ::close(fd);
  }
  return checked_text(std::move(content), fmt::format("read {} {}", what, path));
}

Result<std::string> read_text_arg(std::string_view path, std::string_view what) {
  // Only the exact text "-" means standard input; anything else, "./-" included, is read as a
  // path.
  if (path != "-") return read_text_file(path, what);
  return checked_text(read_all(STDIN_FILENO), fmt::format("read {} from standard input", what));
}

}  // namespace tessavorin

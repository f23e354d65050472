#pragma once
// The program's error type: a chain of context messages, outermost last added, optionally
// rooted in a CoreError of the service library.

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "support/core_error.hpp"

namespace tessavorin {

class Error {
 public:
  explicit Error(std::string message) { links_.push_back(std::move(message)); }
  // A library error becomes the innermost links: its message, then its causes, less a cause
  // that only repeats the link above it (the same text, or the text that link ends with after
  // ": ").
  Error(CoreError core);  // NOLINT: implicit so that TRY can pass CoreError results up

  // Adds an outer context message.
  Error& context(std::string message) & {
    links_.push_back(std::move(message));
    return *this;
  }
  Error&& context(std::string message) && {
    links_.push_back(std::move(message));
    return std::move(*this);
  }

  // The outermost message.
  const std::string& message() const { return links_.back(); }
  // Every message, outermost first.
  std::vector<std::string> chain() const { return {links_.rbegin(), links_.rend()}; }
  // The library error this chain started from, if any.
  const CoreError* core() const { return core_.get(); }

 private:
  std::vector<std::string> links_;  // innermost first
  std::shared_ptr<const CoreError> core_;
};

template <class T>
using Result = std::expected<T, Error>;
template <class T>
using CoreResult = std::expected<T, CoreError>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error(std::move(message)));
}
template <class... Args>
std::unexpected<Error> failf(fmt::format_string<Args...> format, Args&&... args) {
  return std::unexpected(Error(fmt::format(format, std::forward<Args>(args)...)));
}

// Adds a context message to a failed result (a Result or a CoreResult).
template <class T, class E>
Result<T> with_context(std::expected<T, E>&& result, std::string_view context) {
  if (result) {
    if constexpr (std::is_void_v<T>) {
      return {};
    } else {
      return std::move(*result);
    }
  }
  return std::unexpected(Error(std::move(result).error()).context(std::string(context)));
}

}  // namespace tessavorin

// Evaluates a Result/CoreResult expression; on failure returns its error from the enclosing
// function, otherwise yields the value.
#define TRY(...)                                                          \
  __extension__({                                                         \
    auto try_result_ = (__VA_ARGS__);                                     \
    if (!try_result_.has_value()) {                                       \
      return std::unexpected(std::move(try_result_).error());             \
    }                                                                     \
    std::move(try_result_).value();                                       \
  })

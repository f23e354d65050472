#pragma once
// The result of matching a command line: for every level of the walked branch, the values of
// the level's arguments by id, and the chosen subcommand with its own level.
//
// Reading an id that the level does not declare, or under a type other than the one its value
// parser stores, is a programming error: the program stops at once with a message that names
// the id (see `detail::mismatch`).

#include <any>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "args/model.hpp"

namespace tessavorin::args {

// A failure of the conversion of matches into command values. The message is one of the
// parser's texts ("the following required argument was not provided: {id}", ...); main formats
// it against the root command as a usage error (status 2).
struct ConversionError {
  std::string message;
};
template <class T>
using Converted = std::expected<T, ConversionError>;

ConversionError missing_argument(std::string_view id);
ConversionError missing_subcommand();
ConversionError unrecognized_subcommand(std::string_view name);

class Matches;

struct Subcommand {
  std::string_view name;  // canonical name (aliases resolved)
  const Matches& matches;
};

class Matches {
 public:
  // Where the values of an argument came from.
  enum class Source : std::uint8_t { Absent, CommandLine, Default, Inherited };

  struct Entry {
    const Arg* arg = nullptr;
    Source source = Source::Absent;
    std::uint32_t occurrences = 0;
    std::size_t first_word = 0;  // index of the first occurrence on the command line
    std::vector<std::any> values;
  };

  Matches() = default;
  Matches(Matches&&) noexcept = default;
  Matches& operator=(Matches&&) noexcept = default;

  // The value of a single-value argument, as its parser stored it; absent when neither given
  // nor defaulted. A present empty text is a value like any other.
  template <class T>
  std::optional<T> get(std::string_view id) const {
    const Entry& e = entry(id);
    if (e.values.empty()) return std::nullopt;
    return cast<T>(id, e.values.front());
  }
  // Every value of the argument in command-line order (duplicates kept); empty when absent.
  template <class T>
  std::vector<T> get_all(std::string_view id) const {
    const Entry& e = entry(id);
    std::vector<T> out;
    out.reserve(e.values.size());
    for (const auto& v : e.values) out.push_back(cast<T>(id, v));
    return out;
  }
  // Like `get`, failing with the missing-argument error when absent.
  template <class T>
  Converted<T> required(std::string_view id) const {
    auto v = get<T>(id);
    if (!v) return std::unexpected(missing_argument(id));
    return std::move(*v);
  }
  // A flag: given or not.
  bool flag(std::string_view id) const;
  // A counter: the number of occurrences, 0 when none.
  std::uint8_t count(std::string_view id) const;
  // Given on the command line, or present through a default.
  bool contains(std::string_view id) const;

  // The chosen subcommand, if any.
  std::optional<Subcommand> subcommand() const;
  Converted<Subcommand> required_subcommand() const;

  // --- building (the parser's side) ---
  Entry* find(std::string_view id);
  const Entry* find(std::string_view id) const;
  Entry& add(const Arg& arg);
  std::vector<Entry>& entries() { return entries_; }
  const std::vector<Entry>& entries() const { return entries_; }
  void set_subcommand(std::string_view name, std::unique_ptr<Matches> sub);
  Matches* subcommand_matches() { return sub_.get(); }

 private:
  const Entry& entry(std::string_view id) const;
  template <class T>
  static T cast(std::string_view id, const std::any& v) {
    if (const T* p = std::any_cast<T>(&v)) return *p;
    detail_mismatch(id, typeid(T), v.type());
  }
  [[noreturn]] static void detail_mismatch(std::string_view id, const std::type_info& wanted,
                                           const std::type_info& stored);

  std::vector<Entry> entries_;
  std::string_view sub_name_;
  std::unique_ptr<Matches> sub_;
};

}  // namespace tessavorin::args

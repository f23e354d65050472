#pragma once
// "Did you mean" for mistyped subcommands, options and allowed words.

#include <optional>
#include <span>
#include <string_view>

namespace tessavorin::args {

// Edit distance between two texts: insertions, deletions, substitutions and transpositions of
// adjacent bytes each cost one.
std::size_t edit_distance(std::string_view a, std::string_view b);

// The candidate nearest to `word`, when it is close enough to be a likely typo: at most one
// edit per three characters of the longer text (at least one edit allowed). Ties go to the
// earlier candidate.
std::optional<std::string_view> closest_match(std::string_view word,
                                              std::span<const std::string_view> candidates);

}  // namespace tessavorin::args

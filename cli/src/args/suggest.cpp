/*
 * Computes an edit distance that also counts adjacent swaps, and uses it to pick the likeliest
 * intended word for a typo. closest_match runs edit_distance once per candidate and replaces its
 * pick only on a strictly smaller distance.
 */
#include "args/suggest.hpp"

#include <algorithm>
#include <vector>

namespace tessavorin::args {

std::size_t edit_distance(std::string_view a, std::string_view b) {
  // Optimal string alignment over three rolling rows.
  const std::size_t n = b.size();
  // `before` keeps row i-2, which the transposition check reads; `prev` is row i-1 and `cur` the
  // row being filled.
  std::vector<std::size_t> before(n + 1), prev(n + 1), cur(n + 1);
  for (std::size_t j = 0; j <= n; ++j) prev[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (std::size_t j = 1; j <= n; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        cur[j] = std::min(cur[j], before[j - 2] + 1);
      }
    }
    before.swap(prev);
    // After both swaps `prev` holds the finished row and `before` the old `prev`. `cur` reuses
    // stale storage, which is safe because every cell is written before it is read.
    prev.swap(cur);
  }
  return prev[n];
}

std::optional<std::string_view> closest_match(std::string_view word,
                                              std::span<const std::string_view> candidates) {
  std::optional<std::string_view> best;
  std::size_t best_distance = 0;
  for (std::string_view c : candidates) {
    const std::size_t d = edit_distance(word, c);
    // Example: "stauts" against "status" has distance 1 (one swap), and the allowance is 6 / 3 =
    // 2, so it is offered. Two-letter words still get one edit.
    const std::size_t allowed = std::max<std::size_t>(1, std::max(word.size(), c.size()) / 3);
    // An exact match is skipped: it is no typo to suggest.
    if (d == 0 || d > allowed) continue;
    if (!best || d < best_distance) {
      best = c;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace tessavorin::args

#include "scene/Suggest.h"

#include <algorithm>
#include <cctype>

namespace {
// Names longer than this get no suggestion: nobody misspells them by hand,
// and comparing two long names costs the product of their lengths.
constexpr size_t kLongestSuggested = 256;

char Lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

// Optimal string alignment distance, case ignored, or more than `limit` when
// it exceeds the limit. Three rows of the table are all it needs, and names
// whose lengths differ by more than the limit are never compared, so a name
// of any length costs memory in proportion to the candidate only.
size_t EditDistance(std::string_view a, std::string_view b, size_t limit) {
  const size_t n = a.size(), m = b.size();
  if ((n > m ? n - m : m - n) > limit) return limit + 1;
  std::vector<size_t> before(m + 1), previous(m + 1), row(m + 1);
  for (size_t j = 0; j <= m; ++j) previous[j] = j;
  for (size_t i = 1; i <= n; ++i) {
    row[0] = i;
    size_t best = row[0];
    for (size_t j = 1; j <= m; ++j) {
      const size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
      row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1]))
        row[j] = std::min(row[j], before[j - 2] + 1);
      best = std::min(best, row[j]);
    }
    // No later row can come back under the smallest entry of this one but by a
    // swap, which reaches back one row more; two rows over the limit end it.
    if (best > limit && i > 1 && *std::min_element(previous.begin(), previous.end()) > limit)
      return limit + 1;
    std::swap(before, previous);
    std::swap(previous, row);
  }
  return previous[m];
}
}  // namespace

std::string ClosestName(std::string_view name, const std::vector<std::string>& candidates) {
  if (name.size() > kLongestSuggested) return {};
  const size_t allowed = std::max<size_t>(1, name.size() / 3);
  const std::string* best = nullptr;
  size_t bestDistance = allowed + 1;
  for (const std::string& c : candidates) {
    if (c.size() > kLongestSuggested) continue;
    const size_t d = EditDistance(name, c, bestDistance - 1);
    if (d < bestDistance) {
      bestDistance = d;
      best = &c;
    }
  }
  return best ? *best : std::string();
}

std::string ShortName(std::string_view name) {
  if (name.size() <= 80) return std::string(name);
  size_t cut = 60;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // whole characters
  return std::string(name.substr(0, cut)) + "... (" + std::to_string(name.size()) + " characters)";
}

std::string DidYouMean(std::string_view name, const std::vector<std::string>& candidates) {
  std::string best = ClosestName(name, candidates);
  return best.empty() ? std::string() : " — did you mean '" + best + "'?";
}

/*
 * Parses a frame list into distinct frame numbers in the order they were written. The text is cut
 * at commas, each item is trimmed and read as a number or a range, and whatever does not fit
 * throws with the item quoted.
 */
#include "FrameList.h"

#include <cctype>
#include <charconv>
#include <unordered_set>

#include "host/time.h"

namespace {


std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  size_t b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The first character must be a digit because from_chars would take a minus sign. Trailing text
// and values too large for an int are refused too; `item` serves only the message.
int Number(const std::string& s, const std::string& item) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0])) || ec != std::errc() ||
      end != s.data() + s.size())
    throw FrameListError("'" + item + "' is not a frame, a range like 1-100 or a stepped range like 1-100x2");
  return v;
}

}  // namespace

std::vector<int> ParseFrameList(const std::string& text) {
  std::vector<int> frames;
  std::unordered_set<int> seen;
  auto add = [&](int f) {
    if (seen.insert(f).second) frames.push_back(f);
  };
  if (Trim(text).empty()) throw FrameListError("the frame list is empty");
  size_t start = 0;
  // The test includes the end of the text so that a trailing comma is seen: "3," yields a last,
  // empty item and throws.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string item = Trim(text.substr(start, comma - start));
    start = comma + 1;
    if (item.empty()) throw FrameListError("the frame list '" + text + "' has an empty item");
    size_t dash = item.find('-');
    if (dash == std::string::npos) {
      add(Number(item, item));
      continue;
    }
    size_t x = item.find('x', dash);
    int first = Number(Trim(item.substr(0, dash)), item);
    int last = Number(Trim(item.substr(dash + 1, x == std::string::npos ? std::string::npos : x - dash - 1)), item);
    int step = x == std::string::npos ? 1 : Number(Trim(item.substr(x + 1)), item);
    if (last < first) throw FrameListError("the range '" + item + "' runs backwards");
    if (step < 1) throw FrameListError("the step of '" + item + "' must be at least 1");
    // A range holds (last - first) / step + 1 frames: 1-100x2 gives 99 / 2 + 1 = 50. Leaving out
    // the 1 and testing with >= refuses totals above the maximum, before the loop runs. Repeated
    // frames count here as well.
    if ((long long)(last - first) / step + frames.size() >= MAX_RENDER_FRAMES)
      throw FrameListError("the range '" + item + "' has too many frames");
    // The wide counter lets the last step go past INT_MAX without overflowing.
    for (long long f = first; f <= last; f += step) add(int(f));
  }
  return frames;
}

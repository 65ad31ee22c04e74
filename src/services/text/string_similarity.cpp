/*
 * Scores likeness by the longest common subsequence of two texts, counted in UTF-32 characters
 * rather than bytes. MetricLcsDistance takes the texts as they are. WeightedRatio cleans them
 * first, lets their length ratio choose between comparing whole texts and sliding the shorter
 * along the longer, then applies that measure to the texts and to their sorted words and keeps the
 * best weighted score.
 */
#include "services/text/string_similarity.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/unicode.h"

namespace zembrel::services {
namespace {

using Words = std::vector<std::string>;
using Measure = double (*)(std::u32string_view, std::u32string_view);

constexpr double kWordWeight = 0.95;
// A text this many times longer than the other is searched for the best stretch, at a lower weight.
constexpr double kPartialFrom = 1.5;
constexpr double kPartialWeight = 0.9;
constexpr double kFarLongerFrom = 8;
constexpr double kFarLongerWeight = 0.6;

// A single row of the table is enough: `diagonal` keeps the value up and to the left, which the
// write to `row[i]` would otherwise lose. "abcd" and "abd" give 3.
int LcsLength(std::u32string_view a, std::u32string_view b) {
  std::vector<int> row(b.size() + 1);
  for (const char32_t letter : a) {
    int diagonal = 0;
    for (size_t i = 1; i < row.size(); ++i) {
      const int length = letter == b[i - 1] ? diagonal + 1 : std::max(row[i], row[i - 1]);
      diagonal = std::exchange(row[i], length);
    }
  }
  return row.back();
}

// "abcd" and "abd" give 2 * 3 / 7, about 0.86. The test for empty texts keeps 0 / 0 out.
double Ratio(std::u32string_view a, std::u32string_view b) {
  return a.empty() || b.empty() ? 0 : 2.0 * LcsLength(a, b) / static_cast<double>(a.size() + b.size());
}

double PartialRatio(std::u32string_view shorter, std::u32string_view longer) {
  if (shorter.size() > longer.size()) std::swap(shorter, longer);
  double best = 0;
  for (size_t start = 0; start + shorter.size() <= longer.size(); ++start) {
    best = std::max(best, Ratio(shorter, longer.substr(start, shorter.size())));
  }
  return best;
}

// A mark becomes a space, so it parts words: "Rock-n-Roll" turns into "rock n roll".
std::string Simplified(std::string_view text) {
  std::u32string letters = ToUtf32(ToLower(text));
  std::ranges::replace_if(letters, [](char32_t c) { return !IsLetterOrDigit(c); }, U' ');
  return Trim(ToUtf8(letters));
}

// Sorted because the set operations on these lists require it.
Words SortedWords(const std::string& text) {
  Words words = Split(text, ' ', EmptyParts::Drop);
  std::ranges::sort(words);
  return words;
}

// The words of `common`, then the others of `all`.
std::u32string CommonFirst(Words common, const Words& all) {
  Words rest;
  std::ranges::set_difference(all, common, std::back_inserter(rest));
  common.insert(common.end(), rest.begin(), rest.end());
  return ToUtf32(Join(common, " "));
}

// Word order drops out: "red fox" and "fox red" score 1 here. So does a text whose words all occur
// in the other, since `shared` then equals `first` or `second`. With PartialRatio one shared word
// is enough, because `shared` begins both.
double WordRatio(const Words& a, const Words& b, Measure measure) {
  Words common;
  std::ranges::set_intersection(a, b, std::back_inserter(common));
  const std::u32string shared = CommonFirst(common, {});
  const std::u32string first = CommonFirst(common, a);
  const std::u32string second = CommonFirst(common, b);
  return std::max({measure(CommonFirst({}, a), CommonFirst({}, b)), measure(shared, first), measure(shared, second),
                   measure(first, second)});
}

}  // namespace

double MetricLcsDistance(std::string_view a, std::string_view b) {
  const std::u32string first = ToUtf32(a);
  const std::u32string second = ToUtf32(b);
  const size_t longer = std::max(first.size(), second.size());
  return longer == 0 ? 0 : 1 - LcsLength(first, second) / static_cast<double>(longer);
}

int WeightedRatio(std::string_view a, std::string_view b) {
  const std::string textA = Simplified(a);
  const std::string textB = Simplified(b);
  const std::u32string first = ToUtf32(textA);
  const std::u32string second = ToUtf32(textB);
  if (first.empty() || second.empty()) return 0;

  // The braces matter: the list form returns copies, while the two-argument form would leave
  // references to expired temporaries.
  const auto [shorter, longer] = std::minmax({first.size(), second.size()});
  const double lengthRatio = static_cast<double>(longer) / static_cast<double>(shorter);
  const bool isPartial = lengthRatio >= kPartialFrom;
  const Measure measure = isPartial ? PartialRatio : Ratio;
  const double weight = !isPartial ? 1 : lengthRatio > kFarLongerFrom ? kFarLongerWeight : kPartialWeight;
  const double byWords = kWordWeight * WordRatio(SortedWords(textA), SortedWords(textB), measure);
  const double best = std::max(Ratio(first, second), weight * std::max(measure(first, second), byWords));
  return static_cast<int>(std::lround(100 * best));
}

}  // namespace zembrel::services

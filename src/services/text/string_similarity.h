#pragma once

#include <string_view>

// How alike two names are, for searches that forgive typing mistakes.
namespace zembrel::services {

// 1 - (longest common subsequence / longer length): 0 for equal texts, 1 for texts with no character in common.
// Case counts.
double MetricLcsDistance(std::string_view a, std::string_view b);

// From 0 to 100: the best of the plain, the partial and the word-by-word similarity, the looser ones weighted down.
// Case and punctuation do not count.
int WeightedRatio(std::string_view a, std::string_view b);

}  // namespace zembrel::services

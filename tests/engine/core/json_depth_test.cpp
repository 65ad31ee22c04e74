/*
 * Checks that nesting is counted without brackets inside strings, that surplus closing brackets do
 * not count below zero, and that counting ends one level past the limit.
 */
#include "engine/core/json_depth.h"

#include <gtest/gtest.h>

#include <string>

namespace zembrel {
namespace {

TEST(JsonDepth, CountsNestingOutsideStringsAndStopsEarly) {
  const struct {
    std::string json;
    size_t depth;
  } cases[] = {
      {"1", 0},
      {R"({"a": [1, {"b": []}]})", 4},
      {R"({"a": "[[[{{{", "b": "\"[["})", 1},
      {"]]][[", 2},
      {std::string(1'000'000, '['), kMaxJsonDepth + 1},
  };
  for (const auto& [json, depth] : cases) EXPECT_EQ(JsonDepth(json), depth) << json.substr(0, 40);
  // Exactly the limit is still allowed.
  EXPECT_FALSE(NestsTooDeeply(std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']')));
  EXPECT_TRUE(NestsTooDeeply(std::string(kMaxJsonDepth + 1, '[')));
}

}  // namespace
}  // namespace zembrel

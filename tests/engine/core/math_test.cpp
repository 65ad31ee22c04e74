/*
 * Checks which texts are read as colours and which are refused.
 */
#include "engine/core/math.h"

#include <gtest/gtest.h>

namespace zembrel {
namespace {

TEST(Color, ParsesEveryHexFormAndRefusesTheRest) {
  // The short form doubles each digit, so f80 becomes ff8800.
  EXPECT_EQ(Color::Parse("#f80"), Color::FromRgb(0xff8800));
  EXPECT_EQ(Color::Parse("#2A1a5e"), Color::FromRgb(0x2a1a5e));
  EXPECT_EQ(Color::Parse("#00000080"), Color::FromBytes(0, 0, 0, 128));
  EXPECT_EQ(Color::Parse("#2a1a5e80")->ToHex(), "#2a1a5e");
  for (const char* bad : {"", "#", "2a1a5e", "#2a1a5", "#2a1a5g", "#-1-1-1"}) EXPECT_FALSE(Color::Parse(bad)) << bad;
}

}  // namespace
}  // namespace zembrel

/*
 * Checks text helpers on characters of one to four UTF-8 bytes, on malformed input and on letters
 * beyond ASCII.
 */
#include "engine/core/unicode.h"

#include <gmock/gmock.h>

namespace zembrel {
namespace {

using testing::ElementsAre;

TEST(Unicode, LimitsCountUtf16UnitsAndNeverCutACharacter) {
  EXPECT_EQ(Utf16Length("aя猫😀"), 5);
  // The emoji takes two units, so a limit of 4 would split it and drops it whole.
  const std::pair<int, const char*> cases[] = {{0, ""}, {2, "aя"}, {4, "aя猫"}, {5, "aя猫😀"}, {9, "aя猫😀"}};
  for (const auto& [units, expected] : cases) {
    EXPECT_EQ(TruncateUtf16("aя猫😀", units), expected);
  }
}

TEST(Unicode, MalformedTextBecomesReplacementCharacters) {
  EXPECT_EQ(ToUtf8(ToUtf16("aя猫😀")), "aя猫😀");
  // The last character lacks its third byte, and the two left become one replacement character.
  EXPECT_EQ(ToUtf32("a\xE7\x8C"), U"a\uFFFD");
  EXPECT_EQ(ToUtf8(char32_t{0xD800}), "\uFFFD");
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));
}

TEST(Unicode, CaseAndOrderWorkBeyondAscii) {
  EXPECT_TRUE(ContainsIgnoreCase("Большой КОТ", "кот"));
  // The final sigma must equal the ordinary one.
  EXPECT_TRUE(EqualsIgnoreCase("ΟΔΟΣ", "οδος"));
  EXPECT_LT(CompareCollated("Äpfel", "birne"), 0);
  EXPECT_LT(CompareCollated("birne", "Zoo"), 0);
}

TEST(Unicode, TrimsAndSplits) {
  EXPECT_EQ(Trim("\u3000 a b\n"), "a b");
  EXPECT_EQ(Trim(" \t"), "");
  EXPECT_THAT(Split("_a__b", '_'), ElementsAre("", "a", "", "b"));
  EXPECT_THAT(Split("_a__b", '_', EmptyParts::Drop), ElementsAre("a", "b"));
  EXPECT_EQ(ReplaceAll("aXXbXX", "XX", "X"), "aXbX");
}

}  // namespace
}  // namespace zembrel

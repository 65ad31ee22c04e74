/*
 * Checks how text written from the right is prepared for a display that draws from left to right.
 * Three layers are covered: the choice of joined letter forms, a reverser for configured ranges
 * that keeps tags in pairs, and the full conversion line by line with numbers, brackets, marks and
 * emoji. Expected strings are in the order of display, so the first letter read stands last.
 * Arabic letters come out as presentation forms, while Hebrew letters change only their place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "engine/core/errors.h"
#include "services/text/arabic_reverser.h"
#include "services/text/right_to_left.h"

namespace zembrel::services {
namespace {

// Ranges are hexadecimal and several may share an entry, parted by commas. Latin is listed but not
// enabled, so such runs keep their inner order.
constexpr auto kRanges = R"({"letters": {"Range": "0600-06FF,FB50-FDFF,FE70-FEFF", "Enable": "true"},
                             "latin": {"Range": "0041-007A", "Enable": "false"}})";

// A letter's form depends on both neighbours: three times U+0628 gives the initial, middle and
// final form. Lam and alef merge into one character, FEFB alone or FEFC after a joining letter.
// Alef and U+062F do not join onwards, so the letter after them starts afresh. Text ends at a null
// character, and what follows it is dropped.
TEST(ArabicShaper, ChoosesEachLettersFormByItsNeighbours) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"\u0628", u"\uFE8F"},
      {u"\u0628\u0627", u"\uFE91\uFE8E"},
      {u"\u0628\u0628\u0628", u"\uFE91\uFE92\uFE90"},
      {u"\u0644\u0627", u"\uFEFB"},
      {u"\u0628\u0644\u0627\u0628", u"\uFE91\uFEFC\uFE8F"},
      {u"\u062F\u0628 \u0628\u06281", u"\uFEA9\uFE8F \uFE91\uFE901"},
      {u"\u067E\u06CC", u"\uFB58\uFBFD"},
      {std::u16string(u"\u0628\0\u0628", 3), u"\uFE8F"},
  };
  for (const auto& [text, shaped] : cases) EXPECT_EQ(OrvikArabicInternals::Correct(text), shaped);
  // Digits are replaced only on request, and the two cases draw on different sets of digits.
  EXPECT_EQ(OrvikArabicInternals::Correct(u"2024", NumCase::ARABIC), u"\u0662\u0660\u0662\u0664");
  EXPECT_EQ(OrvikArabicInternals::Correct(u"7", NumCase::PERSIAN), u"\u06F7");
}

// Runs change places while each keeps its own direction: two letters, xy12 and a third letter come
// out as the third letter, xy12 and the two letters reversed. A pair of tags still opens before
// what it encloses, and neighbouring sprites move as one. Text without Arabic is returned as it
// is, even with an unclosed tag.
TEST(ArabicReverser, ReversesArabicAndKeepsOtherRunsAndTags) {
  const OrvikArabicReverser reverser(kRanges);
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"plain <b>text", "plain <b>text"},
      {"\u0627 \u062F xy12 \u0631", "\uFEAD xy12 \uFEA9 \uFE8D"},
      {"\u0627 <b><i>\u0628\u0627</i></b> \u062F", "\uFEA9 <b><i>\uFE8E\uFE91</i></b> \uFE8D"},
      {"\u0627 < \u062F", "\uFEA9 < \uFE8D"},
      {"<sprite name=a> \u0627 <sprite name=b>", "<sprite name=b> \uFE8D <sprite name=a>"},
      {"<sprite name=a><sprite name=b> \u0627 ##", "## \uFE8D <sprite name=a><sprite name=b>"},
  };
  for (const auto& [text, reversed] : cases) EXPECT_EQ(reverser.Reverse(text), reversed);
  EXPECT_EQ(reverser.CorrectString("12", 5), "12");
  // Once there is something to reverse, a tag without its end is an error; so is a range that is
  // not hexadecimal, already in the constructor.
  EXPECT_THROW(reverser.Reverse("<b>\u0627"), InvalidArgument);
  EXPECT_THROW(OrvikArabicReverser(R"({"a": {"Range": "06zz-06FF", "Enable": "true"}})"), InvalidArgument);
}

// Each line is ordered by itself, and one without letters from the right stays as it is. A vowel
// mark remains behind its letter when the letters turn round, and brackets still enclose the same
// words. In 3-12 the two numbers change places, but neither has its digits reversed.
TEST(RightToLeft, GivesDisplayOrderLineByLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"Mina (12)", "Mina (12)"},
      {"\u0628\u0627 Night Owls 12", "Night Owls 12 \uFE8E\uFE91"},
      {"\u0628\u0651\u0627\u064B", "\uFE8E\u064B\uFE91\u0651"},
      {"(\u0628\u0627)\n\u05D0\u05D1", "(\uFE8E\uFE91)\n\u05D1\u05D0"},
      {"\u0627 <color=#f00>\u0628\u0627</color> \u062F", "\uFEA9 <color=#f00>\uFE8E\uFE91</color> \uFE8D"},
      // A sign leads its number, as it is written; a dash between numbers stays between them.
      {"+60 \u062B", "\uFE99 +60"},
      {"\u0628\u0627: -5", "-5 :\uFE8E\uFE91"},
      {"\u0628\u0627 +1.5 \u062B", "\uFE99 +1.5 \uFE8E\uFE91"},
      {"\u0628\u0627 3-12", "12-3 \uFE8E\uFE91"},
      {"\u0628\u0627 A-1", "A-1 \uFE8E\uFE91"},
      {"\u05D0 -5%", "-5% \u05D0"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(ToRTLString(text), shown);
  // With a pattern as the second argument, only the part of the text that stands at {0} is
  // converted. The words around it keep their order from the left.
  EXPECT_EQ(ToRTLString("Soll نور gehen?", "Soll {0} gehen?"), "Soll " + ToRTLString("نور") + " gehen?");
  EXPECT_EQ(ToRTLString("Du: \u05D0\u05D1 +5 \u05D2", "Du: {0}"), "Du: \u05D2 +5 \u05D1\u05D0")
      << "the words keep their order around a signed number";
}

// A name written from the right may hold emoji made of several code points, which show as one only in their order.
TEST(RightToLeft, KeepsEachEmojiWholeInTextWrittenFromTheRight) {
  // Joiners, skin tones and variation selectors bind these sequences, and a flag is two letters in
  // a fixed order. Reversing the code points would break each into other signs.
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
  const std::string couple = "\U0001F469\U0001F3FD\u200D\u2764\uFE0F\u200D\U0001F468\U0001F3FB";
  const std::string flag = "\U0001F1E9\U0001F1EA";
  // An emoji moves as one piece, while its own code points keep their order. Between Latin words
  // it belongs to their run: Ada, the family and Bo stay in that order, to the left of the Hebrew
  // letter.
  const std::pair<std::string, std::string> cases[] = {
      {"\u05D0\u05D1 " + family, family + " \u05D1\u05D0"},
      {family + "\u05D0" + couple + flag, flag + couple + "\u05D0" + family},
      {"(\u05D0 " + flag + ")", "(" + flag + " \u05D0)"},
      {"\u05D0\u200F\U0001F600\u05D1", "\u05D1\U0001F600\u05D0"},
      {"\u0628\u0651\u0627 \U0001F600", "\U0001F600 \uFE8E\uFE91\u0651"},
      {"\u05D0 Ada " + family + " Bo", "Ada " + family + " Bo \u05D0"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(ToRTLString(text), shown) << text;
}

// Beside the emoji, such a name shows as any other does: each emoji, or character beyond the first 65536, stands where
// a single character of its own kind would, and the rest is as it would be without it.
TEST(RightToLeft, AnEmojiOrRareCharacterStandsWhereAPlainOneOfItsKindWould) {
  // Pairs each sequence with a single character that is expected to take the same place: a star
  // for most emoji, a Latin letter for a flag, and the plain sign for a keycap.
  const std::pair<std::string, std::string> characters[] = {
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", "\u2605"},
      {"\U0001F44D\U0001F3FD", "\u2605"},
      {"\U0001F3F3\uFE0F\u200D\U0001F308", "\u2605"},
      {"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", "\u2605"},
      {"\U0001F1F8\U0001F1E6", "x"},
      {"#\uFE0F\u20E3", "#"},
      {"\U00020000", "\u4E00"},
      {"\U0001D400", "A"},
  };
  const std::string texts[] = {
      "@",
      "@@ @",
      "\u0645\u062D\u0645\u062F @",
      "@ \u0645\u062D\u0645\u062F",
      "\u0645\u062D\u0645\u062F Ada 123 @ (\u0628) [x] {\u0628}",
      "(\u0628 @)",
      "(@)\u0628",
      "\u0628\u0651 @\u0301 \u0627",
      "\u0628 -12 @ +3.5% \u0627",
      "\u05D0 \u00AB\u05D1\u00BB <@> \u2264 \u0627",
      "\u0627 <b>@ \u0628</b> \u062F",
      "\u0628 \xFF\xED\xA0\x80 @",
      // Joiners and marks of direction are left out, as they are in a text without emoji.
      "\u0628\u200C\u0628 @",
      "\u0628\u061C\u0628 @",
      "\u0628\u200E\u0628 @ \u202B\u0627\u202C\u2067x\u2069",
  };
  // Fills each @ in the text. The search goes on from where the replacement begins, which ends
  // because no replacement contains an @.
  const auto put = [](std::string text, std::string_view character) {
    for (size_t at = text.find('@'); at != text.npos; at = text.find('@', at)) text.replace(at, 1, character);
    return text;
  };
  for (const std::string& text : texts) {
    for (const auto& [character, plain] : characters) {
      std::string shown = ToRTLString(put(text, character));
      // Swaps the sequence in the result for its plain partner, so that the two results can be
      // compared directly. A sequence that was torn apart is not found, and the comparison fails.
      for (size_t at = shown.find(character); at != shown.npos; at = shown.find(character, at + plain.size())) {
        shown.replace(at, character.size(), plain);
      }
      EXPECT_EQ(shown, ToRTLString(put(text, plain))) << put(text, character);
    }
  }
  const std::string family = characters[0].first;
  // The joiner between the two letters is dropped, while those within the family are kept.
  EXPECT_EQ(ToRTLString("\u0628\u200D\u0628 " + family), family + " " + ToRTLString("\u0628\u0628"));
}

// A peer's name may hold as many tags as a record of 128 KiB, which a label shows as they are typed.
TEST(RightToLeft, ThousandsOfTagsAreKeptAroundWhatTheyEncloseInAMoment) {
  // Begins with a Hebrew letter, so that the text counts as written from the right, and adds whole
  // pieces as long as they fit.
  const auto repeat = [](std::string_view piece, size_t bytes) {
    std::string text = "\u05D0";
    while (text.size() + piece.size() <= bytes) text += piece;
    return text;
  };
  // Tags in pairs, deeply nested tags and tags never closed. In the nested case 21844 tags open
  // but only 16383 close, as a closing tag is one byte longer.
  const std::string cases[] = {
      repeat("<b>\u05D1</b>", 128 * 1024),
      repeat("<b>", 64 * 1024) + repeat("</b>", 64 * 1024),
      repeat("<i>\u05D1<b>", 128 * 1024),
  };
  for (const std::string& text : cases) {
    const auto start = std::chrono::steady_clock::now();
    const std::string shown = ToRTLString(text);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // A generous limit for some 128 KiB, there to catch work that grows far faster than the text.
    EXPECT_LT(took.count(), 2) << text.substr(0, 20);
    // Sorted bytes must match, so nothing was lost, added or doubled, whatever the order. This
    // works because Hebrew letters are not reshaped.
    std::string sorted = text;
    std::string sortedShown = shown;
    std::ranges::sort(sorted);
    std::ranges::sort(sortedShown);
    EXPECT_EQ(sortedShown, sorted) << text.substr(0, 20);
  }
  // The order is checked on a short text: the parts are reversed, and each letter stays within its
  // own pair of tags.
  EXPECT_EQ(ToRTLString("\u05D0<b>\u05D1</b><b>\u05D2</b>"), "<b>\u05D2</b><b>\u05D1</b>\u05D0");
}

}  // namespace
}  // namespace zembrel::services

#include "engine/render/text/text_layout.h"

#include <algorithm>
#include <chrono>
#include <fstream>

#include "engine/core/unicode.h"
#include "engine/render/mesh.h"
#include "engine/render/text/font_face.h"
#include "engine/render/text/font_library.h"
#include "support/engine/engine_test.h"

namespace zembrel {
namespace {

using testing::ElementsAre;
using Lines = std::vector<std::string>;

class TextLayoutTest : public test::EngineTest {
 protected:
  // The characters of each line, from left to right.
  Lines Set(std::string_view text, const TextBox& box, TextOrder order = TextOrder::Display) {
    const StyledText styled = PlainText(text);
    shaped = Shape(styled, Shared<FontLibrary>(), "heavy", order);
    layout = LayOut(shaped, box);
    Lines lines;
    for (const TextLine& line : layout.lines) {
      std::u16string shown;
      for (const auto& [cluster, x] : line.clusters) {
        shown += cluster == &shaped.ellipsis ? u"…" : styled.text.substr(cluster->begin, cluster->end - cluster->begin);
      }
      lines.push_back(Trim(ToUtf8(shown)));
    }
    return lines;
  }

  float WidthOf(std::string_view text) {
    Set(text, {});
    return layout.bounds.size.x;
  }

  static TextBox Box(float width, float height = 0, TextOverflow overflow = TextOverflow::Overflow) {
    return {.rect = {{0, 0}, {width, height}}, .overflow = overflow};
  }

  ShapedText shaped;
  TextLayout layout;
};

TEST_F(TextLayoutTest, LinesBreakWhereTheScriptAllows) {
  const struct {
    std::string text;
    std::string widest;
    Lines lines;
  } cases[] = {
      {"one two three", "one two", {"one two", "three"}},
      {"a\n\nb\n", "a b", {"a", "", "b", ""}},
      {"mmmmm", "mm", {"mm", "mm", "m"}},
      {"今日は。晴れ", "今日は", {"今日", "は。晴", "れ"}},
      {"👨‍👩‍👧🇩🇪", "😀", {"👨‍👩‍👧", "🇩🇪"}},
      {"", "a", {""}},
  };
  for (const auto& [text, widest, lines] : cases) EXPECT_EQ(Set(text, Box(WidthOf(widest) + 1)), lines);
}

TEST_F(TextLayoutTest, RightToLeftTextReadsFromTheTopDownInEitherOrder) {
  const std::string typed = "אבג דהו זחט";
  const std::string display = "טחז והד גבא";
  EXPECT_THAT(Set(display, {}), ElementsAre(display));
  EXPECT_THAT(Set("12 " + display, {}), ElementsAre("12 " + display));
  EXPECT_THAT(Set("אבג +5", {}, TextOrder::Logical), ElementsAre("+5 גבא")) << "a sign leads its number";
  EXPECT_THAT(Set("ab אבג +5 דה", {}, TextOrder::Logical), ElementsAre("ab הד +5 גבא"));

  const TextBox box = Box(WidthOf("והד גבא") + 1);
  EXPECT_THAT(Set(display, box), ElementsAre("והד גבא", "טחז"));
  EXPECT_THAT(Set(typed, box, TextOrder::Logical), ElementsAre("והד גבא", "טחז"));
  EXPECT_GT(layout.CaretAt(0).min.x, layout.CaretAt(2).min.x);
  EXPECT_THAT(Set(display, Box(box.rect.size.x, 50, TextOverflow::Ellipsis)), ElementsAre(testing::StartsWith("…")));
}

TEST_F(TextLayoutTest, ShrinksBeforeItSplitsAWordAndCutsOnlyAtTheLeastSize) {
  const float width = WidthOf("Einstellungen");
  Set("Einstellungen", Box(width, 40, TextOverflow::Shrink));
  EXPECT_EQ(layout.size, 40);

  EXPECT_THAT(Set("Einstellungen", Box(width * 0.75f, 500, TextOverflow::Shrink)), ElementsAre("Einstellungen"));
  EXPECT_NEAR(layout.size, 30, 0.3f);

  EXPECT_THAT(Set("Einstellungen", Box(width * 0.3f, 30, TextOverflow::Shrink)), ElementsAre(testing::EndsWith("…")));
  EXPECT_EQ(layout.size, 20);
  EXPECT_TRUE(layout.truncated);
  EXPECT_LE(layout.bounds.size.x, width * 0.3f + 0.1f);
}

// A peer's name or text may hold as much as the service stores in a record: 128 KiB, of lines by the thousand.
TEST_F(TextLayoutTest, AHugeTextIsShapedAndCutToItsBoxInAMomentWhateverItsLines) {
  constexpr size_t kRecordBytes = 128 * 1024;
  const auto repeat = [&](std::string_view piece) {
    std::string text;
    while (text.size() + piece.size() <= kRecordBytes) text += piece;
    return text;
  };
  const struct {
    std::string text;
    TextOverflow overflow;
    size_t lines;
  } cases[] = {
      {repeat("\n"), TextOverflow::Ellipsis, 1},
      {repeat("\n"), TextOverflow::Shrink, 2},
      {repeat("a\n"), TextOverflow::Ellipsis, 1},
      {repeat("a\n"), TextOverflow::Shrink, 2},
      {repeat("a\n"), TextOverflow::Overflow, kRecordBytes / 2 + 1},
      {repeat("mm "), TextOverflow::Ellipsis, 1},
  };
  for (const auto& [text, overflow, lines] : cases) {
    const auto start = std::chrono::steady_clock::now();
    Set(text, Box(300, 60, overflow));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(layout.lines.size(), lines) << text.substr(0, 3);
    EXPECT_EQ(layout.truncated, overflow != TextOverflow::Overflow) << text.substr(0, 3);
    EXPECT_LT(took.count(), 2) << text.substr(0, 3) << " with overflow " << static_cast<int>(overflow);
  }
}

// Another player's name may hold a letter followed by a run of marks that no face draws, which no line can cut since
// they make one character with the letter.
TEST_F(TextLayoutTest, MarksThatTheFaceLacksTakeNoRoom) {
  std::string marked = "Z";
  for (int i = 0; i < 60; ++i) marked += "\u030D\u0310";
  EXPECT_FLOAT_EQ(WidthOf(marked), WidthOf("Z"));
  // Written from the right, the letter's glyph comes after its marks'.
  for (const std::string letter : {"\u0628", "\u05D0"}) {
    const float plain = WidthOf(letter);
    EXPECT_FLOAT_EQ(WidthOf(letter + "\u030D\u0310\u030D"), plain) << letter;
  }
  EXPECT_THAT(Set(marked + " ok", Box(WidthOf("Z ok") + 1)), ElementsAre(marked + " ok"));
  // A letter that no face has shows one box, with or without its marks, in either direction.
  for (const std::string letter : {"\U0010FFFD", "\u05FF"}) {
    const std::pair<std::string, long> cases[] = {
        {letter, 1}, {letter + "\u030D\u0310\u030D", 1}, {"a" + letter + letter + "\u030D", 2}};
    for (const auto& [text, boxes] : cases) {
      Set(text, {});
      EXPECT_EQ(std::ranges::count(shaped.glyphs, 0u, &ShapedGlyph::id), boxes) << text;
    }
  }
  Set("q", {});
  const size_t plain = shaped.glyphs.size();
  Set("q\u0301", {});
  EXPECT_EQ(shaped.glyphs.size(), plain + 1) << "a mark that the face draws stays";
}

// Likewise a letter followed by a run of marks that each take room: being one character, it gives way to the ellipsis
// whole. A character of a few units stays, though it is wider than its box.
TEST_F(TextLayoutTest, ACharacterMadeLongByItsMarksGivesWayToTheEllipsis) {
  std::string marked = "\u0915";
  for (int i = 0; i < 40; ++i) marked += "\u093E";
  const TextBox box = Box(WidthOf("WW"), 50, TextOverflow::Ellipsis);
  EXPECT_THAT(Set(marked, box), ElementsAre("…"));
  EXPECT_THAT(Set("ab " + marked, box), ElementsAre(testing::EndsWith("…")));
  EXPECT_THAT(Set("W", Box(WidthOf("W") / 2, 50, TextOverflow::Ellipsis)), ElementsAre("W"));
  EXPECT_THAT(
      Set("👨‍👩‍👧‍👦", Box(WidthOf("👨‍👩‍👧‍👦") / 2, 50, TextOverflow::Ellipsis)),
      ElementsAre("👨‍👩‍👧‍👦"));
}

// So it does too in a text that wraps and may spill out of its box below, as a chat text does: one joined run of emoji,
// with no place to break it, would otherwise run out at the side. Words beside it keep their lines, a family of emoji
// wider than its box stays whole, and a line that does not wrap, or that is being edited, still spills.
TEST_F(TextLayoutTest, ACharacterLongerThanAWrappedLineGivesWayToTheEllipsis) {
  std::string joined;
  for (int i = 0; i < 40; ++i) joined += "👨‍";
  joined += "👨";
  const float width = WidthOf("hi ok");
  EXPECT_THAT(Set("hi " + joined + " ok", Box(width)), ElementsAre("hi", "…", "ok"));
  EXPECT_LE(layout.bounds.size.x, width);
  EXPECT_TRUE(layout.truncated);
  EXPECT_THAT(Set(joined + "ok", Box(width)), ElementsAre("…", "ok"));
  EXPECT_THAT(Set("👨‍👩‍👧‍👦", Box(WidthOf("👨‍👩‍👧‍👦") / 2)),
              ElementsAre("👨‍👩‍👧‍👦"));
  TextBox oneLine = Box(width);
  oneLine.wrap = false;
  EXPECT_THAT(Set(joined, oneLine), ElementsAre(joined));
  // A field being edited keeps it, so that its caret finds every offset of the text.
  TextBox edited = Box(width);
  edited.keepsEveryCharacter = true;
  EXPECT_THAT(Set(joined, edited, TextOrder::Logical), ElementsAre(joined));
}

TEST_F(TextLayoutTest, EveryCaretPositionIsFoundAgainFromItsPlace) {
  const std::string text = "fit me\n\nin two";
  Set(text, Box(WidthOf("fit m")), TextOrder::Logical);
  for (int offset = 0; offset <= static_cast<int>(text.size()); ++offset) {
    EXPECT_EQ(layout.OffsetAt(layout.CaretAt(offset).Center()), offset);
  }
}

TEST_F(TextLayoutTest, EveryScriptFindsAFaceAndEmojiAColourOne) {
  for (const char* text : {"Größe", "Уровень", "设置语言", "ひらがな", "한국어", "مرحبا", "ไทย", "ᏣᎳᎩ"}) {
    Set(text, {}, TextOrder::Logical);
    EXPECT_TRUE(std::ranges::all_of(shaped.glyphs, &ShapedGlyph::id)) << text;
  }
  for (const char* emoji : {"😀", "❤️", "👍🏽", "1️⃣"}) {
    Set(emoji, {});
    EXPECT_TRUE(shaped.glyphs.front().face->IsColor()) << emoji;
  }
}

TEST(Markup, KnownTagsGoAndAnythingElseIsText) {
  const std::pair<std::string, std::string> cases[] = {
      {"<B>a</b><br><link=\"x\"><u>b</u></link></color>", "a\nb"},
      {"1 < 2 <3 <x> <", "1 < 2 <3 <x> <"},
      {"<color=oops><size=0><size=9999>", "<color=oops><size=0><size=9999>"},
      {"<noparse><b>open", "<b>open"},
      {"<b>" + EscapeMarkup("</noparse><i><") + "</b>", "</noparse><i><"},
  };
  for (const auto& [source, shown] : cases) EXPECT_EQ(ToUtf8(ParseMarkup(source, 40).text), shown);

  const StyledText styled =
      ParseMarkup("<color=#f00><size=20>a<color=#00f>b</color></size>c<sprite name=\"coin\">", 40);
  const auto at = [&](int index) { return styled.styles[styled.styleAt[index]]; };
  EXPECT_EQ(at(1).color, Color::FromRgb(0x0000ff));
  EXPECT_EQ(at(1).scale, 0.5f);
  EXPECT_EQ(at(2).color, Color::FromRgb(0xff0000));
  EXPECT_EQ(at(2).scale, 1);
  EXPECT_EQ(at(3).sprite, "coin");
}

// What this process has of the file in memory, through any map of it.
int ResidentKibibytesOf(const std::filesystem::path& file) {
  std::ifstream maps("/proc/self/smaps");
  int kibibytes = 0;
  bool isOfFile = false;
  for (std::string line; std::getline(maps, line);) {
    if (line.ends_with(file.string())) isOfFile = true;
    if (line.starts_with("Rss:") && isOfFile) kibibytes += std::stoi(line.substr(4));
    if (line.starts_with("VmFlags:")) isOfFile = false;
  }
  return kibibytes;
}

TEST(FontFace, ReadingOutlinesLeavesNoneOfTheFileInMemory) {
  const std::optional<InstalledFont> font = InstalledFonts().Find(U'设');
  ASSERT_TRUE(font);
  const int before = ResidentKibibytesOf(font->file);
  FontFace face(font->file, font->index);
  int outlined = 0;
  for (unsigned glyph = 1; glyph < 40'000; glyph += 97) outlined += face.Outline(glyph, 72).empty() ? 0 : 1;
  EXPECT_GT(outlined, 300);
  EXPECT_LT(ResidentKibibytesOf(font->file) - before, 64);
}

TEST(DistanceField, OverlappingContoursLeaveNoSeam) {
  std::vector<OutlineSegment> outline;
  for (const Rect& box : {Rect{{2, 2}, {20, 20}}, Rect{{12, 2}, {20, 20}}}) {
    const Quad quad = Quad::FromRect(box);
    for (int i = 0; i < 4; ++i) outline.push_back({quad.corners[i].position, quad.corners[(i + 1) % 4].position});
  }
  const std::vector<uint8_t> field = BuildDistanceField(outline, 34, 24);
  EXPECT_GT(field[12 * 34 + 12], 220);
  EXPECT_NEAR(field[12 * 34 + 1] + field[12 * 34 + 2], 255, 1);
}

}  // namespace
}  // namespace zembrel

#include <fmt/format.h>

#include "engine/canvas/canvas.h"
#include "engine/canvas/text.h"
#include "engine/render/text/font_library.h"
#include "engine/view/pass.h"
#include "support/engine/engine_test.h"

namespace zembrel {
namespace {

class LabelGlyphsTest : public test::EngineTest {
 protected:
  static void SetLanguage(const std::string& code) {
    Shared<TextLanguage>().Set(code, [](const std::string& key) { return key; });
  }
  static size_t Built() { return Shared<FontLibrary>().Atlas().Count(); }

  // How many glyphs the atlas gains while the label shows the text.
  size_t BuiltToShow(Text& label, const std::string& text) {
    const size_t before = Built();
    label.SetText(text);
    Frames();
    BuildFrame();
    return Built() - before;
  }

  Ref<Canvas> screen = Canvas::Create();
};

TEST_F(LabelGlyphsTest, ALabelBuildsTheGlyphsOfItsCharactersBeforeItShowsThem) {
  const struct {
    std::string language;
    std::string font;
    std::string characters;
    std::vector<std::string> texts;
    std::string undeclared;  // shows that the frame does build what was not declared
  } cases[] = {
      {"EN", "heavy", "0123456789:", {"4:09", "10:00", ":9876543210"}, "a"},
      {"DE", "bold", "0123456789.,", {"1.250", "0,5", ",.9876543210"}, "ä"},
      {"AR", "heavy", "٠١٢٣٤٥٦٧٨٩:", {"٤:٠٩", "٩٨٧٦٥٤٣٢١٠"}, "ب"},
      // Han characters come from another face in Chinese.
      {"ZH", "heavy", "0123456789日", {"3日", "日9876543210"}, "月"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    SetLanguage(c.language);
    const size_t before = Built();
    const std::string xml =
        fmt::format(R"(<Text font="{}" characters="{}" text="" size="900 200"/>)", c.font, c.characters);
    const Ref<Text> label = Build(xml, screen->GetObject())->Get<Text>();
    EXPECT_GT(Built(), before);
    for (const std::string& text : c.texts) EXPECT_EQ(BuiltToShow(*label, text), 0u) << text;
    EXPECT_GT(BuiltToShow(*label, c.undeclared), 0u);
  }
}

TEST_F(LabelGlyphsTest, AHiddenLabelIsPreparedByItsScreenAndAgainForANewLanguage) {
  const Ref<Object> panel = Build(R"(<Object name="Panel" anchor="fill">
      <Object name="Later" anchor="fill" active="false">
        <Text name="Count" characters="0123456789日" text="" size="900 200"/>
      </Object>
    </Object>)",
                                  screen->GetObject());
  const Ref<Text> label = panel->GetInChildren<Text>(Inactive::Include);
  const size_t before = Built();
  PrepareGlyphs(*panel);
  const size_t prepared = Built();
  EXPECT_GT(prepared, before);

  panel->Child(0)->SetActive(true);
  EXPECT_EQ(BuiltToShow(*label, "12日"), 0u);
  EXPECT_EQ(Built(), prepared);
  SetLanguage("ZH");
  EXPECT_EQ(BuiltToShow(*label, "日3"), 0u);
}

// A screen's template is prepared before its texts are given, as they are once it opens. Arabic letters join, so a
// text is shaped whole, as the label will draw it, and not a letter at a time.
TEST_F(LabelGlyphsTest, ALabelPreparedForATextShowsItWithoutBuildingAndKeepsItsOwnTextMeanwhile) {
  const struct {
    std::string language;
    std::string text;
  } cases[] = {{"EN", "Well done!"}, {"AR", "أحسنت!"}, {"ZH", "干得好！"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    SetLanguage(c.language);
    const Ref<Text> label = Build(R"(<Text text="x" size="900 200"/>)", screen->GetObject())->Get<Text>();
    const size_t before = Built();
    label->PrepareGlyphsFor(c.text);
    EXPECT_GT(Built(), before);
    EXPECT_EQ(label->GetText(), "x");
    EXPECT_EQ(BuiltToShow(*label, c.text), 0u);
  }
}

}  // namespace
}  // namespace zembrel

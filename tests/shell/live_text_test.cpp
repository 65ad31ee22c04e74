/*
 * Shows labels through ShowTr, switches the language and reads them again. The dictionary is a
 * small one that makes its tables in code and takes a frame to load, so each switch needs some
 * frames before the labels are read.
 */
#include "shell/localization/live_text.h"
#include "engine/async/wait.h"
#include "support/engine/engine_test.h"

namespace zembrel::shell {
namespace {

class TwoLanguages : public services::LocalizationDictionary {
  Task<std::string> LoadLanguageAsync(std::string language, Progress, CancellationToken) override {
    co_await NextFrame();
    // The language's name serves as the loaded content, and Deserialize picks the table by it:
    // "EN" has one of its own, and every other name shares the second.
    co_return language;
  }
  Table Deserialize(const std::string& content) const override {
    if (content == "EN") return {{"points", "Points: {0}"}};
    return {{"points", "{0} points"}};
  }
};
ZEMBREL_COMPONENT(TwoLanguages);

class LiveTexts : public test::EngineTest {
 protected:
  void SetUp() override {
    const Ref<services::LocalizationDictionary> dictionary = Build("<TwoLanguages/>")->Get<TwoLanguages>();
    // The dictionary is loaded before Localization gets it.
    Await(dictionary->LoadAsync());
    services::Localization::Instance().SetDictionary(dictionary);
  }
  void Choose(const char* language) {
    services::Localization::Instance().SetLanguage(language);
    Frames(3);
  }
};

TEST_F(LiveTexts, AFilledInTextFollowsTheLanguageUntilItIsWrittenOver) {
  const auto labels = Build(R"(<Canvas><Text name="Kept"/><Text name="Replaced"/></Canvas>)");
  ShowTr(*labels->Find("Kept")->Get<Text>(), "points", 3);
  ShowTr(*labels->Find("Replaced")->Get<Text>(), "points", 1);
  ShowTr(*labels->Find("Replaced")->Get<Text>(), "points", 2);
  Choose("FR");
  EXPECT_EQ(TextOf("Kept"), "3 points");
  EXPECT_EQ(TextOf("Replaced"), "2 points") << "the later arguments hold";

  // A direct SetText ends the label's tie to its key, so the next switch leaves it alone.
  labels->Find("Replaced")->Get<Text>()->SetText("typed");
  Choose("EN");
  EXPECT_EQ(TextOf("Kept"), "Points: 3");
  EXPECT_EQ(TextOf("Replaced"), "typed");
}

}  // namespace
}  // namespace zembrel::shell

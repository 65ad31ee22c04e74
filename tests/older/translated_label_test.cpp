/*
 * Switches labels between the English of their template and a translation by way of the shared
 * useSelfOnly flag, and reads the text back by path. The fake language puts "fr:" before the key,
 * so an expected text shows both that translation took place and which key was used. The flag is
 * shared state, so each test sets it before building a screen.
 */
#include "engine/canvas/text.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "services/roads/start_scene.h"
#include "support/engine/engine_test.h"

namespace zembrel::older {
namespace {

class TranslatedLabels : public test::EngineTest {
 protected:
  TranslatedLabels() {
    Shared<TextLanguage>().Set("FR", [](const std::string& key) { return "fr:" + key; });
  }
  std::string Shown(const Ref<Object>& screen, const std::string& path) {
    return screen->Find(path)->Get<Text>()->GetText();
  }
};

TEST_F(TranslatedLabels, AloneTheTemplatesEnglishUnderTheCurrentBuildTheKeysTextInThePlayersLanguage) {
  for (const bool alone : {true, false}) {
    Shared<roads::StartScene>().useSelfOnly = alone;
    // The three labels differ in where the text lives: at the path in label, on the component's
    // own object when no label is given, and untouched when there is no key.
    const Ref<Object> screen = Build(R"(
      <Object name="Result">
        <older.TranslatedLabel key="resultScore" label="Card/Title"/>
        <Object name="Card"><Text name="Title" text="Score"/></Object>
        <Text name="Label" text="Continue"><older.TranslatedLabel key="continue"/></Text>
        <Text name="Plain" text="Left alone"><older.TranslatedLabel/></Text>
      </Object>)");
    EXPECT_EQ(Shown(screen, "Card/Title"), alone ? "Score" : "fr:resultScore");
    EXPECT_EQ(Shown(screen, "Label"), alone ? "Continue" : "fr:continue");
    EXPECT_EQ(Shown(screen, "Plain"), "Left alone") << "a label without a key keeps its text";
    screen->DestroyNow();
  }
}

TEST_F(TranslatedLabels, ThePlayScreensOwnWordsFollowThePlayersLanguageUnderTheCurrentBuild) {
  const struct {
    std::string path, english, key;
  } labels[] = {{"Revive/Title", "Keep going?", "olderKeepGoing"},
                {"Revive/Reason", "No space left", "playNoSpaceLeft"},
                {"NoSpaceLeft/Label", "No space left", "playNoSpaceLeft"},
                {"NewRecord/AnimEffectPanelGameNewRecordText", "New record!", "playNewRecord"},
                {"AdventureWin/WellDone", "Well done!", "resultWellDone"}};
  for (const bool alone : {true, false}) {
    Shared<roads::StartScene>().useSelfOnly = alone;
    const Ref<Object> screen = Build("<older.PanelGame/>");
    for (const auto& l : labels) {
      // Each label takes its words when it is first shown.
      for (Ref<Object> shown = screen->Find(l.path); shown && shown != screen; shown = shown->Parent()) {
        // Climbs from the label to the screen, because an object under an inactive parent is not
        // shown. For Revive/Title this turns on Title, then Revive.
        shown->SetActive(true);
      }
      EXPECT_EQ(Shown(screen, l.path), alone ? l.english : "fr:" + l.key) << l.path;
    }
    screen->DestroyNow();
  }
}

TEST_F(TranslatedLabels, AKeyWithoutItsLabelIsAnError) {
  Shared<roads::StartScene>().useSelfOnly = false;
  Build(R"(<Object name="Result"><older.TranslatedLabel key="continue" label="Missing"/></Object>)");
  // Build itself returns normally and the error lands in the log. ElementsAre also rules out a
  // second one.
  EXPECT_THAT(TakeLog(LogLevel::Unhandled), testing::ElementsAre(testing::HasSubstr("no label \"Missing\"")));
}

}  // namespace
}  // namespace zembrel::older

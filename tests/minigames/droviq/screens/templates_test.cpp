#include "engine/canvas/camera.h"
#include "engine/canvas/text.h"
#include "minigames/droviq/screens/offers.h"
#include "screens_fixture.h"

namespace zembrel::minigames::droviq {
namespace {

using ScreenTemplates = test::DroviqScreens;

// Under an inactive parent no hook runs, so a panel needs neither its argument nor a running level.
TEST_F(ScreenTemplates, EachOneInstantiatesAndNamesOnlyTextsThatExist) {
  const auto& texts = *Service<DroviqGameManager>()->ld;
  const Ref<Object> shelf = Object::Create("Shelf");
  shelf->SetActive(false);
  int count = 0;
  for (const std::string& name : Shared<Templates>().Names()) {
    if (!name.starts_with("droviq.")) continue;
    ++count;
    try {
      for (const Ref<Text>& label : Instantiate(name, shelf)->GetAllInChildren<Text>(Inactive::Include)) {
        const std::string key = label->TextKey();
        EXPECT_TRUE(key.empty() || texts.ContainsKey(key) ||
                    services::Localization::Instance().Dictionary()->ContainsKey(key))
            << name << ": " << label->GetObject().Path() << " shows the unknown text @" << key;
      }
    } catch (const std::exception& error) {
      ADD_FAILURE() << name << ": " << error.what();
    }
  }
  EXPECT_GT(count, 20);
}

// Whether or not the streak's area shows, Play stands as far below what is above it: no empty band is left.
TEST_F(ScreenTemplates, TheBoosterChoiceClosesUpOverAHiddenStreak) {
  const auto gapAbovePlay = [&](int level, int winStreak) {
    Open<BoosterSelectParameter>("BoosterSelectPanel", {.level = level, .winStreak = winStreak});
    Wait(1);
    Object& window = *Stack().TopPanel()->GetObject().FindDeep("Window");
    const Object& streak = *window.FindDeep("Streak");
    const Rect above = ScreenRect(streak.IsActiveInHierarchy() ? streak : *window.FindDeep("Boosters"));
    const Rect play = ScreenRect(*window.FindDeep("Play"));
    Await(Stack().Pop(1));
    Settle();
    return std::max(play.min.y - above.Max().y, above.min.y - play.Max().y);
  };
  const float withStreak = gapAbovePlay(17, 2);
  EXPECT_GT(withStreak, 0);
  for (const auto [level, winStreak] : {std::pair{0, 0}, {17, 0}, {0, 2}}) {
    EXPECT_NEAR(gapAbovePlay(level, winStreak), withStreak, withStreak / 2) << level << " " << winStreak;
  }
}

}  // namespace
}  // namespace zembrel::minigames::droviq

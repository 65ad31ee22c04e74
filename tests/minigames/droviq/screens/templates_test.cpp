#include "engine/canvas/camera.h"
#include "engine/canvas/text.h"
#include "minigames/droviq/screens/offers.h"
#include "minigames/droviq/screens/screen_kit.h"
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

class DifficultyBadges : public test::DroviqScreens, public testing::WithParamInterface<std::string> {
 protected:
  DifficultyBadges() : DroviqScreens(GetParam()) {}
};

// A hard level's badge and a super-hard one's hold their word whole, beside their picture and inside their pill, on the
// home under the level and on the booster choice, however long the language's word is.
TEST_P(DifficultyBadges, HoldTheirWordWholeBesideTheirPicture) {
  const auto look = [&](const std::string& panel, const std::string& badges) {
    Object& shown = Stack().TopPanel()->GetObject();
    for (const char* badge : {"Hard", "ExtraHard"}) {
      const Ref<Object> pill = shown.FindDeep(badges)->Find(badge);
      pill->SetActive(true);
      Frames(2);
      const Ref<Text> label = pill->Find("Label")->Get<Text>();
      const std::string where = fmt::format("{} {} \"{}\"", panel, badge, label->GetText());
      EXPECT_FALSE(label->Layout().truncated) << where << " is cut short";
      EXPECT_GE(label->Layout().size, 34) << where << " is drawn too small to read";
      const Rect ink = LocalToScreen(label->GetObject()).Bounds(label->Layout().bounds);
      EXPECT_LE(ink.Max().x, ScreenRect(*pill).Max().x) << where << " runs out of its pill";
      if (const Ref<Object> icon = pill->Find("Icon")) {
        EXPECT_GE(ink.min.x, ScreenRect(*icon).Max().x) << where << " runs over its picture";
      } else {
        ADD_FAILURE() << where << ": the picture is drawn into the pill, where the word may run over it";
      }
      // On the home the badge hangs under the level's number, clear of its digits' foot, outline and shadow.
      if (const Ref<Object> number = pill->Parent()->Find("Number")) {
        const Ref<Text> digits = number->Get<Text>();
        const TextEffects effects = digits->Effects();
        const float foot = digits->Layout().lines.front().baseline - effects.outline + std::min(0.f, effects.shadow.y);
        EXPECT_LE(ScreenRect(*pill).Max().y, LocalToScreen(*number)(Vec2(0, foot)).y)
            << where << " covers the foot of the level's number";
      }
    }
    Await(Stack().Pop(1));
    Settle();
  };
  Open("Droviq_HomePanel");
  look("Droviq_HomePanel", "LevelBadge");
  Open<BoosterSelectParameter>("BoosterSelectPanel", {.level = 17, .winStreak = 0});
  look("BoosterSelectPanel", "Badges");
}

INSTANTIATE_TEST_SUITE_P(Languages, DifficultyBadges, testing::Values("EN", "ES", "DE", "FR", "RU", "JA", "ZH", "AR"));

class LevelNumbers : public test::DroviqScreens, public testing::WithParamInterface<std::string> {
 protected:
  LevelNumbers() : DroviqScreens(GetParam()) {}
};

// The booster choice writes its level, and the levels that unlock its boosters, as the level's own top bar writes a
// level, space and all.
TEST_P(LevelNumbers, ReadOnTheBoosterChoiceAsOnTheTopBar) {
  Open<BoosterSelectParameter>("BoosterSelectPanel", {.level = 4, .winStreak = 0});
  EXPECT_EQ(TextOf("BoosterSelectPanel/Window/Ribbon/Title"), Screens::GameTextThen("mainScreenLevel", "5"));
  for (const auto [locked, level] : {std::pair{"LightningLocked", "12"}, {"ExtraTimeLocked", "14"}}) {
    const std::string label = fmt::format("BoosterSelectPanel/Window/Boosters/{}/Level", locked);
    ASSERT_TRUE(IsVisible(label));
    EXPECT_EQ(TextOf(label), Screens::GameTextThen("mainScreenLevel", level));
  }
  // Every text of the game's own that writes a level number writes it so too.
  for (const char* key : {"droviqLevel", "dqUnlockAtLevel", "chestLevelChestObjective"}) {
    EXPECT_EQ(Screens::GameText(key, {"5"}), Screens::GameTextThen("mainScreenLevel", "5")) << key;
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, LevelNumbers, testing::Values("EN", "ES", "DE", "FR", "RU", "JA", "ZH", "AR"));

}  // namespace
}  // namespace zembrel::minigames::droviq

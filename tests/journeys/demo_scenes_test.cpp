#include <algorithm>

#include "engine/canvas/camera.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/host/launch_options.h"
#include "engine/view/camera.h"
#include "minigames/pavlune/skeletal_hit_areas.h"
#include "services/localization/localization.h"
#include "support/journey/journey_test.h"

namespace zembrel {
namespace {

// The engine's demonstration scenes end on the game: Leave takes a new player into the first game.
class DemoScenesLeave : public test::JourneyTest, public testing::WithParamInterface<const char*> {};

TEST_P(DemoScenesLeave, ToTheGame) {
  Shared<LaunchOptions>().scene = GetParam();
  Start();
  Wait(1);
  Drive("tap Leave");
  Until("GameplayPanel");
  EXPECT_ANY_THROW(Find("Leave")) << "the scene has gone with its button";
  EXPECT_EQ(Camera::InOrder().size(), 1u) << "only the game's camera is left";
}

INSTANTIATE_TEST_SUITE_P(Scenes, DemoScenesLeave, testing::Values("pile", "tower", "city"));

using SocialDemoScene = test::JourneyTest;

// The social demonstration's menu is in the player's language, and in one written from right to left its rows run
// from the right.
TEST_F(SocialDemoScene, TheMenuFollowsTheLanguageAndItsDirection) {
  Shared<LaunchOptions>().scene = "social-demo";
  Start();
  RunUntil([&] { return IsVisible("Screens/PlainChat"); });
  for (const auto& [language, fromTheRight] : {std::pair("AR", true), std::pair("DE", false), std::pair("EN", false)}) {
    services::Localization::Instance().SetLanguage(language);
    Wait(0.2);
    EXPECT_EQ(TextOf("Screens/PlainChat/Label") == "Plain chat", std::string_view(language) == "EN") << language;
    const float first = ScreenRect(*Find("Screens/Feedback")).Center().x;
    EXPECT_EQ(first > ScreenRect(*Find("Screens/RecycledBoards")).Center().x, fromTheRight) << language;
  }
}

// The demonstration's boards with a field of their own hold the words of their four tabs whole and at the smallest type
// in every language, whichever tab is on: the clans' longer words take a second line, never smaller letters.
TEST_F(SocialDemoScene, TheFieldBoardsTabsAreReadableInEveryLanguage) {
  Shared<LaunchOptions>().scene = "social-demo";
  Start();
  RunUntil([&] { return IsVisible("Screens/FieldBoards"); });
  Drive("tap Screens/FieldBoards");
  Until("FieldBoardsPanel");
  for (const char* language : {"EN", "ES", "DE", "FR", "RU", "JA", "ZH", "AR"}) {
    services::Localization::Instance().SetLanguage(language);
    for (const char* tab : {"ClanGemsTab", "ClanScoresTab", "GemsTab", "ScoresTab"}) {
      Drive("tap Kinds/{}", tab);
      Wait(0.2);
      for (const char* command : {"small", "cut"}) {
        EXPECT_EQ(Drive("{}", command), test::Json::array()) << language << ", " << tab << " on, " << command;
      }
    }
  }
}

// The menu's bar shows the social currency with the picture that the clan founding button, which spends it, gives it.
TEST_F(SocialDemoScene, TheCurrencyWearsThePictureOfTheCoinThatFoundsAClan) {
  Shared<LaunchOptions>().scene = "social-demo";
  Start();
  RunUntil([&] { return IsVisible("Screens/PlainChat"); });
  const std::string onTheBar = Find("MainPanel/Currency/Icon")->Get<Image>()->GetSprite().Name();
  Drive("tap ClanToggle");
  Wait(1);
  Drive("tap CreateTab");
  Wait(1);
  EXPECT_EQ(onTheBar, Find("Found/Coin")->Get<Image>()->GetSprite().Name());
}

// The back key leaves each of the menu's screens by its back arrow, as a tap on it does.
TEST_F(SocialDemoScene, TheBackKeyLeavesEachScreenByItsBackArrow) {
  Shared<LaunchOptions>().scene = "social-demo";
  Start();
  RunUntil([&] { return IsVisible("Screens/PlainChat"); });
  for (const char* screen : {"RecycledBoards", "PlainChat", "BaseFriends", "CardsAndEvent", "ToggleBoards",
                             "FieldBoards", "PlainBoards", "WeeklyBoard", "MonthlyBoards", "ListBench"}) {
    SCOPED_TRACE(screen);
    Drive("tap Screens/{}", screen);
    Until(fmt::format("{}Panel", screen));
    Wait(0.5);
    Drive("key escape");
    Until("MainPanel");
  }
}

// And those opened from them: the search for a friend to ask for a card, back to the cards, and a clan's page, opened
// from the clans to join.
TEST_F(SocialDemoScene, TheBackKeyLeavesTheScreensOpenedFromThemByTheirBackArrows) {
  Shared<LaunchOptions>().scene = "social-demo";
  Shared<LaunchOptions>().demo = true;
  Start("MainPanel");
  Drive("tap Screens/CardsAndEvent");
  Until("CardsAndEventPanel");
  Drive("tap AskForCard");
  Until("FriendCardRequestView");
  Wait(0.5);
  Drive("key escape");
  Until("CardsAndEventPanel");
  Wait(0.5);
  Drive("key escape");
  Until("MainPanel");

  Drive("tap ClanToggle");
  Drive("tap JoinTab");
  RunUntil([&] { return IsVisible("Join/Clans/Content/ClanRow[0]"); });
  Drive("tap Join/Clans/Content/ClanRow[0]");
  RunUntil([&] { return IsVisible("ViewClan"); });
  Drive("tap ViewClan");
  Until("DemoClanInfoPanel");
  Wait(0.5);
  Drive("key escape");
  Until("MainPanel");
}

// Japanese runs without spaces: the empty lists of the two card searches break their lines where their texts say.
TEST_F(SocialDemoScene, TheCardSearchesEmptyListsBreakTheirJapaneseLinesWhereTheirTextsDo) {
  Shared<LaunchOptions>().scene = "social-demo";
  Start("MainPanel");
  services::Localization::Instance().SetLanguage("JA");
  Drive("tap Screens/CardsAndEvent");
  Until("CardsAndEventPanel");
  for (const char* search : {"AskForCard", "SendCard"}) {
    Drive("tap {}", search);
    RunUntil([&] { return IsVisible("Nobody/Label"); });
    const Text& label = *Find("Nobody/Label")->Get<Text>();
    EXPECT_EQ(label.Layout().lines.size(), std::ranges::count(label.GetText(), '\n') + 1) << label.GetText();
    Drive("key escape");
    Until("CardsAndEventPanel");
    Wait(0.5);
  }
  services::Localization::Instance().SetLanguage("EN");
}

using SkeletalScene = test::JourneyTest;

// The city's load check, from its bundle: the buttons are those its methods offer an inspector.
TEST_F(SkeletalScene, GenerateFillsTheMapWithSkeletonsAndTellsTheTimeAndClearEmptiesIt) {
  Shared<LaunchOptions>().scene = "skeletal";
  Start();
  RunUntil([&] { return IsVisible("Buttons/Generate"); });
  EXPECT_TRUE(IsVisible("Buttons/Clear"));
  Tap("Generate");
  Frames();
  EXPECT_THAT(TextOf("Report"), testing::MatchesRegex("300 skeletons: [0-9.]+ ms"));
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre(testing::HasSubstr("300 copies in")));
  const Ref<pavlune::SkeletalSceneTest> check = World::Current().FindComponent<pavlune::SkeletalSceneTest>();
  ASSERT_TRUE(check);
  EXPECT_EQ(check->Copies().size(), 300u);
  EXPECT_TRUE(check->Copies().front()->IsActiveInHierarchy());
  Tap("Clear");
  Frames();
  EXPECT_TRUE(check->Copies().empty());
  EXPECT_EQ(TextOf("Report"), "");
}

}  // namespace
}  // namespace zembrel

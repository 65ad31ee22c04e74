#include <array>

#include "effects/hud/gem_counters.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/image.h"
#include "engine/canvas/snap_pager.h"
#include "engine/canvas/text.h"
#include "platform/ads/house_ad_view.h"
#include "platform/database.h"
#include "puzzle/rules/temp_runtime_date.h"
#include "support/journey/screens_test.h"

namespace zembrel::test {
namespace {

// Every screen follows one rule in a language written from right to left: what runs across is turned round, while
// the board, the pieces and numbers keep their own order.
class RightToLeft : public ScreensTest {
 protected:
  double Middle(const std::string& path) {
    const Json rect = Drive("tree {}", path).at(0)["rect"];
    return rect[0].get<double>() + rect[2].get<double>() / 2;
  }
  // Whether `first` stands right of `second`.
  bool RightOf(const std::string& first, const std::string& second) { return Middle(first) > Middle(second); }

  // Whether each first stands right of its second just where the screen runs from the right.
  void ExpectRightOf(bool fromTheRight, std::initializer_list<std::pair<std::string, std::string>> pairs) {
    for (const auto& [first, second] : pairs) EXPECT_EQ(RightOf(first, second), fromTheRight) << first;
  }

  // The list of languages turns round as soon as the one chosen is written the other way.
  void Choose(const std::string& language, bool fromTheRight) {
    Drive("push LanguagePanel");
    Until("LanguagePanel");
    Tap("Languages/" + language);
    Wait(0.2);
    EXPECT_EQ(RightOf("Languages/EN", "Languages/ES"), fromTheRight) << language;
    EXPECT_EQ(RightOf("Languages/DE", "Languages/FR"), fromTheRight) << language;
    EXPECT_EQ(RightOf("Languages/" + language, "Languages/" + language + "/Tick"), fromTheRight) << language;
    Look("languages-" + language);
    Tap("LanguagePanel/Back");
    RunUntil([&] { return Top() != "LanguagePanel"; });
  }

  // A daily level with two kinds of gem to collect.
  void OpenGemLevel() {
    puzzle::LevelInfo level;
    level.board = {{{1, 0}, "", "pink"}, {{2, 0}, "", "blue"}};
    level.pawn = {"S_1_D_1", "S_1_D_1", "S_1_D_1"};
    level.target = {std::pair("pink", 1), std::pair("blue", 1)};
    OpenDailyLevel(level);
    Wait(1.5);
  }
  // The middle of a target's counter, in the order of the level's targets.
  double GemCounterMiddle(int target) {
    return ScreenRect(The<effects::GemCounters>()->All().at(target)->GetObject()).Center().x;
  }

  // A daily level won by score, with its first row cleared.
  void OpenScoreLevel() {
    puzzle::LevelInfo level;
    for (int x = 1; x < puzzle::kBoardSize; ++x) level.board.push_back({{x, 0}, "green", ""});
    level.pawn = {"S_1_D_1", "S_1_D_1", "S_1_D_1"};
    level.target = {std::pair("score", 400)};
    OpenDailyLevel(level);
    Drive("drop 0 0 0");
    Wait(1.5);
  }

  // The top bar, tabs, a board's row, a settings row and button, the win streak's rules, the effects' rows, the profile
  // and its editor, the calendar's week, way back and trophies, a score level's bar, the result's best row, the
  // rating's stars, the revive coins' pot and the house ads, in the order they would be read.
  void ExpectEveryScreenRunsFromTheRight(bool fromTheRight) {
    EXPECT_EQ(RightOf("StartPage/Coins", "StartPage/Settings"), fromTheRight);
    EXPECT_EQ(RightOf("Coins/Icon", "Coins/Label"), fromTheRight);
    EXPECT_EQ(RightOf("Streak/Flame", "Streak/Info"), fromTheRight);
    EXPECT_EQ(RightOf("Streak/Flame", "Streak/Count"), fromTheRight);
    Tap("MenuBar/0");
    Wait(1);
    EXPECT_EQ(RightOf("Kinds/ClassicTab", "Kinds/AdventureTab"), fromTheRight);
    EXPECT_EQ(RightOf("MenuBar/0", "MenuBar/1"), fromTheRight);
    Tap("MenuBar/1");
    Wait(1);

    Tap("StartPage/Settings");
    Until("HomeSettingPanel");
    EXPECT_EQ(RightOf("Sound/Label", "Sound/Switch"), fromTheRight);
    EXPECT_EQ(RightOf("Language/Icon", "Language/Label"), fromTheRight);
    EXPECT_EQ(RightOf("Legal/Privacy", "Legal/Terms"), fromTheRight);
    // A dialog closes from the corner where a line ends, and a switch is on at that end.
    EXPECT_EQ(RightOf("HomeSettingPanel/Window/Ribbon", "HomeSettingPanel/Window/Close"), fromTheRight);
    EXPECT_EQ(Find("Sound/Switch")->LocalScale().x < 0, fromTheRight);
    const Rect card = ScreenRect(*Find("HomeSettingPanel/Window"));
    const Rect knob = ScreenRect(*Find("Sound/Switch"));
    EXPECT_TRUE(glm::all(glm::greaterThanEqual(knob.min, card.min - 0.5f)) &&
                glm::all(glm::lessThanEqual(knob.Max(), card.Max() + 0.5f)))
        << "the switch stays on the card";
    Tap("HomeSettingPanel/Window/Close");
    Until("HomePanel");

    Open("WinningStreakInfoPanel");
    Until("WinningStreakInfoPanel");
    UntilVisible("Win/Label");
    EXPECT_EQ(RightOf("Win/Icon", "Win/Label"), fromTheRight);
    Tap("WinningStreakInfoPanel/Window/OK");
    Until("HomePanel");

    Open("VFXSelectPanel");
    Until("VFXSelectPanel");
    UntilVisible("Bubble/Use");
    ExpectRightOf(fromTheRight,
                  {{"Bubble/Icon", "Bubble/Name"}, {"Bubble/Name", "Bubble/Use"}, {"Default/Name", "Default/Check"}});
    Tap("VFXSelectPanel/Window/Close");
    Until("HomePanel");

    Tap("StartPage/Profile");
    Until("ProfilePanel");
    ExpectRightOf(fromTheRight, {{"ProfilePanel/Window/Player", "ProfilePanel/Window/Name"},
                                 {"Clan/Emblem", "Clan/ClanName"},
                                 {"Stats/bestScore", "Stats/totalScore"},
                                 {"ProfilePanel/Window/Ribbon", "ProfilePanel/Window/Close"}});
    Tap("Actions/Edit");
    Until("ProfileEditPanel");
    ExpectRightOf(fromTheRight, {{"ProfileEditPanel/Window/Player", "NameBox"},
                                 {"NameBox/Name", "NameBox/Rename"},
                                 {"Avatars/Content/avatar_0", "Avatars/Content/avatar_1"}});
    Tap("ProfileEditPanel/Window/Close");
    Until("ProfilePanel");
    Tap("ProfilePanel/Window/Close");
    Until("HomePanel");

    Open("CalendarPanel");
    Until("CalendarPanel");
    EXPECT_EQ(RightOf("Weekdays/Sunday", "Weekdays/Monday"), fromTheRight);
    EXPECT_EQ(RightOf("Day1", "Day2"), fromTheRight) << "unless they fall in different weeks";
    EXPECT_EQ(Middle("CalendarPanel/Back") > 540, fromTheRight);
    EXPECT_EQ(RightOf("Switcher/Left", "Switcher/Right"), fromTheRight);
    EXPECT_EQ(RightOf("Trophies/Copper", "Trophies/Silver"), fromTheRight);
    EXPECT_EQ(RightOf("Trophies/Silver", "Trophies/Gold"), fromTheRight);
    EXPECT_EQ(RightOf("DayPicture/Frame", "DayPicture/Side"), fromTheRight);
    Tap("CalendarPanel/Back");
    Until("HomePanel");

    OpenPlayScreen();
    Look(fromTheRight ? "play-right-to-left" : "play-left-to-right");
    EXPECT_EQ(RightOf("GameplayPanel/Crown", "GameplayPanel/Settings"), fromTheRight);
    EXPECT_EQ(RightOf("GameplayPanel/Crown", "GameplayPanel/BestScore"), fromTheRight);
    EXPECT_EQ(RightOf("GameplayPanel/Theme", "GameplayPanel/Settings"), fromTheRight);
    EXPECT_TRUE(RightOf("Tray/Slot2", "Tray/Slot0")) << "the pieces keep their order";
    UntilVisible("HouseBanner/Slot/Card/Icon");
    EXPECT_EQ(RightOf("HouseBanner/Slot/Card/Icon", "HouseBanner/Slot/Card/Title"), fromTheRight);
    EXPECT_EQ(RightOf("HouseBanner/Slot/Card/Title", "HouseBanner/Slot/Card/Mark"), fromTheRight);
    Drive("home");
    Until("HomePanel");

    OpenGemLevel();
    EXPECT_EQ(GemCounterMiddle(0) > GemCounterMiddle(1), fromTheRight) << "the targets read in the level's order";
    Look(fromTheRight ? "gem-level-right-to-left" : "gem-level-left-to-right");
    Drive("home");
    Until("HomePanel");

    OpenScoreLevel();
    const Json fill = Drive("tree LeftScore/Fill").at(0)["rect"];
    ASSERT_GT(fill[2].get<double>(), 10) << "the first clear scores";
    const double fillEnd = fill[0].get<double>() + (fromTheRight ? 0 : fill[2].get<double>());
    EXPECT_NEAR(Middle("LeftScore/Current"), fillEnd, 2) << "the score rides on the fill's far end";
    EXPECT_EQ(RightOf("LeftScore/Current", "LeftScore/Target"), fromTheRight);
    Look(fromTheRight ? "score-level-right-to-left" : "score-level-left-to-right");
    Runtime().isAdventure = false;
    Drive("home");
    Until("HomePanel");

    Shared<puzzle::TempRuntimeDate>().toGameOver = true;
    Open("ClassicOverPanel");
    Wait(2.5);
    EXPECT_EQ(RightOf("Best/Crown", "Best/Value"), fromTheRight);
    EXPECT_EQ(RightOf("Best/Label", "Best/Value"), fromTheRight);
    Drive("home");
    Until("HomePanel");

    // A rating fills from where a line starts: a tap on a star fills it and those before it, and no other.
    Open("RateUsPanel");
    Until("RateUsPanel");
    Wait(0.7);
    for (const int tapped : {4, 2}) {
      Tap(fmt::format("Stars/Star{}", tapped));
      for (int star = 1; star <= 5; ++star) {
        EXPECT_EQ(IsVisible(fmt::format("Stars/Star{}/Filled", star)), star <= tapped) << tapped << " " << star;
      }
    }
    EXPECT_EQ(RightOf("Stars/Star1", "Stars/Star2"), fromTheRight);
    EXPECT_EQ(RightOf("Stars/Star2", "Stars/Star3"), fromTheRight);
    Look(fromTheRight ? "rating-right-to-left" : "rating-left-to-right");
    Tap("RateUsPanel/Window/Close");
    Until("HomePanel");

    // The revive coins' pot, as the coins of the home's top bar.
    Open("AddCoinPanel");
    Until("AddCoinPanel");
    EXPECT_EQ(RightOf("Pot/Icon", "Pot/Label"), fromTheRight);
    Look(fromTheRight ? "revive-coins-right-to-left" : "revive-coins-left-to-right");
    Until("HomePanel");

    // A full-screen ad has its mark in the corner where a line starts, and its time fills from that side.
    const Ref<platform::HouseAdView> ad = platform::HouseAdView::Open("HouseFullScreenAd");
    Frames();
    EXPECT_EQ(Middle("HouseFullScreenAd/Slot/Mark") > 540, fromTheRight);
    EXPECT_EQ(Find("HouseFullScreenAd/Slot/Time/Fill")->LocalScale().x < 0, fromTheRight);
    ad->GetObject().Destroy();
    // So does a native ad over its slot, as the banner does. It steps aside from the home's buttons, so its parts are
    // found where they lie rather than where they show.
    const Ref<platform::HouseAdView> native = platform::HouseAdView::Open("HouseNativeAd");
    native->SetArea(Rect{{40, 300}, {1000, 300}});
    Frames();
    const auto middleOf = [&](const char* part) { return ScreenRect(*native->GetObject().FindDeep(part)).Center().x; };
    EXPECT_EQ(middleOf("Icon") > middleOf("Title"), fromTheRight);
    EXPECT_EQ(middleOf("Title") > middleOf("Mark"), fromTheRight);
    native->GetObject().Destroy();
  }
};

TEST_F(RightToLeft, ArabicTurnsEveryScreenRoundAndAnotherLanguageTurnsItBack) {
  record.language = "AR";
  Launch();
  ExpectEveryScreenRunsFromTheRight(true);
  Choose("EN", false);
  ExpectEveryScreenRunsFromTheRight(false);
  Choose("AR", true);
  ExpectEveryScreenRunsFromTheRight(true);
}

// A new clan's form, chat and page, with the player's own row, read from the right as the rest does: the form's
// captions and hints start at the right, and the arrows of its lines point the way they step.
TEST_F(RightToLeft, InArabicTheClanFormChatAndPageRunFromTheRight) {
  record.language = "AR";
  Launch();
  Tap("MenuBar/2");
  Wait(1);
  Tap("CreateTab");
  Wait(0.7);
  ExpectRightOf(true, {{"Form/Browse", "Form/Name"},
                       {"Type/Caption", "Type/Previous"},
                       {"Type/Previous", "Type/Box"},
                       {"Type/Box", "Type/Next"},
                       {"Level/Caption", "Level/Box"}});
  for (const char* label : {"Form/NameCaption", "Form/DescCaption", "Form/Name/Hint", "Form/Name/Text"}) {
    EXPECT_EQ(Find(label)->Get<Text>()->Align(), TextAlign::Right) << label;
  }
  EXPECT_LT(Find("Type/Next/Icon")->LocalScale().x, 0);
  EXPECT_LT(Find("Type/Previous/Icon")->LocalScale().x, 0);
  Tap("Form/Name");
  Drive("type Night Shift");
  Tap("Found");
  UntilVisible("Banner/ClanName");
  ExpectRightOf(true, {{"Banner/Emblem", "Banner/ClanName"},
                       {"Banner/ClanName", "Banner/ClanInfo"},
                       {"AskForLives", "Write"},
                       {"AskForLives/Icon", "AskForLives/Label"}});
  Tap("Banner/ClanInfo");
  Until("ClanInfoPanel");
  UntilVisible("ClanMemberRow/Name");
  ExpectRightOf(true, {{"Header/Emblem", "Header/Name"},
                       {"Stats/Score", "Stats/Helps"},
                       {"Actions/Nickname", "Actions/Leave"},
                       {"ClanMemberRow/Rank", "ClanMemberRow/Name"},
                       {"ClanMemberRow/Name", "ClanMemberRow/Score"}});
}

// A field with a cross has it at the end where a line ends, clear of the hint that starts at the other.
TEST_F(RightToLeft, InArabicAFieldsCrossStandsAtItsLeft) {
  record.language = "AR";
  Launch();
  for (const auto& [language, fromTheRight] : {std::pair("AR", true), std::pair("EN", false)}) {
    if (!fromTheRight) Choose(language, false);
    Open("AddFriendsPanel");
    Until("AddFriendsPanel");
    EXPECT_EQ(RightOf("IdField", "IdField/Clear"), fromTheRight) << language;
    const Rect clear = ScreenRect(*Find("IdField/Clear"));
    const Rect hint = ScreenRect(*Find("IdField/Hint"));
    EXPECT_TRUE(fromTheRight ? hint.min.x >= clear.Max().x : hint.Max().x <= clear.min.x) << language;
    Tap("AddFriendsPanel/Window/Close");
    RunUntil([&] { return Top() != "AddFriendsPanel"; });
  }
}

// The first name is asked for from the right: the field, then the draw of another, and the choices of suggestion.
TEST_F(RightToLeft, InArabicTheFirstNameIsAskedForFromTheRight) {
  record.language = "AR";
  Launch();
  Drive("push ForceRenamePanel");
  Until("ForceRenamePanel");
  ExpectRightOf(true, {{"NameField", "Draw"}, {"Genders/Female", "Genders/Male"}, {"Genders/Male", "Genders/Either"}});
}

// The move to another clan reads from the current clan to the new one, and its arrow points that way.
TEST_F(RightToLeft, TheMoveToAnotherClansArrowPointsFromTheCurrentClanToTheNewOne) {
  record.language = "AR";
  Launch();
  for (const auto& [language, fromTheRight] : {std::pair("AR", true), std::pair("EN", false)}) {
    if (!fromTheRight) Choose(language, false);
    Open("ChangeClanPanel");
    Until("ChangeClanPanel");
    EXPECT_EQ(RightOf("CurrentEmblem", "NewEmblem"), fromTheRight) << language;
    EXPECT_EQ(Find("Arrow")->LocalScale().x > 0, RightOf("NewEmblem", "CurrentEmblem")) << language;
    Tap("No");
    RunUntil([&] { return Top() != "ChangeClanPanel"; });
  }
}

// The way back turns to the other top corner, so what stood there turns too rather than covering it.
TEST_F(RightToLeft, TheDailyPicturesWayBackAndItsCalendarChangeCornersAndBothTakeTaps) {
  record.language = "AR";
  Launch();
  Open("DailyChallengePixelPanel");
  Until("DailyChallengePixelPanel");
  EXPECT_TRUE(RightOf("DailyChallengePixelPanel/Back", "DailyChallengePixelPanel/Calendar"));
  EXPECT_TRUE(Drive("tree DailyChallengePixelPanel/Calendar").at(0)["tappable"].get<bool>());
  Tap("DailyChallengePixelPanel/Back");
  Until("HomePanel");
}

// The pictures' row reads from the earlier picture's arrow on: the picture's sign, its number, the next one's arrow
// and, past it, the way back to the current picture; in Arabic from the right.
TEST_F(RightToLeft, TheDailyPicturesRowReadsFromTheEarlierPictureOnTowardsTheCurrentOne) {
  constexpr std::array<const char*, 5> kReadingOrder = {"Browse/PreviousPage", "Page/Icon", "Page/Number",
                                                        "Browse/NextPage", "Browse/CurrentPage"};
  record.language = "AR";
  Launch();
  platform::RealtimeClient().EmbeddedService()->Set("users/" + Uid() + "/pageIndex", 1);
  for (const bool fromTheRight : {true, false}) {
    Open("DailyChallengePixelPanel");
    Until("DailyChallengePixelPanel");
    // The arrows come once the place is read, and take input once its replay is over.
    RunUntil([&] { return IsVisible("PreviousPage") && headless::IsTappable(*Find("PreviousPage")); });
    Tap("PreviousPage");
    UntilVisible("Browse/CurrentPage");
    Look(fromTheRight ? "pictures-row-right-to-left" : "pictures-row-left-to-right");
    for (size_t i = 1; i < kReadingOrder.size(); ++i) {
      EXPECT_EQ(RightOf(kReadingOrder[i - 1], kReadingOrder[i]), fromTheRight)
          << kReadingOrder[i - 1] << " and " << kReadingOrder[i];
    }
    Tap("DailyChallengePixelPanel/Back");
    Until("HomePanel");
    if (fromTheRight) Choose("EN", false);
  }
}

// The home's pages stand in the order of the menu bar's buttons, so that a swipe brings the page of the button on the
// side that the finger comes from. In Arabic both run from the right.
TEST_F(RightToLeft, TheHomesPagesStandInTheOrderOfItsMenuBar) {
  constexpr std::array<const char*, 4> kPages = {"RanksTab", "StartTab", "SocialTab", "GamesTab"};
  const auto middle = [&](const std::string& path) { return ScreenRect(*Find(path)).Center().x; };
  record.language = "AR";
  Launch();
  for (const bool fromTheRight : {true, false}) {
    for (size_t i = 1; i < kPages.size(); ++i) {
      const std::string before = fmt::format("MenuBar/{}", i - 1);
      const std::string after = fmt::format("MenuBar/{}", i);
      EXPECT_EQ(middle(before) > middle(after), fromTheRight) << after;
      EXPECT_EQ(middle(fmt::format("Pages/{}", kPages[i - 1])) > middle(fmt::format("Pages/{}", kPages[i])),
                fromTheRight)
          << kPages[i];
    }
    // The finger moves right, bringing in what stands left of the start page.
    Drag("StartPage", {700, 0});
    Wait(0.5);
    EXPECT_EQ(Find("Pager")->Get<SnapPager>()->CurrentPage(), fromTheRight ? 2 : 0);
    EXPECT_TRUE(IsVisible(fromTheRight ? "SocialPage" : "LeaderboardsPage"));
    Tap("MenuBar/1");
    Wait(0.5);
    EXPECT_TRUE(IsVisible("StartPage/Classic"));
    if (fromTheRight) Choose("EN", false);
  }
}

// The ranks page's all-time boards run only while the page is shown, so that they are read at the first visit and
// hold the games played before it. From the start page the ranks page stands out of sight at its left, or at its
// right in Arabic; on a screen wider than the interface it stands partly on the screen, in the margin that the pager
// clips away.
TEST_F(RightToLeft, TheRanksPagesBoardsRunOnlyWhileThePageIsShownFromEitherSide) {
  constexpr std::array<Vec2Int, 3> kWindows = {Vec2Int(1080, 1920), Vec2Int(1440, 1920), Vec2Int(1920, 1080)};
  const auto boardsRun = [] { return !headless::Matches("LeaderboardsPage/AllTime").empty(); };
  record.language = "AR";
  Launch();
  for (const bool fromTheRight : {true, false}) {
    for (const Vec2Int& window : kWindows) {
      SCOPED_TRACE(fmt::format("{} in {}x{}", fromTheRight ? "from the right" : "from the left", window.x, window.y));
      Drive("window {} {}", window.x, window.y);
      Wait(0.5);
      EXPECT_FALSE(boardsRun()) << "at the start page";
      Tap("MenuBar/0");
      Wait(0.5);
      EXPECT_TRUE(boardsRun()) << "on the ranks page";
      Tap("MenuBar/2");
      Wait(0.5);
      EXPECT_FALSE(boardsRun()) << "on the social page";
      Tap("MenuBar/1");
      Wait(0.5);
      EXPECT_FALSE(boardsRun()) << "back at the start page";
    }
    if (fromTheRight) Choose("EN", false);
  }
}

// The bar of a lost score level's result stands left of the middle, for the target at its right end. In Arabic it is
// the English one in a mirror held at the screen's middle, so it keeps its margins and its target stays clear of the
// screen's edge.
TEST_F(RightToLeft, ALostScoreLevelsBarOnTheResultKeepsItsMarginsFromTheRight) {
  Launch();
  Runtime().scoreModeData = {50};
  Runtime().normalScore = 8;
  const auto spans = [&](const std::string& shot) {
    Open("AdventureOverPanel");
    UntilVisible("Retry");
    std::array<Rect, 2> shown = {ScreenRect(*Find("Bar/Track")), ScreenRect(*Find("Bar/Target"))};
    Look(shot);
    Tap("Back");
    Until("HomePanel");
    return shown;
  };
  const std::array<Rect, 2> leftToRight = spans("score-lost-left-to-right");
  Choose("AR", true);
  const std::array<Rect, 2> rightToLeft = spans("score-lost-right-to-left");
  const float middle = ScreenRect(*Find("HomePanel")).Center().x;
  for (size_t i = 0; i < leftToRight.size(); ++i) {
    EXPECT_NEAR(rightToLeft[i].min.x, 2 * middle - leftToRight[i].Max().x, 1) << i;
    EXPECT_NEAR(rightToLeft[i].Max().x, 2 * middle - leftToRight[i].min.x, 1) << i;
  }
}

// A won gem level's result sets its gems out as the level's counters stood, so that none changes sides as the result
// follows the win: from the left in English, from the right in Arabic.
TEST_F(RightToLeft, AWonGemLevelsResultKeepsEachGemOnTheSideOfItsCounter) {
  Launch();
  // The gems' sprites, read from the left.
  const auto fromTheLeft = [](std::vector<std::pair<float, std::string>> gems) {
    std::ranges::sort(gems);
    std::vector<std::string> sprites;
    for (const auto& [x, sprite] : gems) sprites.push_back(sprite);
    return sprites;
  };
  for (const auto& [language, fromTheRight] : {std::pair("EN", false), std::pair("AR", true)}) {
    SCOPED_TRACE(language);
    if (fromTheRight) Choose(language, true);
    OpenGemLevel();
    ASSERT_EQ(GemCounterMiddle(0) > GemCounterMiddle(1), fromTheRight);
    std::vector<std::pair<float, std::string>> counters;
    for (const Ref<effects::GemCounter>& counter : The<effects::GemCounters>()->All()) {
      counters.emplace_back(ScreenRect(counter->GetObject()).Center().x, counter->Icon()->GetSprite().Name());
    }
    Win();
    UntilVisible("Collection");
    Wait(1);
    std::vector<std::pair<float, std::string>> shown;
    for (const Ref<Object>& option : Find("Collection")->Children()) {
      shown.emplace_back(ScreenRect(*option).Center().x, option->Find("Gem")->Get<Image>()->GetSprite().Name());
    }
    EXPECT_EQ(fromTheLeft(shown), fromTheLeft(counters));
    Look(fromTheRight ? "gems-won-right-to-left" : "gems-won-left-to-right");
    Drive("home");
    Until("HomePanel");
  }
}

}  // namespace
}  // namespace zembrel::test

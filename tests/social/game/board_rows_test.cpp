#include "engine/canvas/camera.h"
#include "engine/canvas/text.h"
#include "engine/core/finally.h"
#include "engine/render/viewport.h"
#include "social/ui/core/popup_menu_panel.h"
#include "social/ui/leaderboards/rows/user_rows.h"
#include "support/board_test.h"

namespace zembrel::social {
namespace {

using namespace testing;

class BoardRowsTest : public test::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    Shared<Templates>().AddText("Host", R"(
      <Object anchor="fill">
        <UIPanel/>
        <BoardRow name="Gems"><UserLeaderboardListItem_Gem style="playerRow"/></BoardRow>
        <LevelPlayerRow name="Level" pos="0 400"/>
      </Object>)");
    Await(stack->PushAsync("Host"));
  }

  std::string Top() const { return stack->TopPanel()->GetObject().Name(); }
};

TEST_F(BoardRowsTest, ALevelCountsFromOneAndAGemRowShowsItsOwnField) {
  UserDataCache record;
  record.name = "Ann";
  Find("Level")->Get<CacheUserLeaderboardListItem>()->Refresh(4, record);
  EXPECT_EQ(TextOf("Level"), "5 Ann 1");

  UserLeaderboardInfoEx entry;
  entry.name = "Bob";
  entry.orderBy = 9;
  entry.dic.Set("gem", 150);
  Find("Gems")->Get<UserLeaderboardListItem>()->Refresh(0, entry);
  EXPECT_EQ(TextOf("Gems"), "1 Bob 150");
  Tap("Gems");
  Wait(1);
  EXPECT_EQ(Top(), "Host");
}

TEST_F(BoardRowsTest, EveryBoardOfLevelsCountsThemFromOne) {
  SeedPlayer("ann");
  Seed("usersLeaderboard/ann/level", 79);
  for (const auto& [panel, list] : {std::pair("RecycledBoardsPanel", "Players/World"),
                                    {"PlainBoardsPanel", "Players"},
                                    {"ToggleBoardsPanel", "Players/WorldList"}}) {
    SCOPED_TRACE(panel);
    Await(stack->PushAsync(panel));
    Wait(1);
    EXPECT_THAT(TextOf(list), HasSubstr("1 Player ann 80"));
    Await(stack->Pop());
    Wait(1);
  }
}

TEST_F(BoardRowsTest, AClanRowShowsItsOwnFieldWhateverRanksTheBoard) {
  SeedClan("owls", "Owls");
  Seed("clansLeaderboard/owls", Value::Of({{"bestScore", 150}, {"adventureLevel", 9}, {"gem", 42}}));
  Await(stack->PushAsync("FieldBoardsPanel"));
  for (const auto& [board, value] : {std::pair("ClanScores", "150"), {"ClanGems", "42"}}) {
    Tap(fmt::format("Kinds/{}Tab", board));
    Wait(1);
    EXPECT_THAT(TextOf(fmt::format("{}/WorldList", board)), EndsWith(fmt::format("1 Owls 3/30 {}", value)));
  }
}

TEST_F(BoardRowsTest, OnAStalledLinkABoardSaysSoAndGetsItsRowsWhenItIsBack) {
  SeedPlayer("ann");
  Seed("usersLeaderboard/ann/bestScore", 70);
  ExpectAMessageUntilTheServerAnswers("Board/Loading",
                                      [&] { Build(R"(<PlayerBoard name="Board"/>)", stack->GetObject()); });
  EXPECT_THAT(TextOf("Board"), HasSubstr("Player ann 70"));
}

TEST_F(BoardRowsTest, OnAStalledLinkWithAWriteAlreadyOwedABoardStillSaysThatTheServerIsSilentAndFillsWhenItIsBack) {
  SeedPlayer("ann");
  Seed("usersLeaderboard/ann/bestScore", 70);
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  me.Client().Reference("users/" + me.id + "/level").Set(realtime::Value(3), {});
  Wait(6);
  Build(R"(<PlayerBoard name="Board"/>)", stack->GetObject());
  Wait(root->NetworkTimeout() + 1);
  EXPECT_TRUE(IsVisible("Board/Loading")) << "the board says that the server is silent";
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Wait(2);
  EXPECT_THAT(TextOf("Board"), HasSubstr("Player ann 70")) << "the board gets its rows once the link is back";
  TakeLog(LogLevel::Error);
  TakeLog(LogLevel::Warning);
}

TEST_F(BoardRowsTest, RowsAndSlotsCarryTheTagsThatPlaceTheirMenus) {
  for (const auto& [name, tag] : {std::pair("BoardClanRow", "ClanRow"),
                                  {"EntryClanRow", "ClanRow"},
                                  {"GemClanRow", "ClanRow"},
                                  {"EntryPlayerSlot", "Podium"},
                                  {"WeeklyPodiumSlot", "Podium"}}) {
    EXPECT_EQ(Instantiate(name, stack->GetObject())->Tag(), tag) << name;
  }
}

// A clan's name as long as a clan may have shows whole on each step of a podium, on two lines where one is too short,
// and above the step's score.
TEST_F(BoardRowsTest, AClansLongestNameShowsWholeOnEveryStepOfAPodium) {
  const Ref<Object> podium = Instantiate("ClanPodium", stack->GetObject());
  Frames(1);
  for (const char* step : {"First", "Second", "Third"}) {
    const Ref<Text> label = podium->Find(fmt::format("{}/Names/Name", step))->Get<Text>();
    const Rect score = ScreenRect(*podium->Find(fmt::format("{}/Score", step)));
    for (const char* name : {"Cosmic Stackers", "Merry Stackers!!", "Полуночные Совы", "WWWWWWWW WWWWWWW"}) {
      label->SetText(name);
      EXPECT_FALSE(label->Layout().truncated) << step << ": " << name;
      EXPECT_GE(label->Layout().size, 34) << step << ": " << name;
      EXPECT_GE(LocalToScreen(label->GetObject()).Bounds(label->Layout().bounds).min.y, score.Max().y)
          << step << ": " << name;
    }
  }
}

// A window wider than the interface has a band at each side of it. A row's menu dims those too, and a tap there closes
// the menu, as a tap anywhere else outside its box does.
TEST_F(BoardRowsTest, ARowsMenuDimsTheWholeOfAWideWindowAndATapBesideTheInterfaceClosesIt) {
  const Finally reference([] { SetScreenShape(kScreenWidth, kScreenHeight); });
  SetScreenShape(1920, 1080);
  Frames(2);
  const Vec2 screen = ScreenSize();
  const float band = InterfaceArea(screen).min.x;
  ASSERT_GT(band, 100);
  for (const char* menu : {"ViewProfilePanel", "ViewTeamPanel", "KickAndProfilePanel"}) {
    for (const float x : {band / 2, screen.x - band / 2}) {
      SCOPED_TRACE(fmt::format("{}, a tap at x {}", menu, x));
      const Task<int> answer = ShowPopupMenuAsync(menu, Find("Level"));
      Wait(0.5);
      ASSERT_EQ(Top(), menu);
      const Rect dim = ScreenRect(stack->TopPanel()->GetObject());
      EXPECT_NEAR(dim.min.x, 0, 0.5f);
      EXPECT_NEAR(dim.Max().x, screen.x, 0.5f);
      headless::Tap(GetHost(), {x, screen.y / 2});
      EXPECT_EQ(Await(answer), PopupMenuPanel::kNothing);
      Wait(0.5);
      EXPECT_EQ(Top(), "Host");
    }
  }
}

TEST_F(BoardRowsTest, TheCoverComesDownWhenThePlayerHasLeftTheClanOrCannotBeRead) {
  UserLeaderboardInfoEx entry;
  entry.clanName = "Owls";
  const auto viewClanOf = [&](const std::string& id) {
    entry.id = id;
    Find("Gems")->Get<UserLeaderboardListItem>()->Refresh(0, entry);
    Tap("Gems");
    Tap("ViewClan");
    Wait(1);
    EXPECT_EQ(Top(), "Host");
    return TextOf("PromptToast");
  };
  SeedPlayer("ann");
  const std::string notFound = viewClanOf("ann");
  EXPECT_EQ(notFound, "This clan no longer exists.");
  platform::RealtimeClient().GoOffline();
  EXPECT_NE(viewClanOf("bob"), notFound);
  TakeLog(LogLevel::Error);
}

TEST_F(BoardRowsTest, AButtonsLoadingCoverGoesByItselfWhenNoScreenFollows) {
  Build(R"(<GreenButton name="Open" pos="0 -400" onClick="PushLoadingPanel"><TeamLoadingPanel/></GreenButton>)",
        Find("Host"));
  Tap("Open");
  Wait(1);
  EXPECT_EQ(Top(), "TempLoadingPanel");
  RunUntil([&] { return Top() == "Host"; });
}

}  // namespace
}  // namespace zembrel::social

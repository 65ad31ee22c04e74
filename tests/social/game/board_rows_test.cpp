#include "engine/canvas/camera.h"
#include "engine/canvas/input.h"
#include "engine/canvas/text.h"
#include "engine/core/finally.h"
#include "engine/host/keys.h"
#include "engine/render/viewport.h"
#include "services/localization/localization.h"
#include "social/ui/clans/clan_list_item.h"
#include "social/ui/core/popup_menu_panel.h"
#include "social/ui/leaderboards/lists/podium_slots.h"
#include "social/ui/leaderboards/rows/cache_clan_leaderboard_list_item.h"
#include "social/ui/leaderboards/rows/user_rows.h"
#include "support/board_test.h"

namespace zembrel::social {
namespace {

using namespace testing;

template <class Entry>
Entry EntryOf(const char* name, int value) {
  Entry entry;
  entry.name = name;
  entry.orderBy = value;
  return entry;
}

// Gives a row of any board the value, in every field that a row may show it from.
void ShowValue(Object& row, int value) {
  auto entry = EntryOf<UserLeaderboardInfoEx>("Ann", value);
  auto clanEntry = EntryOf<ClanLeaderboardInfoEx>("Owls", value);
  for (FieldMap* fields : {&entry.dic, &clanEntry.dic}) {
    fields->Set("gem", value);
    fields->Set("bestScore", value);
  }
  if (const auto item = row.Get<ListItem<UserLeaderboardInfoEx>>()) item->Refresh(0, entry);
  if (const auto item = row.Get<ListItem<UserDataCache>>()) item->Refresh(0, EntryOf<UserDataCache>("Ann", value));
  if (const auto item = row.Get<ListItem<ClanDataCache>>()) item->Refresh(0, EntryOf<ClanDataCache>("Owls", value));
  if (const auto item = row.Get<ListItem<ClanLeaderboardInfoEx>>()) item->Refresh(0, clanEntry);
}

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

// A row's menu opens below a row in the upper part of the screen and below a podium's step, and above a row in the
// lower part, nearer on a clan's row. Its tail points back at the row.
TEST_F(BoardRowsTest, ARowsMenuOpensOnTheSideOfTheRowWithRoomAndPointsAtIt) {
  struct Case {
    const char* row;
    float y;
    float boxTopFromButton;
  };
  for (const auto& [row, y, boxTopFromButton] : {Case{"ScorePlayerRow", 500, -110},
                                                 {"ScorePlayerRow", -600, 248},
                                                 {"BoardClanRow", -600, 218},
                                                 {"EntryPlayerSlot", -600, -102}}) {
    SCOPED_TRACE(fmt::format("{} at {}", row, y));
    const Ref<Object> shown = Instantiate(row, Find("Host"));
    shown->SetAnchoredPosition({0, y});
    Frames(2);
    const Ref<Object> button = shown->FindDeep("MenuSpot");
    const Task<int> answer = ShowPopupMenuAsync("ViewProfilePanel", button);
    Wait(0.5);
    ASSERT_EQ(Top(), "ViewProfilePanel");
    const Ref<Object> box = stack->TopPanel()->GetObject().Child(0);
    const bool below = boxTopFromButton < 0;
    EXPECT_NEAR(ScreenRect(*box).Max().y - ScreenRect(*button).Center().y, boxTopFromButton, 1);
    EXPECT_EQ(box->Find("TailUp")->IsActive(), below);
    EXPECT_EQ(box->Find("TailDown")->IsActive(), !below);
    headless::Tap(GetHost(), {ScreenSize().x / 2, 40});
    EXPECT_EQ(Await(answer), PopupMenuPanel::kNothing);
    Wait(0.5);
    shown->Destroy();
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

// The back key closes a row's menu as a tap beside it does, and the menu answers that nothing was chosen.
TEST_F(BoardRowsTest, TheBackKeyClosesARowsMenuAsATapBesideItDoes) {
  for (const char* menu : {"ViewProfilePanel", "ViewTeamPanel", "KickAndProfilePanel"}) {
    SCOPED_TRACE(menu);
    const Task<int> answer = ShowPopupMenuAsync(menu, Find("Level"));
    Wait(0.5);
    ASSERT_EQ(Top(), menu);
    PressKey("escape");
    Wait(0.5);
    ASSERT_TRUE(answer.IsDone());
    EXPECT_EQ(answer.Result(), PopupMenuPanel::kNothing);
    EXPECT_EQ(Top(), "Host");
  }
}

// A tap beside a menu and the back key in the one frame close the menu once: the screen below it stays.
TEST_F(BoardRowsTest, ATapBesideARowsMenuAndTheBackKeyInOneFrameCloseOnlyTheMenu) {
  Shared<Templates>().AddText("Board", R"(
      <Object anchor="fill">
        <UIPanel/>
        <Image name="Leave" size="100 100" pos="0 800"><Button onClick="Close"/><BackKey/></Image>
        <LevelPlayerRow name="Row" pos="0 400"/>
      </Object>)");
  Await(stack->PushAsync("Board"));
  const Task<int> answer = ShowPopupMenuAsync("ViewProfilePanel", Find("Row"));
  Wait(0.5);
  ASSERT_EQ(Top(), "ViewProfilePanel");
  const Vec2 beside{ScreenSize().x / 2, 40};
  Shared<Input>().PointerMove(0, beside);
  Shared<Input>().PointerDown(0, beside);
  Frames(3);
  ReportKeyDown({.name = "escape"});
  Shared<Input>().PointerUp(0, beside);
  Frames(1);
  Shared<Input>().KeyUp("escape");
  Wait(0.5);
  EXPECT_EQ(Await(answer), PopupMenuPanel::kNothing);
  ASSERT_EQ(stack->Count(), 2);
  EXPECT_EQ(Top(), "Board");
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

// Every row's value shows whole up to the int's bound, a level stored there as one more: where a star stands beside the
// value, it makes way for a number too long to fit beside it, and comes back for a short one, in either direction.
TEST_F(BoardRowsTest, EveryRowsValueShowsWholeUpToTheIntsBound) {
  constexpr int kMost = std::numeric_limits<int>::max();
  struct Case {
    const char* row;
    bool hasStar;
    std::string atTheBound;
  };
  const Case cases[] = {{"EntryLevelPlayerRow", true, "2147483648"}, {"LevelPlayerRow", true, "2147483648"},
                        {"BoardClanRow", true, "2147483647"},        {"EntryClanRow", true, "2147483647"},
                        {"EntryPlayerRow", false, "2147483647"},     {"ScorePlayerRow", false, "2147483647"},
                        {"EntryPlayerRowEx", false, "2147483647"},   {"GemPlayerRow", false, "2147483647"},
                        {"GemClanRow", false, "2147483647"}};
  // A row turns round in Arabic.
  const Finally english([] { services::Localization::Instance().SetLanguage("EN"); });
  for (const char* language : {"EN", "AR"}) {
    services::Localization::Instance().SetLanguage(language);
    for (const Case& test : cases) {
      SCOPED_TRACE(fmt::format("{} in {}", test.row, language));
      const Ref<Object> row = Instantiate(test.row, stack->GetObject());
      const Ref<Text> label = row->Find("Score/Label")->Get<Text>();
      for (const auto& [value, shown, starShows] :
           {std::tuple(kMost, test.atTheBound, false), {120, test.atTheBound == "2147483648" ? "121" : "120", true}}) {
        ShowValue(*row, value);
        Frames(1);
        EXPECT_EQ(label->GetText(), shown);
        EXPECT_FALSE(label->Layout().truncated) << shown;
        if (test.hasStar) EXPECT_EQ(row->Find("Score/Star")->IsActiveInHierarchy(), starShows) << shown;
      }
    }
  }
}

// A copy of a row that shows a long value, as the pinned own row and a climbing row are, keeps the star clear of the
// number: beside it for a short value, hidden for a long one, never over it.
TEST_F(BoardRowsTest, ACopyOfARowThatGaveItsStarsRoomStillKeepsTheStarClear) {
  constexpr int kMost = std::numeric_limits<int>::max();
  const auto starIsClear = [](const Object& row) {
    const Object& label = *row.Find("Score/Label");
    const Object& star = *row.Find("Score/Star");
    return !star.IsActiveInHierarchy() || label.OffsetMin().x >= star.OffsetMax().x;
  };
  for (const char* rowName : {"EntryLevelPlayerRow", "LevelPlayerRow", "BoardClanRow", "EntryClanRow"}) {
    SCOPED_TRACE(rowName);
    const Ref<Object> row = Instantiate(rowName, stack->GetObject());
    ShowValue(*row, kMost);
    Frames(1);
    ASSERT_FALSE(row->Find("Score/Star")->IsActiveInHierarchy());
    const Ref<Object> copy = row->Clone(stack->GetObject());
    for (const int value : {kMost, 120}) {
      ShowValue(*copy, value);
      Frames(1);
      EXPECT_FALSE(copy->Find("Score/Label")->Get<Text>()->Layout().truncated) << value;
      EXPECT_EQ(copy->Find("Score/Star")->IsActiveInHierarchy(), value == 120) << value;
      EXPECT_TRUE(starIsClear(*copy)) << value;
    }
  }
}

// A podium's score shows whole up to the int's bound in every language, never under the least type, on the podiums of
// players and of clans: its word stands beside a short one and makes way for a number too long to fit beside it.
TEST_F(BoardRowsTest, APodiumsScoreShowsWholeUpToTheIntsBound) {
  constexpr int kMost = std::numeric_limits<int>::max();
  const Finally english([] { services::Localization::Instance().SetLanguage("EN"); });
  for (const char* language : {"EN", "ES", "DE", "FR", "RU", "JA", "ZH", "AR"}) {
    services::Localization::Instance().SetLanguage(language);
    for (const char* slot : {"EntryPlayerSlot", "WeeklyPodiumSlot", "EntryClanSlot"}) {
      SCOPED_TRACE(fmt::format("{} in {}", slot, language));
      const Ref<Object> step = Instantiate(slot, stack->GetObject());
      const Ref<Text> label = step->Find("Score/Label")->Get<Text>();
      for (const int value : {kMost, 39}) {
        UserLeaderboardInfoEx player;
        player.name = "Ann";
        player.orderBy = value;
        ClanLeaderboardInfoEx clan;
        clan.name = "Owls";
        clan.orderBy = value;
        if (const auto item = step->Get<MasterLeaderboardItem<UserLeaderboardInfoEx>>()) item->UpdateItem(player);
        if (const auto item = step->Get<MasterLeaderboardItem<ClanLeaderboardInfoEx>>()) item->UpdateItem(clan);
        Frames(1);
        EXPECT_THAT(label->GetText(), HasSubstr(std::to_string(value)));
        if (value < 1000) EXPECT_NE(label->GetText(), std::to_string(value)) << "a short score loses its word";
        EXPECT_FALSE(label->Layout().truncated) << label->GetText();
        EXPECT_GE(label->Layout().size, 34) << label->GetText() << " is drawn too small to read";
        const Rect ink = LocalToScreen(label->GetObject()).Bounds(label->Layout().bounds);
        const Rect pill = ScreenRect(*step->Find("Score"));
        EXPECT_TRUE(ink.min.x >= pill.min.x && ink.Max().x <= pill.Max().x)
            << label->GetText() << " runs out of its pill";
      }
    }
  }
}

}  // namespace
}  // namespace zembrel::social

/*
 * Drives the leaderboard page of the running app by taps, drags and flicks, and checks what its
 * boards then show. Rivals, clans and deletions are written straight into the embedded service,
 * while the player's own score, name and picture go through the social calls. Order matters: the
 * app starts first, then the data is seeded, then the page is opened, since rows already on show
 * do not take up another player's change. Rows are addressed by their index in the board, which is
 * turned into a path that the taps and text checks can use.
 */
#include "platform/database.h"
#include "realtime/service/service.h"
#include "services/localization/localization.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/backend/writers.h"
#include "social/game/stats_bridge.h"
#include "social/ui/leaderboards/recycled/op_leaderboard_view.h"
#include "support/journey/journey_test.h"

namespace zembrel::test {
namespace {

using namespace testing;
using realtime::Value;

class LeaderboardsJourney : public JourneyTest {
 protected:
  static void Seed(const std::string& path, Value value) {
    platform::RealtimeClient().EmbeddedService()->Set(path, std::move(value));
  }

  // Their best scores go down from 1000 in steps of 10.
  static void SeedRivals(int count) {
    // Rival i scores 1000 - 10 * i, so a score ending in 5 falls between two rivals without a tie:
    // 885 comes after r11 (890) and before r12 (880), which makes it rank 13.
    for (int i = 0; i < count; ++i) {
      Seed(fmt::format("users/r{}/name", i), fmt::format("Rival {}", i));
      Seed(fmt::format("usersLeaderboard/r{}/bestScore", i), 1000 - 10 * i);
    }
  }

  static void SeedClan(const std::string& id, int level) {
    // The row's text shows these values: with level 20, Foxes reads "1 Foxes 12/30 20" once it is
    // first, where 12 is `nom` and the last number is the level.
    Seed("clans/" + id, Value::Of({{"name", id}, {"nom", 12}, {"adminId", "r0"}}));
    Seed("members/" + id + "/r0/name", "Rival 0");
    Seed("clansLeaderboard/" + id + "/adventureLevel", level);
  }

  // Both tabs are tapped each time, so the result does not depend on which board was open before.
  void Open(const std::string& kind = "Classic", const std::string& scope = "World") {
    Tap("MenuBar/0");
    Wait(0.5);
    Tap("Kinds/" + kind + "Tab");
    Tap("Scopes/" + scope + "Tab");
    // Frames pass before the loading sign is looked for, because the wait below would end at once
    // if the sign had not come up yet.
    Frames(2);
    RunUntil([&] { return !IsVisible("Board/Loading"); });
    Wait(0.8);
  }

  void ForEachBoard(const std::function<void()>& check) {
    for (const char* kind : {"Classic", "Adventure", "Clans"}) {
      for (const char* scope : {"World", "Country", "Local"}) {
        SCOPED_TRACE(fmt::format("{} {}", kind, scope));
        Open(kind, scope);
        check();
      }
    }
  }

  Ref<social::BaseRecycledLeaderboardView> Board() const { return The<social::BaseRecycledLeaderboardView>(); }
  // Finds the path by object identity among what is visible now. The board must currently have a
  // row for the index, as the result of VisibleRow is used unchecked. The path names a row object,
  // so ask again after the board has scrolled.
  std::string Row(int index) const {
    const auto visible = headless::VisibleObjects();
    const auto row = std::ranges::find(visible, Board()->VisibleRow(index)->root, &headless::Sighting::object);
    return row == visible.end() ? "(not in view)" : row->path;
  }
};

TEST_F(LeaderboardsJourney, AloneOnANewServiceEveryBoardOpensWithItsEmptyStateOrTheOwnRow) {
  StartAtHome();
  ForEachBoard([&] {
    EXPECT_LE(Board()->TotalItems(), 1);
    // With one item at most, index 0 means that the player's row is the whole board, so exactly
    // one of the two signs has to show.
    EXPECT_EQ(IsVisible("Board/Empty"), Board()->HighlightIndex() != 0);
    EXPECT_EQ(IsVisible("Board/Alone"), Board()->HighlightIndex() == 0) << "the own row alone says what to do";
  });
}

TEST_F(LeaderboardsJourney, AmongTheDemonstrationPlayersEveryBoardHasRowsAndTheOwnRowIsLive) {
  Shared<LaunchOptions>().demo = true;
  StartAtHome();
  Await(social::SetBestScoreAsync(9000));
  ForEachBoard([&] { EXPECT_THAT(TextOf(Row(0)), StartsWith("1 ")); });

  Open();
  Board()->ScrollTo(0);
  Frames(2);
  // The leading space makes the whole number count: a score of 19000 would not pass.
  EXPECT_THAT(TextOf("Board/Viewport/Highlight"), EndsWith(" 9000"));
  Await(social::SetBestScoreAsync(90000));
  Open();
  Board()->ScrollTo(0);
  EXPECT_THAT(TextOf(Row(0)), EndsWith(" 90000"));

  Open("Clans");
  Tap(Row(0));
  Tap("ViewClan");
  Until("ClanInfoPanel");
}

TEST_F(LeaderboardsJourney, TheOwnRowIsPinnedUntilANewBestScoreMovesItIntoView) {
  StartAtHome();
  SeedRivals(15);
  Await(social::SetBestScoreAsync(885));
  Open();
  EXPECT_THAT(TextOf("Board/Viewport/Highlight"), AllOf(StartsWith("13 "), EndsWith(" 885")));
  // Dragging up brings the later rows into view; once rank 13 is among them, the pinned copy has
  // to go.
  Drag(Row(5), {0, 1200});
  EXPECT_FALSE(IsVisible("Board/Viewport/Highlight"));

  Tap("MenuBar/1");
  Wait(1);
  Await(social::SetBestScoreAsync(995));
  Open();
  Board()->ScrollTo(0);
  EXPECT_THAT(TextOf(Row(1)), AllOf(StartsWith("2 "), EndsWith(" 995")));
  EXPECT_FALSE(IsVisible("Board/Viewport/Highlight"));
}

// The rows turn round in Arabic, and the buttons that jump to the ends of a moving board go with the scores.
TEST_F(LeaderboardsJourney, TheJumpButtonsStandByTheScoresInEveryLanguage) {
  Shared<LaunchOptions>().demo = true;
  StartAtHome();
  const auto middle = [&](const std::string& path) {
    // A rect holds x, y, width and height, so this is the horizontal centre.
    const Json rect = Drive("tree {}", path).at(0)["rect"];
    return rect[0].get<double>() + rect[2].get<double>() / 2;
  };
  Open();
  for (const char* language : {"AR", "EN"}) {
    SCOPED_TRACE(language);
    services::Localization::Instance().SetLanguage(language);
    Wait(0.5);
    // The flick sets the board moving away from its top. Row indices are read afresh afterwards,
    // since other rows are in front by then.
    Drive("flick {} 0 1500", Row(Board()->VisibleRows().front()->itemIndex + 2));
    Wait(1);
    const std::string row = Row(Board()->VisibleRows().front()->itemIndex + 1);
    for (const char* button : {"Board/ToTop", "Board/ToBottom"}) {
      // Comparing distances instead of sides lets one check serve both reading directions.
      EXPECT_LT(std::abs(middle(button) - middle(row + "/Score")), std::abs(middle(button) - middle(row + "/Rank")))
          << button;
    }
    Tap("Board/ToTop");
    Wait(2);
    EXPECT_EQ(Board()->VisibleRows().front()->itemIndex, 0);
  }
}

class LeaderboardsWindow : public LeaderboardsJourney, public WithParamInterface<Vec2Int> {};

// Each board of the page reaches down to the menu bar, on a tall screen as on one of 1920.
TEST_P(LeaderboardsWindow, TheBoardsReachTheMenuBar) {
  constexpr double kRoomAbove = 44;  // between the board and the menu bar
  StartAtHome();
  Drive("window {} {}", GetParam().x, GetParam().y);
  const auto edgesOf = [&](const std::string& path) {  // bottom, top
    const Json rect = Drive("tree {}", path).at(0)["rect"];
    // Heights grow upwards: the rect's y is the bottom edge, and y plus height the top.
    return std::pair(rect[1].get<double>(), rect[1].get<double>() + rect[3].get<double>());
  };
  // Measured only after the window has its new size, as the menu bar's edge may move with it.
  const double menuTop = edgesOf("HomePanel/MenuBar").second;
  ForEachBoard([&] { EXPECT_NEAR(edgesOf("Board").first, menuTop + kRoomAbove, 1); });
}

INSTANTIATE_TEST_SUITE_P(Shapes, LeaderboardsWindow,
                         Values(Vec2Int(1080, 1920), Vec2Int(1080, 2340), Vec2Int(1440, 1920), Vec2Int(1920, 1080)),
                         [](const auto& info) { return fmt::format("{}x{}", info.param.x, info.param.y); });

// Other players' rows keep the names of the board's copy, which may be a day old.
TEST_F(LeaderboardsJourney, TheOwnRowTakesANewNameAndPictureAtOnce) {
  StartAtHome();
  SeedRivals(15);
  Await(social::SetBestScoreAsync(995));
  Open();
  Board()->ScrollTo(0);
  Wait(0.5);
  // 995 lies between 1000 and 990, hence index 1. The path is kept so that the same row is looked
  // at after the renaming.
  const std::string ownRow = Row(1);
  Await(social::User::RenameAsync("Renamed"));
  Await(social::SetValueAsync(social::User::Avatar(), "avatar_5"));
  // Rival 0 is renamed while the board is open, and the row must go on showing the old name.
  Seed("users/r0/name", "Rival Renamed");
  Wait(0.5);
  EXPECT_THAT(TextOf(ownRow), HasSubstr("Renamed"));
  EXPECT_EQ(Find(ownRow + "/Avatar/Picture")->Get<Image>()->GetSprite().Name(), "avatar_5");
  EXPECT_THAT(TextOf(Row(0)), HasSubstr("Rival 0"));

  Tap("MenuBar/1");
  Wait(1);
  Open();
  Board()->ScrollTo(0);
  Wait(0.5);
  EXPECT_THAT(TextOf(Row(1)), HasSubstr("Renamed")) << "a row that shows the player again";
}

TEST_F(LeaderboardsJourney, ARowOpensThePlayerItShowedWhenItWasTapped) {
  StartAtHome();
  SeedRivals(3);
  Await(social::SetBestScoreAsync(985));
  Open();
  Tap(Row(0));
  Until("ViewProfilePanel");
  // The player overtakes Rival 0 while the pop-up is up. ViewProfile still has to lead to Rival 0,
  // not to whoever is first by then.
  Await(social::SetBestScoreAsync(2000));
  Tap("ViewProfile");
  Until("ProfilePanel");
  EXPECT_THAT(TextOf("ProfilePanel"), HasSubstr("Rival 0"));

  Tap("ProfilePanel/Window/Close");
  Until("HomePanel");
  // The same index now belongs to the player, whose name is read from the database for comparison.
  Tap(Row(0));
  Tap("ViewProfile");
  Until("ProfilePanel");
  EXPECT_THAT(TextOf("ProfilePanel"), HasSubstr(Drive("db users/{}/name", Uid()).get<std::string>()));
}

TEST_F(LeaderboardsJourney, AClanRowOpensItsClanAndADeletedClanLeavesTheBoard) {
  StartAtHome();
  SeedClan("Owls", 30);
  SeedClan("Foxes", 20);
  Open("Clans");
  EXPECT_EQ(TextOf(Row(0)), "1 Owls 12/30 30");

  // Only the clan's own record goes; its leaderboard entry stays, so the row can still be tapped.
  // The failed visit is what takes it off the board and moves Foxes up to rank 1.
  Seed("clans/Owls", nullptr);
  Tap(Row(0));
  Tap("ViewClan");
  Wait(1);
  EXPECT_EQ(Top(), "HomePanel");
  EXPECT_EQ(TextOf("PromptToast"), "This clan no longer exists.");
  EXPECT_EQ(TextOf(Row(0)), "1 Foxes 12/30 20");
  EXPECT_EQ(Board()->TotalItems(), 1);

  Tap(Row(0));
  Tap("ViewClan");
  Until("ClanInfoPanel");
  EXPECT_THAT(TextOf("ClanInfoPanel"), HasSubstr("Foxes"));
}

}  // namespace
}  // namespace zembrel::test

/*
 * Runs a plain player board on a fixed source in which p15 is the own entry, and checks its pinned
 * copy, its reported rise and its reaction to new values. The loader fetches from the source and
 * fills the list, which pins a copy of the own row while that row is below the view. Loading takes
 * a few frames, so tests advance frames before they look.
 */
#include "engine/canvas/text.h"
#include "social/fixed_board_source.h"
#include "social/ui/leaderboards/lists/leaderboard.h"
#include "support/board_test.h"

namespace zembrel::social {
namespace {

using namespace testing;

class PlainBoardTest : public test::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    const Ref<Object> board = Build(R"(<PlainBoardList name="Board" inset="48 400">
        <CacheUserLeaderboardListView style="plainList" itemTemplate="template:ScorePlayerRow"/>
        <UserLeaderboard listView="."/>
      </PlainBoardList>)",
                                    stack->GetObject());
    list = board->Get<CacheUserLeaderboardListView>();
    loader = board->Get<UserLeaderboard>();
    // Set before any frame runs, as the first load starts only then; the test of a failed load
    // relies on this too.
    source->lastIndex = 18;
    loader->leaderBoardView = source;
  }
  void SetOwnValue(int value) {
    Seed("usersLeaderboard/p15/level", value);
    Frames(3);
  }
  // The copy may not exist yet, which counts as not pinned.
  bool IsPinned() const { return list->HighlightItemClone() && list->HighlightItemClone()->IsActive(); }

  std::shared_ptr<FixedBoardSource> source = std::make_shared<FixedBoardSource>();
  Ref<CacheUserLeaderboardListView> list;
  Ref<UserLeaderboard> loader;
};

TEST_F(PlainBoardTest, TheOwnRowIsPinnedOnlyWhileItIsBelowTheView) {
  Frames(3);
  EXPECT_EQ(TextOf("HighlightItemClone"), "16 p15 50");
  // 0 scrolls to the end, where the own row itself is in view, and 1 returns to the top.
  list->SetNormalizedPosition(0);
  EXPECT_FALSE(IsPinned());
  list->SetNormalizedPosition(1);
  EXPECT_TRUE(IsPinned());

  // Held from before the list is emptied, so that its highlight can still be checked afterwards.
  const Ref<ListItem<UserDataCache>> ownRow = list->GetItem(15);
  list->Refresh(std::vector<UserDataCache>(20));
  list->Clear();
  Frames(2);
  EXPECT_FALSE(IsPinned());
  EXPECT_FALSE(ownRow.As<Highlightable>()->IsHighlight());
}

TEST_F(PlainBoardTest, ItReportsARiseAndFollowsValuesThatReachTheBoard) {
  std::vector<std::pair<int, int>> rises;
  const Subscription watch =
      loader->onHighlightIndexChanged.Subscribe([&](std::pair<int, int> rise) { rises.push_back(rise); });
  Frames(3);
  Settle();
  // The rise runs from the source's last index, 18, to the own index, 15, which is shown as rank
  // 16.
  EXPECT_THAT(rises, ElementsAre(Pair(18, 15)));

  SetOwnValue(9);
  EXPECT_EQ(TextOf("HighlightItemClone"), "16 p15 50");
  SetOwnValue(75);
  EXPECT_EQ(TextOf("HighlightItemClone"), "14 p15 75");

  list->GetObject().SetActive(false);
  SetOwnValue(185);
  SetOwnValue(195);
  // While the board is hidden the row stays at index 13, its place with 75. Once shown again, the
  // board goes straight to the latest value, 195.
  EXPECT_EQ(list->GetItem(13)->Data().id, "p15");
  list->GetObject().SetActive(true);
  Frames(3);
  EXPECT_EQ(TextOf("Content/HighlightItem"), "2 p15 195");
  EXPECT_FALSE(IsPinned());
}

TEST_F(PlainBoardTest, AFailedLoadIsLoggedAndNotAnnounced) {
  source->fails = true;
  // Requested before the first frame, so an announcement during the load could not be missed.
  const Task<Unit> created = loader->onLeaderboardCreated.Next();
  Frames(3);
  EXPECT_FALSE(created.IsDone());
  EXPECT_THAT(TakeLog(LogLevel::Warning), Contains(HasSubstr("no board")));
}

}  // namespace
}  // namespace zembrel::social

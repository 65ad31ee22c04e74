/*
 * Checks how a leaderboard list moves and restores its rows: the fly-in when it is shown, a row's
 * climb between ranks, and a highlighted row put to new use. The fixture builds a list of twenty
 * player rows beside a pinned one and records where each list row rests. After an animation ends
 * or is cut short, the tests compare the list with those places. The last test needs no scene and
 * checks only the step times of a climb.
 */
#include "engine/canvas/text.h"
#include "engine/core/shared.h"
#include "shell/animation/rank_scroll.h"
#include "shell/audio/audio_manager.h"
#include "social/game/boards/leaderboard_item_animation.h"
#include "social/ui/leaderboards/rows/user_rows.h"
#include "support/board_test.h"

namespace zembrel::social {
namespace {

using namespace testing;

constexpr int kRows = 20;

class BoardAnimationTest : public test::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    const auto audio = Instantiate("GameServices")->GetInChildren<shell::IAudioManager>();
    Provide(audio);
    Await(audio->Init());
    list = Build(R"(<ScrollList name="List">
                      <LeaderboardItemAnimation content="Content" scrollRect="."/>
                    </ScrollList>)",
                 stack->GetObject());
    content = list->Find("Content");
    animation = list->Get<LeaderboardItemAnimation>();
    for (int i = 0; i < kRows; ++i) AddRow(content, i);
    // A child of the list rather than of the content, so it is neither in the recorded places nor
    // in the order check.
    pinned = AddRow(list, 0);
    pinned->SetName("HighlightItemClone");
    pinned->SetLocalScale(0);
    // The rows' positions are read only after these frames, so that the layout has placed them.
    Frames(2);
    for (const Ref<Object>& row : content->Children()) places.push_back(row->LocalPosition());
  }

  static Ref<Object> AddRow(const Ref<Object>& parent, int index) {
    UserLeaderboardInfoEx player;
    player.name = fmt::format("p{}", index);
    const Ref<Object> row = Instantiate("EntryPlayerRow", parent);
    row->Get<UserLeaderboardListItem>()->Refresh(index, player);
    return row;
  }

  // Label and data are checked apart, since a row may hold the right player under a wrong rank:
  // child 4 must read 5 and hold p4.
  void ExpectListInOrder() {
    Frames(2);
    EXPECT_FALSE(list->Find("Climber"));
    for (int i = 0; i < kRows; ++i) {
      const Ref<Object> row = content->Child(i);
      EXPECT_EQ(row->Find("Rank/Label")->Get<Text>()->GetText(), std::to_string(i + 1));
      EXPECT_EQ(row->Get<UserLeaderboardListItem>()->Data().name, fmt::format("p{}", i));
      EXPECT_EQ(std::tuple(row->LocalPosition(), row->LocalScale().x), std::tuple(places[i], 1)) << i;
    }
  }

  Ref<Object> list;
  Ref<Object> content;
  Ref<Object> pinned;
  Ref<LeaderboardItemAnimation> animation;
  std::vector<Vec3> places;
};

TEST_F(BoardAnimationTest, TheFirstRowsFlyInFromTheSecondShowingOnAndThenThePinnedRowShows) {
  // The first showing must leave the pinned row at scale 0; only hiding and showing the list again
  // starts the fly-in.
  Wait(0.5);
  EXPECT_EQ(pinned->LocalScale().x, 0);
  list->SetActive(false);
  list->SetActive(true);
  Frames(4);
  EXPECT_GT(content->Child(9)->LocalPosition().x, 1000);
  EXPECT_EQ(content->Child(10)->LocalPosition(), places[10]);
  Wait(1);
  ExpectListInOrder();
  EXPECT_EQ(pinned->LocalScale().x, 1);
}

TEST_F(BoardAnimationTest, ARiseFromTheBottomToTheTopStaysInViewAndPlaysOnce) {
  animation->SetRankIndex(kRows - 1, 1);
  animation->PlayAnimation();
  // Without this wait the loop below could find no climber yet and end having checked nothing.
  RunUntil([&] { return list->Find("Climber") && list->Find("Climber")->LocalScale().x > 1; });
  while (const Ref<Object> climber = list->Find("Climber")) {
    EXPECT_LT(std::abs(climber->LocalPosition().y), list->Size().y / 2 + climber->Size().y / 2);
    Frames();
  }
  ExpectListInOrder();
  EXPECT_THAT(TakeSounds(),
              IsSupersetOf({"ranking_scroll_scale_up", "ranking_scroll_rise", "ranking_scroll_scale_down"}));

  // The rise has used up its rank change, so playing again without a new SetRankIndex must be
  // silent.
  animation->PlayAnimation();
  Wait(2);
  EXPECT_THAT(TakeSounds(), IsEmpty());
}

TEST_F(BoardAnimationTest, HidingTheListDuringARiseLeavesItInOrder) {
  animation->SetRankIndex(12, 4);
  animation->PlayAnimation();
  // The second pass finds a climber without another PlayAnimation: a rise cut short by hiding
  // plays again when the list is shown.
  for (const double seconds : {0.8, 2.2}) {
    Wait(seconds);
    ASSERT_TRUE(list->Find("Climber"));
    list->SetActive(false);
    ExpectListInOrder();
    list->SetActive(true);
  }
}

TEST_F(BoardAnimationTest, AReusedRowGetsItsMedalAndColoursBack) {
  const Ref<Object> row = content->Child(5);
  const Ref<Image> badge = row->Find("Rank")->Get<Image>();
  const Ref<Text> name = row->FindDeep("Name")->Get<Text>();
  const Color usual = name->GetColor();
  row->Get<Highlightable>()->SetHighlight(true);
  EXPECT_FALSE(badge->IsEnabled());
  EXPECT_EQ(name->GetColor(), Color::FromRgb(0x1D580B));

  // The row moves to index 1 while still highlighted, so the silver medal must appear once the
  // highlight goes.
  row->Get<BaseListItem>()->RefreshAt(1);
  row->Get<Highlightable>()->SetHighlight(false);
  EXPECT_TRUE(badge->IsEnabled());
  EXPECT_EQ(badge->GetSprite().Name(), "medal_silver");
  EXPECT_EQ(name->GetColor(), usual);
}

TEST(RankScroll, TheFirstAndLastStepsAreSlow) {
  // Each list is one whole climb, a time per step: ten steps quicken from 0.24 to 0.08 and slow to
  // 0.16.
  const std::vector<float> runs[] = {{0.16f},
                                     {0.12f, 0.16f},
                                     {0.24f, 0.10f, 0.12f, 0.10f},
                                     {0.24f, 0.16f, 0.12f, 0.10f, 0.08f, 0.08f, 0.08f, 0.10f, 0.12f, 0.16f}};
  for (const auto& run : runs) {
    const int count = static_cast<int>(run.size());
    for (int i = 0; i < count; ++i) EXPECT_EQ(shell::GenerateScrollAnimTime(i, count), run[i]) << i << " of " << count;
  }
}

}  // namespace
}  // namespace zembrel::social

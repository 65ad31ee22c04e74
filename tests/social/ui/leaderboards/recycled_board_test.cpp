/*
 * Builds a whole leaderboard from markup over seeded database rows and reads back the text, size
 * and place of the rows on screen. Tests that need rows seed them before Open(), which waits until
 * the board has settled; they then scroll, change the own level, switch accounts or hide the
 * board. Whatever interrupts a load or an animation, the list must come back to the state that
 * ExpectRowsInPlace() describes. The last test leaves this board aside and moves the items of a
 * bench panel instead.
 */
#include "engine/canvas/text.h"
#include "platform/sign_in.h"
#include "social/ui/leaderboards/recycled/basic_list_adapt.h"
#include "social/ui/leaderboards/recycled/op_leaderboard.h"
#include "support/board_test.h"

namespace zembrel::social {
namespace {

using namespace testing;

// Five rows high.
constexpr const char* kBoard = R"(
<Image name="Board" size="900 500">
  <ClipMask/>
  <RecycledOpUserLeaderboardView content="Content" rowTemplate="Template"/>
  <OpUserLeaderboard leaderBoardView="UserLeaderboardViewer" emptyState="Empty" failedState="Failed"
                     onLeaderboardCreated="InitComplete PlayAnimation"/>
  <LeaderboardAnimation content="Content" up="Up" down="Down"/>
  <Object name="Content"/>
  <Image name="Template" sprite="row" size="900 100">
    <CacheUserLeaderboardListItem background="." bgHighlightSprite="row_own" rankText="Rank" userNameText="Name"
                                  clanNameText="Clan" levelText="Value" avatarImg="Picture" frameImg="Picture"/>
    <Text name="Rank"/><Text name="Name"/><Text name="Clan"/><Text name="Value"/><Image name="Picture"/>
  </Image>
  <Object name="Empty"/><Object name="Failed"/>
  <RoundButton name="Up" pos="380 80"/><RoundButton name="Down" pos="380 -80"/>
</Image>)";

class RecycledBoardTest : public test::BoardTest {
 protected:
  // The levels go down from 1000 in steps of 10.
  void SeedRows(int count, int ownIndex) {
    // The row at index i has rank i + 1, so an ownIndex of 12 gives the player rank 13 and level
    // 1000 - 120 = 880.
    for (int i = 0; i < count; ++i) {
      const std::string id = i == ownIndex ? me.id : fmt::format("p{}", i);
      service->Set("users/" + id + "/name", i == ownIndex ? "me" : id);
      service->Set("usersLeaderboard/" + id + "/level", 1000 - 10 * i);
    }
  }

  // The two seconds let the load and the fly-in end, so that tests do not meet rows in motion.
  void Open() {
    board = Build(kBoard, stack->GetObject());
    view = board->Get<RecycledOpUserLeaderboardView>();
    Wait(2);
  }

  // Writes to the database and not to the view, so the board has to notice the change by itself.
  void SetOwnLevel(int level) { Seed("usersLeaderboard/" + me.id + "/level", level); }
  bool IsPinned() const { return view->HighlightHolder()->IsActive(); }

  // As "rank name value", with a star on the own row.
  static std::string Shown(const Object& row) {
    const auto text = [&](const char* name) { return row.Find(name)->Get<Text>()->GetText(); };
    return fmt::format("{} {} {}{}", text("Rank"), text("Name"), text("Value"),
                       row.Get<Highlightable>()->IsHighlight() ? "*" : "");
  }
  std::string Shown(int index) const { return Shown(*view->VisibleRow(index)->root); }

  // What an animation must leave behind: no added slot, no Climber object, the content at its
  // origin, and rows at x 0 with full height and scale.
  void ExpectRowsInPlace() const {
    EXPECT_EQ(view->ItemCount(), view->TotalItems());
    EXPECT_EQ(view->Content()->AnchoredPosition(), Vec2(0));
    EXPECT_FALSE(board->Find("Climber"));
    for (const auto& row : view->VisibleRows()) {
      EXPECT_EQ(std::tuple(row->root->AnchoredPosition().x, row->root->Size().y, row->root->LocalScale().x),
                std::tuple(0, 100, 1));
    }
  }

  Ref<Object> board;
  Ref<RecycledOpUserLeaderboardView> view;
};

TEST_F(RecycledBoardTest, TheOwnRowIsPinnedWhileMoreThanHalfOfItIsBelowTheView) {
  SeedRows(30, 12);
  Open();
  EXPECT_TRUE(IsPinned());
  EXPECT_EQ(Shown(*view->HighlightHolder()), "13 me 880*");
  // The own row spans 1200 to 1300 and the view is 500 high. At offset 740 the view ends at 1240,
  // with 60 of the row below it, so it is pinned; at 760 only 40 are below. At 2000 the row is
  // above the view, which does not pin it.
  for (const auto [offset, pinned] : {std::pair(740, true), {760, false}, {2000, false}, {740, true}, {0, true}}) {
    view->SetOffset({0, offset});
    EXPECT_EQ(IsPinned(), pinned) << offset;
    // Row objects are reused while scrolling, so the star has to follow the item's index and not
    // stay with the object.
    for (const auto& row : view->VisibleRows()) EXPECT_EQ(Shown(*row->root).ends_with('*'), row->itemIndex == 12);
  }
}

TEST_F(RecycledBoardTest, TheOwnRowFollowsItsValueUnlessThatFallsOffTheBoard) {
  SeedRows(8, 6);
  Open();
  // 995 falls between the 1000 and 990 of the first two rows, which gives rank 2.
  SetOwnLevel(995);
  EXPECT_EQ(Shown(1), "2 me 995*");
  EXPECT_EQ(Shown(2), "3 p1 990");
  EXPECT_FALSE(IsPinned());
  // The last row holds 930. With 929 the player's place among the rows that were not loaded is
  // unknown, so the row stays as it was.
  SetOwnLevel(929);
  EXPECT_EQ(Shown(1), "2 me 995*");

  board->SetActive(false);
  // Of the changes made while the board is hidden only the last may count: 985 comes after 1000
  // and 990, at rank 3.
  SetOwnLevel(2000);
  SetOwnLevel(985);
  board->SetActive(true);
  Frames(3);
  EXPECT_EQ(Shown(2), "3 me 985*");
}

TEST_F(RecycledBoardTest, AfterAChangeOfAccountTheOwnRowIsTheNewPlayers) {
  SeedRows(8, 6);
  const Subscription seedNewRow = platform::OnUserIdChangedAsObservable().Subscribe([&](const std::string& id) {
    // Signing out reports an empty id, which is passed over. The exchange also moves me.id on, so
    // SetOwnLevel() writes to the new account's row from here.
    if (id.empty() || std::exchange(me.id, id) == id) return;
    service->Set("usersLeaderboard/" + id + "/level", 985);
  });
  Open();
  // The account changes once with the board shown and once with it hidden.
  for (const bool isShown : {true, false}) {
    SCOPED_TRACE(isShown);
    const std::string previous = me.id;
    board->SetActive(isShown);
    platform::SignOut();
    Await(platform::SignInAnonymouslyAsync());
    Wait(1);
    board->SetActive(true);
    Wait(2);
    ASSERT_TRUE(view->HighlightIndex()) << PrintToString(test::IdsOf(view->Data()));
    EXPECT_EQ(view->Data()[*view->HighlightIndex()].id, me.id);

    SetOwnLevel(6000);
    // A board still following the previous account would now put 999 on the own row in place of
    // 6000.
    Seed("usersLeaderboard/" + previous + "/level", 999);
    EXPECT_THAT(Shown(0), EndsWith(" 6000*"));
    SetOwnLevel(995);
    ExpectRowsInPlace();
  }
}

TEST_F(RecycledBoardTest, AFailedLoadIsTriedAgainAndAnEmptyBoardStaysOnScreen) {
  platform::RealtimeClient().GoOffline();
  Open();
  EXPECT_TRUE(board->Find("Failed")->IsActive());
  EXPECT_FALSE(board->Find("Empty")->IsActive());

  platform::RealtimeClient().GoOnline();
  // Showing the board again is what starts the second load. No rows are seeded, so it ends in the
  // empty state.
  board->SetActive(false);
  Settle();
  board->SetActive(true);
  Wait(1);
  EXPECT_FALSE(board->Find("Failed")->IsActive());
  EXPECT_TRUE(board->Find("Empty")->IsActive());
  ExpectRowsInPlace();
}

TEST_F(RecycledBoardTest, AFlyInThatIsCutShortLeavesTheRowsInPlace) {
  SeedRows(8, 6);
  Open();
  for (const int frames : {1, 5}) {
    board->SetActive(false);
    board->SetActive(true);
    Frames(frames);
    // The fifth row is not yet in sight, which proves that the fly-in is cut while it runs.
    EXPECT_FALSE(IsVisible("Board/Content/Template[4]"));
    board->SetActive(false);
    ExpectRowsInPlace();
  }
}

TEST_F(RecycledBoardTest, TheJumpButtonsShowWhileTheListMoves) {
  SeedRows(30, 0);
  Open();
  EXPECT_FALSE(IsVisible("Down"));
  headless::Flick(GetHost(), {540, 800}, {540, 1100});
  // The tap has to come while the flicked list still moves, since the button is hidden at rest.
  Wait(0.5);
  Tap("Down");
  Wait(2);
  EXPECT_EQ(view->LastItemIndex(), 29);
  EXPECT_FALSE(IsVisible("Down"));
}

TEST_F(RecycledBoardTest, ARankUpCarriesTheOwnRowToItsNewPlace) {
  SeedRows(40, 30);
  Open();
  UserDataCache risen = view->Data()[30];
  // 905 lies between the 910 at index 9 and the 900 at index 10, so the row belongs at index 10,
  // with rank 11.
  risen.orderBy = 905;
  // None of these is a climb within the list: the same place, a lower one, no place, and a start
  // past the last index, 39. Each has to finish at once.
  for (const auto [from, to] : {std::pair(30, 30), {30, 31}, {30, -1}, {40, 3}}) {
    EXPECT_TRUE(view->AnimateRankUp(from, to, risen).IsDone());
  }

  const double start = Time::Seconds();
  const Task<> rankUp = view->AnimateRankUp(30, 10, risen);
  // These add up to 4.45 of the 4.7 seconds that the whole climb takes, so the gap for the row is
  // still opening.
  Wait(2.2 + 0.5 + 1 + 0.5 + 0.25);
  EXPECT_LT(view->VisibleRow(10)->root->Size().y, 100);
  Await(rankUp);
  EXPECT_NEAR(Time::Seconds() - start, 2.2 + 1.5 + 1, 0.15);
  EXPECT_EQ(Shown(10), "11 me 905*");
  EXPECT_EQ(Shown(11), "12 p10 900");
  EXPECT_EQ(Shown(*view->HighlightHolder()), "11 me 905*");
  ExpectRowsInPlace();
}

TEST_F(RecycledBoardTest, ARankUpThatIsInterruptedLeavesTheListWhole) {
  SeedRows(8, 3);
  Open();
  // Two moments, to stop the climb in different stages of it.
  for (const double seconds : {0.2, 0.8}) {
    const CancellationSource stop;
    const Task<> rankUp = view->AnimateRankUp(3, 1, view->Data()[3], stop.Token());
    Wait(seconds);
    stop.Cancel();
    EXPECT_THROW(Await(rankUp), Cancelled);
    EXPECT_EQ(Shown(3), "4 me 970*");
    ExpectRowsInPlace();
  }

  view->AnimateRankUp(3, 1, view->Data()[3]).Forget();
  Wait(0.8);
  // A new value that arrives during the climb wins over it: the row ends first, not at the climb's
  // target.
  SetOwnLevel(5000);
  Wait(2);
  EXPECT_EQ(Shown(0), "1 me 5000*");
  ExpectRowsInPlace();
}

TEST_F(RecycledBoardTest, TheListBenchMovesRowsWithoutLosingAny) {
  Await(stack->PushAsync("ListBenchPanel"));
  Wait(1);
  const auto bench = World::Current().FindComponent<BasicListAdapt>();
  const auto titles = [&] {
    std::vector<std::string> all;
    for (const MyListItemModel& item : bench->Items()) all.push_back(item.title);
    return all;
  };
  const auto before = titles();
  PressKey("p");
  Wait(5);
  const auto walked = titles();
  EXPECT_EQ(walked[0], before[16]);
  PressKey("d");
  Wait(6.5);
  // The order has to change while the titles stay the same, none lost or doubled.
  EXPECT_THAT(titles(), AllOf(Ne(walked), UnorderedElementsAreArray(before)));
}

}  // namespace
}  // namespace zembrel::social

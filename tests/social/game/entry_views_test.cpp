/*
 * Checks podiums, podium slots and ranked lists of players against monthly scores that change
 * while they are shown. The fixture seeds ann with 9 and the signed-in player with 4, and the
 * tests build a view from markup, await its Show and then write a new own score. What the view
 * draws next shows whether it followed that score, ignored it or drew it too often. Other tests
 * cover a failed load, a change of month, and the slot's clan fields and entrance.
 */
#include "social/backend/readers.h"
#include "social/game/weekly/weekly_master_leaderboard_anim.h"
#include "social/ui/leaderboards/weekly/weekly_views.h"
#include "support/board_test.h"

namespace zembrel::social {
namespace {

using namespace testing;

class EntryViewsTest : public test::BoardTest {
 protected:
  using Podium = MasterLeaderboardView<UserLeaderboardInfoEx>;
  using List = ListLeaderboardView<UserLeaderboardInfoEx>;

  void SetUp() override {
    BoardTest::SetUp();
    Seed("users/" + me.id + "/level", 5);
    SeedPlayer("ann");
    SeedScore("ann", 9);
    SeedScore(me.id, 4);
  }

  void SeedScore(const std::string& id, int score) {
    Seed("monthlyUsersLeaderboard/2026-03/" + id + "/userMonthlyScore", score);
  }
  Ref<Podium> MakePodium() {
    return Build(R"(<MonthlyPlayerPodium name="Podium" active="true"/>)", stack->GetObject())->Get<Podium>();
  }
  Ref<List> MakeList() {
    const char* xml = R"(<EntryPlayerList name="List">
        <MonthlyUserLeaderboardViewEx listView="." orderBy="userMonthlyScore"/>
      </EntryPlayerList>)";
    return Build(xml, stack->GetObject())->Get<List>();
  }
};

TEST_F(EntryViewsTest, HoweverOftenAViewIsRefreshedANewValueDrawsItOnce) {
  const Ref<Podium> podium = MakePodium();
  const Ref<List> list = MakeList();
  // Repeated rounds matter: if each Show left another watcher behind, the single write below would
  // draw several times.
  for (int i = 0; i < 3; ++i) Await(WhenAll(podium->Show(), list->Show()));
  Settle();

  int slotsDrawn = 0;
  int rowsDrawn = 0;
  // The counters are attached only after the views have settled, so drawing caused by the Show
  // calls is not counted.
  podium->isInTopThreeWhenRefreshMasterItems = [&](auto&&...) { ++slotsDrawn; };
  const Subscription watch = list->List()->GetItem(0)->OnRefresh().Subscribe([&] { ++rowsDrawn; });
  SeedScore(me.id, 12);
  // 12 passes ann's 9, so the two entries trade places: both filled slots are drawn once, and so
  // is the first row of the list.
  EXPECT_EQ(slotsDrawn, 2);
  EXPECT_EQ(rowsDrawn, 1);
  EXPECT_THAT(TextOf("Podium/First"), HasSubstr("Score: 12"));
  EXPECT_THAT(TextOf("List"), EndsWith(" 12 2 Player ann 9"));
}

TEST_F(EntryViewsTest, APodiumStandsTheOwnEntryWhereItsNewValuePlacesIt) {
  SeedPlayer("bob");
  SeedScore("bob", 7);
  struct Case {
    int newScore;
    std::vector<std::string> places;
  };
  // The own entry starts third with 4, behind ann's 9 and bob's 7. 8 falls between them and takes
  // second place, 12 takes first, and 6 changes the score but not the place.
  const Case cases[] = {{8, {"Player ann", "Score: 8", "Player bob"}},
                        {12, {"Score: 12", "Player ann", "Player bob"}},
                        {6, {"Player ann", "Player bob", "Score: 6"}}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.newScore);
    SeedScore(me.id, 4);
    const Ref<Podium> podium = MakePodium();
    ASSERT_TRUE(Await(podium->Show()));
    Settle();
    SeedScore(me.id, test.newScore);
    Settle();
    for (size_t place = 0; place < test.places.size(); ++place) {
      const char* slots[] = {"Podium/First", "Podium/Second", "Podium/Third"};
      EXPECT_THAT(TextOf(slots[place]), HasSubstr(test.places[place])) << place;
    }
    // The next case builds another object called Podium under the same parent, so this one has to
    // go before the slots are looked up by path again.
    podium->GetObject().Destroy();
    Settle();
  }
}

// The month turns while the podium reads its board: the label names the month that it read.
TEST_F(EntryViewsTest, APodiumLoadedAcrossTheMonthsTurnNamesTheMonthThatItShows) {
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  const Ref<Podium> podium = MakePodium();
  // Gives the podium time to ask for its board while the month is still March; the stalled link
  // holds back the answer.
  Wait(0.5);
  // March has 31 days, so this leads into April from any day in it, while the seeded scores stay
  // under 2026-03.
  PassDays(31);
  me.Client().SetLinkFault(realtime::LinkFault::None);
  EXPECT_TRUE(Await(podium->Show()));
  EXPECT_THAT(TextOf("Podium/First"), HasSubstr("Player ann"));
  EXPECT_EQ(TextOf("Podium/Month"), "2026-03");
}

TEST_F(EntryViewsTest, ShowReadsAgainAfterAFailedPreload) {
  // Watched and settled while still online, so that the own level is already known when the
  // connection goes. The subscription has to live until the test ends.
  const Subscription keepLevelKnown = OnIntValueChangedAsObservable(User::Level()).Subscribe([] {});
  Settle();
  me.Client().GoOffline();
  const Ref<List> list = MakeList();
  // Nobody has called Show yet: the load that fails here is the one the list starts by itself, and
  // the extra second carries it past the timeout.
  Wait(root->NetworkTimeout() + 1);
  EXPECT_THAT(TakeLog(LogLevel::Error), Contains(HasSubstr("could not be loaded")));

  me.Client().GoOnline();
  EXPECT_TRUE(Await(list->Show()));
  EXPECT_THAT(TextOf("List"), StartsWith("1 Player ann 9"));
}

TEST_F(EntryViewsTest, ASlotShowsAClanAgainAfterAPlayerWithoutOne) {
  const Ref<Object> slot = Build(R"(<WeeklyPodiumSlot name="Slot"/>)", stack->GetObject());
  // The order matters: the entry without a clan hides the name and emblem first, and the second
  // pass proves that they come back.
  for (const bool hasClan : {false, true}) {
    UserLeaderboardInfoEx entry;
    entry.clanName = hasClan ? "Owls" : "";
    entry.clanIcon = hasClan ? "emblem_2" : "";
    slot->Get<MasterLeaderboardItem<UserLeaderboardInfoEx>>()->UpdateItem(entry);
    EXPECT_EQ(slot->Find("Names/Clan")->IsActive(), hasClan);
    EXPECT_EQ(slot->Find("Emblem")->IsActive(), hasClan);
  }
}

TEST_F(EntryViewsTest, AnEntranceBringsParkedPicturesBackToTheirPlaces) {
  const Ref<Object> slot = Build(R"(<WeeklyPodiumSlot name="Slot" pos="300 500"/>)", stack->GetObject());
  const Ref<Object> parking = Build(R"(<Object name="Parking"/>)", stack->GetObject());
  const Ref<Object> avatar = slot->Find("Avatar");
  // Taken before ReSetPos, because a local position is relative to the parent and the parent is
  // about to change.
  const Vec3 place = avatar->LocalPosition();
  const auto entrance = slot->Get<WeeklyMasterLeaderboardAnim>();
  entrance->ReSetPos(parking);
  EXPECT_EQ(parking->ChildCount(), 2);

  entrance->PlayTopItemsInitAnimation(false);
  Wait(1);
  EXPECT_EQ(parking->ChildCount(), 0);
  EXPECT_NEAR(glm::distance(avatar->LocalPosition(), place), 0, 0.01);
  // Position alone would not be enough: a picture put back at the end of the slot's children would
  // come after Rank.
  EXPECT_LT(avatar->SiblingIndex(), slot->Find("Rank")->SiblingIndex());
}

// The weekly list beside a podium follows the own score only from the fourth place on, where the podium no longer
// shows it, and only a score that reaches the last row moves the own row.
TEST_F(EntryViewsTest, TheWeeklyListFollowsTheOwnScoreOnlyBelowThePodium) {
  for (const auto& [id, score] : {std::pair("bob", 50), {"cid", 40}, {"dee", 30}}) {
    SeedPlayer(id);
    SeedScore(id, score);
  }
  struct Case {
    int ownScore;
    int newScore;
    std::vector<std::string> order;
  };
  // The others hold 50, 40, 30 and 9. In the first case 35 fits between cid and dee. In the last,
  // sorting by 60 would put the own row first, yet it has to stay third, where 35 had placed it.
  const Case cases[] = {{4, 35, {"bob", "cid", me.id, "dee", "ann"}},    // fifth rises to third
                        {4, 3, {"bob", "cid", "dee", "ann", me.id}},     // below the last row: ignored
                        {35, 60, {"bob", "cid", me.id, "dee", "ann"}}};  // on the podium: not followed
  for (const Case& test : cases) {
    SCOPED_TRACE(test.ownScore);
    SeedScore(me.id, test.ownScore);
    const char* xml = R"(<PlainBoardList name="List">
        <WeeklyUserLeaderboardListViewEx style="plainList" itemTemplate="template:EntryPlayerRowEx"/>
        <WeeklyUserLeaderboardViewEx listView="." orderBy="userMonthlyScore"/>
      </PlainBoardList>)";
    const Ref<List> list = Build(xml, stack->GetObject())->Get<List>();
    ASSERT_TRUE(Await(list->Show()));
    Settle();
    SeedScore(me.id, test.newScore);
    Settle();
    std::vector<std::string> shown;
    for (int row = 0; row < list->List()->Count(); ++row) shown.push_back(list->List()->GetItem(row)->Data().id);
    EXPECT_EQ(shown, test.order);
    list->GetObject().Destroy();
    Settle();
  }
}

}  // namespace
}  // namespace zembrel::social

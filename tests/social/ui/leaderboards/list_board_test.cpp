#include <limits>

#include "engine/canvas/canvas_group.h"
#include "engine/canvas/text.h"
#include "platform/sign_in.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/fixed_board_source.h"
#include "social/ui/leaderboards/data/leaderboard_info_ex.h"
#include "social/ui/leaderboards/lists/leaderboard.h"
#include "social/ui/profile/profile_panel.h"
#include "support/board_test.h"

namespace zembrel::social {
namespace {

using namespace testing;

// Five rows high, with the scroll view's clip mask on a viewport of its own.
constexpr const char* kBoard = R"(
<Image name="Board" size="900 500">
  <ScrollView content="Viewport/Content"/>
  <CacheUserLeaderboardListView itemTemplate="Template"/>
  <UserLeaderboard listView="."/>
  <Object name="Viewport" anchor="fill">
    <ClipMask/>
    <ColumnLayout name="Content" anchor="fill-top" stretch="width"><SizeToContent fit="height"/></ColumnLayout>
  </Object>
  <Image name="Template" sprite="row" size="900 100" active="false">
    <CacheUserLeaderboardListItem background="." bgHighlightSprite="row_own" rankText="Rank" userNameText="Name"
                                  clanNameText="Clan" levelText="Value" avatarImg="Picture" frameImg="Picture"/>
    <Text name="Rank"/><Text name="Name"/><Text name="Clan"/><Text name="Value"/><Image name="Picture"/>
  </Image>
</Image>)";

// A toggle board of players, its world tab on.
constexpr const char* kToggleBoard = R"(
<Object name="Players" size="900 900">
  <UserLeaderboardView listView="WorldList" worldToggle="Scopes/WorldTab" localToggle="Scopes/LocalTab"/>
  <ScopeTabs name="Scopes"/>
  <PlainBoardList name="WorldList" inset="0 132 0 0"><UserLeaderboardListView itemTemplate="Template"/></PlainBoardList>
  <Image name="Template" sprite="row" size="900 100" active="false">
    <UserLeaderboardListItem rankText="Rank" userNameText="Name" clanNameText="Clan" levelText="Value"
                             avatarImg="Picture" frameImg="Picture"/>
    <Text name="Rank"/><Text name="Name"/><Text name="Clan"/><Text name="Value"/><Image name="Picture"/>
  </Image>
</Object>)";

// A decoration as the game would make one: it keeps the ids that it was given.
class Adornment : public Component, public IDecorationController {
 public:
  static void Describe(Fields<Adornment>&) {}
  void Init(const std::string& userId) override { ids.push_back(userId); }
  std::vector<std::string> ids;
};
ZEMBREL_COMPONENT(Adornment);

class ListBoardTest : public test::BoardTest {
 protected:
  // Loads the board, and keeps what it reports.
  void Open() {
    board = Build(kBoard, stack->GetObject());
    board->SetActive(false);
    list = board->Get<CacheUserLeaderboardListView>();
    loader = board->Get<UserLeaderboard>();
    loader->leaderBoardView = source;
    watches.Add(loader->onLeaderboardCreat.Subscribe([&] { events.push_back("creat"); }));
    watches.Add(loader->onLeaderboardCreated.Subscribe([&] { events.push_back("created"); }));
    watches.Add(loader->onHighlightIndexChanged.Subscribe(
        [&](std::pair<int, int> rise) { events.push_back(fmt::format("{}->{}", rise.first, rise.second)); }));
    board->SetActive(true);
    Frames(3);
  }

  // Two rows about the own one at 25; the next account to sign in has one at 22.
  Subscription SeedAccountBoard() {
    Seed("usersLeaderboard", nullptr);
    for (const auto& [id, level] : {std::pair("r1", 30), {"r2", 20}}) {
      SeedPlayer(id);
      Seed(fmt::format("usersLeaderboard/{}/level", id), level);
    }
    Seed("usersLeaderboard/" + me.id + "/level", 25);
    return platform::OnUserIdChangedAsObservable().Subscribe([this](const std::string& id) {
      if (id.empty() || std::exchange(me.id, id) == id) return;
      service->Set("usersLeaderboard/" + id + "/level", 22);
    });
  }

  void SetOwnValue(const Value& value) {
    Seed("usersLeaderboard/" + source->ownId + "/level", value);
    Frames(3);
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int row = 0; row < list->Count(); ++row) names.push_back(list->GetItem(row)->Data().name);
    return names;
  }
  Ref<Object> Copy() const { return list->HighlightItemClone(); }
  float ClipInset() const {
    const Ref<Object> viewport = board->Find("Viewport");
    return viewport->Get<ClipMask>()->LocalArea().min.y - viewport->LocalRect().min.y;
  }

  std::shared_ptr<FixedBoardSource> source = std::make_shared<FixedBoardSource>();
  Ref<Object> board;
  Ref<CacheUserLeaderboardListView> list;
  Ref<UserLeaderboard> loader;
  std::vector<std::string> events;
  Subscriptions watches;
};

TEST_F(ListBoardTest, ARiseIsReportedOnlyFromAKnownLowerPlace) {
  struct Case {
    std::string ownId;
    int lastIndex;
    std::vector<std::string> events;
  };
  const Case cases[] = {{"p3", 5, {"creat", "5->3", "created"}},
                        {"p3", 2, {"creat", "created"}},
                        {"p3", -1, {"creat", "created"}},
                        {"p3", 20, {"creat", "created"}},
                        {"nobody", 2, {"creat", "2->-1", "created"}}};
  for (const Case& test : cases) {
    SCOPED_TRACE(fmt::format("{} last at {}", test.ownId, test.lastIndex));
    events.clear();
    std::tie(source->ownId, source->lastIndex) = std::tie(test.ownId, test.lastIndex);
    Open();
    EXPECT_EQ(events, test.events);
    board->Destroy();
  }
}

TEST_F(ListBoardTest, EachDecorationOfARowIsGivenThePlayerThatTheRowShows) {
  const std::string plain = R"(<CacheUserLeaderboardListItem background=".")";
  const std::string adorned = plain + R"( frameDecoration="Frame" badgeDecoration="Badge" nameTextDecoration="Bare")";
  const std::string decorations =
      R"(<Object name="Frame"><Adornment/></Object><Object name="Badge"><Adornment/></Object>)"
      R"(<Object name="Bare"/><Image name="Picture"/>)";
  std::string layout = kBoard;
  layout.replace(layout.find(plain), plain.size(), adorned);
  layout.replace(layout.find(R"(<Image name="Picture"/>)"), 23, decorations);
  board = Build(layout, stack->GetObject());
  list = board->Get<CacheUserLeaderboardListView>();
  board->Get<UserLeaderboard>()->leaderBoardView = source;
  Frames(3);
  ASSERT_GT(list->Count(), 2);
  for (const int row : {0, 2}) {
    const Object& item = list->GetItem(row)->GetObject();
    const std::string id = list->GetItem(row)->Data().id;
    for (const char* place : {"Frame", "Badge"}) {
      EXPECT_THAT(item.Find(place)->Get<Adornment>()->ids, Contains(id)) << place << " of row " << row;
    }
  }
}

TEST_F(ListBoardTest, AnEmptyBoardIsAnnouncedAndLeavesTheListAlone) {
  source->count = 0;
  Open();
  EXPECT_THAT(events, ElementsAre("creat", "created"));
  EXPECT_EQ(list->Count(), 0);
  EXPECT_FALSE(Copy());
}

TEST_F(ListBoardTest, TheOwnValueCountsFromTheLowestEntryOnTheBoard) {
  Open();
  SetOwnValue(9);
  EXPECT_EQ(list->HighlightIndex(), 15);
  EXPECT_EQ(list->GetItem(15)->Data().OrderBy(), 50);
  SetOwnValue(10);
  EXPECT_EQ(list->HighlightIndex(), 18) << "equal values keep their order";
  EXPECT_EQ(list->GetItem(18)->Data().OrderBy(), 10);
  SetOwnValue(205);
  EXPECT_EQ(Names().front(), "p15");
  EXPECT_EQ(list->HighlightIndex(), 0);
  EXPECT_TRUE(list->GetItem(0).As<Highlightable>()->IsHighlight());
}

// The service orders the rows by the number itself: an own value past an int stands at the int's bound, not as a 0 that
// no longer reaches the board.
TEST_F(ListBoardTest, AnOwnValuePastAnIntStandsAtTheIntsBound) {
  struct Case {
    Value value;
    int place;
    int shown;
  };
  for (const auto& [value, place, shown] : {Case{3e9, 0, std::numeric_limits<int>::max()}, {-3e9, 15, 50}}) {
    SCOPED_TRACE(value.ToJson());
    Open();
    SetOwnValue(value);
    EXPECT_EQ(list->HighlightIndex(), place);
    EXPECT_EQ(list->GetItem(place)->Data().OrderBy(), shown);
    EXPECT_EQ(Copy()->Find("Value")->Get<Text>()->GetText(), std::to_string(shown));
    board->Destroy();
    Frames(1);
  }
}

TEST_F(ListBoardTest, WhileTheListIsHiddenItIsFilledOnceAFrameAfterItShows) {
  Open();
  int fills = 0;
  const Subscription count = list->GetItem(0)->OnRefresh().Subscribe([&] { ++fills; });
  list->GetObject().SetActive(false);
  for (const int value : {120, 185, 195}) SetOwnValue(value);
  EXPECT_EQ(fills, 0);
  list->GetObject().SetActive(true);
  EXPECT_EQ(fills, 0);
  Frames(3);
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(Names()[1], "p15");
}

TEST_F(ListBoardTest, ThePinnedCopyIsMadeOnceAndFollowsEveryFill) {
  source->ownId = "p0";
  Open();
  const Ref<Object> copy = Copy();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Name(), "HighlightItemClone");
  EXPECT_EQ(copy->Parent(), board);
  EXPECT_FALSE(copy->IsActive()) << "the first row is in view";
  EXPECT_EQ(copy->Find("Rank")->Get<Text>()->GetText(), "1");
  EXPECT_TRUE(copy->Get<Highlightable>()->IsHighlight());

  std::vector<UserDataCache> entries;
  for (int i = 0; i < 12; ++i) entries.push_back(list->GetItem(i)->Data());
  list->SetHighlightIndex(8);
  list->Refresh(entries);
  Frames(2);
  EXPECT_EQ(Copy(), copy);
  EXPECT_EQ(copy->Find("Name")->Get<Text>()->GetText(), "p8");
  EXPECT_EQ(list->GetItem(8)->GetObject().Name(), "HighlightItem");

  list->SetHighlightIndex(-1);
  list->Refresh(entries);
  Frames(2);
  EXPECT_FALSE(copy->IsActive());
  EXPECT_EQ(list->HighlightIndex(), -1);
  for (int row = 0; row < list->Count(); ++row) {
    EXPECT_FALSE(list->GetItem(row).As<Highlightable>()->IsHighlight()) << row;
  }
}

TEST_F(ListBoardTest, ACopyAtNoSizeIgnoresScrollingAndAtFullSizeStandsInForTheRowBelowTheView) {
  Open();
  const Ref<Object> copy = Copy();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->LocalScale(), Vec3(0));
  for (const float position : {0.0f, 1.0f}) {
    list->SetNormalizedPosition(position);
    Frames();
    EXPECT_EQ(ClipInset(), 0);
  }

  copy->SetLocalScale(1);
  struct Case {
    float position;
    bool shown;
  };
  for (const auto [position, shown] : {Case{1, true}, {0, false}, {1, true}}) {
    SCOPED_TRACE(position);
    list->SetNormalizedPosition(position);
    Frames();
    EXPECT_EQ(copy->IsActive(), shown);
    EXPECT_EQ(ClipInset(), shown ? 40 : 0);
  }
}

TEST_F(ListBoardTest, AClearedListKeepsItsHighlightPlace) {
  Open();
  const Ref<ListItem<UserDataCache>> ownRow = list->GetItem(15);
  list->Clear();
  EXPECT_EQ(list->HighlightIndex(), 15);
  EXPECT_FALSE(ownRow.As<Highlightable>()->IsHighlight());
  EXPECT_EQ(ownRow->GetObject().Name(), "Template");
  std::vector<UserDataCache> entries(20);
  entries[15].name = "again";
  list->Refresh(entries);
  Frames(2);
  EXPECT_TRUE(list->GetItem(15).As<Highlightable>()->IsHighlight());
  EXPECT_EQ(Copy()->Find("Name")->Get<Text>()->GetText(), "again");
}

// A row below a podium counts its rank from 4, and so does the pinned copy of the own row.
TEST_F(ListBoardTest, ThePinnedCopyOfARowThatCountsFromAnOffsetShowsTheRowsRank) {
  constexpr const char* kClanBoard = R"(
<Image name="Clans" size="900 500">
  <ScrollView content="Viewport/Content"/>
  <CacheClanLeaderboardListView itemTemplate="Template"/>
  <Object name="Viewport" anchor="fill">
    <ColumnLayout name="Content" anchor="fill-top" stretch="width"><SizeToContent fit="height"/></ColumnLayout>
  </Object>
  <Image name="Template" sprite="row" size="900 100" active="false">
    <CacheClanLeaderboardListItem background="." bgHighlightSprite="row_own" rankText="Rank" iconImg="Icon"
                                  nameText="Name" capacityText="Members" offsetIndex="3"/>
    <Text name="Rank"/><Text name="Name"/><Text name="Members"/><Image name="Icon"/>
  </Image>
</Image>)";
  const Ref<Object> clans = Build(kClanBoard, stack->GetObject());
  const auto clanList = clans->Get<CacheClanLeaderboardListView>();
  std::vector<ClanDataCache> entries(12);
  for (size_t i = 0; i < entries.size(); ++i) entries[i].id = entries[i].name = fmt::format("c{}", i);
  clanList->SetHighlightIndex(8);
  clanList->Refresh(entries);
  Frames(2);
  EXPECT_EQ(clanList->GetItem(8)->GetObject().Find("Rank")->Get<Text>()->GetText(), "12");
  const Ref<Object> copy = clanList->HighlightItemClone();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Find("Name")->Get<Text>()->GetText(), "c8");
  EXPECT_EQ(copy->Find("Rank")->Get<Text>()->GetText(), "12");
}

// On a toggle board, an own row that was not on it comes in from below. Only a board whose query has given all the rows
// it may give up to its last row shown makes that row way for it; rows never shown keep their places in the query.
TEST_F(ListBoardTest, OnAToggleBoardTheOwnRowTakesTheLastPlaceOnlyWhenTheBoardIsFull) {
  for (const auto& [id, level] : {std::pair("r1", 30), {"r2", 20}}) {
    SeedPlayer(id);
    Seed(fmt::format("usersLeaderboard/{}/level", id), level);
  }
  const auto ownLevelIs = [this](int level) {
    Seed("usersLeaderboard/" + me.id + "/level", level);
    Wait(0.3);
    return TextOf("Players/WorldList/Viewport");
  };
  const std::string own = Await(GetStringValueAsync(User::Name()));
  struct Case {
    int limit;
    // A row of a player with no record, which is never shown, and its level.
    std::optional<int> unshown;
    // A third player's level; the row is then taken off the board.
    std::optional<int> removed;
    const char* shown;
  };
  for (const Case& test :
       {Case{3, {}, {}, "1 Player r1 30 2 {} 25 3 Player r2 20"}, Case{2, {}, {}, "1 Player r1 30 2 {} 25"},
        Case{3, 10, {}, "1 Player r1 30 2 {} 25 3 Player r2 20"}, Case{3, 22, {}, "1 Player r1 30 2 {} 25"},
        Case{3, {}, 15, "1 Player r1 30 2 {} 25 3 Player r2 20"}}) {
    SCOPED_TRACE(fmt::format("limit {}, unshown {}, removed {}", test.limit, test.unshown.value_or(-1),
                             test.removed.value_or(-1)));
    Seed("env/usersLeaderboardQueryLimit", test.limit);
    Seed("usersLeaderboard/" + me.id, nullptr);
    if (test.unshown) Seed("usersLeaderboard/ghost/level", *test.unshown);
    if (test.removed) {
      SeedPlayer("r3");
      Seed("usersLeaderboard/r3/level", *test.removed);
    }
    const Ref<Object> board = Build(kToggleBoard, stack->GetObject());
    Wait(1);
    if (test.removed) board->Find("WorldList")->Get<LeaderboardListView<UserLeaderboardInfoEx>>()->RemoveEntry("r3");
    EXPECT_EQ(ownLevelIs(19), "1 Player r1 30 2 Player r2 20");
    EXPECT_EQ(ownLevelIs(25), fmt::format(fmt::runtime(test.shown), own));
    board->Destroy();
    Frames(1);
    Seed("usersLeaderboard/ghost", nullptr);
    Seed("usersLeaderboard/r3", nullptr);
  }
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre("UserData Not Found  ::ghost"));
}

// A plain list, its loading mark on, and a toggle board, each with the own row as "place:value".
struct AccountBoard {
  const char* what;
  std::string layout;
  const char* loading;
  std::function<std::string(const Object&)> ownRow;
};

std::vector<AccountBoard> AccountBoards() {
  std::string plain = kBoard;
  const std::string loader = R"(<UserLeaderboard listView=".")";
  plain.replace(plain.find(loader), loader.size(),
                loader + R"( leaderBoardView="UserLeaderboardViewer" loadingState="Loading")");
  plain.insert(plain.rfind("</Image>"), R"(<Image name="Loading" sprite="row" size="100 100"/>)");
  const auto ownRowOf = [](const auto& list) {
    const int own = list->HighlightIndex();
    if (own < 0 || own >= list->Count()) return std::string("none");
    return fmt::format("{}:{}", own, list->GetItem(own)->GetObject().Find("Value")->template Get<Text>()->GetText());
  };
  return {
      {"plain list", plain, "Board/Loading",
       [=](const Object& board) { return ownRowOf(board.Get<CacheUserLeaderboardListView>()); }},
      {"toggle board", kToggleBoard, "LoadingOverlay",
       [=](const Object& board) {
         return ownRowOf(board.Find("WorldList")->Get<LeaderboardListView<UserLeaderboardInfoEx>>());
       }},
  };
}

// After a change of account a plain list and a toggle board show the board of the player now signed in, and that
// player's own row, whether they were on show at the change or not: not the rows and own row of the account before,
// until the screen was opened again. A change to the same account, as "Play here" makes, reads nothing again.
TEST_F(ListBoardTest, AfterAChangeOfAccountTheOwnRowIsTheNewPlayers) {
  for (const AccountBoard& board : AccountBoards()) {
    for (const bool isShown : {true, false}) {
      SCOPED_TRACE(fmt::format("{}, {}", board.what, isShown ? "on show" : "hidden"));
      Subscription seedNewRow = SeedAccountBoard();
      const Ref<Object> shown = Build(board.layout, stack->GetObject());
      Wait(1);
      const auto ownRow = [&] { return board.ownRow(*shown); };
      EXPECT_EQ(ownRow(), "1:25");

      social::Container::Instance()->Reload();
      Wait(1);
      EXPECT_EQ(ownRow(), "1:25") << "the same account";

      const std::string previous = me.id;
      shown->SetActive(isShown);
      platform::SignOut();
      Await(platform::SignInAnonymouslyAsync());
      Wait(1);
      shown->SetActive(true);
      Wait(1);
      EXPECT_EQ(ownRow(), "2:22");
      Seed("usersLeaderboard/" + previous + "/level", 40);
      Seed("usersLeaderboard/" + me.id + "/level", 35);
      Wait(1);
      EXPECT_EQ(ownRow(), "0:35");
      seedNewRow.Dispose();
      Restart();
    }
  }
}

// A read under way when the account changes ends on the new player's board: no loading mark stays up, no board stays
// empty, and the own row is the new player's.
TEST_F(ListBoardTest, AReadUnderWayAtAChangeOfAccountEndsOnTheNewPlayersBoard) {
  for (const AccountBoard& board : AccountBoards()) {
    SCOPED_TRACE(board.what);
    Subscription seedNewRow = SeedAccountBoard();
    me.Client().SetLinkFault(realtime::LinkFault::Stall);
    const Ref<Object> shown = Build(board.layout, stack->GetObject());
    Wait(1);
    EXPECT_TRUE(IsVisible(board.loading)) << "the read is under way";
    platform::SignOut();
    Task<platform::Account> signIn = platform::SignInAnonymouslyAsync();
    Wait(1);
    me.Client().SetLinkFault(realtime::LinkFault::None);
    Await(std::move(signIn));
    Wait(2);
    EXPECT_FALSE(IsVisible(board.loading));
    EXPECT_EQ(board.ownRow(*shown), "2:22");
    seedNewRow.Dispose();
    // Read while nobody was signed in.
    TakeLog(LogLevel::Error);
    Restart();
  }
}

// The service orders a board's rows by the number that each holds, and puts a value that is no number, which no build
// of the game writes, above every number. On a toggle board too, each row stands where the value that it shows places
// it: a number past an int as the int's bound, and so does the own value that comes in past it.
TEST_F(ListBoardTest, OnAToggleBoardEachRowStandsWhereTheValueThatItShowsPlacesIt) {
  Seed("env/usersLeaderboardQueryLimit", 10);
  Seed("usersLeaderboard/" + me.id, nullptr);
  const std::pair<const char*, Value> rows[] = {
      {"low", 500}, {"huge", 1e18}, {"text", "900"}, {"deep", -1e18}, {"mid", 700}};
  for (const auto& [id, level] : rows) {
    SeedPlayer(id);
    Seed(fmt::format("usersLeaderboard/{}/level", id), level);
  }
  const Ref<Object> board = Build(kToggleBoard, stack->GetObject());
  Wait(1);
  EXPECT_EQ(TextOf("Players/WorldList/Viewport"),
            "1 Player huge 2147483647 2 Player text 900 3 Player mid 700 4 Player low 500 5 Player deep -2147483648");
  Seed("usersLeaderboard/" + me.id + "/level", 3e9);
  Wait(0.3);
  EXPECT_EQ(TextOf("Players/WorldList/Viewport"),
            fmt::format("1 Player huge 2147483647 2 {} 2147483647 3 Player text 900 4 Player mid 700 5 Player low 500 "
                        "6 Player deep -2147483648",
                        Await(GetStringValueAsync(User::Name()))));
  board->Destroy();
}

}  // namespace
}  // namespace zembrel::social

#include "social/backend/datetime_extension.h"
#include "support/board_source.h"

namespace zembrel::social {
namespace {

using namespace testing;

class SourcesTest : public test::BoardSourceTest {};

// The month may turn while a board of the month is read, its rows' records one by one. The own row then follows its
// value in the month that was read: the new month's would drop the player down a board that has ended.
TEST_F(SourcesTest, AMonthlyBoardFollowsTheOwnRowInTheMonthItWasReadIn) {
  struct Case {
    std::string source;
    std::string board;
    std::string field;
  };
  const Case cases[] = {
      {"MonthlyUserLeaderboardViewer", "monthlyUsersLeaderboard", "userMonthlyScore"},
      {"MonthlyClanLeaderboardViewer", "monthlyClansLeaderboard", "clansMonthlyScore"},
  };
  SeedPlayer("rival");
  SeedClan("rival", "Rivals");
  SeedClan("owls", "Owls");
  Seed("users/" + me.id + "/clanId", "owls");
  Seed("env/usersLeaderboardQueryLimit", 10);
  const std::string readIn = LeaderboardMonthlyKey(NetworkNow());
  std::vector<std::shared_ptr<ILeaderBoardView>> sources;
  for (const Case& c : cases) {
    const std::string own = c.source.find("Clan") != std::string::npos ? "owls" : me.id;
    Seed(fmt::format("{}/{}/{}/{}", c.board, readIn, own, c.field), 40);
    Seed(fmt::format("{}/{}/rival/{}", c.board, readIn, c.field), 100);
    sources.push_back(Make(c.source));
    ASSERT_THAT(test::IdsOf(Await(sources.back()->GetLeaderboardDataAsync())), ElementsAre("rival", own));
  }

  PassDays(31);
  const std::string next = LeaderboardMonthlyKey(NetworkNow());
  ASSERT_NE(next, readIn);
  for (size_t index = 0; index < std::size(cases); ++index) {
    const Case& c = cases[index];
    SCOPED_TRACE(c.source);
    const std::string own = c.source.find("Clan") != std::string::npos ? "owls" : me.id;
    const auto& reopened = sources[index];
    EXPECT_EQ(Await(reopened->GetLeaderboardDataAsync())[1]->OrderBy(), 40);
    EXPECT_EQ(Await(reopened->GetHighlightOrderByReference())->ToString(),
              fmt::format("/{}/{}/{}/{}", c.board, readIn, own, c.field));

    // Read again, it is the new month's board, and follows the new month's value.
    reopened->Reset();
    EXPECT_THAT(Await(reopened->GetLeaderboardDataAsync()), IsEmpty());
    EXPECT_EQ(Await(reopened->GetHighlightOrderByReference())->ToString(),
              fmt::format("/{}/{}/{}/{}", c.board, next, own, c.field));
  }
}

// The service orders a board's rows by the number that each holds, and puts a value that is no number, which no build
// of the game writes, above every number. Each row stands where the value that it shows places it: a number past an int
// as the int's bound, not as a 0 above every honest row.
TEST_F(SourcesTest, EachRowStandsWhereTheValueThatItShowsPlacesIt) {
  Seed("env/usersLeaderboardQueryLimit", 10);
  const std::pair<const char*, Value> rows[] = {
      {"low", 500}, {"huge", 1e18}, {"text", "900"}, {"pastInt", 2147483648}, {"deep", -1e18}, {"mid", 700}};
  for (const auto& [id, level] : rows) {
    SeedPlayer(id);
    Seed(fmt::format("usersLeaderboard/{}/level", id), level);
  }
  std::vector<std::pair<std::string, int>> shown;
  for (const auto& row : Await(Make("UserLeaderboardViewer")->GetLeaderboardDataAsync())) {
    shown.emplace_back(row->Id(), row->OrderBy());
  }
  constexpr int kTop = std::numeric_limits<int>::max();
  EXPECT_THAT(shown, ElementsAre(Pair("huge", kTop), Pair("pastInt", kTop), Pair("text", 900), Pair("mid", 700),
                                 Pair("low", 500), Pair("deep", std::numeric_limits<int>::min())));
}

// A read begun before a reset (the month's turn, another account) may end after the read that follows it: its rows are
// then those of a board no longer shown, and stay with the caller that asked for them.
TEST_F(SourcesTest, RowsReadBeforeAResetThatEndLaterAreNotServedAfterIt) {
  Seed("env/usersLeaderboardQueryLimit", 10);
  const std::string readIn = LeaderboardMonthlyKey(NetworkNow());
  for (const std::string id : {"a", "b", "c", "d"}) {
    SeedPlayer(id);
    Seed(fmt::format("monthlyUsersLeaderboard/{}/{}/userMonthlyScore", readIn, id), 10);
  }
  const auto source = Make("MonthlyUserLeaderboardViewer");
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  Task<DataCacheList> before = source->GetLeaderboardDataAsync();
  Settle();
  PassDays(31);
  source->Reset();
  Task<DataCacheList> after = source->GetLeaderboardDataAsync();
  me.Client().SetLinkFault(realtime::LinkFault::None);
  EXPECT_THAT(Await(std::move(after)), IsEmpty());
  EXPECT_THAT(test::IdsOf(Await(std::move(before))), UnorderedElementsAre("a", "b", "c", "d"));

  EXPECT_THAT(test::IdsOf(Await(source->GetLeaderboardDataAsync())), IsEmpty());
  EXPECT_THAT(Await(source->GetHighlightOrderByReference())->ToString(),
              HasSubstr(LeaderboardMonthlyKey(NetworkNow())));
  EXPECT_THAT(test::IdsOf(Await(Make("MonthlyUserLeaderboardViewer")->GetLeaderboardDataAsync())), IsEmpty());
}

}  // namespace
}  // namespace zembrel::social

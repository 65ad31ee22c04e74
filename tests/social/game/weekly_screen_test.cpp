#include "social/backend/datetime_extension.h"
#include "social/ui/leaderboards/weekly/weekly_user_leaderboard_view_controller.h"
#include "support/board_test.h"

namespace zembrel::social {
namespace {

using namespace testing;

// The social layer's own weekly screen, on a player who last looked in the week before this one.
class WeeklyScreenTest : public test::BoardTest {
 protected:
  static std::string WeekOfNow() { return LeaderboardWeeklyKey(NetworkNow()); }

  // The player's group of that week, with their scores.
  void SeedWeek(const std::string& week, const std::vector<std::pair<std::string, int>>& scores) {
    for (const auto& [id, score] : scores) {
      if (id != me.id) SeedPlayer(id);
      Seed(fmt::format("weeklyUserLeaderboard/user/{}/data/{}/userGroup/{}", me.id, week, id), "");
      Seed(fmt::format("weeklyUserLeaderboard/user/{}/data/{}/weeklyScore", id, week), score);
    }
  }

  std::string LastSeen(const std::string& id) {
    return Stored("weeklyUserLeaderboard/user/{}/latestCycle", id).ToJson();
  }
  std::string LastSeen() { return LastSeen(me.id); }

  // The first place of the views on show, and whether the finished week's buttons are up.
  std::string Shown() const {
    const std::string weeks = "WeeklyBoardPanel/Weeks/";
    const bool last = IsVisible(weeks + "LastPodium");
    const bool current = IsVisible(weeks + "Podium");
    if (last == current) return fmt::format("last {} current {}", last, current);
    return fmt::format("{} {}{}", last ? "finished" : "running",
                       TextOf(weeks + (last ? "LastPodium" : "Podium") + "/First/Names/Name"),
                       IsVisible(weeks + "Buttons") ? " +buttons" : "");
  }
};

TEST_F(WeeklyScreenTest, AWeekThatEndsWhileTheResultsBeforeItAreShownHasItsOwnResultsNext) {
  Seed("users/" + me.id + "/level", 7);
  const std::string finished = LeaderboardWeeklyKey(NetworkNow().AddDays(-7));
  const std::string running = WeekOfNow();
  SeedWeek(finished, {{me.id, 5}, {"a", 9}, {"b", 3}, {"c", 1}});
  SeedWeek(running, {{me.id, 2}, {"e", 4}, {"f", 3}, {"g", 1}});
  Seed(fmt::format("weeklyUserLeaderboard/user/{}/latestCycle", me.id), finished);
  stack->PushAsync("WeeklyBoardPanel").Forget();
  Wait(2);
  EXPECT_EQ(Shown(), "finished Player a +buttons");

  // A host that grants the claim of the finished week it heard of last, when it hears of the button.
  std::string ended = finished;
  std::vector<std::string> claims;
  const auto weeks = Find("WeeklyBoardPanel/Weeks")->Get<WeeklyUserLeaderboardViewController>();
  weeks->getWeeklyCycleData = [&, host = weeks->getWeeklyCycleData](const std::string& week, bool isLastWeek) {
    if (isLastWeek) ended = week;
    host(week, isLastWeek);
  };
  weeks->onButtonPressed = [&, host = weeks->onButtonPressed](const std::array<Ref<Object>, 2>& views) {
    claims.push_back(ended);
    host(views);
  };

  PassDays(7);
  SeedWeek(WeekOfNow(), {{me.id, 1}, {"x", 4}, {"y", 3}, {"z", 1}});
  Tap("Continue");
  Wait(2);
  EXPECT_EQ(Shown(), "finished Player e +buttons");
  EXPECT_EQ(LastSeen(), fmt::format("\"{}\"", running));

  Tap("Continue");
  Wait(2);
  EXPECT_EQ(Shown(), "running Player x");
  EXPECT_EQ(LastSeen(), fmt::format("\"{}\"", WeekOfNow()));
  EXPECT_THAT(claims, ElementsAre(finished, running));
}

// The results of the week before stand on screen when another account signs in, which has not looked yet.
TEST_F(WeeklyScreenTest, AnotherAccountSeesItsOwnWeek) {
  Seed("users/" + me.id + "/level", 7);
  const std::string finished = LeaderboardWeeklyKey(NetworkNow().AddDays(-7));
  SeedWeek(finished, {{me.id, 5}, {"a", 9}, {"b", 3}, {"c", 1}});
  SeedWeek(WeekOfNow(), {{me.id, 2}, {"e", 4}, {"f", 3}, {"g", 1}});
  Seed(fmt::format("weeklyUserLeaderboard/user/{}/latestCycle", me.id), finished);
  stack->PushAsync("WeeklyBoardPanel").Forget();
  Wait(2);
  ASSERT_EQ(Shown(), "finished Player a +buttons");

  const std::string first = me.id;
  SwitchAccount();
  Wait(2);
  EXPECT_EQ(Shown(), "running " + Stored("users/{}/name", me.id).AsString());
  EXPECT_EQ(LastSeen(), fmt::format("\"{}\"", WeekOfNow()));
  EXPECT_EQ(LastSeen(first), fmt::format("\"{}\"", finished));
}

// A lost or silent link is what the retry is for: it is a warning, not an error.
TEST_F(WeeklyScreenTest, AGroupThatTheLinkKeepsBackOffersRetryAndLogsAWarning) {
  Seed("users/" + me.id + "/level", 7);
  SeedWeek(WeekOfNow(), {{me.id, 2}, {"e", 4}, {"f", 3}, {"g", 1}});
  for (const realtime::LinkFault fault : {realtime::LinkFault::Down, realtime::LinkFault::Stall}) {
    SCOPED_TRACE(fault == realtime::LinkFault::Down ? "offline" : "stalled");
    me.Client().SetLinkFault(fault);
    const auto panel = stack->PushAsync("WeeklyBoardPanel");
    Wait(root->NetworkTimeout() + 1);
    EXPECT_TRUE(IsVisible("WeeklyBoardPanel/Weeks/Failed"));
    EXPECT_THAT(TakeLog(LogLevel::Error), Each(HasSubstr("network time")));
    EXPECT_THAT(TakeLog(LogLevel::Warning), Contains(HasSubstr("The weekly leaderboard could not be loaded")));

    me.Client().SetLinkFault(realtime::LinkFault::None);
    Wait(1);
    Tap("WeeklyBoardPanel/Weeks/Failed/Retry");
    Wait(2);
    EXPECT_EQ(Shown(), "running Player e");
    Await(stack->Pop(1));
  }
}

}  // namespace
}  // namespace zembrel::social

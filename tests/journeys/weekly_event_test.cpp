/*
 * Plays the weekly event tab and the demonstration board screens as a player would, on a virtual
 * clock and an embedded database. A test sets the clock, starts the game, seeds groups and scores,
 * enters a screen, and then reads the shown texts, the last rank saved in the game's config and
 * the stored `latestCycle`. That stored week decides whether results or the running week come up,
 * and Continue moves it on. Clock, database, launch options and saved rank are shared with the
 * game, so the order of seeding, starting, reloading and entering matters throughout.
 */
#include "engine/canvas/button.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/text.h"
#include "engine/core/shared.h"
#include "platform/database.h"
#include "realtime/service/service.h"
#include "services/localization/localization.h"
#include "shell/save/game_config_dao.h"
#include "social/backend/period_scores.h"
#include "social/ui/core/container.h"
#include "social/ui/core/network_time_proxies.h"
#include "support/journey/screens_test.h"

namespace zembrel::test {
namespace {

using namespace testing;
using realtime::Value;

// The week 2026-10 runs from Monday 2 March to Monday 9 March.
constexpr const char* kWeek = "2026-10";
// The round after kWeek. The tests enter it by moving the clock past Monday 9 March, 08:00 UTC,
// where the countdown runs out.
constexpr const char* kNextWeek = "2026-11";

// Holds the helpers for seeding a group, scoring, entering the tab and turning the week. The tests
// of the demonstration screens derive from it too, so a change to the clock or to the seeded
// points shifts numbers expected in both.
class WeeklyJourney : public ScreensTest {
 protected:
  // A Wednesday at 09:00 UTC, so 4 days and 23 hours remain until the turn on Monday at 08:00, and
  // the countdown reads "4 days". Tests that need another moment set the clock again before they
  // start the game.
  void SetUp() override { SetClock(DateTime::Utc(2026, 3, 4, 9)); }

  static void SetClock(DateTime time) { Shared<VirtualClock>().SetNow(time.TimePoint()); }
  // Writes straight into the embedded database and replaces what is there, past the game's own
  // scoring. Use it to set a total, and Score() to add points.
  static void Seed(const std::string& path, Value value) {
    platform::RealtimeClient().EmbeddedService()->Set(path, std::move(value));
  }
  // Returns a reference into the game's own config, so a test can also plant a rank. It is 0
  // before the first visit to the tab, and a rise plays from it when the rank has improved since.
  static int& SavedRank() { return Provided<shell::GameConfigDao>().lastWeeklyRank; }
  static std::string DataOf(const std::string& id) { return "weeklyUserLeaderboard/user/" + id + "/data/"; }

  // They join the player's group with 10, 20, ... points; "Rival 1" has the most.
  void SeedRivals(int count, const std::string& week = kWeek) {
    // The group is stored under the player's own week, keyed by member id, and holds the player
    // too. It belongs to the current Uid(), so after a change of account the rivals must be seeded
    // again.
    Seed(DataOf(Uid()) + week + "/userGroup/" + Uid(), "");
    for (int i = 1; i <= count; ++i) {
      const std::string id = fmt::format("r{}", i);
      Seed("users/" + id + "/name", fmt::format("Rival {}", i));
      // With a count of 5, rival 1 gets 10 * (5 + 1 - 1) = 50 and rival 5 gets 10. Since the
      // points depend on the count, seeding the same week again with another count changes the
      // scores of the rivals already there.
      Seed(DataOf(id) + week + "/weeklyScore", 10 * (count + 1 - i));
      Seed(DataOf(Uid()) + week + "/userGroup/" + id, "");
    }
  }
  void Score(int points) {
    // Adds to the total of the week that the virtual clock is in: 35 and then 70 make 105. The
    // half second afterwards gives listening screens time to show the new score.
    Await(social::User::UpdateUserWeeklyScore(Uid(), DateTime::Utc(Time::Now()), points));
    Wait(0.5);
  }
  // How many rows of the list under the podium are in view. Each must be whole.
  int WholeRowsInView(const std::string& where) {
    // Measures on the screen, so it holds at any window size. The children of Content are taken in
    // order of rank: child 3 is rank 4, the first below a podium of three.
    const Rect view = ScreenRect(*Find("ThisWeek/List/Viewport"));
    int whole = 0;
    const Ref<Object> rows = Find("ThisWeek/List/Viewport/Content");
    for (int rank = 1; rank <= rows->ChildCount(); ++rank) {
      const Ref<Object> row = rows->Child(rank - 1);
      const Rect rect = ScreenRect(*row);
      // Hidden rows are passed over, and so are rows that reach into the view by a pixel or less,
      // which rounding can cause. In a view from 0 to 400, a row from 399 to 499 counts as
      // outside, while one from 350 to 450 goes on to the check below and fails it as cut.
      if (!row->IsActiveInHierarchy() || rect.min.y >= view.Max().y - 1 || rect.Max().y <= view.min.y + 1) continue;
      EXPECT_TRUE(rect.min.y >= view.min.y - 1 && rect.Max().y <= view.Max().y + 1)
          << fmt::format("{}: the row of rank {} is cut", where, rank);
      ++whole;
    }
    // Callers also demand a least number of rows, because a list with nothing in view would have
    // no cut row either.
    return whole;
  }
  void OpenWeekly() {
    Tap("MenuBar/0");
    Wait(0.5);
    EnterTab();
  }
  // Goes by way of the classic tab, so that the weekly tab is entered anew even if it was open
  // already. Results and rises are decided on entering, so tests call this after changing points
  // or time.
  void EnterTab() {
    Tap("Kinds/ClassicTab");
    Tap("Kinds/WeeklyTab");
    // Gives the load two frames to put up its loading sign. The wait after it passes at once when
    // no sign is visible, and would otherwise end before the load had begun.
    Frames(2);
    RunUntil([&] { return !IsVisible("WeeklyEvent/Loading"); });
    Wait(0.3);
  }
  // A player who last looked at the week before, which five rivals shared.
  void StartOnTheResults() {
    StartAtHome();
    SeedRivals(5);
    // This first visit, still in the old week, is what stores kWeek as the week last seen. Without
    // it the visit after the turn would have no results to show.
    OpenWeekly();
    // An hour past the turn. The clock jumps before the restart, so the game starts up in the new
    // week and finds the old one stored.
    SetClock(DateTime::Utc(2026, 3, 9, 9));
    Restart("HomePanel");
    OpenWeekly();
  }
  // The network's clock at the virtual time, and a player who last saw the next week, shared with four rivals, as
  // running, while six rivals share this week.
  void SeedAWeekLastSeenLaterThanNow(bool isInternetTime) {
    // Stores the week where the tab reads it, under the player's `data`. The demonstration screen
    // keeps its own, one level higher, and passes that path to the overload.
    SeedAWeekLastSeenLaterThanNow(isInternetTime, DataOf(Uid()) + "latestCycle");
  }
  // The week last seen goes where the screen keeps it: `latestCycle` beside the tab's data, or that of another screen.
  void SeedAWeekLastSeenLaterThanNow(bool isInternetTime, const std::string& latestCycle) {
    auto clock = std::make_shared<social::FakeNetworkTimestamp>();
    clock->SetFakeTime(DateTime::Utc(Time::Now()));
    clock->SetIsInternet(isInternetTime);
    social::Container::NetworkTimestamp().SetInstance(clock);
    // The two groups differ in size so that the leading score tells the weeks apart: four rivals
    // put 40 on top of the next week, six put 60 on top of this one.
    SeedRivals(4, kNextWeek);
    SeedRivals(6);
    Seed(latestCycle, kNextWeek);
  }
  std::string OwnRow() const { return TextOf("ThisWeek/List/Viewport/Content/HighlightItem"); }
  std::string OwnName() { return Drive("db users/{}/name", Uid()); }
  Json LatestCycle() { return Drive("db {}latestCycle", DataOf(Uid())); }

  void Continue() {
    // Waits until the shield over the change from results to new week is gone, so callers find the
    // new week at rest. Tests that want to look or interfere during the change tap the button
    // themselves.
    Tap("ContinueArea/Continue");
    RunUntil([&] { return !IsVisible("WeeklyEvent/Shield"); });
  }
  void ChooseLanguage(const std::string& language) {
    // Puts the language panel on top of whatever is open and leaves it again, so the screen
    // beneath lives through the change instead of being built anew in the new language.
    Drive("push LanguagePanel");
    Until("LanguagePanel");
    Tap("Languages/" + language);
    Tap("LanguagePanel/Back");
    RunUntil([&] { return Top() != "LanguagePanel"; });
    Wait(0.3);
  }
  // On the screen, where its letters are.
  Rect InkOf(const std::string& path) const {
    const Ref<Object> label = Find(path);
    // Takes the bounds of the laid out text rather than the label's rectangle, which can be wider
    // than its letters and would hide on which side they stand.
    return LocalToScreen(*label).Bounds(label->Get<Text>()->Layout().bounds);
  }
  // The week's caption begins at the podium's side where reading starts, and the countdown keeps to the other. Second
  // place, where there is one, stands on that side too.
  void ExpectCaptionReadsFrom(bool fromTheRight, const std::string& week) {
    // Only a full podium has an order to check. The results of StartOnTheResults() have one; the
    // new week after them, where the player is alone, skips this part.
    if (IsVisible(week + "/Podium/Third")) {
      const float second = ScreenRect(*Find(week + "/Podium/Second")).Center().x;
      const float first = ScreenRect(*Find(week + "/Podium/First")).Center().x;
      const float third = ScreenRect(*Find(week + "/Podium/Third")).Center().x;
      EXPECT_TRUE(fromTheRight ? second > first && first > third : second < first && first < third) << week;
    }
    const Rect caption = InkOf(week + "/Podium/Caption");
    const Rect podium = ScreenRect(*Find(week + "/Podium"));
    // The gap between the caption's letters and the podium's edge on the starting side. With a
    // podium from 100 to 900 and letters from 700 to 899, reading from the right gives a gap of 1,
    // within the 2 allowed.
    const float start = fromTheRight ? podium.Max().x - caption.Max().x : caption.min.x - podium.min.x;
    EXPECT_NEAR(start, 0, 2) << week;
    EXPECT_EQ(caption.Center().x > ScreenRect(*Find("Countdown")).Center().x, fromTheRight) << week;
  }

  // Expects the results of a week with five rivals on the screen, hence the 50 on top, and a clock
  // shortly after the turn on 9 March. It presses Continue itself and leaves the game in the new
  // week with 2 points scored.
  void ExpectResultsThenTheNewWeek() {
    EXPECT_THAT(TextOf("LastWeek/Podium/First"), HasSubstr("Rival 1 Score: 50"));
    EXPECT_EQ(TextOf("Countdown"), "Finished");
    EXPECT_FALSE(IsVisible("ThisWeek"));
    // Showing the results must not move the stored week on. Only Continue does, so results that
    // were not dismissed come up again at the next start.
    EXPECT_EQ(LatestCycle(), kWeek);

    Continue();
    EXPECT_FALSE(IsVisible("LastWeek"));
    EXPECT_FALSE(IsVisible("ContinueArea"));
    EXPECT_EQ(TextOf("Countdown"), "6 days");
    EXPECT_EQ(LatestCycle(), kNextWeek);
    // In the new week the player has no rivals, so 2 points are enough for first place. That they
    // show without entering the tab again proves that the new week is live.
    Score(2);
    EXPECT_THAT(TextOf("ThisWeek/Podium/First"), HasSubstr(OwnName() + " Score: 2"));
  }
};

TEST_F(WeeklyJourney, AloneThePlayerStandsOnThePodiumAndTheScoreIsLive) {
  StartAtHome();
  OpenWeekly();
  EXPECT_TRUE(IsVisible("ThisWeek/List/Empty"));
  EXPECT_FALSE(IsVisible("ThisWeek/Podium/Second"));
  EXPECT_EQ(TextOf("Countdown"), "4 days");
  EXPECT_EQ(LatestCycle(), kWeek);
  // The tab stays open while the points arrive, so the podium has to follow the database by
  // itself.
  Score(3);
  EXPECT_THAT(TextOf("ThisWeek/Podium/First"), HasSubstr(OwnName() + " Score: 3"));
}

TEST_F(WeeklyJourney, ThePodiumFollowsAChangeOfLanguageAtOnce) {
  StartAtHome();
  OpenWeekly();
  Score(3);
  // The score stays at 3 and the tab is not entered again, so only the change of language can have
  // altered the caption.
  for (const auto& [language, caption] : {std::pair("DE", "Punkte: 3"), std::pair("EN", "Score: 3")}) {
    ChooseLanguage(language);
    EXPECT_THAT(TextOf("ThisWeek/Podium/First"), HasSubstr(caption)) << language;
  }
}

// The results turn round and back with the language, and the new week, first shown after the change, comes in turned.
TEST_F(WeeklyJourney, InArabicTheCaptionAndTheCountdownChangeSides) {
  StartOnTheResults();
  for (const auto& [language, fromTheRight] : {std::pair("AR", true), std::pair("EN", false), std::pair("AR", true)}) {
    ChooseLanguage(language);
    ExpectCaptionReadsFrom(fromTheRight, "LastWeek");
  }
  Continue();
  ExpectCaptionReadsFrom(true, "ThisWeek");
}

TEST_F(WeeklyJourney, AmongTheDemonstrationPlayersAGroupIsDrawnAndKeptUntilItsResults) {
  Shared<LaunchOptions>().demo = true;
  StartAtHome();
  OpenWeekly();
  // Keeps the drawn group to compare it after the restart: a second drawing would give other
  // members. The 20 include the player.
  const Json group = Drive("db {}{}/userGroup", DataOf(Uid()), kWeek);
  const std::string podium = TextOf("ThisWeek/Podium");
  EXPECT_EQ(group.size(), 20);

  Restart("HomePanel");
  OpenWeekly();
  EXPECT_EQ(Drive("db {}{}/userGroup", DataOf(Uid()), kWeek), group);
  EXPECT_EQ(TextOf("ThisWeek/Podium"), podium);
  Tap("ThisWeek/Podium/Second");
  Tap("ViewProfile");
  Until("ProfilePanel");

  // Far above the demonstration players' points, so that the player is sure to lead the results.
  Score(1000);
  SetClock(DateTime::Utc(2026, 3, 9, 9));
  Restart("HomePanel");
  OpenWeekly();
  EXPECT_THAT(TextOf("LastWeek/Podium/First"), HasSubstr(OwnName() + " Score: 1000"));
  Tap("ContinueArea/Continue");
  UntilVisible("ThisWeek");
  EXPECT_EQ(Drive("db {}{}/userGroup", DataOf(Uid()), kNextWeek).size(), 20);
}

// On any shape of window the list under the podium rests on whole rows, with the player's row at the list's end or,
// once the rise has played, centred in its middle.
TEST_F(WeeklyJourney, AmongTheDemonstrationPlayersTheListRestsOnWholeRows) {
  Shared<LaunchOptions>().demo = true;
  StartAtHome();
  // The totals put the player at different ranks, and so the list at different resting places.
  // Each window shape gets a visit of its own, and six seconds for a rise to play out before the
  // rows are measured.
  for (const int points : {0, 2, 5, 8}) {
    Seed(DataOf(Uid()) + kWeek + "/weeklyScore", points);
    for (const Vec2Int& window : {Vec2Int(1080, 1920), Vec2Int(1080, 2340), Vec2Int(1200, 1600)}) {
      Drive("window {} {}", window.x, window.y);
      OpenWeekly();
      Wait(6);
      EXPECT_GE(WholeRowsInView(fmt::format("{} points, {}x{}", points, window.x, window.y)), 3) << points << " points";
      Tap("MenuBar/1");
    }
  }
}

// A rise scrolls the list along by whole rows, so where it ends the list rests on whole rows too.
TEST_F(WeeklyJourney, AmongTheDemonstrationPlayersARiseEndsOnWholeRows) {
  Shared<LaunchOptions>().demo = true;
  StartAtHome();
  for (const Vec2Int& window : {Vec2Int(1080, 1920), Vec2Int(1080, 2340), Vec2Int(1200, 1600), Vec2Int(1920, 1080)}) {
    const std::string shape = fmt::format("{}x{}", window.x, window.y);
    Drive("window {} {}", window.x, window.y);
    // Back to no points for each shape, so that the first visit saves a low rank and the second,
    // with 2 points, has a rise to play from it.
    Seed(DataOf(Uid()) + kWeek + "/weeklyScore", 0);
    OpenWeekly();
    const int lastRank = SavedRank();
    Tap("MenuBar/1");
    Seed(DataOf(Uid()) + kWeek + "/weeklyScore", 2);
    OpenWeekly();
    Wait(6);
    EXPECT_LT(SavedRank(), lastRank) << shape << ": no rise";
    // A rise that ended on the podium would leave the list unscrolled and prove nothing about
    // where it rests, so the new rank must stay below third.
    EXPECT_GT(SavedRank(), 3) << shape << ": the rise went onto the podium";
    EXPECT_GE(WholeRowsInView(shape), 3) << shape;
    Tap("MenuBar/1");
  }
}

TEST_F(WeeklyJourney, AmongTheDemonstrationPlayersARisePlaysAndTheWeekTurnsLive) {
  Shared<LaunchOptions>().demo = true;
  // Half an hour before the turn, so that being away for 30 minutes further down lands exactly on
  // it or just after.
  SetClock(DateTime::Utc(2026, 3, 9, 7, 30));
  StartAtHome();
  OpenWeekly();
  ASSERT_EQ(SavedRank(), 20);
  // Sets the total rather than adding to it, which is why the results later read 99 and not 103.
  // Entering the tab again is what sets off the rise.
  const auto reach = [&](int points) {
    Seed(DataOf(Uid()) + kWeek + "/weeklyScore", points);
    Wait(0.5);
    EnterTab();
  };
  reach(4);
  // The climber sets out from the saved rank, 20, and not from the new one. The saved rank changes
  // only in the course of the rise, so the wait below watches it.
  EXPECT_THAT(TextOf("ThisWeek/List/Climber"), StartsWith("20 " + OwnName()));
  RunUntil([&] { return SavedRank() < 20; });
  EXPECT_THAT(OwnRow(), AllOf(StartsWith(fmt::format("{} ", SavedRank())), EndsWith(" 4")));
  reach(99);
  RunUntil([&] { return Find("ThisWeek/Podium/First")->Find("UpgradeVFX")->IsActive(); });

  Drive("away {}", TimeSpan::FromMinutes(30).TotalSeconds());
  UntilVisible("LastWeek");
  EXPECT_THAT(TextOf("LastWeek/Podium/First"), HasSubstr(OwnName() + " Score: 99"));
  Continue();
  EXPECT_EQ(LatestCycle(), kNextWeek);
  // The new week begins with no points for the player, while the demonstration players again have
  // theirs, so the row stands last of 20.
  EXPECT_THAT(OwnRow(), AllOf(StartsWith("20 "), EndsWith(" 0")));
}

TEST_F(WeeklyJourney, TheWeekAcrossNewYearIsTwoRoundsThatEndWhenTheCountdownSaysAndKeepTheirPoints) {
  SetClock(DateTime::Utc(2026, 12, 28, 9));
  StartAtHome();
  OpenWeekly();
  // The round ends on 1 January at 08:00 UTC, not on the Monday after: from 28 December at 09:00
  // that is 3 days and 23 hours.
  EXPECT_EQ(TextOf("Countdown"), "3 days");
  Score(100);

  // Starts the game ten minutes before a turn, checks that the countdown agrees, and stays away
  // for 600 seconds to cross it. It ends in the next round, after Continue, so the calls build on
  // each other's stored week.
  const auto playTheTurn = [&](DateTime shortlyBefore, const std::string& result) {
    SetClock(shortlyBefore);
    Restart("HomePanel");
    OpenWeekly();
    EXPECT_THAT(TextOf("Countdown"), StartsWith("00:09:"));
    Drive("away 600");
    UntilVisible("LastWeek");
    EXPECT_THAT(TextOf("LastWeek/Podium/First"), HasSubstr(OwnName() + result));
    Continue();
  };
  playTheTurn(DateTime::Utc(2027, 1, 1, 7, 50), " Score: 100");
  // The days from 1 to 3 January form a round of their own, under the new year with the old week's
  // number. It ends on Monday at 08:00, a little under three days away, hence "2 days".
  EXPECT_EQ(LatestCycle(), "2027-53");
  EXPECT_EQ(TextOf("Countdown"), "2 days");
  Score(200);
  // The result is 200 and not 300: the 100 points of the round before New Year were not carried
  // over.
  playTheTurn(DateTime::Utc(2027, 1, 4, 7, 50), " Score: 200");
  EXPECT_EQ(LatestCycle(), "2027-1");
  EXPECT_EQ(TextOf("Countdown"), "6 days");
}

TEST_F(WeeklyJourney, OnNewYearsMorningTheDemonstrationPlayersHavePointsInTheOldRound) {
  Shared<LaunchOptions>().demo = true;
  // Five hours before the turn at 08:00, so the calendar already shows the new year while the old
  // round still runs.
  SetClock(DateTime::Utc(2027, 1, 1, 3));
  StartAtHome();
  OpenWeekly();
  EXPECT_THAT(TextOf("ThisWeek/Podium/First"), Not(HasSubstr("Score: 0")));
}

TEST_F(WeeklyJourney, AWeekThatTurnedDuringAGameShowsItsResultsOnTheTabThatWasLeftOpen) {
  StartAtHome();
  SeedRivals(5);
  OpenWeekly();
  OpenPlayScreen();
  // Five days after 4 March at 09:00 is 9 March at 09:00, an hour past the turn. The tab stays
  // open beneath the play screen and is not entered again, so it has to notice the turn when it
  // comes back to the front.
  Drive("away {}", TimeSpan::FromDays(5).TotalSeconds());
  Wait(1);
  Await(drive::FrontStack()->Pop());
  UntilVisible("LastWeek");
}

TEST_F(WeeklyJourney, ARiseSinceTheLastVisitPlaysOnEnteringTheTab) {
  StartAtHome();
  SeedRivals(11);
  EXPECT_EQ(SavedRank(), 0);
  OpenWeekly();
  // Eleven rivals with 110 down to 10 points and the player with none make rank 12. This first
  // visit only saves the rank.
  EXPECT_EQ(SavedRank(), 12);
  Drag("ThisWeek/List", {0, -900});
  EXPECT_THAT(TextOf("ThisWeek/List/HighlightItemClone"), StartsWith("12 "));

  Score(35);
  // A score shown live does not touch the saved rank. If it did, the next visit would find nothing
  // to rise from.
  EXPECT_EQ(SavedRank(), 12);
  SavedRank() = 40;  // of a larger group
  EnterTab();
  // The saved 40 lies beyond this group of 12, so the rise starts from its last place instead.
  EXPECT_THAT(TextOf("ThisWeek/List/Climber"), StartsWith("12 "));
  // With 35 points, eight rivals are still ahead, the last of them with 40, so the rise ends at 9,
  // and rival 9 with 30 follows at rank 10.
  RunUntil([&] { return SavedRank() == 9; });
  EXPECT_THAT(OwnRow(), AllOf(StartsWith("9 "), EndsWith(" 35")));
  EXPECT_THAT(TextOf("ThisWeek/List"), HasSubstr(" 35 10 Rival 9 30"));
  Drag("ThisWeek/List", {0, -900});
  EXPECT_THAT(TextOf("ThisWeek/List/HighlightItemClone"), StartsWith("9 "));

  // Nothing was scored since the last rise, so the saved rank equals the current one and no
  // climber may appear.
  EnterTab();
  EXPECT_FALSE(IsVisible("ThisWeek/List/Climber"));

  // 35 and 70 make 105, between the 110 of rival 1 and the 100 of rival 2. Second place is on the
  // podium, so the list under it no longer holds the player.
  Score(70);
  EnterTab();
  RunUntil([&] { return Find("ThisWeek/Podium/Second")->Find("UpgradeVFX")->IsActive(); });
  EXPECT_EQ(SavedRank(), 2);
  EXPECT_THAT(TextOf("ThisWeek/List"), Not(HasSubstr(OwnName())));
}

TEST_F(WeeklyJourney, StartedInTheHourBeforeTheTurnItShowsTheResultsWhenThatComes) {
  // Fifteen seconds before the turn. Starting, seeding and entering must fit into them, or the
  // countdown below is read too late. The turn then comes while the tab is open and running.
  SetClock(DateTime::Utc(2026, 3, 9, 7, 59, 45));
  StartAtHome();
  SeedRivals(5);
  OpenWeekly();
  EXPECT_THAT(TextOf("Countdown"), StartsWith("00:00:"));
  RunUntil([&] { return IsVisible("LastWeek"); });
  ExpectResultsThenTheNewWeek();
}

TEST_F(WeeklyJourney, RestartedAfterTheTurnItShowsTheResultsFirst) {
  StartOnTheResults();
  ExpectResultsThenTheNewWeek();
}

TEST_F(WeeklyJourney, TheNewWeekSlidesInAndShowsThePointsWonWhileTheResultsWaited) {
  StartOnTheResults();
  // These rivals join the new week behind the results, with 40 on top, and the reload makes the
  // tab take them up. The player's 44 go to the new week as well, since the clock is already past
  // the turn.
  SeedRivals(4, kNextWeek);
  social::Container::Instance()->Reload();
  Score(44);
  Tap("ContinueArea/Continue");
  UntilVisible("ThisWeek");
  Frames(2);
  // Two frames into the change, the row of rank 4 must still be well off to the side. Going
  // through Continue() would wait for the slide to end and miss it.
  EXPECT_GT(Find("ThisWeek/List/Viewport/Content")->Child(3)->LocalPosition().x, 500);
  Wait(3);
  EXPECT_THAT(TextOf("ThisWeek/Podium/First"), HasSubstr(OwnName() + " Score: 44"));
}

// The player last saw the next week as running. Before the network has set the clock, the device's clock runs behind
// that week: it still runs, and no results of it are offered, nor is an earlier week stored in its place. With the
// network's time the next week was stored by a clock that ran ahead: it shows as finished, and Continue sets this week.
class TheTabWithAWeekLastSeenLaterThanNow : public WeeklyJourney, public WithParamInterface<bool> {};

TEST_P(TheTabWithAWeekLastSeenLaterThanNow, ShowsItRunningOnlyWhileTheClockIsTheDevices) {
  const bool isInternetTime = GetParam();
  StartAtHome();
  // The reload follows the seeding, so that the tab reads the planted week and the fake network
  // clock.
  SeedAWeekLastSeenLaterThanNow(isInternetTime);
  social::Container::Instance()->Reload();
  OpenWeekly();
  if (!isInternetTime) {
    EXPECT_THAT(TextOf("ThisWeek/Podium/First"), HasSubstr("Rival 1 Score: 60"));
    EXPECT_FALSE(IsVisible("LastWeek"));
    EXPECT_FALSE(IsVisible("ContinueArea"));
    EXPECT_EQ(LatestCycle(), kNextWeek);
    return;
  }
  // The stored next week counts as finished, so its four rivals, led by 40, stand on the results.
  // Continue then goes back to this week, led by the 60 of its six.
  EXPECT_THAT(TextOf("LastWeek/Podium/First"), HasSubstr("Rival 1 Score: 40"));
  EXPECT_FALSE(IsVisible("ThisWeek"));
  Continue();
  EXPECT_THAT(TextOf("ThisWeek/Podium/First"), HasSubstr("Rival 1 Score: 60"));
  EXPECT_EQ(LatestCycle(), kWeek);
}

INSTANTIATE_TEST_SUITE_P(WeeklyJourney, TheTabWithAWeekLastSeenLaterThanNow, Values(false, true),
                         [](const TestParamInfo<bool>& info) { return info.param ? "NetworkTime" : "DeviceTime"; });

TEST_F(WeeklyJourney, AWeekThatTurnedUnnoticedShowsItsResultsOnEnteringAndPlaysNoRise) {
  StartAtHome();
  SeedRivals(5);
  OpenWeekly();
  ASSERT_EQ(SavedRank(), 6);
  // The turn passes with the tab open and no new start. The rank saved in the old week, 6 of 6,
  // must stay untouched by the results, and becomes 1 after Continue, where the player is alone.
  Drive("away {}", TimeSpan::FromDays(5).TotalSeconds());
  Wait(1);
  EnterTab();
  ASSERT_EQ(SavedRank(), 6);
  ExpectResultsThenTheNewWeek();
  EXPECT_EQ(SavedRank(), 1);
}

TEST_F(WeeklyJourney, AReloadDuringTheChangeOverEndsItAndLeavesEverythingInPlace) {
  StartOnTheResults();
  // The place at rest, taken before the change starts to move things, to compare with after the
  // reload.
  const Vec2 areaPlace = Find("ContinueArea")->AnchoredPosition();
  Tap("ContinueArea/Continue");
  // Short enough to catch the change from results to new week under way, which is what the reload
  // has to break off.
  Wait(0.3);
  // As if the reload had dropped that write.
  Seed(DataOf(Uid()) + "latestCycle", kWeek);
  social::Container::Instance()->Reload();
  Wait(3);
  ASSERT_TRUE(IsVisible("LastWeek"));
  // A change broken off halfway could leave podium and button area displaced, so their positions
  // are checked as well as their visibility. The full round of results and Continue afterwards
  // shows that nothing stayed blocked.
  EXPECT_EQ(Find("LastWeek/Podium")->LocalPosition().x, 0);
  EXPECT_EQ(Find("ContinueArea")->AnchoredPosition(), areaPlace);
  ExpectResultsThenTheNewWeek();
  EXPECT_EQ(Find("ThisWeek/Podium")->LocalPosition().x, 0);
}

TEST_F(WeeklyJourney, ALoadThatAReloadHasReplacedCannotFailTheTab) {
  StartAtHome();
  OpenWeekly();
  const Ref<social::Container> root = social::Container::Instance();
  Drive("net stall");
  root->Reload();
  // The second reload starts two seconds before the first load times out. Four seconds later the
  // first is two seconds past its limit and the second is only four seconds old, so a failure
  // shown now could come only from the load that was replaced.
  Wait(root->NetworkTimeout() - 2);
  root->Reload();
  Wait(4);
  EXPECT_FALSE(IsVisible("WeeklyEvent/Failed"));
  Drive("net up");
  UntilVisible("ThisWeek");
}

TEST_F(WeeklyJourney, AnotherAccountGetsItsOwnGroupAndDoesNotRiseFromTheOldRank) {
  StartAtHome();
  SeedRivals(11);
  OpenWeekly();
  ASSERT_EQ(SavedRank(), 12);
  // The saved rank of 12 belongs to the old account. The new one reaches rank 9 with 35 points,
  // which would play as a rise if that rank were carried over.
  SwitchAccount();
  Wait(2);
  EXPECT_THAT(TextOf("ThisWeek"), Not(HasSubstr("Rival")));
  SeedRivals(11);
  Score(35);
  EnterTab();
  EXPECT_FALSE(IsVisible("ThisWeek/List/Climber"));
  EXPECT_THAT(OwnRow(), StartsWith("9 " + OwnName()));
}

TEST_F(WeeklyJourney, AFailedLoadOffersRetry) {
  StartAtHome();
  SeedRivals(5);
  OpenWeekly();
  Drive("net stall");
  social::Container::Instance()->Reload();
  UntilVisible("WeeklyEvent/Failed");
  Drive("net up");
  Tap("Failed/Retry");
  UntilVisible("ThisWeek");
  // More than the 50 of rival 1, so the podium must change: a tab that recovered through Retry has
  // to be live again, not only filled once.
  Score(60);
  EXPECT_THAT(TextOf("ThisWeek/Podium/First"), HasSubstr(OwnName() + " Score: 60"));
}

// Starts the game in a scene whose main panel lists the demonstration screens by name, instead of
// at the home panel. The week, the seeding and the scoring are those of the base class.
class DemoBoardsJourney : public WeeklyJourney {
 protected:
  void SetUp() override {
    WeeklyJourney::SetUp();
    // Set here, ahead of the test's own Start(), because the start reads the launch options.
    Shared<LaunchOptions>().scene = "social-demo";
  }
  // Relies on the naming that the button under "Screens" and the panel it opens share:
  // "WeeklyBoard" opens "WeeklyBoardPanel".
  void OpenEntry(const std::string& entry) {
    Tap("Screens/" + entry);
    Until(entry + "Panel");
    Wait(1);
  }
};

TEST_F(DemoBoardsJourney, ContinueOnTheWeeklyScreenWaitsForTheRunningWeek) {
  Start("MainPanel");
  // Four rivals in the week before and six in the running one, so the leading score, 40 or 60,
  // tells which week is shown.
  SeedRivals(4, "2026-9");
  SeedRivals(6);
  Seed("weeklyUserLeaderboard/user/" + Uid() + "/latestCycle", "2026-9");
  // Does not use OpenEntry(), which waits for the panel and a second more. Continue is pressed the
  // moment it is visible, while the running week may still be loading.
  Tap("Screens/WeeklyBoard");
  RunUntil([&] { return IsVisible("Buttons/Continue"); });
  Find("Buttons/Continue")->Get<Button>()->Click();
  Until("WeeklyBoardPanel");
  Wait(1);
  EXPECT_FALSE(IsVisible("LastPodium"));
  EXPECT_THAT(TextOf("Weeks/Podium/First"), HasSubstr("Score: 60"));
  EXPECT_THAT(TextOf("Weeks/List"), HasSubstr("4 Rival 4 30"));
  EXPECT_EQ(Drive("db weeklyUserLeaderboard/user/{}/latestCycle", Uid()), kWeek);

  // 55 falls between the 60 of rival 1 and the 50 of rival 2, so the player comes second and rival
  // 3 with 40 moves down to rank 4.
  Score(55);
  EXPECT_THAT(TextOf("Weeks/Podium/Second"), HasSubstr(OwnName()));
  EXPECT_THAT(TextOf("Weeks/List"), HasSubstr("4 Rival 3 40"));
}

// The player last saw the next week as running. Before the network has set the clock, the device's clock runs behind
// that week: it still runs, and no results of it are offered, nor is an earlier week stored in its place. With the
// network's time the next week was stored by a clock that ran ahead: it shows as finished, and Continue sets this week.
class AWeekLastSeenLaterThanNow : public DemoBoardsJourney, public WithParamInterface<bool> {};

TEST_P(AWeekLastSeenLaterThanNow, IsRunningOnlyWhileTheClockIsTheDevices) {
  const bool isInternetTime = GetParam();
  Start("MainPanel");
  // This screen keeps the week last seen directly under the player, not under `data` as the tab
  // does. The planting comes before the screen opens, so no reload is needed.
  SeedAWeekLastSeenLaterThanNow(isInternetTime, "weeklyUserLeaderboard/user/" + Uid() + "/latestCycle");
  OpenEntry("WeeklyBoard");
  if (!isInternetTime) {
    UntilVisible("Weeks/Podium");
    EXPECT_THAT(TextOf("Weeks/Podium/First"), HasSubstr("Rival 1"));
    // 40 is the best of the next week's four rivals, so the stored week is the one shown as
    // running, although the clock has not reached it.
    EXPECT_THAT(TextOf("Weeks/Podium/First"), HasSubstr("Score: 40"));
    EXPECT_FALSE(IsVisible("LastPodium"));
    EXPECT_FALSE(IsVisible("Buttons/Continue"));
    EXPECT_EQ(Drive("db weeklyUserLeaderboard/user/{}/latestCycle", Uid()), kNextWeek);
    return;
  }
  UntilVisible("Buttons/Continue");
  EXPECT_THAT(TextOf("LastPodium/First"), HasSubstr("Score: 40"));
  Find("Buttons/Continue")->Get<Button>()->Click();
  Until("WeeklyBoardPanel");
  Wait(1);
  // The 60 belongs to the six rivals of this week: Continue goes back from the stored later week
  // to the one the clock is in.
  EXPECT_THAT(TextOf("Weeks/Podium/First"), HasSubstr("Score: 60"));
  EXPECT_EQ(Drive("db weeklyUserLeaderboard/user/{}/latestCycle", Uid()), kWeek);
}

INSTANTIATE_TEST_SUITE_P(DemoBoardsJourney, AWeekLastSeenLaterThanNow, Values(false, true),
                         [](const TestParamInfo<bool>& info) { return info.param ? "NetworkTime" : "DeviceTime"; });

// 1 to 3 January 2027 keep the number 53 of the year before, and 4 January starts week 1: the short round has ended.
TEST_F(DemoBoardsJourney, TheRoundOfNewYearShowsAsFinishedInTheFirstWeek) {
  SetClock(DateTime::Utc(2027, 1, 4, 9));
  Start("MainPanel");
  // The best score tells the rounds apart: 40 in the short round, 60 in week 1. Results showing 40
  // are those of the short round.
  SeedRivals(4, "2027-53");
  SeedRivals(6, "2027-1");
  Seed("weeklyUserLeaderboard/user/" + Uid() + "/latestCycle", "2027-53");
  OpenEntry("WeeklyBoard");
  UntilVisible("Buttons/Continue");
  EXPECT_THAT(TextOf("LastPodium/First"), HasSubstr("Rival 1"));
  EXPECT_THAT(TextOf("LastPodium/First"), HasSubstr("Score: 40"));
}

TEST_F(DemoBoardsJourney, TheKeyNineShowsTheWeekAsFinishedUntilItIsClaimed) {
  Start("MainPanel");
  SeedRivals(4);
  OpenEntry("WeeklyBoard");
  // The clock stays on 4 March, so the week is only shown as finished. Once it is claimed, the
  // same running week comes back.
  PressKey("9");
  UntilVisible("Buttons/Claim");
  EXPECT_THAT(TextOf("LastPodium/First"), HasSubstr("Rival 1"));
  EXPECT_FALSE(IsVisible("Weeks/Podium"));
  Tap("Buttons/Claim");
  UntilVisible("Weeks/Podium");
  EXPECT_FALSE(IsVisible("LastPodium"));
}

TEST_F(DemoBoardsJourney, InArabicTheFinishedWeeksClaimStandsWhereReadingStarts) {
  // Arabic comes from the desktop's locale here, which has to be set before the start, not from a
  // change of language in the running game.
  Shared<VirtualDesktop>().locale = "ar_EG.UTF-8";
  Start("MainPanel");
  SeedRivals(4);
  OpenEntry("WeeklyBoard");
  PressKey("9");
  UntilVisible("Buttons/Claim");
  // Compares the left edge of the one with the right edge of the other, so the buttons must not
  // overlap either.
  EXPECT_GT(ScreenRect(*Find("Buttons/Claim")).min.x, ScreenRect(*Find("Buttons/Continue")).Max().x);
}

TEST_F(DemoBoardsJourney, TheWeeklyScreenLeavesNoScoreWatchBehind) {
  Start("MainPanel");
  SeedRivals(4);
  // Lets the listeners of the start settle, so that the count taken next is a steady one to
  // compare with.
  Wait(1);
  const int before = platform::RealtimeClient().ListenerCount();
  OpenEntry("WeeklyBoard");
  EXPECT_GT(platform::RealtimeClient().ListenerCount(), before);
  const Ref<Object> screen = Find("WeeklyBoardPanel");
  Tap("Back");
  // The reference turns false once the screen is destroyed. Counting earlier, while it is still
  // closing, could include listeners that it is about to drop.
  RunUntil([&] { return !screen; });
  Score(1);
  EXPECT_EQ(platform::RealtimeClient().ListenerCount(), before);
}

TEST_F(DemoBoardsJourney, ListsWithoutRowsShowTheirEmptyStates) {
  Start("MainPanel");
  OpenEntry("PlainBoards");
  Tap("Kinds/ClansTab");
  Wait(1);
  EXPECT_TRUE(IsVisible("Clans/Empty"));
  Tap("Back");
  OpenEntry("WeeklyBoard");
  EXPECT_TRUE(IsVisible("Weeks/FewPlayers"));
  // A round may end on any day, as the week across New Year does, so the notice names the countdown, not a day.
  EXPECT_THAT(TextOf("Weeks/FewPlayers/Label"), AllOf(Not(HasSubstr("Monday")), HasSubstr("countdown")));
}

TEST_F(DemoBoardsJourney, TheMonthlyScreenShowsItsBoardAndOnlyThePodiumsThatHaveEntries) {
  Start("MainPanel");
  SeedRivals(2);
  Seed("monthlyUsersLeaderboard/2026-03/r1/userMonthlyScore", 9);
  // The 4 points stored here and the 8 added below make 12, which lifts the player over rival 1
  // with 9 while the board is open.
  Seed("monthlyUsersLeaderboard/2026-03/" + Uid() + "/userMonthlyScore", 4);
  Seed("monthlyUsersLeaderboard/2026-02/r2/userMonthlyScore", 7);
  OpenEntry("MonthlyBoards");
  EXPECT_FALSE(IsVisible("Boards/Loading"));
  Await(social::User::UpdateUserMonthlyScore(Uid(), DateTime::Utc(Time::Now()), 8));
  Wait(0.2);
  EXPECT_EQ(TextOf("Boards/Players"), "1 " + OwnName() + " 12 2 Rival 1 9");
  Tap("Kinds/ClansTab");
  Wait(0.5);
  EXPECT_TRUE(IsVisible("Boards/Clans/Empty"));

  Tap("ChampionsTab");
  Wait(0.5);
  EXPECT_THAT(TextOf("LastMonthsPlayers"), AllOf(HasSubstr("Rival 2 Score: 7"), HasSubstr("2026-02")));
  // Only players were given monthly scores, in March and in February, so the podium of the clans
  // has to stay hidden.
  EXPECT_FALSE(IsVisible("ThisMonthsClans"));
}

// Every podium runs from where reading starts: second place, then first, then third, and in each place the rank
// badge before the picture. A month's podium has its caption on that side too.
TEST_F(DemoBoardsJourney, InArabicEveryPodiumStartsWithSecondPlaceOnTheRight) {
  Start("MainPanel");
  SeedRivals(3);
  for (int i = 1; i <= 3; ++i) {
    // Scores of 9, 8 and 7 fill three places for players and clans alike. On the weekly podium the
    // three rivals have 30, 20 and 10, ahead of the player with none.
    Seed(fmt::format("monthlyUsersLeaderboard/2026-03/r{}/userMonthlyScore", i), 10 - i);
    Seed(fmt::format("clans/c{}", i), Value::Of({{"name", fmt::format("Clan {}", i)}, {"nom", 3}, {"adminId", "r1"}}));
    Seed(fmt::format("monthlyClansLeaderboard/2026-03/c{}/clansMonthlyScore", i), 10 - i);
  }
  const auto middle = [&](const std::string& path) { return ScreenRect(*Find(path)).Center().x; };
  // Compares centres on the screen, so it does not depend on how the podium mirrors itself. The
  // picture's name is passed in because players show an avatar and clans an emblem.
  const auto expectFrom = [&](bool fromTheRight, const std::string& podium, const char* picture) {
    SCOPED_TRACE(podium);
    const float second = middle(podium + "/Second");
    const float first = middle(podium + "/First");
    const float third = middle(podium + "/Third");
    EXPECT_TRUE(fromTheRight ? second > first && first > third : second < first && first < third);
    for (const char* place : {"First", "Second", "Third"}) {
      const std::string slot = podium + "/" + place;
      EXPECT_EQ(middle(slot + "/Rank") > middle(slot + "/" + picture), fromTheRight) << place;
    }
  };
  for (const auto& [entry, podiums] :
       {std::pair<std::string, std::vector<std::pair<std::string, const char*>>>(
            "MonthlyBoards", {{"ThisMonthsPlayers", "Avatar"}, {"ThisMonthsClans", "Emblem"}}),
        {"WeeklyBoard", {{"Weeks/Podium", "Avatar"}}}}) {
    OpenEntry(entry);
    if (entry == "MonthlyBoards") Tap("ChampionsTab");
    Wait(0.5);
    // Changes the language both ways while the screen is open, so the podiums have to turn round
    // and back in place. It ends in English, so the next screen opens unmirrored.
    for (const auto& [language, fromTheRight] : {std::pair("AR", true), std::pair("EN", false)}) {
      SCOPED_TRACE(language);
      services::Localization::Instance().SetLanguage(language);
      Wait(0.3);
      for (const auto& [podium, picture] : podiums) {
        expectFrom(fromTheRight, podium, picture);
        if (entry == "MonthlyBoards") EXPECT_EQ(middle(podium + "/Month") > middle(podium), fromTheRight) << podium;
      }
    }
    Tap("Back");
    Wait(0.5);
  }
}

TEST_F(DemoBoardsJourney, OnAToggleBoardTheOwnRowEntersInPlaceOfTheLastAndShowsEachNewValue) {
  Start("MainPanel");
  SeedRivals(2);
  // A limit of two rows makes the player's entry push a rival out: at 19 the player is below both
  // and missing, at 25 rival 2 drops off, at 31 the player leads.
  Seed("env/usersLeaderboardQueryLimit", 2);
  Seed("usersLeaderboard/r1/level", 30);
  Seed("usersLeaderboard/r2/level", 20);
  OpenEntry("ToggleBoards");
  const auto reach = [&](int level) {
    Seed("usersLeaderboard/" + Uid() + "/level", level);
    Wait(0.3);
    return TextOf("Players/WorldList");
  };
  // The rows show levels counted from one: the stored 30 is level 31.
  EXPECT_EQ(reach(19), "1 Rival 1 31 2 Rival 2 21");
  EXPECT_EQ(reach(25), "1 Rival 1 31 2 " + OwnName() + " 26");
  EXPECT_EQ(reach(31), "1 " + OwnName() + " 32 2 Rival 1 31");

  // Switches faster than the lists can be expected to load. The last tab tapped has to win, and no
  // loading overlay may be left over from the others.
  for (const char* tab : {"LocalTab", "WorldTab", "LocalTab"}) Tap(std::string("Players/Scopes/") + tab);
  Wait(0.5);
  EXPECT_TRUE(IsVisible("Players/LocalList"));
  EXPECT_FALSE(IsVisible("LoadingOverlay"));
}

TEST_F(DemoBoardsJourney, ARowThatShowsTheRankingFieldItselfShowsItsNewValue) {
  Start("MainPanel");
  SeedRivals(1);
  Seed("usersLeaderboard/r1/bestScore", 900);
  Seed("usersLeaderboard/" + Uid() + "/bestScore", 500);
  OpenEntry("FieldBoards");
  Seed("usersLeaderboard/" + Uid() + "/bestScore", 950);
  Wait(0.3);
  // This board shows the stored number as it is, without the added one of the level boards. The
  // player's 950, written after opening, also changes the order.
  EXPECT_EQ(TextOf("Scores/WorldList"), "1 " + OwnName() + " 950 2 Rival 1 900");
}

// One board that can fail to load. `entry` names its screen, `board` the object that holds its
// Loading and Failed states, and `tab` what to tap first; a case that leaves `tab` out is on show
// as soon as the screen opens.
struct DemoBoard {
  std::string entry;
  std::string board;
  std::string tab;
};

class UnreachableBoardJourney : public DemoBoardsJourney, public WithParamInterface<DemoBoard> {};

TEST_P(UnreachableBoardJourney, ItSaysSoAndOffersRetry) {
  const auto& [entry, board, tab] = GetParam();
  Start("MainPanel");
  SeedRivals(1);
  // Rival 1 gets a value for each kind of ranking, level, best score, month and, through
  // SeedRivals(), week, so that one name can prove any of the boards loaded.
  Seed("usersLeaderboard/r1", Value::Of({{"level", 30}, {"bestScore", 900}}));
  Seed("monthlyUsersLeaderboard/2026-03/r1/userMonthlyScore", 9);
  // The network goes down before the screen opens, so the board has nothing loaded earlier to fall
  // back on.
  Drive("net down");
  OpenEntry(entry);
  if (!tab.empty()) Tap(tab);
  UntilVisible(board + "/Failed");
  Look(entry + board);
  EXPECT_FALSE(IsVisible(board + "/Loading"));

  Drive("net up");
  // A second with the network back, and still Retry has to be there to tap: the board waits for
  // the player.
  Wait(1);
  Tap(board + "/Failed/Retry");
  Wait(2);
  EXPECT_THAT(TextOf(entry + "Panel"), HasSubstr("Rival 1"));
  EXPECT_FALSE(IsVisible(board + "/Failed"));
}

// The test's name joins entry and board, and a suite's parameter names must be unique. The monthly
// screen appears twice, told apart by "Boards" and "Champions".
INSTANTIATE_TEST_SUITE_P(Demo, UnreachableBoardJourney,
                         Values(DemoBoard{"PlainBoards", "Players"}, DemoBoard{"ToggleBoards", "Players"},
                                DemoBoard{"FieldBoards", "Scores"}, DemoBoard{"WeeklyBoard", "Weeks"},
                                DemoBoard{"MonthlyBoards", "Boards"},
                                DemoBoard{"MonthlyBoards", "Champions", "ChampionsTab"}),
                         [](const auto& info) { return info.param.entry + info.param.board; });

}  // namespace
}  // namespace zembrel::test

#include <gmock/gmock.h>

#include "engine/canvas/draw_order.h"
#include "engine/canvas/image.h"
#include "engine/host/data_folder.h"
#include "engine/host/files.h"
#include "progress_fixture.h"
#include "puzzle/play/gameplay_panel.h"
#include "puzzle/play/saved_game.h"
#include "shell/save/game_config_dao.h"
#include "support/unwritable_folder.h"

namespace zembrel::puzzle {
namespace {

using social::Counter;
using social::Peak;
using testing::ElementsAre;

class GameEndingTest : public test::ProgressTest {
 protected:
  void PlayClassic(int score, int coins) {
    progress->Balance(social::Counter::Coins).Set(coins);
    Game game = ClassicGame(test::BoardOf({"#"}), {kSingle});
    game.gameData.normalScore = score;
    Play(game);
    Dao().showBgInter = 1;
  }

  // A fresh world's classic game of 900 points, lost and waiting at its revive offer.
  void AtTheReviveOffer(int coins) {
    RestartWorld();
    progress = std::make_shared<test::FakeProgress>();
    PlayClassic(900, coins);
    RunOutOfSpace();
    Wait(1.5);
  }

  // From the revive offer, the game is declined and its end counted; a kill then brings it back at the offer, as the
  // save before the end left it.
  void BackAtTheOfferAfterItsEndWasCounted() {
    const std::optional<Game> atTheOffer = RestoreGame(OnDisk(), 0);
    ASSERT_TRUE(atTheOffer.has_value());
    Until("ClassicOverPanel");
    ASSERT_EQ(Added(Counter::ClassicScore), 901);
    RestartWorld();
    Launch();
    Provide<social::IProgress>(progress);
    StoreGame(*atTheOffer, Dao());
    Dao().showBgInter = 1;
    drive::FrontStack()->PushAsync("GameplayPanel").Forget();
    RunUntil([&] { return IsVisible("CoinRevive"); });
    Wait(1.5);
  }

  // How opaque the object's graphic is drawn, with the groups above it; 0 when it is not drawn.
  float DrawnAlpha(const std::string& path) const {
    const Object* object = Find(path).Get();
    for (const DrawOrder::Entry& entry : Shared<DrawOrder>().Entries()) {
      if (&entry.graphic->GetObject() == object) return entry.alpha * entry.graphic->Alpha();
    }
    return 0;
  }
};

TEST_F(GameEndingTest, ALostClassicGameAddsItsScoreOnceAndLeavesTheStreak) {
  PlayClassic(900, 0);
  RunOutOfSpace();
  Until("ClassicOverPanel");
  EXPECT_EQ(Added(Counter::ClassicScore), 901);
  EXPECT_THAT(Raised(Peak::TotalScore), ElementsAre(901));
  EXPECT_FALSE(progress->resets.contains(Counter::WinningStreak));
  EXPECT_EQ(Added(Counter::Coins), 0);
}

// The sum of classic games refuses a game's id twice; the total cannot tell one game from another, so it is raised only
// once the save that takes the game out is on the disk, which a kill could otherwise bring back to end again.
TEST_F(GameEndingTest, AClassicGameEndedOnARefusingDiskRaisesTheTotalWithTheFirstSaveThatItTakes) {
  PlayClassic(900, 0);
  {
    const test::UnwritableFolder full(Shared<DataFolder>().Path());
    if (!full.Holds()) GTEST_SKIP() << "the data folder cannot be kept from being written";
    RunOutOfSpace();
    Until("ClassicOverPanel");
    Wait(1);
    EXPECT_EQ(Added(Counter::ClassicScore), 901) << "under the game's id";
    EXPECT_THAT(Raised(Peak::TotalScore), testing::IsEmpty());
    EXPECT_TRUE(RestoreGame(OnDisk(), 0).has_value()) << "what a kill would bring back";
  }
  TakeLog(LogLevel::Error);
  Dao().Save();
  Wait(1);
  EXPECT_THAT(Raised(Peak::TotalScore), ElementsAre(901));
}

// The same where no later save is asked for: the folder writes the refused save again once the disk has room, and the
// total is raised then, once.
TEST_F(GameEndingTest, AClassicGameEndedOnARefusingDiskRaisesTheTotalOnceItsSaveIsWrittenAgain) {
  PlayClassic(900, 0);
  {
    const test::UnwritableFolder full(Shared<DataFolder>().Path());
    if (!full.Holds()) GTEST_SKIP() << "the data folder cannot be kept from being written";
    RunOutOfSpace();
    Until("ClassicOverPanel");
    Wait(5);
    EXPECT_THAT(Raised(Peak::TotalScore), testing::IsEmpty());
  }
  TakeLog(LogLevel::Error);
  Wait(3);
  EXPECT_THAT(Raised(Peak::TotalScore), ElementsAre(901));
  EXPECT_FALSE(RestoreGame(OnDisk(), 0).has_value()) << "the ended game is still on the disk";
  EXPECT_EQ(Added(Counter::ClassicScore), 901);
}

// So does the revive of a game that came back at its offer after its end was counted, which counts its score so far.
TEST_F(GameEndingTest, AReviveThatCountsOnARefusingDiskRaisesTheTotalWithTheFirstSaveThatItTakes) {
  AtTheReviveOffer(100);
  ASSERT_NO_FATAL_FAILURE(BackAtTheOfferAfterItsEndWasCounted());
  const std::size_t raisedBefore = Raised(Peak::TotalScore).size();
  {
    const test::UnwritableFolder full(Shared<DataFolder>().Path());
    if (!full.Holds()) GTEST_SKIP() << "the data folder cannot be kept from being written";
    Tap("CoinRevive");
    UntilReady();
    EXPECT_EQ(Raised(Peak::TotalScore).size(), raisedBefore);
  }
  TakeLog(LogLevel::Error);
  Dao().Save();
  Wait(1);
  EXPECT_EQ(Raised(Peak::TotalScore).size(), raisedBefore + 1);
}

TEST_F(GameEndingTest, ALostDailyLevelEndsTheWinningStreak) {
  PlayDailyLevel(true);
  RunOutOfSpace();
  Until("AdventureOverPanel");
  EXPECT_TRUE(progress->resets.contains(Counter::WinningStreak));
  EXPECT_EQ(Added(Counter::AdventureWins), 0);
  EXPECT_EQ(progress->weeklyPoints, 0);
}

TEST_F(GameEndingTest, ACoinReviveSpendsItsPriceOnceAndOnlyWhenTapped) {
  struct Case {
    int coins;
    bool tap;
    std::int64_t spent;
  };
  for (const auto& [coins, tap, spent] : std::vector<Case>{{100, true, 100}, {250, false, 0}, {99, true, 0}}) {
    SCOPED_TRACE(::testing::Message() << coins << " coins, tapped " << tap);
    AtTheReviveOffer(coins);
    if (tap) TryTap("CoinRevive");
    Wait(6);
    // A checked spend, never an addition of a negative amount.
    EXPECT_EQ(Added(Counter::Coins), 0);
    std::vector<std::pair<Counter, int>> spends;
    if (spent) spends.emplace_back(Counter::Coins, 100);
    EXPECT_EQ(progress->spent, spends);
    EXPECT_EQ(Top() == "GameplayPanel" && Drive("board")["ready"].get<bool>(), spent > 0) << "revived";
    // Only a revive taken ends the count-down early, and says so.
    EXPECT_EQ(TakeLog(LogLevel::Error), std::vector<std::string>(spent ? 1 : 0, "canceled"));
  }
}

// A revived game's points all count once, also when a kill or a full disk kept its first end from the save that takes
// it out, after that end was counted: the game then comes back at its offer. A game revived on the spot and then given
// up while it still goes on counts for nothing, as any game given up does.
// The device's total counts what the cloud's sum counts: a game revived at the offer that it came back to has its
// score so far counted on both, though it is given up after, or its coins went elsewhere before the take.
TEST_F(GameEndingTest, ARevivedClassicGameCountsEveryPointOnce) {
  struct Case {
    const char* when;
    bool endCountedBeforeAKill;
    bool givenUp;
    bool coinsGone;
    std::int64_t counted;
    std::int64_t total;
  };
  for (const auto& [when, endCountedBeforeAKill, givenUp, coinsGone, counted, total] :
       std::vector<Case>{{"revived at once", false, false, false, 902, 902},
                         {"revived at once and given up", false, true, false, 0, 0},
                         {"its first end counted before a kill", true, false, false, 902, 902},
                         {"its first end counted before a kill, then given up", true, true, false, 901, 901},
                         {"its first end counted before a kill, its coins gone", true, false, true, 901, 901}}) {
    SCOPED_TRACE(when);
    AtTheReviveOffer(100);
    if (endCountedBeforeAKill) ASSERT_NO_FATAL_FAILURE(BackAtTheOfferAfterItsEndWasCounted());
    const std::int64_t totalBefore = Dao().totalScore;
    if (coinsGone) progress->beforeSpend = [&] { progress->Balance(Counter::Coins).Set(99); };
    Tap("CoinRevive");
    if (coinsGone) {
      Until("ClassicOverPanel");
    } else {
      UntilReady();
      if (givenUp) {
        The<GameplayPanel>()->ConfigAndSaveForStartNew();
      } else {
        RunOutOfSpace();
        Until("ClassicOverPanel");
      }
    }
    EXPECT_EQ(Added(Counter::ClassicScore), counted);
    EXPECT_EQ(Dao().totalScore - totalBefore, total);
    EXPECT_EQ(OnDisk().totalScore - totalBefore, total);
  }
}

// The revived game reaches the disk before its coins are taken, as a purchase's goods go before its price: a kill
// between the two must not take the coins and bring back the game in which nothing fits.
TEST_F(GameEndingTest, ACoinReviveIsSavedBeforeItsPriceIsTaken) {
  PlayClassic(900, 100);
  std::optional<Game> savedAtTheSpend;
  const Subscription watch = Observable<int>(progress->Balance(Counter::Coins)).Subscribe([&](int coins) {
    if (coins < 100) savedAtTheSpend = RestoreGame(OnDisk(), 0);
  });
  RunOutOfSpace();
  Wait(1.5);
  Tap("CoinRevive");
  UntilReady();
  ASSERT_TRUE(savedAtTheSpend.has_value()) << "the coins were not taken";
  EXPECT_TRUE(savedAtTheSpend->tray == Playing().tray) << "the save held the tray in which nothing fits";
  EXPECT_EQ(savedAtTheSpend->gameData.leftReviveTimes, Playing().gameData.leftReviveTimes);
  EXPECT_EQ(progress->spent, (std::vector<std::pair<Counter, int>>{{Counter::Coins, 100}}));
}

// A disk that refuses the revived game would bring back, after a kill, the game at its offer, to be paid for again: the
// revive goes on unpaid.
TEST_F(GameEndingTest, ACoinReviveThatTheDiskRefusesToSaveTakesNoCoins) {
  PlayClassic(900, 100);
  RunOutOfSpace();
  Wait(1.5);
  {
    const test::UnwritableFolder full(Shared<DataFolder>().Path());
    if (!full.Holds()) GTEST_SKIP() << "the data folder cannot be kept from being written";
    Tap("CoinRevive");
    UntilReady();
    EXPECT_FALSE(Playing().gameData.isEnd);
    EXPECT_FALSE(CheckDead(Playing())) << "the revive was not dealt";
    EXPECT_TRUE(progress->spent.empty()) << "coins were taken for a revive that a kill would undo";
  }
  TakeLog(LogLevel::Error);
}

// A kill after the revive's save and before its take leaves the file with the revived game. Its price is not yet taken
// back after such a kill, but the revive it gives away is one of the game's own: it comes back spent, so kills cannot
// give more of them than the game has.
TEST_F(GameEndingTest, ACoinReviveKilledBeforeItsTakeComesBackRevivedWithTheReviveSpent) {
  PlayClassic(900, 100);
  const int revivesBefore = Playing().gameData.leftReviveTimes;
  RunOutOfSpace();
  Wait(1.5);
  progress->spendDelayMs = 60000;
  Tap("CoinRevive");
  RunUntil([&] {
    const std::optional<Game> saved = RestoreGame(OnDisk(), 0);
    return saved && !CheckDead(*saved);
  });

  Relaunch();
  ASSERT_EQ(Top(), "GameplayPanel");
  UntilReady();
  EXPECT_FALSE(Playing().gameData.isEnd);
  EXPECT_FALSE(CheckDead(Playing())) << "the game came back at its offer";
  EXPECT_EQ(Playing().gameData.leftReviveTimes, revivesBefore - 1);
}

// The coins on show may go elsewhere after the tap: another device spends them while this one reads the balance, or
// while its take waits its turn. The game then ends as a declined offer ends it, and leaves no revived game on disk.
TEST_F(GameEndingTest, ACoinReviveWhoseCoinsWentElsewhereEndsTheGame) {
  struct Case {
    const char* when;
    bool whileReading;
    bool tap;
    bool takeTried;
  };
  for (const auto& [when, whileReading, tap, takeTried] :
       std::vector<Case>{{"declined", false, false, false},
                         {"spent elsewhere while reading", true, true, false},
                         {"spent elsewhere before the take", false, true, true}}) {
    SCOPED_TRACE(when);
    AtTheReviveOffer(100);
    const int playCount = Dao().classicPlayCount;
    const auto elsewhere = [&] { progress->Balance(Counter::Coins).Set(99); };
    bool tried = false;
    if (whileReading) progress->beforeRead = elsewhere;
    progress->beforeSpend = [&] {
      tried = true;
      if (!whileReading) elsewhere();
    };
    if (tap) Tap("CoinRevive");
    RunUntil([&] { return IsVisible("NoSpaceLeft"); });
    TryTap("Settings");
    Wait(0.5);
    EXPECT_NE(Top(), "SettingPanel") << "the ended game still takes a tap";
    Until("ClassicOverPanel");
    EXPECT_EQ(tried, takeTried) << "a revive was dealt and saved for coins that the device knew were gone";
    EXPECT_TRUE(progress->spent.empty());
    const shell::SaveRecord saved = OnDisk();
    EXPECT_FALSE(saved.gameData.has_value()) << "the revived game outlives the end";
    EXPECT_TRUE(saved.bottomMatrixDatas.empty());
    EXPECT_EQ(saved.classicPlayCount, playCount + 1);
    EXPECT_EQ(Added(Counter::ClassicScore), 901);
  }
}

// While the take waits for its answer the game has still ended, though the file already holds it revived: the play
// screen's buttons take no tap, and only a yes lets the game go on.
TEST_F(GameEndingTest, ACoinReviveKeepsTheGameEndedUntilItsTakeAnswers) {
  for (const bool taken : {true, false}) {
    SCOPED_TRACE(taken ? "taken" : "refused");
    AtTheReviveOffer(100);
    progress->spendDelayMs = 1500;
    if (!taken) progress->beforeSpend = [&] { progress->Balance(Counter::Coins).Set(99); };
    Tap("CoinRevive");
    Wait(0.3);
    TryTap("Settings");
    Wait(0.3);
    EXPECT_NE(Top(), "SettingPanel") << "the settings opened over a game whose revive is not yet paid";
    if (taken) {
      UntilReady();
      EXPECT_FALSE(Playing().gameData.isEnd);
      EXPECT_EQ(progress->spent, (std::vector<std::pair<Counter, int>>{{Counter::Coins, 100}}));
      EXPECT_EQ(Top(), "GameplayPanel");
    } else {
      Until("ClassicOverPanel");
      EXPECT_TRUE(progress->spent.empty());
      EXPECT_FALSE(OnDisk().gameData.has_value()) << "an unfinished game outlives the end";
    }
  }
}

// A message that the game did not ask for, such as a kick from the clan, may come up while the offer counts down.
TEST_F(GameEndingTest, AReviveOfferMakesWayForAMessageAndWaitsForItToGo) {
  PlayClassic(900, 0);
  RunOutOfSpace();
  Wait(2);
  const Ref<Image> cover = Find("Dial/Cover")->Get<Image>();
  float ring = 0;  // as last seen
  AsAnotherDevice({{"users/" + Uid() + "/isKickedOutOfClan", true}});
  RunUntil([&] {
    if (IsVisible("CountDown")) ring = cover->FillAmount();
    return Top() == "OkCancelPanel";
  });
  Wait(10);
  EXPECT_FALSE(IsVisible("CountDown")) << "the message is not hidden under the offer";
  EXPECT_FALSE(IsVisible("NoSpaceLeft")) << "the offer did not run out under the message";

  Tap("Buttons/OK");
  RunUntil([&] { return IsVisible("CountDown"); });
  EXPECT_EQ(TextOf("Dial/Second"), "3") << "what was left of the five seconds when the message came";
  EXPECT_NEAR(cover->FillAmount(), ring, 0.01f) << "the ring goes on from where it was";
  EXPECT_FLOAT_EQ(DrawnAlpha("Window/Dim"), 0.88f) << "the board stays dimmed";
  Tap("Buttons/Revive");
  UntilReady();
}

}  // namespace
}  // namespace zembrel::puzzle

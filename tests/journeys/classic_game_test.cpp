#include <gmock/gmock.h>

#include <set>

#include "engine/canvas/camera.h"
#include "engine/canvas/graphic.h"
#include "engine/canvas/image.h"
#include "engine/canvas/input.h"
#include "engine/host/files.h"
#include "engine/view/pass.h"
#include "frame/activing.h"
#include "frame/global.h"
#include "frame/my_async.h"
#include "platform/ads/house_ads.h"
#include "puzzle/play/gameplay_panel.h"
#include "puzzle/play/piece_drag.h"
#include "puzzle/play/player_progress.h"
#include "puzzle/rules/auto_player.h"
#include "shell/cloud/player_db.h"
#include "social/backend/commit.h"
#include "social/ui/core/container.h"
#include "support/journey/older_saves.h"
#include "support/journey/play_test.h"
#include "support/journey/players.h"

namespace zembrel::puzzle {
namespace {

using test::BoardOf;
using testing::Contains;
using testing::IsSupersetOf;

class ClassicJourney : public test::PlayTest {
 protected:
  BoardMask ShownCells() const { return MaskOf(The<effects::BoardView>()->Shown()); }
  const MatrixBlock& Shown(Cell cell) const { return The<effects::BoardView>()->Shown()[cell]; }
  Vec2 SlotPos(int slot) const { return ScreenPosition(The<Tray>()->Slot(slot).GetObject()); }
  Vec2 FingerAt(Move move) const { return SlotPos(move.slot) + The<PieceDrag>()->FingerTravel(move); }

  void Press(int finger, Vec2 point) {
    Shared<Input>().PointerDown(finger, point);
    Frames();
  }
  void MoveTo(int finger, Vec2 point) {
    Shared<Input>().PointerMove(finger, point);
    Frames();
  }
  void Release(int finger, Vec2 point) {
    Shared<Input>().PointerUp(finger, point);
    Frames();
  }

  // Ends a game of 901 points, which the cloud's sum takes, and gives the save as it stood at the game's revive offer:
  // what a kill after the end's write to the cloud and before its save leaves.
  std::string SaveOfAGameCountedAtItsEnd() {
    Continue(ClassicGame(BoardOf({"#"}), {kSingle}));
    Playing().gameData.normalScore = 900;
    RunOutOfSpace();
    RunUntil([&] { return IsVisible("Buttons/Revive"); });
    Shared<DataFolder>().WaitUntilIdle();
    std::string atTheKill = ReadFileIfPresent(DataPath() / test::kSaveFile).value();
    Until("ClassicOverPanel");
    Drive("sync");
    EXPECT_EQ(Db("classicScore"), 901);
    return atTheKill;
  }

  // Starts again from that save: the game comes back at its offer.
  void StartFrom(const std::string& atTheKill) {
    ASSERT_EQ(shell::ReadJson(atTheKill, record), "");
    RestartWorld();
    Launch();
    ASSERT_EQ(Top(), "GameplayPanel");
  }
};

TEST_F(ClassicJourney, TheTutorialGuidesThreeDropsAndBecomesAGame) {
  record = shell::SaveRecord(DateTime::Utc(Time::Now()));
  Launch();
  OpenPlayScreen();
  EXPECT_TRUE(IsVisible("TutorialFinger"));
  EXPECT_FALSE(IsVisible("GameplayPanel/Settings"));

  EXPECT_EQ(Drive("drop 1 0 3")["tray"][1].size(), 3u) << "only the gap takes the piece";
  EXPECT_TRUE(IsVisible("TutorialFinger"));
  Drive("drop 1 3 3");
  EXPECT_EQ(Drive("drop 1 2 3")["score"], 0);

  UntilReady();
  EXPECT_FALSE(IsVisible("TutorialFinger"));
  const test::Json lastStep = Drive("board");
  Relaunch();
  OpenPlayScreen();
  EXPECT_EQ(Drive("board"), lastStep);
  EXPECT_EQ(ShownCells(), MaskOf(Playing().board));

  EXPECT_EQ(Drive("drop 1 3 3")["score"], 124);
  EXPECT_GT(Drive("autoplay 7")["score"], 124);
  EXPECT_FALSE(Playing().InTutorial());
  EXPECT_TRUE(IsVisible("GameplayPanel/Settings"));
}

TEST_F(ClassicJourney, AComboAndAnAllClearSetANewRecord) {
  record.classicBestScore = 100;
  Continue(ClassicGame(BoardOf({".#######", ".#######"}), {kSingle, kSingle, kDomino}));

  Drive("hold 0 0 0");
  EXPECT_TRUE(Shared<Input>().IsCursorHidden());
  EXPECT_EQ(Drive("release")["score"], 11);
  EXPECT_FALSE(Shared<Input>().IsCursorHidden());
  EXPECT_FALSE(IsVisible("RowPreview"));
  EXPECT_EQ(Drive("drop 1 0 1")["score"], 322);
  EXPECT_TRUE(IsVisible("NewRecord"));
  EXPECT_FALSE(Drive("board")["ready"].get<bool>()) << "the all-clear fill has the board";
  RunUntil([&] { return ShownCells() == ~BoardMask{0}; });

  UntilReady();
  Wait(1);
  EXPECT_EQ(ShownCells(), 0u);
  EXPECT_EQ(TextOf("GameplayPanel/Score"), "342");
  EXPECT_EQ(TextOf("GameplayPanel/BestScore"), "342");
  EXPECT_EQ(Db("bestScore"), 342);
  EXPECT_THAT(TakeSounds(), IsSupersetOf({"BeginDrag", "Combo0", "Combo1", "Unbelievable"}));
}

TEST_F(ClassicJourney, ARecordThatAnotherDeviceHasBeatenIsNoLongerOne) {
  Game game = ClassicGame(BoardOf({"#"}), {kSingle, kSingle});
  game.gameData.normalScore = 900;
  game.classicData->newRecord = true;
  Continue(game);
  Drive("drop 0 4 4");
  Wait(1);
  EXPECT_EQ(TextOf("GameplayPanel/BestScore"), "5000");
  EXPECT_FALSE(Playing().classicData->newRecord);
}

TEST_F(ClassicJourney, QuittingKeepsTheBoardTrayAndScore) {
  Launch();
  OpenPlayScreen();
  Drive("autoplay 8");
  Wait(3);
  const test::Json before = Drive("board");
  const BlockGrid colors = Playing().board;

  // With a piece in the air, over a preview.
  const Move move = ChooseMove(Playing()).value();
  Press(0, SlotPos(move.slot));
  MoveTo(0, FingerAt(move));
  Relaunch();
  OpenPlayScreen();

  EXPECT_EQ(Drive("board"), before);
  EXPECT_TRUE(The<effects::BoardView>()->Shown() == colors);
}

TEST_F(ClassicJourney, QuittingDuringAFillLosesNeitherTheBonusNorTheNextDeal) {
  Game game = ClassicGame(BoardOf({".#######"}), {kSingle});
  game.gameData.combo = 2;
  Continue(game);
  Drive("drop 0 0 0");
  Wait(0.4);
  EXPECT_NE(ShownCells(), 0u);
  EXPECT_TRUE(Playing().IsTrayEmpty()) << "the deal waits for the fill";

  Relaunch();
  OpenPlayScreen();
  EXPECT_EQ(ShownCells(), 0u);
  EXPECT_EQ(Playing().UsedSlots(), 0);
  EXPECT_EQ(Playing().gameData.normalScore, 311 + 40);
}

TEST_F(ClassicJourney, AGameSavedWithItsDragAndFillFlagsSetWaitsForItsIntroOnly) {
  Game game = ClassicGame(BoardOf({"#"}), {kSingle});
  game.gameData.enableDrag = true;
  game.gameData.inFillAnim = true;
  StoreGame(game, record);
  const Game restored = RestoreGame(record, 0).value();
  EXPECT_FALSE(restored.gameData.enableDrag);

  Continue(game);
  EXPECT_EQ(Drive("drop 0 4 4")["score"], 1);
}

TEST_F(ClassicJourney, APreviewTintsTheLinesItCompletesAndGoesWithThePiece) {
  Continue(ClassicGame(BoardOf({"#", "..#R####"}), {kDomino}));
  Press(0, SlotPos(0));
  MoveTo(0, FingerAt({0, {0, 0}}) - Vec2(100, 0));
  EXPECT_EQ(Shown({0, 0}).blockType, "blue") << "the first column reaches beyond the edge";
  EXPECT_FALSE(Shown({0, 0}).occupied);
  EXPECT_EQ(Shown({7, 0}).blockType, "blue");
  EXPECT_TRUE(Shown({3, 0}).highlight);
  EXPECT_TRUE(IsVisible("RowPreview"));

  MoveTo(0, FingerAt({0, {0, 1}}));
  EXPECT_FALSE(IsVisible("RowPreview"));
  EXPECT_TRUE(The<effects::BoardView>()->Shown() == Playing().board);
  Release(0, FingerAt({0, {0, 1}}));
  EXPECT_FALSE(Playing().tray[0].used);
  EXPECT_TRUE(IsVisible("Slot0/Piece"));
}

TEST_F(ClassicJourney, OnlyTheFingerThatLiftedAPieceMovesOrReleasesIt) {
  Continue(ClassicGame(BoardOf({"#"}), {kSingle, kSingle}));
  Press(0, SlotPos(0));
  MoveTo(0, FingerAt({0, {4, 4}}));
  for (int slot : {0, 1}) {
    Press(1, SlotPos(slot));
    MoveTo(1, FingerAt({slot, {6, 6}}));
    Release(1, FingerAt({slot, {6, 6}}));
  }
  EXPECT_EQ(Playing().UsedSlots(), 1);
  Release(0, FingerAt({0, {4, 4}}));
  EXPECT_TRUE((Playing().board[{4, 4}].occupied));

  // A tap on the empty slot, while the deal is awaited, must not bring its piece back.
  Drive("drop 1 2 2");
  Press(0, SlotPos(1));
  Release(0, SlotPos(1));
  EXPECT_TRUE(Playing().IsTrayEmpty());
  EXPECT_FALSE(IsVisible("Slot1/Piece"));
}

TEST_F(ClassicJourney, AComboEndsAtOnceWhileItsRecordWaitsForTheService) {
  Game game = ClassicGame(BoardOf({".#######", "#"}), {kSingle, kSingle, kSingle});
  game.gameData.combo = 7;
  game.gameData.noCombo = 2;
  Continue(game);

  Drive("net stall");
  EXPECT_EQ(Drive("drop 0 5 5")["combo"], -1);
  EXPECT_EQ(Drive("drop 1 0 1")["combo"], 0);
  Drive("net up");
  Wait(2);
  EXPECT_EQ(Playing().gameData.combo, 0);
  EXPECT_EQ(Db("highestCombo"), 7);
}

TEST_F(ClassicJourney, AComboThatEndsOfflineReachesTheServiceLater) {
  Game game = ClassicGame(BoardOf({"#"}), {kSingle, kSingle});
  game.gameData.combo = 7;
  game.gameData.noCombo = 2;
  Continue(game);

  Drive("net down");
  Drive("drop 0 5 5");
  Wait(20);
  Drive("net up");
  Wait(5);
  EXPECT_EQ(Db("highestCombo"), 7);
}

// The save that ends a combo, by a third miss or by the end of the game, no longer holds it: its record must be on its
// way by then, whatever the link, or a kill before the link answers loses it. A shorter one lowers nothing.
TEST_F(ClassicJourney, AComboEndedOnAStalledLinkIsRecordedThoughTheGameIsKilled) {
  struct Case {
    bool byLoss;
    int combo;
    int highest;  // as the service keeps it after this game
  };
  // The game in a process of its own, so that it can be killed. Its service keeps the record from one case to the next.
  test::Player player;
  for (const auto& [byLoss, combo, highest] : std::vector<Case>{{true, 7, 7}, {false, 9, 9}, {false, 5, 9}}) {
    SCOPED_TRACE(::testing::Message() << combo << (byLoss ? " ended by the loss" : " ended by a third miss"));
    // After the drop at (2, 0) on the crowded board, the domino fits nowhere.
    Game game = byLoss ? ClassicGame(test::CrowdedBoard(), {kSingle, kDomino})
                       : ClassicGame(BoardOf({"#"}), {kSingle, kSingle});
    game.tray[2] = EmptySlot();
    game.gameData.combo = combo;
    game.gameData.noCombo = 2;
    StoreGame(game, record);
    player.Quit();
    ReplaceFile(player.DataPath() / shell::GameConfigDao::kFile, shell::ToJson(record));
    player.Start();
    player.Drive("wait 3");
    if (player.Drive("top") != "GameplayPanel") player.Drive("push GameplayPanel");
    player.Drive("until GameplayPanel");

    player.Drive("net stall");
    if (byLoss) {
      player.Drive("drop 0 2 0");
      player.Drive("wait 2");
    } else {
      EXPECT_EQ(player.Drive("drop 0 5 5")["combo"], -1);
    }
    // At once, after the frame of the drop or the loss: a record that still waits for anything, even a read that this
    // device's copy answers in the next frame, is lost.
    player.Kill();
    player.Start();
    player.Drive("wait 5");
    player.Drive("sync");
    const std::string uid = player.Drive("uid");
    EXPECT_EQ(player.Drive("db users/{}/highestCombo", uid), highest);
    EXPECT_EQ(player.Drive("db userStats/{}/highestCombo", uid), highest) << "the statistics' copy";
  }
}

// A game given up from the settings is forgotten with its combo, which no later drop can end.
TEST_F(ClassicJourney, AComboRunningInAGameThatIsGivenUpIsRecorded) {
  // The second combo is the longer, as the service keeps the first.
  for (const auto& [button, combo] : {std::pair("Replay", 7), std::pair("BackHome", 9)}) {
    SCOPED_TRACE(button);
    RestartWorld();
    Game game = ClassicGame(BoardOf({"#"}), {kSingle});
    game.gameData.combo = combo;
    Continue(game);
    Tap("GameplayPanel/Settings");
    Until("SettingPanel");
    Tap(button);
    Wait(3);
    EXPECT_EQ(Db("highestCombo"), combo);
  }
}

TEST_F(ClassicJourney, AnAdAndThenCoinsReviveAndTheThirdLossEndsTheGame) {
  Game game = ClassicGame(BoardOf({"#"}), {kSingle});
  game.gameData.normalScore = 900;
  Continue(game);
  Dao().showBgInter = 1;
  Await(social::SetValueAsync(shell::PlayerDB::FocusADCoin(), 100));

  RunOutOfSpace();
  TryTap("Buttons/Revive");
  EXPECT_TRUE(IsVisible("CountDown")) << "the first second takes no taps";
  Tap("Buttons/Revive");
  RunUntil([&] { return IsVisible("HouseFullScreenAd"); });
  UntilReady();
  EXPECT_EQ(Playing().UsedSlots(), 0);

  RunOutOfSpace();
  Tap("CoinRevive");
  Wait(6);
  EXPECT_TRUE(Drive("board")["ready"].get<bool>()) << "the count-down ended with the offer";
  EXPECT_EQ(Db("focusADCoin"), 0);
  EXPECT_EQ(Dao().classicPlayCount, 6);

  RunOutOfSpace();
  EXPECT_FALSE(IsVisible("CountDown"));
  TryTap("GameplayPanel/Theme");
  TryTap("GameplayPanel/Settings");
  Wait(1);
  EXPECT_EQ(Top(), "GameplayPanel");
  Until("ClassicOverPanel");
  EXPECT_EQ(Shared<TempRuntimeDate>().normalScore, 903);
  EXPECT_TRUE(Shared<TempRuntimeDate>().toGameOver);
  EXPECT_EQ(Dao().classicPlayCount, 7);
  EXPECT_FALSE(Dao().mainMatrixData);
  EXPECT_EQ(Db("classicScore"), 903);
  EXPECT_EQ(Db("totalScore"), 903);
}

// The coins that the offer shows are those that the player holds while it runs: what a revive has spent, offline too,
// and what another device adds meanwhile.
TEST_F(ClassicJourney, TheReviveOfferShowsTheCoinsThatThePlayerHolds) {
  for (const bool offline : {false, true}) {
    SCOPED_TRACE(offline ? "offline" : "online");
    RestartWorld();
    Game game = ClassicGame(BoardOf({"#"}), {kSingle});
    game.gameData.normalScore = 900;
    Continue(game);
    Dao().showBgInter = 1;
    Await(social::SetValueAsync(shell::PlayerDB::FocusADCoin(), 250));
    Wait(1);
    if (offline) Drive("net down");

    RunOutOfSpace();
    RunUntil([&] { return IsVisible("CoinRevive"); });
    EXPECT_EQ(TextOf("OwnedCoin/Label"), "250");
    Wait(1);
    Tap("CoinRevive");
    UntilReady();
    RunOutOfSpace();
    RunUntil([&] { return IsVisible("CoinRevive"); });
    EXPECT_EQ(TextOf("OwnedCoin/Label"), "150");
    if (offline) continue;
    AsAnotherDevice({{"users/" + Uid() + "/focusADCoin", 400}});
    Wait(1);
    EXPECT_EQ(TextOf("OwnedCoin/Label"), "400");
  }
}

TEST_F(ClassicJourney, AnOfferThatCannotBePaidRunsOutAfterFiveSeconds) {
  Game game = ClassicGame(BoardOf({"#"}), {kSingle});
  game.gameData.normalScore = 900;
  Continue(game);
  Dao().showBgInter = 1;
  Await(social::SetValueAsync(shell::PlayerDB::FocusADCoin(), 99));

  RunOutOfSpace();
  const double offered = Time::Seconds();
  Wait(1.5);
  TryTap("CoinRevive");
  RunUntil([&] { return IsVisible("NoSpaceLeft"); });
  EXPECT_NEAR(Time::Seconds() - offered, 5, 0.2);
  EXPECT_THAT(TakeSounds(), Contains("CountDown").Times(4));
  EXPECT_EQ(Db("focusADCoin"), 99);
  EXPECT_FALSE(frame::MyAsync::Exists());
}

// Where in the frame's passes an object's graphic is drawn; -1 when it is not.
int DrawnAt(const Ref<Object>& object) {
  const Graphic* graphic = object->Get<Graphic>().Get();
  int index = 0;
  for (const Pass& pass : Shared<Frame>().Passes()) {
    for (const PassItem& item : pass.items) {
      if (item.owner == graphic) return index;
      ++index;
    }
  }
  return -1;
}

TEST_F(ClassicJourney, TheReviveOffersScrimCoversTheBannerAd) {
  Game game = ClassicGame(BoardOf({"#"}), {kSingle});
  game.gameData.normalScore = 900;
  Continue(game);
  RunUntil([&] { return IsVisible("HouseBanner/Slot/Card"); });
  RunOutOfSpace();
  RunUntil([&] { return IsVisible("ReviveOffer/Window/Dim"); });
  Wait(1);
  const int banner = DrawnAt(Find("HouseBanner/Slot/Card"));
  ASSERT_GE(banner, 0);
  EXPECT_GT(DrawnAt(Find("ReviveOffer/Window/Dim")), banner);
}

TEST_F(ClassicJourney, TheInGameSettingsScrimCoversTheBannerAd) {
  Game game = ClassicGame(BoardOf({"#"}), {kSingle});
  game.gameData.normalScore = 900;
  Continue(game);
  RunUntil([&] { return IsVisible("HouseBanner/Slot/Card"); });
  Tap("GameplayPanel/Settings");
  Until("SettingPanel");
  Wait(1);
  const int banner = DrawnAt(Find("HouseBanner/Slot/Card"));
  ASSERT_GE(banner, 0);
  EXPECT_GT(DrawnAt(Find("Mask")), banner);
}

TEST_F(ClassicJourney, TheWayHomeBlinksInTheSettingsAndIsWholeWhenTheyReopen) {
  Continue(ClassicGame(BoardOf({"#"}), {kSingle}));
  Tap("GameplayPanel/Settings");
  Until("SettingPanel");
  const Ref<Image> dot = Find("BackHome/RedDot")->Get<Image>();
  std::set<float> alphas;
  for (int i = 0; i < 6; ++i) {
    Wait(0.25);
    alphas.insert(dot->GetColor().a);
  }
  EXPECT_EQ(alphas, (std::set<float>{0, 1}));

  // Closed while the dot is out, it comes back whole.
  RunUntil([&] { return dot->GetColor().a == 0; });
  Tap("Window/Close");
  UntilReady();
  Tap("GameplayPanel/Settings");
  Until("SettingPanel");
  EXPECT_EQ(Find("BackHome/RedDot")->Get<Image>()->GetColor().a, 1);
  // The blink, like the play screen's entrances, starts nothing of the older build's framework.
  EXPECT_FALSE(frame::MyAsync::Exists());
  EXPECT_FALSE(frame::Global::Exists());
  EXPECT_FALSE(World::Current().FindComponent<frame::Activing>());
}

TEST_F(ClassicJourney, AReviveWhoseAdFailsSaysSoAndEndsTheGame) {
  Game game = ClassicGame(BoardOf({"#"}), {kSingle});
  game.gameData.normalScore = 900;
  Continue(game);
  Shared<platform::HouseAds>().conditions.failDisplays = true;
  RunOutOfSpace();
  Tap("Buttons/Revive");
  RunUntil([&] { return IsVisible("AdFailed"); });
  Until("ClassicOverPanel");
}

TEST_F(ClassicJourney, QuittingBeforeAReviveIsDoneKeepsTheOfferAndTheLossCountsOnce) {
  Game game = ClassicGame(BoardOf({"#"}), {kSingle});
  game.gameData.normalScore = 900;
  Continue(game);
  RunOutOfSpace();
  Relaunch();
  ASSERT_EQ(Top(), "GameplayPanel");
  Tap("Buttons/Revive");
  RunUntil([&] { return IsVisible("HouseFullScreenAd"); });
  Relaunch();
  ASSERT_EQ(Top(), "GameplayPanel");
  Tap("Buttons/Revive");
  UntilReady();
  EXPECT_EQ(Playing().gameData.normalScore, 901);
  EXPECT_EQ(Playing().gameData.leftReviveTimes, 1);

  RunOutOfSpace();
  Relaunch();
  RunUntil([&] { return IsVisible("NoSpaceLeft"); });
  Drive("sync");
  Relaunch();
  EXPECT_EQ(Top(), "HomePanel");
  EXPECT_EQ(Dao().classicPlayCount, 7);
  EXPECT_EQ(Db("classicScore"), 902);
  EXPECT_EQ(Db("totalScore"), 902);
}

// The older build keeps a board that has died as a game under way until it deals its end; a kill in that moment leaves
// it so in the older build's file. Carried over, it ends at once, with its revive offer, and counts once.
TEST_F(ClassicJourney, AnOlderBuildsGameWhoseBoardHasDiedEndsAtOnceAndCountsOnce) {
  test::OlderSaveOfADeadClassicGame(500, 1);
  Start();
  RunUntil([&] { return !Top().empty(); });
  if (Top() != "GameplayPanel") drive::FrontStack()->PushAsync("GameplayPanel").Forget();
  RunUntil([&] { return IsVisible("Buttons/Revive"); });
  EXPECT_EQ(Playing().gameData.normalScore, 500);
  EXPECT_TRUE(Playing().gameData.isEnd);
  EXPECT_FALSE(Drive("board")["ready"].get<bool>()) << "nothing to play on";
  EXPECT_EQ(Dao().classicPlayCount, 6) << "the older build had not counted it";

  Until("ClassicOverPanel");
  EXPECT_EQ(Dao().classicPlayCount, 7);
  EXPECT_FALSE(Dao().mainMatrixData);
  Relaunch();
  EXPECT_NE(Top(), "GameplayPanel");
  EXPECT_EQ(Dao().classicPlayCount, 7);
}

TEST_F(ClassicJourney, ALostGameHasLeftTheDiskBeforeTheCloudHearsOfTheNewTotal) {
  Continue(ClassicGame(BoardOf({"#"}), {kSingle}));
  Playing().gameData.normalScore = 900;
  RecordLoss(Playing());

  // What a kill in this frame would leave.
  const auto saved = test::Json::parse(ReadFileIfPresent(DataPath() / test::kSaveFile).value());
  EXPECT_TRUE(saved["gameData"].is_null());
  EXPECT_EQ(saved["totalScore"], 900);
  EXPECT_EQ(platform::RealtimeClient().EmbeddedService()->Get("users/" + Uid() + "/totalScore"), 0);
}

// A kill after the end's write to the cloud and before its save brings the game back, dead, to end again: its score
// is added to the sum of classic games once, though another device has ended a game in between. The next game adds
// its own.
TEST_F(ClassicJourney, AGameThatAKillBringsBackToEndAgainIsCountedOnce) {
  const std::string atTheKill = SaveOfAGameCountedAtItsEnd();
  AsAnotherDevice({{"users/" + Uid() + "/classicGameCounted/tablet", "tablet's game"}});

  StartFrom(atTheKill);
  Until("ClassicOverPanel");
  Drive("sync");
  EXPECT_EQ(Dao().classicPlayCount, 7);
  EXPECT_EQ(Db("classicScore"), 901);

  RestartWorld();
  Continue(ClassicGame(BoardOf({"#"}), {kSingle}));
  RunOutOfSpace();
  Until("ClassicOverPanel");
  Drive("sync");
  EXPECT_EQ(Db("classicScore"), 902);
}

// Revived when the kill has brought it back, the game adds the points scored after its revive to the sum.
TEST_F(ClassicJourney, AGameRevivedAfterAKillBroughtItBackToItsOfferAddsThePointsAfterTheRevive) {
  StartFrom(SaveOfAGameCountedAtItsEnd());
  Tap("Buttons/Revive");
  UntilReady();
  RunOutOfSpace();
  Until("ClassicOverPanel");
  Drive("sync");
  EXPECT_EQ(Db("classicScore"), 902);
}

// A game saved before games had ids takes one as it opens, on the disk: a kill in its end brings it back with that id,
// and the sum counts it once. One given up in the moment that its end begins reaches no save of its own before the
// count goes out, so only the save as it opened holds the id.
TEST_F(ClassicJourney, AGameSavedWithoutAnIdThatAKillBringsBackToEndAgainIsCountedOnce) {
  for (const bool givenUp : {false, true}) {
    SCOPED_TRACE(givenUp ? "given up as its end begins" : "ended at its revive offer");
    RestartWorld();
    Game game = ClassicGame(test::CrowdedBoard(), {kDomino});
    game.gameData.normalScore = 900;
    ASSERT_TRUE(game.classicData->gameId.empty());
    StoreGame(game, record);
    Launch();
    ASSERT_EQ(Top(), "GameplayPanel");
    Drive("sync");
    const int sum = Db("classicScore").is_null() ? 0 : Db("classicScore").get<int>();
    std::string atTheKill;
    if (givenUp) {
      RunUntil([&] { return Playing().gameData.isEnd; });
      atTheKill = ReadFileIfPresent(DataPath() / test::kSaveFile).value();
      The<GameplayPanel>()->ConfigAndSaveForStartNew();
    } else {
      RunUntil([&] { return IsVisible("Buttons/Revive"); });
      atTheKill = ReadFileIfPresent(DataPath() / test::kSaveFile).value();
      Until("ClassicOverPanel");
    }
    Drive("sync");
    EXPECT_EQ(Db("classicScore"), sum + 900);

    StartFrom(atTheKill);
    Until("ClassicOverPanel");
    Drive("sync");
    EXPECT_EQ(Db("classicScore"), sum + 900);
  }
}

// A game revived at the offer that it came back to, by an ad or by coins, and then given up, has counted its score so
// far in the device's total as in the cloud's sum.
TEST_F(ClassicJourney, AGameRevivedAtTheOfferItCameBackToAndGivenUpCountsItsScoreOnTheDeviceAsInTheCloud) {
  for (const char* button : {"Buttons/Revive", "CoinRevive"}) {
    SCOPED_TRACE(button);
    RestartWorld();
    Continue(ClassicGame(BoardOf({"#"}), {kSingle}));
    Dao().showBgInter = 1;
    Await(social::SetValueAsync(shell::PlayerDB::FocusADCoin(), 100));
    Playing().gameData.normalScore = 900;
    RunOutOfSpace();
    RunUntil([&] { return IsVisible(button); });
    Relaunch();
    ASSERT_EQ(Top(), "GameplayPanel");
    Dao().showBgInter = 1;
    const int64_t total = Dao().totalScore;
    const int sum = Db("classicScore").is_null() ? 0 : Db("classicScore").get<int>();
    Wait(1.5);
    Tap(button);
    UntilReady();

    Drive("push SettingPanel");
    Wait(10);
    Tap("BackHome");
    Wait(5);
    Drive("sync");
    ASSERT_EQ(Top(), "HomePanel");
    EXPECT_EQ(Db("classicScore"), sum + 901);
    EXPECT_EQ(Dao().totalScore, total + 901);
    Relaunch();
    EXPECT_EQ(Dao().totalScore, total + 901);
  }
}

TEST_F(ClassicJourney, AComboThatLastsToTheEndOfTheGameIsRecorded) {
  Game game = ClassicGame(BoardOf({"#"}), {kSingle});
  game.gameData.combo = 7;
  Continue(game);
  RunOutOfSpace();
  Until("ClassicOverPanel");
  EXPECT_EQ(Db("highestCombo"), 7);
}

TEST_F(ClassicJourney, AGameOnADeviceThatIsBehindLowersNothingInTheCloud) {
  Launch();
  const std::string player = "users/" + Uid();
  const std::string statistics = "userStats/" + Uid();
  Game game = ClassicGame(BoardOf({"#"}), {kSingle});
  game.gameData.normalScore = 99;
  game.gameData.combo = 3;
  StoreGame(game, record);
  record.classicBestScore = 0;

  int best = 5000;
  for (const char* fault : {"down", "stall"}) {
    SCOPED_TRACE(fault);
    RestartWorld();
    best += 1000;
    for (const char* field : {"/bestScore", "/totalScore", "/classicScore", "/highestCombo"}) {
      AsAnotherDevice({{player + field, best}, {statistics + field, best}});
    }
    Drive("net {}", fault);
    Launch();
    RunOutOfSpace();
    Until("ClassicOverPanel");

    Drive("net up");
    Drive("sync");
    Wait(1);
    for (const char* field : {"bestScore", "totalScore", "highestCombo"}) {
      EXPECT_EQ(Db(field), best) << field;
      EXPECT_EQ(Drive("db {}/{}", statistics, field), best) << field;
    }
    EXPECT_EQ(Db("classicScore"), best + 100);
    EXPECT_EQ(Dao().totalScore, best);
  }
}

TEST_F(ClassicJourney, AGameThatEndsUnderTheSettingsWaitsForThemToClose) {
  Game game = ClassicGame(test::CrowdedBoard(), {kDomino});
  game.gameData.normalScore = 900;
  StoreGame(game, record);
  Shared<DataFolder>().Write(test::kSaveFile, shell::ToJson(record));
  // The settings open during the intro, before it is found that nothing fits.
  Start("GameplayPanel");
  Drive("push SettingPanel");
  Wait(10);
  EXPECT_FALSE(IsVisible("NoSpaceLeft"));
  Tap("Window/Close");
  Tap("Buttons/Revive");
  UntilReady();
}

// A game in which nothing fits is lost, though the player goes home before its result: it counts once as a play, with
// its score. A game that still goes on when it is given up counts for nothing.
TEST_F(ClassicJourney, AGameLostUnderTheSettingsCountsOnceWhenTheyLeaveForHome) {
  struct Case {
    const char* name;
    bool lost;
    int score;
  };
  const Case cases[] = {
      {"lost, a revive to offer", true, 900},
      {"lost, no revive to offer", true, 100},
      {"still going", false, 900},
  };
  const auto cloudScore = [&] {
    const auto value = Db("classicScore");
    return value.is_null() ? 0 : value.get<int>();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestartWorld();
    Game game = ClassicGame(c.lost ? test::CrowdedBoard() : BoardOf({"#"}), {kDomino});
    game.gameData.normalScore = c.score;
    StoreGame(game, record);
    Shared<DataFolder>().Write(test::kSaveFile, shell::ToJson(record));
    Start("GameplayPanel");
    Drive("push SettingPanel");
    Wait(10);
    // The cloud and the total keep what the cases before added.
    const int64_t total = Dao().totalScore;
    const int classicScore = cloudScore();
    Tap("BackHome");
    Wait(5);
    Drive("sync");
    EXPECT_EQ(Top(), "HomePanel");
    const int plays = c.lost ? 7 : 6;
    const int counted = c.lost ? c.score : 0;
    EXPECT_EQ(Dao().classicPlayCount, plays);
    EXPECT_EQ(Dao().totalScore, total + counted);
    EXPECT_EQ(cloudScore(), classicScore + counted);
    Relaunch();
    EXPECT_EQ(Top(), "HomePanel") << "the game given up does not open again";
    EXPECT_EQ(Dao().classicPlayCount, plays);
  }
}

TEST_F(ClassicJourney, AReplayDuringAFillLeavesNothingOfTheOldGame) {
  Continue(ClassicGame(BoardOf({".#######"}), {kSingle}));
  Drive("drop 0 0 0");
  Wait(0.3);

  const Ref<GameplayPanel> panel = The<GameplayPanel>();
  panel->ConfigAndSaveForStartNew();
  panel->InitMatrix();
  panel->StartPaint();
  const auto tray = Playing().tray;
  UntilReady();
  Wait(2);
  EXPECT_TRUE(The<effects::BoardView>()->Shown() == Playing().board);
  EXPECT_TRUE(Playing().tray == tray);
  EXPECT_EQ(TextOf("GameplayPanel/Score"), "0");
}

// The settings' way home forgets the game first and lets the screen go after; the deal that waits for the all-clear's
// fill must not save the game again in between.
TEST_F(ClassicJourney, AGameGivenUpDuringAFillIsNotSavedAgainByItsNextDeal) {
  Continue(ClassicGame(BoardOf({".#######"}), {kSingle}));
  Drive("drop 0 0 0");
  Wait(0.3);
  The<GameplayPanel>()->ConfigAndSaveForStartNew();
  Wait(3);
  EXPECT_FALSE(Dao().mainMatrixData.has_value());
  Relaunch();
  EXPECT_EQ(Top(), "HomePanel") << "the game given up does not open again";
}

// The settings sort above the interface, and the message that comes while they are open above them.
TEST_F(ClassicJourney, AMessageOverTheInGameSettingsIsDrawnAboveThemAndTakesTheTap) {
  Continue(ClassicGame(BoardOf({"#"}), {kSingle}));
  Tap("GameplayPanel/Settings");
  Until("SettingPanel");
  const Task<bool> answer = social::Prompt().ShowOkPanelAsync("Clan", "You have been removed");
  Wait(1);
  ASSERT_EQ(Top(), "OkCancelPanel");
  EXPECT_GT(DrawnAt(Find("Mask")), DrawnAt(Find("SettingPanel/Window")));
  EXPECT_GT(DrawnAt(Find("OkCancelPanel/Window")), DrawnAt(Find("Mask")));
  Tap("OK");
  EXPECT_TRUE(Await(answer));
  Wait(1);
  EXPECT_EQ(Top(), "SettingPanel");
  EXPECT_GT(DrawnAt(Find("SettingPanel/Window")), DrawnAt(Find("Mask")));
}

TEST_F(ClassicJourney, AnUnknownThemeAndABoardWithoutItsGameStillOpen) {
  Launch();
  Await(social::SetValueAsync(shell::PlayerDB::UsedMatchVFX(), "Retired"));
  Dao().mainMatrixData = MainMatrixData{.matrix = test::CrowdedBoard()};
  OpenPlayScreen();
  EXPECT_NE(MaskOf(Playing().board), MaskOf(test::CrowdedBoard()));
  Drive("autoplay 6");
}

}  // namespace
}  // namespace zembrel::puzzle

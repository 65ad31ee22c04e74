#pragma once

#include <nlohmann/json.hpp>

#include "engine/host/data_folder.h"
#include "platform/database.h"
#include "puzzle/play/game_session.h"
#include "puzzle/play/play_services.h"
#include "puzzle/play/saved_game.h"
#include "puzzle/rules/temp_runtime_date.h"
#include "realtime/service/service.h"
#include "support/journey/journey_test.h"
#include "support/puzzle/puzzle_fixtures.h"
#include "ui/ui_stack.h"

namespace zembrel::test {

// A journey that begins on the play screen, from a save record of the test's making.
class PlayTest : public JourneyTest {
 public:
  static inline const puzzle::CellList kSingle = {{2, 2}};
  static inline const puzzle::CellList kDomino = {{2, 2}, {3, 2}};

  // A player who is past the tutorial and the first few games.
  PlayTest() : record(DateTime::Utc(Time::Now())) {
    record.firstPlay = false;
    record.classicPlayCount = 6;
    record.classicBestScore = 5000;
  }

  // An empty piece leaves its slot used.
  static puzzle::Game ClassicGame(puzzle::BlockGrid board, const std::vector<puzzle::CellList>& pieces) {
    Random random;
    puzzle::Game game = puzzle::NewClassicGame({}, random);
    game.board = std::move(board);
    for (size_t slot = 0; slot < pieces.size(); ++slot) {
      if (!pieces[slot].empty()) game.tray[slot] = puzzle::FilledSlot(pieces[slot], "blue");
    }
    return game;
  }

  // Launches from `record`, up to the home screen or wherever that leads by itself.
  void Launch() {
    Shared<DataFolder>().Write(shell::GameConfigDao::kFile, shell::ToJson(record));
    Start();
    AwaitFirstScreen();
  }

  void Continue(const puzzle::Game& game) {
    puzzle::StoreGame(game, record);
    Launch();
    OpenPlayScreen();
  }

  void Relaunch() {
    Restart();
    AwaitFirstScreen();
  }

  void OpenPlayScreen() {
    if (Top() != "GameplayPanel") drive::FrontStack()->PushAsync("GameplayPanel").Forget();
    Until("GameplayPanel");
    UntilReady();
  }

  // Opens a daily level of the test's making, with that id, as day 61 of 2026 (March the 2nd) on its fourth picture.
  void OpenDailyLevel(puzzle::LevelInfo level, bool firstTry = true, int id = 7) {
    puzzle::TempRuntimeDate& chosen = Shared<puzzle::TempRuntimeDate>();
    chosen.isAdventure = true;
    chosen.isGemMode = level.target.empty() || level.target.front().first != "score";
    chosen.adventureLevelId = id;
    chosen.adventureLevelInfo = std::move(level);
    chosen.currYearMonthDay = {2026, 3, 2};
    chosen.daysFromCurrYear = 61;
    chosen.adventurePixelInfo = {4, 100};
    chosen.isFirstPlayThisLevel = firstTry;
    OpenPlayScreen();
  }

  void UntilReady() {
    RunUntil([&] { return Drive("board")["ready"].get<bool>(); });
  }

  // One real drop, worth one point, after which nothing fits.
  void RunOutOfSpace() {
    UntilReady();
    Playing().board = CrowdedBoard();
    Playing().tray = {puzzle::FilledSlot(kSingle, "blue"), puzzle::FilledSlot(kDomino, "blue"), puzzle::EmptySlot()};
    Drive("drop 0 2 0");
  }

  puzzle::Game& Playing() const { return The<puzzle::GameSession>()->game; }
  Json Db(const std::string& key) { return Drive("db users/{}/{}", Uid(), key); }
  // Changes the service's tree behind this device's back, whatever the link.
  static void AsAnotherDevice(const realtime::Update& update) {
    platform::RealtimeClient().EmbeddedService()->Commit(update);
  }

  shell::SaveRecord record;

 private:
  void AwaitFirstScreen() {
    constexpr double kLoadingScreenSeconds = 3;
    RunUntil([&] { return !Top().empty(); });
    Wait(kLoadingScreenSeconds);
  }
};

}  // namespace zembrel::test

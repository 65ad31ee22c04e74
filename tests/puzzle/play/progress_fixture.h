#pragma once

#include <vector>

#include "engine/host/data_folder.h"
#include "engine/host/files.h"
#include "shell/save/game_config_dao.h"
#include "support/fake_progress.h"
#include "support/journey/play_test.h"

namespace zembrel::test {

// The play screen on a game of the test's making, with `progress` in place of the cloud.
class ProgressTest : public PlayTest {
 protected:
  void Play(const puzzle::Game& game) {
    Launch();
    Provide<social::IProgress>(progress);
    puzzle::StoreGame(game, puzzle::Dao());
    OpenPlayScreen();
  }

  // Day 61 of 2026, whose two bottom rows are full but for their first cell: two single blocks win it.
  void PlayDailyLevel(bool firstTry) {
    Launch();
    Provide<social::IProgress>(progress);
    puzzle::LevelInfo level;
    for (int x = 1; x < puzzle::kBoardSize; ++x) {
      for (int y : {0, 1}) level.board.push_back({{x, y}, "green", ""});
    }
    level.pawn = {"S_1_D_1", "S_1_D_1", "S_1_D_1"};
    level.target = {std::pair("score", 20)};
    OpenDailyLevel(level, firstTry);
  }

  // The save as the file on disk holds it now, without waiting for the writes that are queued.
  static shell::SaveRecord OnDisk() {
    shell::SaveRecord saved;
    const auto file = ReadFileIfPresent(Shared<DataFolder>().PathOf(shell::GameConfigDao::kFile));
    EXPECT_EQ(shell::ReadJson(file.value_or(""), saved), "");
    return saved;
  }

  std::int64_t Added(social::Counter counter) const {
    const auto found = progress->added.find(counter);
    return found == progress->added.end() ? 0 : found->second;
  }
  std::vector<std::int64_t> Raised(social::Peak peak) const {
    const auto found = progress->raised.find(peak);
    return found == progress->raised.end() ? std::vector<std::int64_t>{} : found->second;
  }

  std::shared_ptr<FakeProgress> progress = std::make_shared<FakeProgress>();
};

}  // namespace zembrel::test

#include <gtest/gtest.h>

#include <thread>

#include "engine/core/random.h"
#include "engine/host/files.h"
#include "shell/save/game_config_dao.h"
#include "support/journey/players.h"

namespace zembrel::test {
namespace {

// The kills are shared out so that they can run side by side.
constexpr int kRuns = 8;
// Each costs a start under the sanitizers, about a second. `.ci/run` asks for 200 through ZEMBREL_KILLS.
constexpr int kUsualKills = 48;

int KillsPerRun() {
  const char* asked = std::getenv("ZEMBREL_KILLS");
  return (asked ? std::stoi(asked) : kUsualKills) / kRuns;
}

class Killed : public testing::TestWithParam<int> {
 protected:
  // The moment is in real time, since the files are written on a thread that the virtual clock does not hold.
  void KillDuring(const std::string& command, int longestMillis) {
    player.Begin(command);
    std::this_thread::sleep_for(std::chrono::microseconds(random.Range(0, longestMillis * 1000)));
    player.Kill();
  }

  shell::SaveRecord SavedRecord() const {
    shell::SaveRecord record;
    EXPECT_EQ(shell::ReadJson(ReadFileIfPresent(player.DataPath() / shell::GameConfigDao::kFile).value(), record), "");
    return record;
  }

  Random random{GetParam()};
  Player player{{"--seed", std::to_string(GetParam())}};
};

TEST_P(Killed, TheGameStartsAgainAtMostOneDropBehind) {
  player.Drive("wait 5");
  const auto uid = player.Drive("uid");
  shell::SaveRecord before;
  for (int kill = 0; kill < KillsPerRun(); ++kill) {
    // Every drop scores, so within one game the score says how far it has come.
    std::vector<int> scores = {before.gameData ? before.gameData->normalScore : 0};
    for (int drops = random.Range(1, 4); drops > 0; --drops) scores.push_back(player.Drive("autoplay 1")["score"]);
    KillDuring("autoplay 1", 40);

    const shell::SaveRecord after = SavedRecord();
    const int oneDropBehind = scores[scores.size() - 2];
    // A combo bonus is saved with its game at once, and counts as the best when it lands or the game is continued.
    EXPECT_GE(std::max(after.classicBestScore, after.gameData ? after.gameData->normalScore : 0), oneDropBehind);
    EXPECT_GE(after.classicBestScore, before.classicBestScore);
    const bool isSameGame = after.gameData && (!before.gameData || after.classicPlayCount == before.classicPlayCount);
    if (isSameGame) {
      EXPECT_GT(scores[1], scores[0]) << "the saved game was not continued";
      EXPECT_GE(after.gameData->normalScore, oneDropBehind);
    }
    before = after;

    if ((kill + GetParam()) % 5 == 0) {
      player.Start();
      player.Drive("wait 1.9");
      KillDuring("wait 3", 200);
    }
    player.Start();
    player.Drive("wait 5");
    ASSERT_EQ(player.Drive("uid"), uid);
  }
}

INSTANTIATE_TEST_SUITE_P(AtRandomMoments, Killed, testing::Range(1, kRuns + 1));

}  // namespace
}  // namespace zembrel::test

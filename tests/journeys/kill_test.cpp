#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "boot/utils/scrambler.h"
#include "engine/core/random.h"
#include "engine/host/files.h"
#include "older/saved_state.h"
#include "os/child_process.h"
#include "shell/cloud/cloud_formats.h"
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

// A player of the older build who takes this one up on the boot road, killed at random moments of its starts: the
// launch, the carrying over of the older file and the merge of both builds' records with the cloud among them.
class KilledOnTheBootRoad : public testing::TestWithParam<int> {
 protected:
  static constexpr int kBest = 4210;
  static constexpr int kGames = 12;
  static constexpr const char* kKey = "wqoxmtpe";

  // The older build's state, as its file holds it.
  nlohmann::json OlderState() const {
    const std::optional<std::string> scrambled = ReadFileIfPresent(player.DataPath() / older::kSaveFile);
    return nlohmann::json::parse(boot::scrambler::ScrambleText(scrambled.value(), kKey));
  }
  void ExpectTheOlderRecordsKept(const std::string& when) const {
    const nlohmann::json older = OlderState();
    EXPECT_GE(older.value("classicBestScore", 0), kBest) << when;
    EXPECT_GE(older.value("classicPlayCount", 0), kGames) << when;
    // This build writes its record only once it holds what it carried over.
    if (const auto text = ReadFileIfPresent(player.DataPath() / shell::GameConfigDao::kFile)) {
      shell::SaveRecord record;
      ASSERT_EQ(shell::ReadJson(*text, record), "") << when;
      EXPECT_GE(record.classicBestScore, kBest) << when;
      EXPECT_GE(record.classicPlayCount, kGames) << when;
    }
  }

  Random random{GetParam()};
  Player player{{"--seed", std::to_string(GetParam()), "--scene", "boot"}, ""};
};

TEST_P(KilledOnTheBootRoad, NeitherBuildLosesTheOlderBestOrItsGames) {
  player.Kill();
  std::filesystem::remove(player.DataPath() / shell::GameConfigDao::kFile);
  std::filesystem::create_directories((player.DataPath() / older::kSaveFile).parent_path());
  const nlohmann::json older = {{"classicBestScore", kBest},   {"classicPlayCount", kGames}, {"btnHomeClicked", true},
                                {"btnAdventureClicked", true}, {"tutorialIdx", -1},          {"firstPlay", false}};
  ReplaceFile(player.DataPath() / older::kSaveFile, boot::scrambler::ScrambleText(older.dump(), kKey));
  for (int kill = 0; kill < KillsPerRun(); ++kill) {
    player.Start();
    player.Begin("wait 8");
    // From a microsecond to two seconds, evenly in the logarithm, so that the first frames are hit as often as the
    // merge that comes seconds later.
    const int micros = static_cast<int>(std::pow(10.f, random.Range(0.f, 6.3f)));
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
    player.Kill();
    ExpectTheOlderRecordsKept(fmt::format("killed {} us into start {}", micros, kill + 1));
  }
  player.Start();
  player.Drive("wait 8");
  player.Drive("sync");
  const auto uid = player.Drive("uid");
  EXPECT_EQ(player.Drive("db users/{}/bestScore", uid.get<std::string>()), kBest);
  player.Quit();
  ExpectTheOlderRecordsKept("at the end");
}

INSTANTIATE_TEST_SUITE_P(AtRandomMoments, KilledOnTheBootRoad, testing::Range(1, kRuns + 1));

// Classic games ended, revived by an ad or by coins, or let run out at their offer, each killed at a random moment of
// it, on a service that outlives the kills.
class KilledAtTheEnd : public testing::TestWithParam<int> {
 protected:
  // The ways on from the revive offer that show, none when there is no offer.
  std::vector<std::string> Revives() {
    std::vector<std::string> revives;
    for (const auto& path : player.Drive("buttons")) {
      const std::string name = path.get<std::string>();
      if (name.ends_with("/Revive") || name.ends_with("/CoinRevive")) revives.push_back(name);
    }
    return revives;
  }

  Random random{GetParam()};
  Server server;
  Player player{server, {"--seed", std::to_string(GetParam())}};
};

// The cloud's sum of classic games takes each finished game's score once, however a kill cuts into its end, its offer
// or its revive: it ends as the device's own total, which the save that takes a game out raises.
TEST_P(KilledAtTheEnd, TheClassicSumTakesEachGameOnce) {
  // Time for a game brought back to open, and for its offer to show.
  constexpr const char* kOpening = "wait 9";
  // Time for an offer to run out and its game to end, or for a revive to be dealt.
  constexpr const char* kEnding = "wait 8";
  player.Drive("wait 5");
  const std::string uid = player.Drive("uid");
  // Revives are offered for coins too, and the player has them.
  server.Set("remoteConfig/ShowBgInter", 1);
  server.Set(fmt::format("users/{}/focusADCoin", uid), 100'000);
  player.Quit();
  player.Start();
  player.Drive(kOpening);
  for (int kill = 0; kill < KillsPerRun(); ++kill) {
    if (Revives().empty()) {
      // A few good drops first, so that most games score enough to be offered a revive.
      player.Drive("autoplay {}", random.Range(1, 12));
      player.Drive("playout badly");
      player.Drive("wait 2");
    }
    // One of them, or none, so that the offer runs out.
    const std::vector<std::string> revives = Revives();
    const int choice = random.Range(0, static_cast<int>(revives.size()) + 1);
    if (choice < static_cast<int>(revives.size())) player.Drive("tap {}", revives[choice]);
    player.Begin(kEnding);
    // Its frames run as fast as they are drawn, all of them in a few milliseconds on a quiet board: the moment is drawn
    // evenly in its logarithm, from a microsecond to 300 ms, so that the first frame's writes are hit as often as the
    // later ones'.
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int>(std::pow(10.f, random.Range(0.f, 5.5f)))));
    player.Kill();
    player.Start();
    player.Drive(kOpening);
  }
  // The last game runs out its offers and ends untouched.
  player.Drive("playout badly");
  player.Drive("until ClassicOverPanel");
  player.Drive("sync");

  shell::SaveRecord saved;
  ASSERT_EQ(shell::ReadJson(ReadFileIfPresent(player.DataPath() / shell::GameConfigDao::kFile).value(), saved), "");
  const auto sum = player.Drive("db users/{}/classicScore", uid);
  EXPECT_EQ(sum.is_null() ? 0 : sum.get<std::int64_t>(), saved.totalScore);
}

INSTANTIATE_TEST_SUITE_P(AtRandomMoments, KilledAtTheEnd, testing::Range(1, kRuns + 1));

// A returning player whose device and cloud each hold more of something than the other before every start, killed at
// random moments of those starts: the launch, the merge, its writes and the save after it.
class KilledInTheMerge : public testing::TestWithParam<int> {
 protected:
  shell::SaveRecord Saved() const {
    shell::SaveRecord record;
    EXPECT_EQ(shell::ReadJson(ReadFileIfPresent(player.DataPath() / shell::GameConfigDao::kFile).value(), record), "");
    return record;
  }
  // The player's record as the service holds it, read while the game is not running. Read whole, in one go: a write
  // that the killed game sent last may still land, and must not fall between the reads of two of its fields.
  nlohmann::json Stored() const {
    os::ChildProcess reader("zembrel-server", {"get", "--store", server.StorePath(), "users/" + uid});
    return nlohmann::json::parse(reader.ReadLine().value_or("null"));
  }
  static std::int64_t Field(const nlohmann::json& record, const std::string& key) {
    return record.is_object() && record.contains(key) && record[key].is_number() ? record[key].get<std::int64_t>() : 0;
  }

  Random random{GetParam()};
  Server server;
  Player player{server, {"--seed", std::to_string(GetParam())}};
  std::string uid;
};

// The device's best and the cloud's gems reach the other side and are never lowered, and the day is counted once,
// in one write with its date, however the starts are cut short.
TEST_P(KilledInTheMerge, NeitherSideLosesAndTheDayCountsOnce) {
  constexpr int kLoginDays = 3;
  // The day before the one that every start of the player's is on.
  const std::int64_t yesterday = DateTime::Utc(2026, 3, 1, 9, 0, 0).UnixMillis();
  player.Drive("wait 5");
  uid = player.Drive("uid");
  player.Drive("sync");
  player.Quit();
  server.Set("users/" + uid + "/logindDays", kLoginDays);
  server.Set("users/" + uid + "/lastLoginDate", yesterday);

  int best = 6000;
  int gems = 9;
  int savedGems = 0;
  for (int kill = 0; kill < KillsPerRun(); ++kill) {
    shell::SaveRecord record = Saved();
    record.classicBestScore = best += 10;
    ReplaceFile(player.DataPath() / shell::GameConfigDao::kFile, shell::ToJson(record));
    server.Set("users/" + uid + "/gem", ++gems);

    player.Start();
    player.Begin("wait 8");
    const int micros = static_cast<int>(std::pow(10.f, random.Range(0.f, 6.3f)));
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
    player.Kill();

    const std::string when = fmt::format("killed {} us into start {}", micros, kill + 1);
    const shell::SaveRecord after = Saved();
    EXPECT_EQ(after.classicBestScore, best) << when;
    EXPECT_GE(after.gemCollectCount, savedGems) << when;
    savedGems = after.gemCollectCount;
    const nlohmann::json cloud = Stored();
    const bool countedToday = Field(cloud, "lastLoginDate") != yesterday;
    EXPECT_EQ(Field(cloud, "logindDays"), kLoginDays + (countedToday ? 1 : 0)) << when;
  }
  player.Start();
  player.Drive("until HomePanel");
  player.Drive("sync");
  player.Quit();
  EXPECT_EQ(Saved().gemCollectCount, gems);
  const nlohmann::json cloud = Stored();
  EXPECT_EQ(Field(cloud, "bestScore"), best);
  EXPECT_EQ(Field(cloud, "logindDays"), kLoginDays + 1);
}

INSTANTIATE_TEST_SUITE_P(AtRandomMoments, KilledInTheMerge, testing::Range(1, kRuns + 1));

// The same player, whose save file is found cut short at every start while the service is gone, and whose starts are
// killed at random moments: what the file still held is never lost, the damaged file is copied aside once however often
// it comes back, and once the service answers again the cloud takes the best and counts the day once.
using KilledWithADamagedSaveAndNoService = KilledInTheMerge;

TEST_P(KilledWithADamagedSaveAndNoService, KeepsWhatTheFileHeldAndCopiesItOnce) {
  constexpr int kLoginDays = 3;
  constexpr int kBest = 6100;
  const std::int64_t yesterday = DateTime::Utc(2026, 3, 1, 9, 0, 0).UnixMillis();
  player.Drive("wait 5");
  uid = player.Drive("uid");
  player.Drive("sync");
  player.Quit();
  server.Set("users/" + uid + "/logindDays", kLoginDays);
  server.Set("users/" + uid + "/lastLoginDate", yesterday);
  shell::SaveRecord record = Saved();
  record.classicBestScore = kBest;
  const std::string whole = shell::ToJson(record);
  const std::string damaged = whole.substr(0, whole.find("\"completes\""));
  const auto copiesAside = [&] {
    return std::ranges::count_if(std::filesystem::directory_iterator(player.DataPath()), [](const auto& entry) {
      return entry.path().filename().string().starts_with("gameData.json.bad");
    });
  };
  server.Kill();

  for (int kill = 0; kill < KillsPerRun(); ++kill) {
    ReplaceFile(player.DataPath() / shell::GameConfigDao::kFile, damaged);
    player.Start();
    player.Begin("wait 8");
    const int micros = static_cast<int>(std::pow(10.f, random.Range(0.f, 6.3f)));
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
    player.Kill();

    const std::string when = fmt::format("killed {} us into start {}", micros, kill + 1);
    shell::SaveRecord after;
    shell::ReadJson(ReadFileIfPresent(player.DataPath() / shell::GameConfigDao::kFile).value(), after);
    EXPECT_EQ(after.classicBestScore, kBest) << when;
    EXPECT_LE(copiesAside(), 1) << when;
  }
  server.Start();
  player.Start();
  player.Drive("until HomePanel");
  player.Drive("sync");
  player.Quit();
  const shell::SaveRecord saved = Saved();
  EXPECT_EQ(saved.classicBestScore, kBest);
  EXPECT_FALSE(saved.needsCloudDefaults) << "the cloud has been asked";
  EXPECT_EQ(copiesAside(), 1);
  const nlohmann::json cloud = Stored();
  EXPECT_EQ(Field(cloud, "bestScore"), kBest);
  EXPECT_EQ(Field(cloud, "logindDays"), kLoginDays + 1);
}

INSTANTIATE_TEST_SUITE_P(AtRandomMoments, KilledWithADamagedSaveAndNoService, testing::Range(1, kRuns + 1));

}  // namespace
}  // namespace zembrel::test

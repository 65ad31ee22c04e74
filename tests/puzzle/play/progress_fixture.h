#pragma once

#include <map>
#include <set>
#include <vector>

#include "social/game/progress.h"
#include "support/journey/play_test.h"

namespace zembrel::test {

// Keeps what the play screen hands to the player's lasting record, and writes nothing.
class FakeProgress final : public social::IProgress {
 public:
  DateTime Now() const override { return now; }
  DateTime LocalNow() const override { return localNow; }
  void Add(social::Counter counter, std::int64_t amount) override {
    added[counter] += amount;
    if (counter == social::Counter::Coins) coins.Set(coins.Get() + static_cast<int>(amount));
  }
  void Reset(social::Counter counter) override {
    resets.insert(counter);
    added.erase(counter);
  }
  Observable<int> Watch(social::Counter counter) override {
    return counter == social::Counter::Coins ? Observable<int>(coins) : Observable<int>();
  }
  void Raise(social::Peak peak, std::int64_t value) override { raised[peak].push_back(value); }
  Task<> RaiseHighestCombo(int combo) override {
    combos.push_back(combo);
    return {};
  }
  void AddWeeklyPoints(int points) override { weeklyPoints += points; }

  DateTime now = DateTime::Utc(2026, 3, 2, 9);
  DateTime localNow = DateTime::Local(2026, 3, 2, 10);
  std::map<social::Counter, std::int64_t> added;
  std::set<social::Counter> resets;
  std::map<social::Peak, std::vector<std::int64_t>> raised;
  std::vector<int> combos;
  int weeklyPoints = 0;
  Property<int> coins{0};
};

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

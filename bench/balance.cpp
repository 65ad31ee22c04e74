// How the shipped tables treat the automatic player, who never revives. The counters are the result, not the time.

#include <benchmark/benchmark.h>

#include "percentile.h"
#include "puzzle/rules/auto_player.h"
#include "puzzle/rules/daily_level.h"
#include "puzzle/rules/dealer.h"
#include "support/puzzle/puzzle_fixtures.h"

namespace zembrel::puzzle {
namespace {

// Plays whole games with the automatic player, one for each benchmark iteration, and publishes how
// they went as counters. Both benchmarks build a game, hand it to `PlayToTheEnd`, which drops
// shapes until the game marks itself ended, and then read the outcome from that same game object.
// The samples gather across iterations and are summed up once the loop is over.
constexpr int kGames = 1000;
constexpr int kStepsOfAPage = 256;

// Returns the number of drops.
int PlayToTheEnd(Game& game, const test::ShippedRules& rules, Random& random) {
  Dealer dealer(rules.tables, rules.catalogue, 0, random, random);
  int drops = 0;
  for (; !game.gameData.isEnd; ++drops) {
    // The empty tray is refilled before a move is asked for, since the move is unwrapped without a
    // check.
    if (game.IsTrayEmpty()) dealer.RefreshBottomShapes(game);
    const DropResult result = Drop(game, ChooseMove(game).value());
    // The combo bonus is added here, so the scores that `Classic` reads afterwards include it.
    game.gameData.normalScore += result.comboBonus;
  }
  return drops;
}

void Classic(benchmark::State& state) {
  const test::ShippedRules rules;
  Random random(1);
  std::vector<int> drops;
  std::vector<int> scores;
  for (auto _ : state) {
    Game game = NewClassicGame(random.Pick(rules.tables.ClassicLevelConfigs).value, random);
    drops.push_back(PlayToTheEnd(game, rules, random));
    scores.push_back(game.gameData.normalScore);
  }
  state.counters["drops_p10"] = Percentile(drops, 10);
  state.counters["drops_median"] = Percentile(drops, 50);
  state.counters["drops_p90"] = Percentile(drops, 90);
  state.counters["score_median"] = Percentile(scores, 50);
}

// The arguments are a range of steps of a picture page.
void Daily(benchmark::State& state) {
  const test::ShippedRules rules;
  // Dates have a generator of their own, so how many numbers a game draws does not change which
  // levels later iterations meet.
  Random dates(1);
  std::array<double, 2> played = {};
  std::array<double, 2> won = {};
  std::vector<int> drops;
  for (auto _ : state) {
    const int month = dates.Range(1, 13);
    const int day = dates.Range(1, 29);
    const int step = dates.Range(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Random random;
    const auto [isGem, id, level] = GetAdventureLevel(rules.tables, random, 2026, month, day, step, kStepsOfAPage);
    Game game = isGem ? NewGemLevel(level, id, random) : NewScoreLevel(level, id, random);
    drops.push_back(PlayToTheEnd(game, rules, random));
    // `isGem` is the index: false counts in slot 0, true in slot 1.
    played[isGem] += 1;
    won[isGem] += IsWon(game);
  }
  state.counters["score_levels_won"] = won[false] / played[false];
  state.counters["gem_levels_won"] = won[true] / played[true];
  state.counters["drops_median"] = Percentile(drops, 50);
}

// A fixed number of iterations keeps the sample size the same however fast the machine is.
BENCHMARK(Classic)->Name("Balance/Classic")->Iterations(kGames);
BENCHMARK(Daily)->Name("Balance/Daily")->Iterations(kGames)->Args({0, 50})->Args({50, 150})->Args({150, 256});

}  // namespace
}  // namespace zembrel::puzzle

/*
 * Plays a level of triples by looking, choosing and tapping in turn. AutoPick takes a TripleGame
 * from whichever game is running and waits for its level to start; then each round passes a fresh
 * view to ChooseTriple and taps the item it returns. ChooseTriple knows only that view, so it
 * serves both games alike.
 */
#include "drive/triples.h"

#include <map>
#include <nlohmann/json.hpp>

#include "drive/monkey.h"
#include "engine/async/scheduler.h"
#include "engine/core/errors.h"
#include "headless/gestures.h"

namespace zembrel::drive {
namespace {

constexpr int kBarSlots = 7;
// How long a level may take to begin taking picks once the player is there.
constexpr double kStartPatience = 5;
// Looks further this often for a pick before it gives the pick up.
constexpr int kMostLooksFurther = 6;

Json AutoPick(const Call& call) {
  const bool carelessly = IsCareless(call, 1);
  std::optional<TripleGame> game = DroviqTriples();
  if (!game) game = CityTriples(call.host);
  if (!game) throw InvalidOperation("neither Droviq nor the city is running");
  Random random = PlayersRandom();
  for (const double end = Time::UnscaledSeconds() + kStartPatience; !game->isRunning();) {
    if (Time::UnscaledSeconds() >= end) return 0;
    call.host.Frames();
  }
  int picks = 0;
  // Counts rounds, not picks: a round that finds nothing to take waits half a second and is used
  // up too.
  for (int n = call.Int(0); n > 0 && game->isRunning(); --n) {
    TripleView view = game->look();
    // Points into view.reachable, so each new view needs a new choice before the item is used.
    const TripleItem* item = ChooseTriple(view, carelessly, random);
    for (int looks = 0; !item && game->lookFurther && looks < kMostLooksFurther; ++looks) {
      if (!game->lookFurther() || !game->isRunning()) break;
      view = game->look();
      item = ChooseTriple(view, carelessly, random);
    }
    if (!item) {
      call.host.Wait(0.5);
      continue;
    }
    headless::Tap(call.host, item->at);
    call.host.Wait(game->secondsPerPick);
    ++picks;
  }
  return picks;
}

}  // namespace

const TripleItem* ChooseTriple(const TripleView& view, bool carelessly, Random& random) {
  if (view.reachable.empty()) return nullptr;
  if (carelessly) return &view.reachable[random.Range(0, static_cast<int>(view.reachable.size()))];
  std::map<std::string, int> inBar;
  for (const std::string& id : view.bar) ++inBar[id];
  std::map<std::string, int> copies;
  std::map<std::string, const TripleItem*> first;
  for (const TripleItem& item : view.reachable) {
    ++copies[item.id];
    // Keeps the first reachable copy of each kind, which is the one tapped if the kind wins.
    first.try_emplace(item.id, &item);
  }
  const TripleItem* best = nullptr;
  int bestScore = -1;
  for (const auto& [id, count] : copies) {
    const int held = inBar[id];
    // With six slots taken, a kind held once would fill the seventh without a three; one held
    // twice completes its three and may go.
    if (std::ssize(view.bar) >= kBarSlots - 1 && held < 2) continue;
    // A kind held once scores at least 110, above the 60 of an unheld goal with three copies; one
    // held twice scores at least 210, above the 160 of a single at its best. On a tie the first id
    // in the map's order stays.
    const int score = held * 100 + (view.goals.contains(id) ? 30 : 0) + std::min(count, 3) * 10;
    if (score > bestScore) {
      best = first[id];
      bestScore = score;
    }
  }
  return best;
}

bool IsCareless(const Call& call, std::size_t index) {
  const std::string how = call.Text(index);
  if (how.empty()) return false;
  if (how != "careless")
    throw InvalidArgument(fmt::format("\"{}\" is no way to play; leave it out or say careless", how));
  return true;
}

std::vector<Command> TripleCommands() {
  return {
      {"autopick", "PICKS [careless]",
       "the automatic player of Droviq and the city: picks as a careful player would until the level ends, or at "
       "random",
       AutoPick},
  };
}

}  // namespace zembrel::drive

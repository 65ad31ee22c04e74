#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The city level's rules that are plain values: which level comes next, what a magnet pulls, what a lightning
// strikes, the booster clocks and the rotating sound names. No scene, no service, no randomness of their own: where a
// rule draws at random, it gives the choices and the caller draws.
namespace zembrel::pavlune {

// The entry of the level list to play, and where the two stored counters stand once unnamed entries are skipped.
struct LevelChoice {
  // -1 when no entry is left to play.
  int index = -1;
  // "Qzv_Level" and "Qzv_RealLevel" afterwards, and whether each moved and must be written.
  int level = 0;
  int real = 0;
  bool levelMoved = false;
  bool realMoved = false;
  // The unnamed entries passed over, in order.
  std::vector<int> skipped;
};

// From the stored counters (a negative one counts as 0): an index at or past the end wraps to `wrapTo` (or the last
// entry, in a shorter list), and each unnamed entry moves both counters on by one. It passes over at most `most`
// entries (one or more), and never more than once round what it walks (`EntriesOnceRound`).
LevelChoice NextLevel(const std::vector<std::string>& names, int level, int real, int wrapTo,
                      std::optional<int> most = {});
// How many entries of a list of `count` a walk from `real` goes through before it comes back to one it has been
// through: from where it starts to the end, where it wraps to `wrapTo` (as `NextLevel` does), and no further than
// `wrapTo` when it started before it.
int EntriesOnceRound(int count, int real, int wrapTo);

// What one magnet pulls: `count` items of one of `choices` (drawn at random when `drawn`), from the goal items or
// from the board items. No choices: nothing.
struct MagnetPull {
  bool fromGoals = false;
  std::vector<std::string> choices;
  bool drawn = false;
  int count = 0;
  bool operator==(const MagnetPull&) const = default;
};

// The magnet's choice for a bar of `slots` that holds `barIds` (left to right), with these ids still on the map as
// goals and as board items: the goal that is nearest a three, else the board pair or single that is, else a goal at
// random. Ties go to the id met first.
MagnetPull PlanMagnet(const std::vector<std::string>& barIds, const std::vector<std::string>& goalIds,
                      const std::vector<std::string>& boardIds, int slots);

// One lightning group: one of `choices`, drawn at random, struck `strikes` times.
struct LightningGroup {
  std::vector<std::string> choices;
  int strikes = 0;
  bool operator==(const LightningGroup&) const = default;
};

// Of the ids with their items still on the map, those with the most, counting three or more as three; no strikes
// when none has any.
LightningGroup PlanLightning(const std::vector<std::pair<std::string, int>>& onMap);

// The shared booster cooldown and the freeze, counted down frame by frame.
class BoosterClock {
 public:
  bool CoolingDown() const { return cooldown > 0; }
  bool Freezing() const { return freezing; }
  float Cooldown() const { return cooldown; }
  void StartCooldown(float seconds) { cooldown = seconds; }
  void StartFreeze(float seconds);
  void StopFreeze();
  // One frame of `delta` seconds: the cooldown runs also while paused, the freeze only while not. True on the frame
  // that the freeze ends.
  bool Tick(float delta, bool paused);

 private:
  float cooldown = 0;
  bool freezing = false;
  float freezeLeft = 0;
};

// A sound name that ends in a number, which goes 1 to `count` and round again with each name given.
class SoundCycle {
 public:
  SoundCycle(std::string stem, int count) : stem(std::move(stem)), count(count) {}
  std::string Next();

 private:
  std::string stem;
  int count;
  int number = 1;
};

}  // namespace zembrel::pavlune

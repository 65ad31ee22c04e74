#pragma once

#include <string>
#include <vector>

#include "engine/async/cancellation.h"
#include "engine/async/ref.h"
#include "engine/async/task.h"

namespace zembrel {
class Object;
}

namespace zembrel::minigames::droviq {

class ClickableInGameItem;
class Droviq_GamePlayerManager;

// The six boosters, on the play field's level: magnet, undo, shuffle and freeze behind the bottom bar's buttons, which
// share one cooldown and spend one of their stock when they act, and the lightning and extra time, which the
// pre-level choice, the special items and the time-up offers use without a cooldown. Undo's way back to the field
// also serves the out-of-space offers (`ReturnAll`). Its routines outlive a press: each holds the play field, of
// which this is a part, for as long as it runs.
class FieldBoosters {
 public:
  static constexpr float kCooldown = 1.2f;

  explicit FieldBoosters(Droviq_GamePlayerManager& field) : field(field) {}

  void Magnet();
  void Undo();
  void Shuffle();
  void Freeze();
  void ReturnAll();
  void AddExtraTime(float seconds);
  Task<> Lightning(int groups);

  // The cooldown runs down in the fixed steps, and not by a new level.
  void Step(float seconds);
  float RemainingCooldown() const { return remainingCooldown; }

 private:
  // Outside the shared cooldown, on a level laid out and not yet won: a tap whose stock was read as the last goal went
  // would otherwise spend one on a level that is over.
  bool Usable() const;
  // The first n field items of the id that no lightning has aimed at yet; none when there are fewer.
  std::vector<Ref<ClickableInGameItem>> GetLightningTargetItem(const std::string& id, int n);
  void ReturnToField(const Ref<ClickableInGameItem>& item, float topHeight);
  // The top of the pile, which items given back fly over.
  float TopHeight() const;
  // The steps of the item's return numbered `serial` once it has flown; a later pick or return ends them.
  Task<> FinishReturn(Ref<ClickableInGameItem> item, int serial, CancellationToken token);
  Task<> PullItems(std::vector<Ref<ClickableInGameItem>> targets);
  Task<> BlowAll(std::vector<Ref<ClickableInGameItem>> items, CancellationToken token);
  Task<> EndFreeze(CancellationToken token);

  Droviq_GamePlayerManager& field;
  float remainingCooldown = 0;
  // Every item that a lightning has aimed at; never emptied.
  std::vector<Ref<Object>> struck;
};

}  // namespace zembrel::minigames::droviq

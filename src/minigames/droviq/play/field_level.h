#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/async/cancellation.h"
#include "engine/async/ref.h"
#include "minigames/droviq/play/goal_count.h"

namespace zembrel {
class BoxCollider;
class Object;
}  // namespace zembrel

namespace zembrel::minigames::droviq {

class ClickableInGameItem;
class LevelInfo_Droviq;

// The running level as the play field's collaborators share it: the builder fills it, picks and boosters change it,
// and a clear empties it. Between levels it holds no items, no counts and no level token.
struct FieldLevel {
  // Every item of the level that still exists, on the field or in the bar.
  std::vector<Ref<ClickableInGameItem>> items;
  // The items that entered the bar and were counted, in order of entry: what undo gives back.
  std::vector<Ref<ClickableInGameItem>> history;
  GoalCount counts;
  std::shared_ptr<LevelInfo_Droviq> info;
  // Every timed step of a level waits under its token, so that a clear stops the steps still pending.
  std::optional<CancellationSource> cancellation;
  bool freezing = false;
  bool won = false;
  // Lightnings striking now: the pile is handed back to the finger when the last of them ends.
  int lightnings = 0;
  // Counts the starts and clears, so that a set-up that a later one overtook while it read its level gives up.
  int serial = 0;

  // The level's token; outside a level one that is cancelled from the start, so that steps have nothing to wait under.
  CancellationToken Token() const;
  // Items that the bar holds, and special items that have acted, stay out of reach whatever the value.
  void SetAllClickable(bool value);
  // An item that is destroyed leaves the level's list.
  void Forget(const ClickableInGameItem& item);
};

// The four walls around the play zone and their size: near closes negative z, left negative x, far and right the
// other two sides.
struct FieldWalls {
  Ref<BoxCollider> near, left, far, right;
  float thickness = 1;
  float height = 20;

  bool Complete() const { return near && left && far && right; }
  // The spread of x (or z) between the walls' centres, each pulled in by `sizes` of its own size across and then by
  // `margin`: half a size reaches the inner face.
  std::pair<float, float> XRange(float sizes, float margin) const;
  std::pair<float, float> ZRange(float sizes, float margin) const;
};

}  // namespace zembrel::minigames::droviq

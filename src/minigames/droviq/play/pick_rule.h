#pragma once

#include "engine/async/ref.h"

namespace zembrel {
class Object;
}

namespace zembrel::minigames::droviq {

class ClickableInGameItem;
class Droviq_GamePlayerManager;

// The rule of a pick, kept in one place: which item a finger highlights as it moves over the pile, which it picks as
// it lifts, and what a pick does. A special item acts at once; any other goes to the bar, after the bar's room has
// been judged (a seventh item that makes no three and wins nothing is out of space) and the level has counted it. The
// input hands it what the engine's pickers found under the finger, and the magnet's pulls take the same way in.
// Touches count only while the level is in play (`Start` or `Resume`).
class PickRule {
 public:
  explicit PickRule(Droviq_GamePlayerManager& field) : field(field) {}

  // The finger is down or has moved, over `under` (null: nothing of the pile). A finger that moves over one object
  // touches it once; one that moves over nothing touches nothing again in every call.
  void Touch(const Ref<Object>& under);
  // The finger lifts over `under`; heard only after a touch.
  void Lift(const Ref<Object>& under);
  // Lets the highlighted item go, without a sound, and forgets it and what the finger was over, so that the next touch
  // counts.
  void Clear();

  // Hands the item to the bar as a pick does.
  void Take(const Ref<ClickableInGameItem>& item);
  // Counts an item that enters the bar against the level's goals or board, and remembers it for undo.
  void Count(const Ref<ClickableInGameItem>& item);

  const Ref<ClickableInGameItem>& Selection() const { return selection; }

 private:
  // Switches the highlight off, with "DropOBJ" when there was one.
  void DropSelection();

  Droviq_GamePlayerManager& field;
  Ref<ClickableInGameItem> selection;
  Ref<Object> under;
  bool touched = false;
};

}  // namespace zembrel::minigames::droviq

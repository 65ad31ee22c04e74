#pragma once

#include "engine/scene/object.h"

// What the play field needs of the in-level screens, which implement these. The play field finds each by type in the
// scene, so the game's logic never includes a screen.
namespace zembrel::minigames::droviq {

class GamePlayItemContainers;

class ITopBar {
 public:
  virtual ~ITopBar() = default;
  // While false, the pause button is off under a blocking mask.
  virtual void SetInteractable(bool value) = 0;
  // The countdown, where the extra-time effects appear.
  virtual Ref<Object> TimeText() const = 0;
};

class IBottomBar {
 public:
  virtual ~IBottomBar() = default;
  // While false, the boosters are under a blocking mask.
  virtual void SetInteractable(bool value) = 0;
};

class IGoalsBar {
 public:
  virtual ~IGoalsBar() = default;
  // Sets every card's count from the play field's `GoalDic()`.
  virtual void UpdateAllGoals() = 0;
};

class IRuntimeGamePlayPanel {
 public:
  virtual ~IRuntimeGamePlayPanel() = default;
  // The slot bar.
  virtual Ref<GamePlayItemContainers> Containers() const = 0;
  // The counter that event items fly to.
  virtual Ref<Object> CookieImage() const = 0;
};

}  // namespace zembrel::minigames::droviq

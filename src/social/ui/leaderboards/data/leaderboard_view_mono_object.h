#pragma once

#include "engine/scene/component.h"

namespace zembrel::social {

// A board that its screen shows when it chooses to.
class LeaderboardViewMonoObject : public Component {
 public:
  virtual bool IsVisible() const = 0;
  virtual Task<bool> Show() = 0;
  // Whether the last `Show` could not read the board. The next one tries again.
  virtual bool HasFailed() const = 0;

 protected:
  virtual void SetIsVisible(bool value) = 0;
};

}  // namespace zembrel::social

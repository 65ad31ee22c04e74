#pragma once

#include <string>

#include "engine/async/task.h"
#include "engine/scene/component.h"

namespace zembrel::roads {

// The loading screen that the start road drives without knowing which screen it is. Each operation's own behaviour is
// harmless: it does nothing, or completes in the next frame.
class IPanelLoading : public Component {
 public:
  // Whether the player accepts the waiting update.
  virtual Task<bool> WaitForSelectUpdate();
  virtual void ShowTip(const std::string& tip, const std::string& yes, const std::string& no) {}
  // Shows the panel; the first call on a new one.
  virtual void SetAndStart() {}
  virtual void ShowTitle(const std::string& title) {}
  virtual void ShowInfo(const std::string& info) {}
  virtual void ShowLoadingInfo(const std::string& show) {}
  // From 0 to 1; `instantly` puts the bar there at once.
  virtual void SetProgress(float progressRate, bool instantly) {}
  // Whether everything is ready. False leaves the game on the loading screen.
  virtual Task<bool> Loading();
  // Closes the panel and lets the frame go on to its first screen.
  virtual void EndAndExit() {}
};

}  // namespace zembrel::roads

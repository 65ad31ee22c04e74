#pragma once

#include <memory>

#include "engine/async/task.h"
#include "engine/scene/component.h"

namespace zembrel {
class LogListener;
}

namespace zembrel::boot {

class BundleUpdates;
class PanelLoadingPref;

// Runs the boot road once the start scene is up: the boot log file, the plain loading panel, the question of a waiting
// update, then the entry into the frame by its registered name. The download itself is the frame's, through the bridge
// that this fills in.
class Starter : public Component {
 public:
  static void Describe(Fields<Starter>& f);
  static constexpr float kRetrySeconds = 2;
  // Unanswered checks of the content server, a minute or more, that an accepted update waits through before this start
  // goes on without it. The update stays accepted, so the next start tries again.
  static constexpr int kUnansweredChecks = 30;
  // How long the loading panel says so.
  static constexpr float kGiveUpSeconds = 3;

  // Whether an update waits that the player accepted, now or on an earlier start.
  static bool ConfirmDownloadUpdate();
  // Asks the content server, and the player, whether to update: an accepted update that cannot be reached is asked
  // for again, kUnansweredChecks times at most.
  static Task<> ConfirmUpdate();

  // "Debug/Log.txt" of the data folder.
  static constexpr auto kLogFile = "Debug/Log.txt";

 private:
  void OnFirstFrame() override { Boot().Forget(); }
  Task<> Boot();
  void FillBridge();
  void StartLogFile();

  Ref<Object> loadingPanel;  // the object that carries the loading panel
  std::shared_ptr<LogListener> logFile;
};

}  // namespace zembrel::boot

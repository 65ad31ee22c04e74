#pragma once

#include <cstdint>
#include <string>

#include "frame/life_cycle.h"
#include "services/roads/panel_loading.h"

namespace zembrel::frame {

// Runs the start of the game once the frame has been entered: it fits the boot's loading panel with the older build's
// loading screen ("MyGame" "PanelLoading", or the boot's own when that is missing or asked for), downloads a confirmed
// update (giving up after a few failed tries), waits until the screen reports that all is ready, and lets it close.
// Each refresh runs one load.
//
// It also owns the two walks that bring a tree to life: registering singletons and pool entries, then "TryInit", in
// the frame's order.
class SceneLoader : public Singleton<SceneLoader> {
 public:
  static constexpr float kRetrySeconds = 2;
  static constexpr float kFinishedSeconds = 0.5f;
  // Downloads of a confirmed update that may fail, each of its damaged files fetched twice, before the game starts
  // with what it has. The update is no longer counted as accepted, so the next start offers it again.
  static constexpr int kUpdateAttempts = 3;
  // Unanswered checks of the content server before the game starts without the update; it stays accepted, so the
  // next start tries again.
  static constexpr int kUnansweredChecks = 30;
  // How long the loading screen says so.
  static constexpr float kGiveUpSeconds = 3;

  // Sends "SetSingletonInstance" down the tree, then registers every `RegIntoPool` in it.
  static void SetSingletonOrRegIntoPool(Object& target);
  // Sends "TryInit" down the tree: children before their parents.
  static void InitSelfAndChildren(Object& target);
  // Reloads nothing: restarting the scene would break the loading of resources, so a restart goes through the
  // entrance instead. It says so.
  static void ReloadScene(float delay = 0.5f);

  Ref<roads::IPanelLoading> LoadingPanel() const { return loadingPanel; }
  // The end of the latest load: it never ends when the loading screen reports failure.
  Task<> Load() const { return loading; }

  // "current_download : 1.50KB / 3.00KB", and the bar at that share; a total of 0 shows no progress.
  void ReportDownload(std::int64_t total, std::int64_t downloaded);

 protected:
  void Init() override {}
  void RefreshSingleton() override;

 private:
  static Task<> StartLoadScene();
  static Task<> DownloadingUpdate();
  void FitLoadingPanel(Object& panel);

  Ref<roads::IPanelLoading> loadingPanel;
  Task<> loading;
};

}  // namespace zembrel::frame

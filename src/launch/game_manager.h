#pragma once

#include "engine/async/observable.h"
#include "engine/scene/component.h"
#include "launch/cloud_steps.h"

namespace zembrel::launch {

class BackendManager;
class LoadingPanel;

// Starts the game: the splash, every service in order, the merge with the cloud, the home screen. If a step fails, the
// loading screen stays and says why. Afterwards it saves the record on pause and on quit.
class GameManager : public Component {
 public:
  static void Describe(Fields<GameManager>& f);

  // From 0 to 1.
  Observable<float> LoadingProgress() const { return loadingProgress; }
  // Whether the home screen has been pushed and the loading screen has begun to leave.
  bool IsStarted() const { return isStarted; }

 private:
  void OnFirstFrame() override { Start().Forget(); }
  void OnPause(bool paused) override;
  void OnQuit() override { OnPause(true); }

  Task<> Start();
  Task<> StartUnderBoot();
  Task<> Init();
  Task<> ManagerInit();
  Task<> BackendInit();
  Task<> DataInit();
  Task<> InitCoinsAndStreak();
  Task<> GameStart();
  Task<> AnswerTheAccountTakenElsewhere();
  void RemoteConfigSet();
  void AudioSetting();
  Task<> OnRequireReload();
  void OnAuthStateChanged(const std::string& userId);
  void AskTheCloudIfAnotherAccount(const std::string& userId);

  template <class T>
  T& Part() const;

  // Under the boot road the frame's loading screen and home take over: the manager reports its progress through
  // `roads::BootStartup` through the boot's start-up timer, and pushes no home of its own.
  bool underBoot = false;
  std::string nameList;  // The asset's path.
  Ref<Object> focusAD;
  Ref<LoadingPanel> loadingPanel;

  Property<float> loadingProgress;
  CloudSteps cloud;
  Subscriptions cloudWatches;
  Subscriptions keptSynced;
  bool hasRecord = false;
  bool isStarted = false;
  // How far a start-up that failed had come, so that one run again does each of these once.
  bool servicesRegistered = false;
  bool backendStarted = false;
  bool watchingUser = false;
  bool managerInited = false;
};

}  // namespace zembrel::launch

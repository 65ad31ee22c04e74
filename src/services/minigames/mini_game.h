#pragma once

#include <string>

#include "engine/assets/sprite.h"
#include "engine/scene/component.h"
#include "services/minigames/host_takeover.h"

namespace zembrel::services {

class MiniGameManager;

// What the host asks of a downloadable game.
class IGame {
 public:
  virtual ~IGame() = default;

  virtual bool IsGameDownload() const = 0;
  virtual const std::string& GameTag() const = 0;
  virtual Task<bool> DownloadGame() = 0;
  virtual Task<> Init(Ref<MiniGameManager> manager) = 0;
  // Leaves the game for the host. A call while the exit is under way does nothing more.
  virtual Task<> ExitGame() = 0;
  // What the game sets of the host for its visit; the host takes it over before `Init` and gives it back at the exit.
  virtual HostWants Wants() const { return {}; }
  // From 0 to 1.
  virtual float DownloadProgress() const = 0;
};

// A mini-game's descriptor. A subclass's Init calls this one first and then builds the game; its LeaveGame starts
// `GiveScreenBack`, awaited or not, and tears the game down.
class MiniGame : public Component, public IGame {
 public:
  static constexpr std::string_view LevelInfo = "Level : ";

  static void Describe(Fields<MiniGame>& f);

  // The stored setting that is 1 once this version has been downloaded.
  std::string GameVersionDownloadTag() const { return gameTag + "_" + version + "_IsGameDownload"; }

  bool IsGameDownload() const override;
  // Whether the last download, with all its attempts, failed; false again once another begins.
  bool DownloadFailed() const { return downloadFailed; }
  void SetDownloadFailed(bool failed) { downloadFailed = failed; }
  // Whether the last attempt failed because the disk had too little room.
  bool DownloadLacksRoom() const { return downloadLacksRoom; }
  const std::string& GameTag() const override { return gameTag; }
  float DownloadProgress() const override { return downloadProgress; }
  // "Level : " and the player's level.
  virtual Task<std::string> GameInfo() { return FromResult(std::string(LevelInfo) + "1"); }
  // Three attempts at the bundle named by the tag.
  Task<bool> DownloadGame() override;
  Task<> Init(Ref<MiniGameManager> manager) override;
  // The host runs the game's `LeaveGame` once, however often this is called while the exit is under way, and enters
  // no game until both it and the host's part have ended (`MiniGameManager::EndVisit`). Completes when `LeaveGame`
  // does.
  Task<> ExitGame() final;
  virtual Task<> Preloading() { return {}; }

  Sprite icon;
  Sprite poster;
  std::string gameNameTitleKey;
  std::string version = "1.0.0";
  std::string gameTag;

 protected:
  // The game's own way out, which `ExitGame` runs: this one only gives the screen back.
  virtual Task<> LeaveGame() { return GiveScreenBack(); }
  // The host's part of the exit (`MiniGameManager::GameExit`): the host at once, then its screen.
  Task<> GiveScreenBack();

  Ref<MiniGameManager> miniGameManager;
  float downloadProgress = 0;
  bool downloadLacksRoom = false;

 private:
  bool downloadFailed = false;
};

}  // namespace zembrel::services

#pragma once

#include <functional>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/mesh/lighting.h"
#include "minigames/spindrel/scope.h"
#include "services/assets/asset_ref.h"
#include "services/minigames/mini_game.h"

namespace zembrel {
class Camera;
}
namespace zembrel::ui {
class UIStack;
}

namespace zembrel::spindrel {

class LevelGamePlay;
class MainPanelController;
class Spindrel_UIPanel;

// The tower-drop game as the host sees it. `Init` builds the game inside the running host from its bundle: the
// game-play object with its own camera and canvas, the game's panel, click sounds and its texts, at its own frame rate
// and under the tower's light, which the host sets for the visit (`Wants`). Its way out (`LeaveGame`) saves the
// player's progress and releases and destroys all of it; the host takes its screen back. A start that throws on the way
// undoes what it had made, newest first, and leaves the rest to the host.
//
// Fields, with those of MiniGame: gamePlayAssetRef, normalBtnSoundAssetRef, rewardVideoSoundAssetRef.
class MiniGame_Spindrel : public services::MiniGame {
 public:
  static void Describe(Fields<MiniGame_Spindrel>& f);

  services::HostWants Wants() const override;
  Task<> Init(Ref<services::MiniGameManager> manager) override;
  // "Level : " and the level that the player plays next.
  Task<std::string> GameInfo() override;

  // A stored value of the player's, 0 when it is missing or no number; and a write of one.
  Task<int> GetData(std::string dataName);
  Task<> SaveData(std::string dataName, int value);

  const Ref<Object>& GamePlayObject() const { return gamePlayObject; }
  const Ref<Spindrel_UIPanel>& Panel() const { return spindrel_UIPanel; }
  bool IsInGame() const { return static_cast<bool>(gamePlayObject); }

 protected:
  Task<> LeaveGame() override;

 private:
  Task<> GenerateGamePlay();
  Task<> GenerateCanvas();
  void GameInit();
  void WireClickSounds();
  void MergeTexts();
  // `undo` runs when the visit ends, or when its start fails, before whatever was made earlier is undone.
  void OnTearDown(std::function<void()> undo);
  void TearDown();

  services::AssetRef gamePlayAssetRef;
  services::AssetRef normalBtnSoundAssetRef;
  services::AssetRef rewardVideoSoundAssetRef;

  Ref<Object> gameCanvas;
  Ref<ui::UIStack> uiStack;
  Ref<Spindrel_UIPanel> spindrel_UIPanel;
  AudioClip normalBtnSound;
  AudioClip rewardVideoSound;
  Ref<MainPanelController> mainPanel;
  Ref<Object> gamePlayObject;
  Subscriptions hostWatches;
  // The undoing of each thing the start has made so far, oldest first.
  std::vector<std::function<void()>> tearDown;
};

}  // namespace zembrel::spindrel

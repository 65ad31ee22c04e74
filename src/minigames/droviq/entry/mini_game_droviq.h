#pragma once

#include "engine/mesh/lighting.h"
#include "services/assets/loaded_asset.h"
#include "services/minigames/mini_game.h"

namespace zembrel {
class Camera;
}

namespace zembrel::minigames::droviq {

class Droviq_GamePlayerManager;

// The host's handle on the game. Entering relights the scene for the pile, makes the gameplay object from the bundle,
// hides the host's camera and starts the game manager; leaving undoes each of those, and restores the host's volumes
// and touch. A failed entry is undone and reported to the host.
class MiniGame_Droviq : public services::MiniGame {
 public:
  static void Describe(Fields<MiniGame_Droviq>& f);

  Task<> Init(Ref<services::MiniGameManager> manager) override;
  Task<> ExitGame() override;
  // "Level : " and the stored level, counted from 1.
  Task<std::string> GameInfo() override;

  bool IsInGame() const { return static_cast<bool>(_gamePlay); }

 private:
  Task<> GenerateGamePlay();
  Task<> GameInit();
  void TearDown();

  // The gameplay object's template in the bundle, and the hold on it while the game runs.
  std::string gamePlayTemplate;
  services::LoadedAsset gamePlayAssetRef;
  Ref<Droviq_GamePlayerManager> _gamePlay;
  Ref<Object> gamePlayObject;
  Ref<Object> mainCamera;
  std::optional<Ambient> hostAmbient;
  bool hostMultiTouch = true;
};

}  // namespace zembrel::minigames::droviq

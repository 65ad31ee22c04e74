#pragma once

#include "services/assets/loaded_asset.h"
#include "services/minigames/mini_game.h"

namespace zembrel {
class Camera;
}

namespace zembrel::minigames::droviq {

class Droviq_GamePlayerManager;

// The host's handle on the game. Entering makes the gameplay object from the bundle and starts the game manager, under
// the cool light of the pile (`Wants`); leaving undoes each of those. A failed entry is undone and reported to the
// host.
class MiniGame_Droviq : public services::MiniGame {
 public:
  static void Describe(Fields<MiniGame_Droviq>& f);

  services::HostWants Wants() const override;
  Task<> Init(Ref<services::MiniGameManager> manager) override;
  // "Level : " and the stored level, counted from 1.
  Task<std::string> GameInfo() override;

  bool IsInGame() const { return static_cast<bool>(_gamePlay); }

 protected:
  // Tears the game down, and gives the screen back without waiting.
  Task<> LeaveGame() override;

 private:
  Task<> GenerateGamePlay();
  Task<> GameInit();
  void TearDown();

  // The gameplay object's template in the bundle, and the hold on it while the game runs.
  std::string gamePlayTemplate;
  services::LoadedAsset gamePlayAssetRef;
  Ref<Droviq_GamePlayerManager> _gamePlay;
  Ref<Object> gamePlayObject;
};

}  // namespace zembrel::minigames::droviq

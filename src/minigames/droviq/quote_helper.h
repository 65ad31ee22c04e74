#pragma once

#include <cstdint>
#include <memory>

#include "minigames/kit/game_registry.h"

namespace zembrel::ui {
class UIStack;
}

namespace zembrel::minigames::droviq {

class DroviqGameManager;
class Droviq_GamePlayerManager;
class DroviqGamePlayConfig;
class GameZoneManager;
class GameplayModelSO;
class LevelData;
class ModelData;
class SpriteCenter_Droviq;

// The game's own registry, inside the gameplay object: made with it, and cleared on exit. The host's services (ads,
// network time, the save record, sound) stay in the host's registry.
class Droviq_QuoteHelper : public GameRegistry<Droviq_QuoteHelper> {
 public:
  static void Describe(Fields<Droviq_QuoteHelper>& f);

  // This visit's serial: each entry into the game has a new one, never reused in the run.
  std::uint64_t Visit() const { return visit; }

  // Registers the game's components and makes its plain services afresh.
  void RegisterWithFind();
  void Init() { RegisterWithFind(); }

 protected:
  void OnCreate() override;

 private:
  Ref<Droviq_GamePlayerManager> _gamePlayerManager;
  Ref<DroviqGameManager> _gameManager;
  Ref<GameZoneManager> _gameZoneManager;
  Ref<ui::UIStack> _uiStack;
  Ref<DroviqGamePlayConfig> droviq_GamePlayConfig;
  Ref<LevelData> _levelData;
  Ref<ModelData> _modelData;
  Ref<GameplayModelSO> _gameplayModelSO;
  Ref<SpriteCenter_Droviq> _spriteCenter;
  std::uint64_t visit = 0;
};

// The serial of the visit that is under way, or 0 when the game has been left. A task that outlives an await compares
// the serial it started with, so that a later visit is never taken for its own.
inline std::uint64_t CurrentVisit() {
  const Droviq_QuoteHelper* helper = Droviq_QuoteHelper::Existing();
  return helper ? helper->Visit() : 0;
}

// The game's plain service of exactly T, held for as long as the caller keeps it, or null (logged).
template <class T>
std::shared_ptr<T> HoldService() {
  Droviq_QuoteHelper* helper = Droviq_QuoteHelper::Instance();
  return helper ? helper->HoldService<T>() : nullptr;
}

// The same, silent: for code that runs while the game is torn down.
template <class T>
T* ServiceIfAny() {
  Droviq_QuoteHelper* helper = Droviq_QuoteHelper::Existing();
  return helper ? helper->FindService<T>() : nullptr;
}

// The game's service of exactly T, or null (logged) when there is none, or no locator.
template <class T>
T* Service() {
  Droviq_QuoteHelper* helper = Droviq_QuoteHelper::Instance();
  return helper ? helper->GetService<T>() : nullptr;
}

}  // namespace zembrel::minigames::droviq

/*
 * Carries the game through a visit for the host. Entering loads the gameplay template, clones it,
 * finds the play field in the clone and then starts the game manager, which is looked up only once
 * the clone exists. A failure in these steps runs the same teardown as leaving does, and reaches
 * the host as one exception. The level text needs no running game, as it reads the stored level
 * itself.
 */
#include "minigames/droviq/entry/mini_game_droviq.h"

#include "engine/core/int_range.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/scene/world.h"
#include "minigames/droviq/config.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/droviq/droviq.h"
#include "minigames/droviq/game_manager.h"
#include "minigames/droviq/play/game_player_manager.h"
#include "minigames/droviq/quote_helper.h"
#include "services/minigames/mini_game_manager.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"

namespace zembrel::minigames::droviq {
namespace {

// The pile is lit from a cool sky, so that the toys' own warm colours carry.
constexpr Color kPileAmbient{0.5347466f, 0.6141644f, 0.773f, 1};
constexpr float kPileAmbientIntensity = 0.8f;

}  // namespace

ZEMBREL_COMPONENT(MiniGame_Droviq);

void MiniGame_Droviq::Describe(Fields<MiniGame_Droviq>& f) { f.Base<MiniGame>().Add(FIELD(gamePlayTemplate)); }

// One finger picks at a time.
services::HostWants MiniGame_Droviq::Wants() const {
  return {.ambient = Ambient{AmbientMode::Sky, kPileAmbient, kPileAmbientIntensity}, .multiTouch = false};
}

Task<> MiniGame_Droviq::Init(Ref<services::MiniGameManager> manager) {
  // Ahead of the try: if the base fails, nothing of this game has been made that would need
  // undoing.
  co_await MiniGame::Init(manager);
  LogInfo("MiniGame_Droviq  Init");
  bool entered = false;
  try {
    co_await GenerateGamePlay();
    co_await GameInit();
    entered = true;
  } catch (const std::exception& error) {
    LogError("Droviq could not start: {}", error.what());
  }
  if (!entered) {
    TearDown();
    throw InvalidOperation("Droviq could not start; the host stays as it was");
  }
}

Task<> MiniGame_Droviq::GenerateGamePlay() {
  gamePlayAssetRef = co_await services::LoadedAsset::LoadAsync(gamePlayTemplate);
  const Ref<Object> prototype = gamePlayAssetRef.As<Ref<Object>>();
  if (!prototype) throw KeyNotFound(fmt::format("{} is not a template", gamePlayTemplate));
  gamePlayObject = prototype->Clone();
  // Inactive objects are searched too, so a play field that the template keeps switched off is
  // still found.
  _gamePlay = gamePlayObject->GetInChildren<Droviq_GamePlayerManager>(Inactive::Include);
  if (!_gamePlay) throw KeyNotFound(fmt::format("{} holds no play field", gamePlayTemplate));
}

Task<> MiniGame_Droviq::GameInit() {
  // The manager's `ExitGame` reaches the host through this link, so it is set before the manager
  // starts.
  _gamePlay->MiniGame = this;
  auto* manager = Service<DroviqGameManager>();
  if (!manager) throw KeyNotFound("The gameplay object has no game manager");
  // Comes back only after the player's values have been read, since the manager waits for its
  // cache to be filled.
  co_await manager->Init();
}

Task<std::string> MiniGame_Droviq::GameInfo() {
  const std::optional<int> level = co_await Progress().Read(social::Level::Droviq);
  // A stored 11 shows as 12; a missing or negative level shows as 1, and the sum stops at the end
  // of the int range.
  co_return std::string(LevelInfo) + std::to_string(SaturatedSum(std::max(0, level.value_or(0)), 1));
}

Task<> MiniGame_Droviq::LeaveGame() {
  LogInfo("Droviq exits");
  TearDown();
  GiveScreenBack().Forget();
  co_return;
}

void MiniGame_Droviq::TearDown() {
  // Shut down while the gameplay object still stands, as it saves the records and stops its
  // helpers. The `OnDestroy` that follows finds it done and does nothing. After a failed entry
  // there may be no manager yet.
  if (auto* manager = ServiceIfAny<DroviqGameManager>()) manager->Shutdown();
  if (auto* sprites = ServiceIfAny<SpriteCenter_Droviq>()) sprites->ClearDic();
  Droviq_QuoteHelper::ClearInstance();
  if (gamePlayObject) gamePlayObject->Destroy();
  gamePlayObject = nullptr;
  _gamePlay = nullptr;
  // The hold on the template goes after the clone made from it.
  gamePlayAssetRef = {};
}

}  // namespace zembrel::minigames::droviq

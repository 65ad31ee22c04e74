/*
 * Fills the game's registry when the gameplay object is created: first the components linked in
 * its fields, then newly made plain services, and last the host's sound if there is one. Each
 * filling also takes a new visit serial from a count shared across the run, which `CurrentVisit`
 * hands to tasks that must notice that their visit is over.
 */
#include "minigames/droviq/quote_helper.h"

#include "engine/core/shared.h"
#include "minigames/droviq/config.h"
#include "minigames/droviq/data/game_data_manager.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/droviq/droviq.h"
#include "minigames/droviq/game_manager.h"
#include "minigames/droviq/levels/level_manager.h"
#include "minigames/droviq/play/game_player_manager.h"
#include "minigames/droviq/play/game_zone.h"
#include "minigames/droviq/timer.h"
#include "shell/audio/audio_manager.h"
#include "ui/ui_stack.h"

namespace zembrel::minigames::droviq {

ZEMBREL_COMPONENT(Droviq_QuoteHelper);

void Droviq_QuoteHelper::Describe(Fields<Droviq_QuoteHelper>& f) {
  f.Add(FIELD(_gamePlayerManager)).Add(FIELD(_gameManager)).Add(FIELD(_gameZoneManager)).Add(FIELD(_uiStack));
  f.Add(FIELD(droviq_GamePlayConfig)).Add(FIELD(_levelData)).Add(FIELD(_modelData)).Add(FIELD(_gameplayModelSO));
  f.Add(FIELD(_spriteCenter));
}

void Droviq_QuoteHelper::OnCreate() {
  GameRegistry::OnCreate();
  // The base must run first, and only the instance that `Existing` names registers, so a second
  // copy neither fills a registry nor uses up a serial.
  if (Existing() == this) RegisterWithFind();
}

namespace {

// The run's count of visits, which numbers each visit's registry.
struct Visits {
  std::uint64_t last = 0;
};

}  // namespace

void Droviq_QuoteHelper::RegisterWithFind() {
  // Raised before it is read, so the first visit is 1 and 0 stays free to mean no visit.
  visit = ++Shared<Visits>().last;
  AddService(_gamePlayerManager);
  AddService(_gameManager);
  AddService(_gameZoneManager);
  AddService(_uiStack);
  AddService(droviq_GamePlayConfig);
  AddService(_levelData);
  AddService(_modelData);
  AddService(_gameplayModelSO);
  AddService(_spriteCenter);
  AddService(std::make_shared<LevelManager_Droviq>());
  AddService(std::make_shared<GameDataManager_Droviq>());
  AddService(std::make_shared<Timer>());
  AddService(std::make_shared<NavigationView>());
  // Registered under the interface, because services are looked up by exact type: a request for
  // `EventBus` itself would not find it.
  AddService<IEventBus>(std::make_shared<EventBus>());
  AddService(std::make_shared<GameStates>());
  AddService(std::make_shared<PlayerDBCache_Droviq>());
  // The host's sound service, by `Ref`: the host owns it, and once it is gone the game finds none.
  if (auto* audio = FindShared<shell::IAudioManager>()) AddService(Ref<shell::IAudioManager>(audio));
}

}  // namespace zembrel::minigames::droviq

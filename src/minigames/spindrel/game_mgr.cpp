/*
 * Brings the game up and takes it down again. Init takes what it needs from the host and then
 * awaits Start, which opens the services, pushes the panel and hands it a fresh clone of the game
 * play. A failed start and OnDestroy share one way back, GiveBack.
 */
#include "minigames/spindrel/game_mgr.h"

#include <utility>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "minigames/spindrel/audio_service.h"
#include "minigames/spindrel/floors.h"
#include "minigames/spindrel/game_play.h"
#include "minigames/spindrel/panels.h"
#include "minigames/spindrel/player_model.h"
#include "minigames/spindrel/start_up.h"
#include "minigames/spindrel/visit_services.h"
#include "ui/ui_stack.h"

namespace zembrel::spindrel {
ZEMBREL_COMPONENT(GameMgr);

void GameMgr::Describe(Fields<GameMgr>& f) {
  f.Add(FIELD(canvas))
      .Add(FIELD(normalBtnSound))
      .Add(FIELD(rewardVideoSound))
      .Add(FIELD(gamePlayTemplate))
      .Add(FIELD(uiStack));
}

Task<> GameMgr::Init() {
  takeover.Take({.ambient = kTowerAmbient, .frameRate = kTargetFrameRate});
  giveLayersBack = KeepTheHostsFlyingPieceLayers();
  try {
    co_await Start();
  } catch (...) {
    GiveBack();
    throw;
  }
}

void GameMgr::GiveBack() {
  // The exchange empties giveLayersBack before the call, so a second GiveBack, as when a failed
  // start is followed by OnDestroy, does not run it twice. Layers go back before the takeover
  // because Init took them after it.
  if (const std::function<void()> layers = std::exchange(giveLayersBack, {})) layers();
  takeover.GiveBack();
}

Task<> GameMgr::Start() {
  const Ref<VisitServices> services = VisitServices::Open(GetObject());
  texts = MergeTexts();
  const Ref<ui::UIPanel> pushed = co_await uiStack->PushAsync(kPanelName, false);
  const Ref<Spindrel_UIPanel> panel = pushed ? pushed->Get<Spindrel_UIPanel>() : nullptr;
  // Throwing here lets Init give the host's settings back before the error travels on.
  if (!panel) throw Error("The tower-drop game's panel could not be made");
  mainPanel = panel->MainPanel;
  services->Locator().AddService<IAudioService>(
      std::make_shared<SimpleAudioService>(GetObject().GetOrAdd<AudioSource>()));
  // A click may come after this component is gone, so the handler holds a Ref and tests it first.
  const Ref<GameMgr> self = this;
  AddClickSounds(*canvas, [self](bool relive) {
    if (!self) return;
    relive ? self->OnReliveBtnSoundEffect() : self->OnPlayNormalBtnSoundEffect();
  });
  LogInfo("_mainPanel: {}", mainPanel->GetObject().Path());
  gamePlay = gamePlayTemplate->GetObject().Clone(&GetObject());
  gamePlay->SetActive(true);
  mainPanel->SetGamePlay(gamePlay);
  LogInfo("curLevel: {}", PlayerModel::Instance()->curLevel.Get());
}

void GameMgr::OnPlayNormalBtnSoundEffect() { PlaySound(normalBtnSound); }

void GameMgr::OnReliveBtnSoundEffect() { PlaySound(rewardVideoSound); }

// Values not yet read would write the defaults over the player's progress.
void GameMgr::OnQuit() {
  const std::shared_ptr<PlayerModel> model = PlayerModel::Instance();
  if (model->DateLoaded()) model->Save();
}

}  // namespace zembrel::spindrel

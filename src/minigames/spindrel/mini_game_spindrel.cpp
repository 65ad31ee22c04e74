/*
 * Builds the game for a visit and takes it down again. Init runs the stages in order, since each
 * needs the one before: the game-play object, its texts, the canvas and panel, then the wiring and
 * the sounds. Each stage puts its undoing on the tearDown list, and both a failed start and
 * LeaveGame run that list from the newest back. The remaining methods read and write the player's
 * stored values.
 */
#include "minigames/spindrel/mini_game_spindrel.h"

#include <utility>

#include "engine/assets/assets.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/scene/world.h"
#include "minigames/spindrel/audio_service.h"
#include "minigames/spindrel/floors.h"
#include "minigames/spindrel/game_play.h"
#include "minigames/spindrel/panels.h"
#include "minigames/spindrel/player_model.h"
#include "minigames/spindrel/start_up.h"
#include "minigames/spindrel/visit_services.h"
#include "platform/database.h"
#include "services/minigames/mini_game_manager.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"
#include "ui/ui_stack.h"

namespace zembrel::spindrel {
ZEMBREL_COMPONENT(MiniGame_Spindrel);

void MiniGame_Spindrel::Describe(Fields<MiniGame_Spindrel>& f) {
  f.Base<services::MiniGame>()
      .Add(FIELD(gamePlayAssetRef))
      .Add(FIELD(normalBtnSoundAssetRef))
      .Add(FIELD(rewardVideoSoundAssetRef));
}

services::HostWants MiniGame_Spindrel::Wants() const {
  return {.ambient = kTowerAmbient, .frameRate = kTargetFrameRate};
}

Task<> MiniGame_Spindrel::Init(Ref<services::MiniGameManager> manager) {
  co_await MiniGame::Init(manager);
  LogInfo("MiniGame_Spindrel  Init");
  try {
    // The game's first run changes what its flying pieces meet; the host gets back its own bits of those pairs.
    OnTearDown(KeepTheHostsFlyingPieceLayers());
    co_await GenerateGamePlay();
    MergeTexts();
    co_await GenerateCanvas();
    GameInit();
    // Registered before either load, so that a failure of the second clip still releases the
    // first.
    OnTearDown([this] {
      normalBtnSoundAssetRef.Release();
      rewardVideoSoundAssetRef.Release();
      normalBtnSound = {};
      rewardVideoSound = {};
    });
    normalBtnSound = co_await normalBtnSoundAssetRef.AsyncLoad<AudioClip>();
    rewardVideoSound = co_await rewardVideoSoundAssetRef.AsyncLoad<AudioClip>();
  } catch (...) {
    // Undoes just the stages that got far enough to register, then passes the original exception
    // on to the caller.
    TearDown();
    throw;
  }
}

void MiniGame_Spindrel::OnTearDown(std::function<void()> undo) { tearDown.push_back(std::move(undo)); }

void MiniGame_Spindrel::TearDown() {
  while (!tearDown.empty()) {
    // Each entry is taken off the list before it runs, so none can run twice, even if an undo
    // throws or calls TearDown itself. On an empty list the call does nothing, which makes a
    // repeated one harmless.
    const std::function<void()> undo = std::move(tearDown.back());
    tearDown.pop_back();
    undo();
  }
}

Task<> MiniGame_Spindrel::GenerateGamePlay() {
  // Registered before the load, so it is also the last of this method's undos to run: the asset is
  // released after the clone made from it has been destroyed.
  OnTearDown([this] { gamePlayAssetRef.Release(); });
  const auto original = co_await gamePlayAssetRef.AsyncLoad<Ref<Object>>();
  if (!original)
    throw Error("The tower-drop game could not be loaded from its bundle; try again once it has downloaded");
  gamePlayObject = original->Clone();
  OnTearDown([this] {
    if (gamePlayObject) gamePlayObject->Destroy();
    // The descriptor outlives the game: it keeps no hold on what it built.
    gamePlayObject = nullptr;
  });
  // Emptied before the game-play object goes: the floor pools, the sound service and the player's progress.
  VisitServices::Open(*gamePlayObject);
  OnTearDown([] { VisitServices::ClearInstance(); });
  // The visit's services are opened above, before the object is set active.
  gamePlayObject->SetActive(true);
}

void MiniGame_Spindrel::MergeTexts() {
  // The namespace is needed: a plain MergeTexts() here would name this method and call itself
  // without end. The subscriptions it gives are held until teardown clears them.
  hostWatches.Add(spindrel::MergeTexts());
  OnTearDown([this] { hostWatches.Clear(); });
}

Task<> MiniGame_Spindrel::GenerateCanvas() {
  const Ref<Object> canvas = gamePlayObject->Find("Canvas");
  if (!canvas) throw Error("The tower-drop game's template has no Canvas");
  gameCanvas = canvas;
  uiStack = canvas->Get<ui::UIStack>();
  // In place before the panel is pushed, so a push that fails still destroys the canvas's stack
  // and drops the references to it.
  OnTearDown([this] {
    if (uiStack) uiStack->GetObject().Destroy();
    gameCanvas = nullptr;
    uiStack = nullptr;
    spindrel_UIPanel = nullptr;
  });
  const Ref<ui::UIPanel> pushed = co_await uiStack->PushAsync(kPanelName, true);
  spindrel_UIPanel = pushed ? pushed->Get<Spindrel_UIPanel>() : nullptr;
  if (!spindrel_UIPanel) throw Error("The tower-drop game's panel could not be made");
  // The panel's way back to the game: the menu's exit button finds the game through this link and
  // only logs an error without it.
  spindrel_UIPanel->miniGame = this;
}

void MiniGame_Spindrel::GameInit() {
  mainPanel = spindrel_UIPanel->MainPanel;
  OnTearDown([this] { mainPanel = nullptr; });
  PlayerModel::Instance();
  const Ref<AudioSource> source = spindrel_UIPanel->GetObject().GetOrAdd<AudioSource>();
  VisitServices* services = VisitServices::Existing();
  // Thrown inside Init's try block, so everything built so far is undone.
  if (!services) throw InvalidOperation("The tower-drop game's start set no sound service: its visit has not opened");
  services->Locator().AddService<IAudioService>(std::make_shared<SimpleAudioService>(source));
  LogInfo("ServiceLocator.audioService: SimpleAudioService");
  WireClickSounds();
  // Comes after the sound service and the click sounds, because a press kept by the menu can start
  // a mode from inside this call.
  mainPanel->SetGamePlay(gamePlayObject);
  LogInfo("curLevel: {} gamePlay: {}", PlayerModel::Instance()->curLevel.Get(), gamePlayObject->Name());
}

// Beside the buttons' own sounds, which the template leaves silent: a revive button has a sound of its own.
void MiniGame_Spindrel::WireClickSounds() {
  // The clips are read from the fields at each click, not when this is wired. That matters because
  // Init loads them after this point.
  AddClickSounds(*gameCanvas, [this](bool relive) { PlaySound(relive ? rewardVideoSound : normalBtnSound); });
}

// Saving comes before TearDown, which clears the visit's services and the player's progress with
// them. Progress that never loaded is not written, or starting values could replace what is
// stored.
Task<> MiniGame_Spindrel::LeaveGame() {
  LogInfo("MiniGame_Spindrel  ExitGame");
  const std::shared_ptr<PlayerModel> model = PlayerModel::Instance();
  if (model->DateLoaded()) {
    model->Save();
  } else {
    LogWarning("The tower-drop progress had not loaded; nothing is written on leaving");
  }
  TearDown();
  GiveScreenBack().Forget();
  return {};
}

Task<std::string> MiniGame_Spindrel::GameInfo() {
  const std::optional<int> level = co_await Provided<social::IProgress>().Read(social::Level::Spindrel);
  // With no level to read, the base game's text is used; otherwise the number shown goes through
  // PlayableLevel, the same as the menu's labels.
  if (!level) co_return co_await MiniGame::GameInfo();
  co_return std::string(LevelInfo) + std::to_string(PlayableLevel(*level));
}

Task<int> MiniGame_Spindrel::GetData(std::string dataName) {
  // Builds its path with PlayerModel::Node, as SaveData does, so a value saved under a name is
  // read back under the same name.
  co_return social::ToInt(co_await platform::GetValueAsync(PlayerModel::Node(dataName)));
}

Task<> MiniGame_Spindrel::SaveData(std::string dataName, int value) {
  co_await platform::SetValueAsync(PlayerModel::Node(dataName), value);
}

}  // namespace zembrel::spindrel

#pragma once

#include <functional>

#include "engine/audio/audio_clip.h"
#include "engine/scene/component.h"
#include "minigames/spindrel/scope.h"
#include "services/minigames/host_takeover.h"

namespace zembrel::ui {
class UIStack;
}

namespace zembrel::spindrel {

class LevelGamePlay;
class MainPanelController;

// Starts the tower game as a scene of its own, where no host descriptor brings it in: the game's panel on the scene's
// panel stack, one sound service on this object's audio source, click sounds on every button and toggle of the
// canvas, and a new game-play object for the main menu. With no host to do it, it takes the frame rate and the light
// for the game itself, and gives them back, in reverse, when its start fails or it is destroyed, with what the flying
// pieces meet; it leaves the camera alone and releases nothing else. When the application quits, the player's progress
// is written again.
//
// Fields: canvas, normalBtnSound, rewardVideoSound, gamePlayTemplate (the game-play template's LevelGamePlay), uiStack.
class GameMgr : public Component {
 public:
  static void Describe(Fields<GameMgr>& f);

  Task<> Init();
  void AdInit() {}
  const Ref<Object>& GamePlayObject() const { return gamePlay; }

 private:
  Task<> Start();
  void OnFirstFrame() override { Init().Forget(); }
  void OnDestroy() override { GiveBack(); }
  void GiveBack();
  void OnQuit() override;
  void OnPlayNormalBtnSoundEffect();
  void OnToggleValueChanged(bool) { OnPlayNormalBtnSoundEffect(); }
  void OnReliveBtnSoundEffect();

  Ref<Object> canvas;
  AudioClip normalBtnSound;
  AudioClip rewardVideoSound;
  Ref<MainPanelController> mainPanel;
  Ref<LevelGamePlay> gamePlayTemplate;
  Ref<ui::UIStack> uiStack;
  Ref<Object> gamePlay;
  Subscription texts;
  services::HostTakeover takeover;
  std::function<void()> giveLayersBack;
};

}  // namespace zembrel::spindrel

#pragma once

#include <functional>
#include <memory>

#include "engine/canvas/pages_ahead.h"
#include "minigames/droviq/events.h"
#include "minigames/kit/text_asset_dictionary.h"

namespace zembrel::ui {
class UIStack;
}

namespace zembrel::minigames::droviq {

class GameDataManager_Droviq;
class Droviq_GamePlayerManager;
class GameZoneManager;
class LevelManager_Droviq;
class MiniGame_Droviq;
class NavigationView;
class PlayerDBCache_Droviq;
class Timer;

// The game's texts: one JSON file a language in the bundle.
class Droviq_LocalizationDictionary : public TextAssetDictionary {};

// Starts the game inside the gameplay object: texts, services, the player's records, then the home panel. It keeps
// lives, streaks and level in step with the game states, and opens the result panels through `NavigationView`.
class DroviqGameManager : public Component {
 public:
  static void Describe(Fields<DroviqGameManager>& f);

  Task<> Init();
  // "Droviq_HomePanel", the panel below hidden.
  void PushHomePanel();
  // Leaves the game through its descriptor; the home screen's exit button.
  void ExitGame();
  // Shows an interstitial, whatever the pacing says, and runs `shown` if one ran to its end. Completes in every case.
  Task<> TryShowAd(std::function<void()> shown);
  // The music and effect volumes from the game's settings.
  void AudioSet();
  // The home panel's object once it has been pushed.
  Ref<Object> homePanelObject;
  Ref<Droviq_LocalizationDictionary> ld;
  Ref<Droviq_LocalizationDictionary> blockLd;

  // Raised once the game's own texts are in a language chosen during the visit.
  Observable<> TextsChanged() const { return textsChanged; }

  bool IsInit() const { return isInit; }
  // Saves the local records and ends every subscription; the descriptor's exit calls it before the locator goes.
  void Shutdown();

 private:
  class GameStateController;

  void OnCreate() override;
  void OnUpdate() override;
  void OnFixedStep() override;
  void OnDestroy() override;
  // The in-level canvases draw through the game camera, the frost's through the effect camera.
  void WireCanvases();
  void Register();
  void Clear();
  // Over the entry's loading screen, which goes once the home has opened.
  static Task<> PushHome(Ref<DroviqGameManager> self, Ref<ui::UIStack> stack, bool overLoading);
  // Loads the game's texts again in the language that the player has just chosen.
  static Task<> FollowLanguage(Ref<DroviqGameManager> self);

  Ref<Object> _gamePlayObject;
  // The visit's services, held from `Init` until `Clear`.
  std::shared_ptr<GameDataManager_Droviq> _gameDataManager;
  std::shared_ptr<Timer> _timer;
  std::shared_ptr<NavigationView> _navigationView;
  std::shared_ptr<LevelManager_Droviq> _levelManager;
  std::shared_ptr<PlayerDBCache_Droviq> _playerCache;
  std::shared_ptr<GameStateController> _gameStateController;
  Subject<> textsChanged;
  bool isInit = false;
  bool shutDown = false;
  bool devKeys = false;
};

// Opens the panels of the game states, and switches between the home panel and the in-level panel. As a level starts,
// it reads the pictures that play first shows amid the picks, and makes the letters of the won level's panel.
class NavigationView {
 public:
  void Init(Ref<Object> gamePlay);
  void Register();
  void Remove();
  void Clear() { Remove(); }
  void OnTimeUp(const std::string& panelName);

  Ref<ui::UIStack> gamePlayUIStack() const { return _gamePlayUIStack; }
  Ref<Object> runtimeGamePanel() const { return _runtimeGamePanel; }
  const PagesAhead& ReadingAhead() const { return picturesAhead; }

 private:
  void OnGameStateChanged(const OnGameStateChangedEvemt& event);
  void Push(const std::string& panelName);
  // Holds the pictures until the player leaves the level: the frames that first show them then only copy them to the
  // graphics driver.
  void PrepareWhatPicksShow();

  std::shared_ptr<IEventBus> _eventBus;
  Ref<ui::UIStack> _uiStack;
  Ref<ui::UIStack> _gamePlayUIStack;
  Ref<Object> _runtimeGamePanel;
  PagesAhead picturesAhead;
};

}  // namespace zembrel::minigames::droviq

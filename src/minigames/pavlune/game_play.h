#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/async/observable.h"
#include "engine/view/camera.h"
#include "minigames/pavlune/catalogues.h"
#include "minigames/pavlune/city_rules.h"
#include "minigames/pavlune/level_items.h"
#include "minigames/pavlune/panel_links.h"
#include "minigames/pavlune/panel_watch.h"
#include "services/localization/localization_dictionary.h"
#include "ui/ui_panel.h"
#include "ui/ui_stack.h"

namespace zembrel::pavlune {

class DownloadLevel_Pavlune;
class LevelAssetContainerPavlune;
class MapClickDetection;
class MiniGame_Pavlune;

// The object layers that the two cameras see: the map's, and the interface's (where picked items fly).
inline constexpr int kMapLayer = 0;
inline constexpr int kUiLayer = 5;

// How hard the level plays; it picks the colour theme of the panel, the slot bar and every pop-up.
enum class E_GamePlayDifficulty { Easy = 0, Normal = 1, Hard = 2, ExtremeHard = 3 };

// Authored Normal, Hard and VeryHard play as Normal, Hard and ExtremeHard; anything else as Easy.
E_GamePlayDifficulty GetGamePlayDifficulty(Difficulty difficulty);
// "Blue", "Grey", "Red", "Purple"; "" for a value outside the four.
std::string ThemeName(E_GamePlayDifficulty difficulty);

// The city level, from which level comes next to its ending: it starts the level, counts its time down, sends a tapped
// item on its road to the slot bar, runs the boosters and opens the endings. What it decides with is kept apart: the
// rules as plain values (`city_rules.h`), the goal counting (`ItemBook`), the player's place in the level list
// (`level_progress.h`), the mapping of a level's items (`LevelItemMapper`), the compass (`CompassNeedle`) and the
// panels that hold the level (`PanelWatch`). One per entry into the game, on the gameplay template; found through the
// game's locator.
class GamePlay_Pavlune : public Component {
 public:
  static constexpr int kWrapLevelIndex = 100;
  static constexpr int kExtraTimeSeconds = 60;
  static constexpr int kLightningGroups = 3;
  static constexpr float kFreezeSeconds = 10;
  static constexpr float kMapCameraSize = 30;

  static void Describe(Fields<GamePlay_Pavlune>& f);

  // Set-up at entry: the host's services, the alias table, the dictionaries and the first level's template.
  void Init(Ref<MiniGame_Pavlune> pavlune);
  // Pushes the home panel and keeps it.
  Task<> ShowBoosterSelectPanel();
  Task<> LanguageSet();
  Task<> PreloadLevel();
  // The template of the level at the stored real level, after skipping unnamed entries (at most one pass over the
  // list) and wrapping past its end to entry 100; null when there is none or it cannot be loaded.
  Task<Ref<Object>> LoadLevel();
  void InitPavluneGamePlayCamera();

  // Upkeep that play itself never calls, for tests and tools. One level on, as a win moves the player, without the
  // streak.
  Task<> UpdateLevel();
  // The loader as it once was: where the next level's template does not load, it moves both counters on past that
  // entry and tries the next, at most once round what it walks: to the end of the list, and past it the loop from
  // entry 100 on.
  Task<Ref<Object>> LoadLevel_Old();
  // Load every template of the level list, or of the part that play goes round once past its end (entry 100 on), in
  // list order; each gives the entries that did not load, each logged: the name, or "#index" for an unnamed entry.
  Task<std::vector<std::string>> LevelLoadTest();
  Task<std::vector<std::string>> LevelCircleTest();

  // Starts the level of the preloaded template, waiting for it if need be.
  Task<> StartGame();
  void Pause();
  void Resume();
  void SetButtonCanClicked(bool canClick);
  // A tapped item (or a magnet's pull) on its way to the slot bar.
  void OnItemClicked(Ref<ClickableItem_Pavlune> item);
  // The slot bar's booking of an item it takes.
  void PickItem(Ref<ClickableItem_Pavlune> item);
  void OutOfSlots();
  void TimeUp();
  void Victory();
  void UndoAllItems();
  void ExtraTime(int seconds);
  void QuitGame();
  void ClearGame();
  void Restart();
  // Whether taking this item would pick the level's last goal item.
  bool IsWinningPick(const ClickableItem_Pavlune& item) const;
  // The panels on the city stack, bottom first; a panel counts from the start of its push to the start of its pop.
  const std::vector<Ref<ui::UIPanel>>& OpenPanels() const { return panels.List(); }

  // The boosters. Each in-level one takes one from its stock when it runs.
  void Magnet();
  void Undo();
  void Compass();
  // Whether a freeze started is `IsFreezing()` afterwards.
  void Freeze();
  Task<> Lightning(int groupCount);
  void LightningCertainItem(Ref<ClickableItem_Pavlune> clickableItem);
  void OnCompassItemClicked();
  void ClearCompass();

  // A sound of the city's catalogue, through the host's effects.
  void PlaySfxByName(const std::string& name) const { PlaySfx(name); }
  // Rotating sound names: each read gives the next.
  std::string selectSFXName();
  std::string mergeSFXName();
  std::string goalCollectedSFXName();
  std::string increaseTimeSFXName();

  Ref<MiniGame_Pavlune> Pavlune() const { return _pavlune; }
  Ref<ItemAliasManager> GetItemAliasManager() const { return itemAliasManager; }
  Ref<ui::UIPanel> HomePanel() const { return homePanel; }
  void SetHomePanel(Ref<ui::UIPanel> panel) { homePanel = panel; }
  // The game panel registers itself when it enters.
  void SetGamePanel(Ref<ui::UIPanel> panel, IGamePanel* link);
  Ref<ui::UIPanel> GamePanelObject() const { return gamePanel; }
  // Null while no game panel is shown.
  IGamePanel* GamePanel() const { return gamePanel ? gamePanelLink.Get() : nullptr; }
  IGoalsBar* GoalsBar() const;
  const std::vector<std::string>& TextMaterials() const { return textMaterials; }
  // Plays this template at the next start, in place of the one the level list names.
  void UsePreloadedLevel(Ref<Object> levelTemplate) {
    preloadLevelObject = levelTemplate;
    preloadedAt.reset();
  }
  // Whether a level's template is loaded for the next start.
  bool HasPreloadedLevel() const { return static_cast<bool>(preloadLevelObject); }
  Ref<Object> PreloadedLevel() const { return preloadLevelObject; }
  Ref<Object> LevelObject() const { return _levelObject; }
  // The running level's drag and tap area, which spans its map.
  Ref<MapClickDetection> MapClickArea() const { return mapClickDetection; }
  Ref<ui::UIStack> Stack() const { return _uiStack; }
  Ref<services::LocalizationDictionary> Dictionary() const { return ld; }
  bool IsFreezing() const { return boosterClock.Freezing(); }
  // From the winning pick until the next start.
  bool LevelWon() const { return levelWon; }
  bool IsCompassing() const { return compass.Pointing(); }
  float RemainSkillCD() const { return boosterClock.Cooldown(); }
  const ItemRegistry& BoardItems() const { return book.board; }
  const ItemRegistry& GoalItems() const { return book.goals; }
  const std::vector<Ref<ClickableItem_Pavlune>>& UndoStack() const { return book.picked; }

  // Set by the template.
  std::string flowerAnimation;
  Ref<ItemAliasManager> itemAliasManager;
  Ref<Map_MorvaneEditor> _map;
  Ref<Camera> pavluneCamera;
  Ref<Camera> pavluneCanvasCamera;
  Ref<Object> canvas;
  Ref<Component> goalsBar;
  Ref<Object> compassNeedle;
  Ref<Object> levelContainer;
  std::vector<std::string> textMaterials;
  int eventItemCount = 0;

  // The level being played.
  bool turnOnGrassEffect = false;
  bool lightningUsed = false;
  bool extraTimeUsed = false;
  E_GamePlayDifficulty gamePlayDifficulty = E_GamePlayDifficulty::Normal;
  bool isPaused = false;
  Property<int> remainTime{60};
  int levelTime = 0;
  // x lowers the map's upper drag border, y raises its lower one.
  Vec2 mapTopOffset{0};
  int startGameTimes = 0;
  Vec3 gameCameraPos{0};

 private:
  void OnUpdate() override;
  void OnDestroy() override;

  Task<> Countdown(CancellationToken token);
  void StartCountdown();
  Task<> VictorySequence();
  // The template of the level to play next, and the levels won that it was chosen at.
  struct ChosenLevel {
    Ref<Object> level;
    std::optional<int> won;
  };
  Task<ChosenLevel> ChooseLevel();
  void KeepPreloaded(ChosenLevel chosen);
  Task<std::vector<std::string>> LoadEveryLevelFrom(int first);
  Task<> QuitSequence();
  Task<> RestartSequence();
  void PlaySfx(const std::string& name) const;
  Task<> PickTargetItem(std::string key, int count);
  Task<> PickBoardItem(std::string key, int count);
  Task<> PickItems(std::vector<Ref<ClickableItem_Pavlune>> items);
  // The item that a tap on this one sends: the next of its group's collection order, else itself; none while that next
  // one is flying back from the bar to the map.
  Ref<ClickableItem_Pavlune> InCollectOrder(Ref<ClickableItem_Pavlune> item) const;
  // Drops entries of destroyed items from the top of the undo stack.
  void DropAbsentFromUndoTop();

  Ref<MiniGame_Pavlune> _pavlune;
  Ref<DownloadLevel_Pavlune> downloadLevel_Pavlune;
  Ref<ui::UIPanel> homePanel;
  Ref<ui::UIPanel> gamePanel;
  Ref<IGamePanel> gamePanelLink;
  Ref<TemplateCenter_Pavlune> _templateCenter;
  Ref<AudioCenter_Pavlune> _audioCenter;
  Ref<LevelAssetContainerPavlune> _levelAssetAssetContainer;
  Ref<ui::UIStack> _uiStack;
  Ref<services::LocalizationDictionary> ld;
  Ref<Object> preloadLevelObject;
  // The levels won that the preloaded level was chosen at; none for one that no choice gave.
  std::optional<int> preloadedAt;
  Ref<Object> _levelObject;
  Ref<MapClickDetection> mapClickDetection;
  PanelWatch panels;
  Task<> quitting;
  // The last goal item was picked: no time-up or out-of-slots offer opens any more.
  bool levelWon = false;

  std::optional<CancellationSource> _cts;
  // The countdown's own, so that a new start takes the place of a loop still waiting out its second.
  std::optional<CancellationSource> countdownCts;
  // The shared booster cooldown and the freeze.
  BoosterClock boosterClock;
  CompassNeedle compass;

  // The board and goal registries, and the undo stack of picked items.
  ItemBook<Ref<ClickableItem_Pavlune>> book;

  SoundCycle selectSounds{"gameplay_item_select_0", 4};
  SoundCycle mergeSounds{"gameplay_item_merge_0", 4};
  SoundCycle goalCollectedSounds{"ui_goal_collect_0", 2};
};

}  // namespace zembrel::pavlune

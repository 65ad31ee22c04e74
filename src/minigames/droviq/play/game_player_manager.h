#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "minigames/droviq/events.h"
#include "minigames/droviq/levels/level_manager.h"
#include "minigames/droviq/play/boosters.h"
#include "minigames/droviq/play/field_level.h"
#include "minigames/droviq/play/level_builder.h"
#include "minigames/droviq/play/pick_rule.h"
#include "minigames/droviq/play/sound_names.h"

namespace zembrel::minigames::droviq {

class ClickableInGameItem;
class DroviqGamePlayConfig;
class GamePlayItemContainers;
class IBottomBar;
class IGoalsBar;
class IRuntimeGamePlayPanel;
class ITopBar;
class MiniGame_Droviq;
class Timer;

// The play field: the entry point of a level's life, from its start or restart to its victory, time-up or
// out-of-space, and of the operations that the screens and the slot bar call. It owns the running level
// (`FieldLevel`) and hands the work to one collaborator a job: the builder lays a level out, the pick rule turns
// touches into picks and counts them, and the boosters act on the pile.
class Droviq_GamePlayerManager : public Component {
 public:
  static void Describe(Fields<Droviq_GamePlayerManager>& f);

  static constexpr int kSlots = 7;

  void Init(Ref<Object> gamePlay);
  void Register();

  // Builds the running level again: the try-again of the failed panel, and the lives panels after a refill.
  void RestartGame();
  // Removes the level.
  void Clear();

  // In-level boosters. Each is refused during the shared cooldown, and spends one of its stock when it acts.
  void OnMagnetActivate() { boosters.Magnet(); }
  void OnReturnActivate() { boosters.Undo(); }
  void OnBlowActivate() { boosters.Shuffle(); }
  void OnFreezeActivate() { boosters.Freeze(); }
  // Every item of the bar back onto the field: the out-of-space offers.
  void ReturnAllItem() { boosters.ReturnAll(); }
  // Seconds more for the level.
  void AddExtraTime(float seconds) { boosters.AddExtraTime(seconds); }
  // Strikes that many groups of items off the field.
  Task<> Lightning(int groups) { return boosters.Lightning(groups); }

  // Counts an item that enters the bar.
  void AddItemIntoList(Ref<ClickableInGameItem> item) { picking.Count(item); }
  // Whether counting this pick would collect the last goal.
  bool CompletesLevel(const ClickableInGameItem& item) const;
  // The level is won: its items go out of reach, the bars lock, and `Victory` follows 1.2 s later unless the level is
  // cleared first.
  Task<> SetGameVictory();
  void OnOutOfSpace();
  void OnTimeUp();

  // Cycling sound names: each read gives the next.
  std::string selectSFXName() { return sounds.Select(); }
  std::string mergeSFXName() { return sounds.Merge(); }
  std::string goalCollectedSFXName() { return sounds.GoalCollected(); }

  // Goal items still to collect, by item id; the level is won when it is empty.
  const std::map<std::string, int>& GoalDic() const { return level.counts.goals; }
  const std::map<std::string, int>& BoardDic() const { return level.counts.board; }
  // Every item of the level that still exists, on the field or in the bar.
  const std::vector<Ref<ClickableInGameItem>>& AllObjList() const { return level.items; }
  // The time-up check is armed.
  bool _countingDown = false;
  // When not -1, every start and restart builds this level.
  int testLevelIndex = -1;
  float defaultScale = 1.55f;
  // The level in play; null between levels.
  const std::shared_ptr<LevelInfo_Droviq>& CurrentLevel() const { return level.info; }
  float RemainingSkillCooldown() const { return boosters.RemainingCooldown(); }
  bool IsFreezing() const { return level.freezing; }

  FieldLevel& Level() { return level; }
  PickRule& Picking() { return picking; }
  FieldWalls Walls() const;
  Ref<Object> ThunderSparkVFX() const { return thunderSparkVFX; }
  Ref<Object> ExtraTimeVFX() const { return extraTimeVFX; }

  IRuntimeGamePlayPanel* GamePanel();
  ITopBar* GamePanelTopBar();
  IBottomBar* GamePanelBottomBar();
  IGoalsBar* GoalsBar();
  GamePlayItemContainers* Containers();

  // The level clock, the play config, the levels and the game data belong to the game's locator, which an exit empties
  // before this object has gone: they are looked up at each use, and null from the exit on.
  static Timer* LevelTimer();
  static DroviqGamePlayConfig* GamePlayConfig();
  static LevelManager_Droviq* Levels();
  static GameDataManager_Droviq* GameDataManager();
  // The floor of the play zone, 0 without a play config.
  static float FloorY();
  // The bus of the visit that this field registered in, while that visit lasts; null before `Register` and once the
  // exit has let the visit go, whatever bus a later visit has.
  IEventBus* Bus() const;

  Ref<MiniGame_Droviq> MiniGame;

 private:
  void OnFixedStep() override;
  void OnDestroy() override;

  void StartGame(const OnGameStateChangedEvemt& event);
  Task<> StartLevel();
  Task<> InitializeLevel(int levelIndex);
  Task<> DropIn(CancellationToken token);
  Task<> RestartLevel(int levelIndex);

  float colliderThickness = 1;
  float colliderHeight = 20;
  Ref<BoxCollider> collider1, collider2, collider3, collider4;
  Ref<Object> thunderSparkVFX;
  Ref<Object> extraTimeVFX;
  Ref<Object> gameplayMask;
  Ref<Object> gameplayMaskOfPlayAnimation;

  FieldLevel level;
  LevelBuilder builder{*this};
  PickRule picking{*this};
  FieldBoosters boosters{*this};
  CyclingSounds sounds;
  bool devKeys = false;
  // The objects of the game panel and its bars, each found once by type and again once destroyed.
  struct Hud {
    Ref<Object> topBar, bottomBar, goalsBar, panel;
  } hud;

  // The visit whose bus this field listens on (`CurrentVisit`), 0 before it registers.
  std::uint64_t registeredVisit = 0;
};

}  // namespace zembrel::minigames::droviq

#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/async/cancellation.h"
#include "engine/scene/component.h"
#include "minigames/droviq/events.h"
#include "minigames/droviq/levels/level_manager.h"
#include "minigames/droviq/play/goal_count.h"

namespace zembrel {
class BoxCollider;
class RigidBody;
}  // namespace zembrel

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

// The play field: builds each level's pile, turns touches into picks, counts goals, runs the boosters and ends the
// level in victory, time-up or out-of-space.
class Droviq_GamePlayerManager : public Component {
 public:
  static void Describe(Fields<Droviq_GamePlayerManager>& f);

  static constexpr int kSlots = 7;
  static constexpr float kSkillCooldown = 1.2f;

  void Init(Ref<Object> gamePlay);
  void Register();

  // Builds the running level again: the try-again of the failed panel, and the lives panels after a refill.
  void RestartGame();
  // Removes the level.
  void Clear();

  // In-level boosters. Each is refused during the shared cooldown, and spends one of its stock when it acts.
  void OnMagnetActivate();
  void OnReturnActivate();
  void OnBlowActivate();
  void OnFreezeActivate();
  // Every item of the bar back onto the field: the out-of-space offers.
  void ReturnAllItem();
  // Seconds more for the level.
  void AddExtraTime(float seconds);
  // Strikes that many groups of items off the field.
  Task<> Lightning(int groups);

  // Called by the slot bar.
  void AddItemIntoList(Ref<ClickableInGameItem> item);
  // Whether counting this pick would collect the last goal.
  bool CompletesLevel(const ClickableInGameItem& item) const;
  void OnOutOfSpace();
  void OnTimeUp();

  // Cycling sound names: each read gives the next.
  std::string selectSFXName();
  std::string mergeSFXName();
  std::string goalCollectedSFXName();

  // Goal items still to collect, by item id; the level is won when it is empty.
  const std::map<std::string, int>& GoalDic() const { return goalCount.goals; }
  const std::map<std::string, int>& BoardDic() const { return goalCount.board; }
  // Every item of the level that still exists, on the field or in the bar.
  const std::vector<Ref<ClickableInGameItem>>& AllObjList() const { return allObjList; }
  // The time-up check is armed.
  bool _countingDown = false;
  // When not -1, every start and restart builds this level.
  int testLevelIndex = -1;
  float defaultScale = 1.55f;
  // The level in play; null between levels.
  const std::shared_ptr<LevelInfo_Droviq>& CurrentLevel() const { return _levelInfo; }
  float RemainingSkillCooldown() const { return _remainSkillCD; }
  bool IsFreezing() const { return _isFreezing; }

  IRuntimeGamePlayPanel* GamePanel();
  ITopBar* GamePanelTopBar();
  IBottomBar* GamePanelBottomBar();
  IGoalsBar* GoalsBar();
  GamePlayItemContainers* Containers();

  Ref<MiniGame_Droviq> MiniGame;

 private:
  friend class ClickableInGameItem;

  void OnFixedStep() override;
  void OnDestroy() override;

  void StartGame(const OnGameStateChangedEvemt& event);
  void OnTouchObject(const OnTouchObjectEvent& event);
  void OnTouchedObject(const OnTouchedObjectEvent& event);
  Task<> StartLevel();
  void PrepareAnimalKey(int storedLevel);
  void InitializeSurrounding();
  Task<> InitializeLevel(int levelIndex);
  Task<> DropIn(CancellationToken token);
  Task<> SetGameVictory();
  void ClearSelection();
  void DropSelection();
  void SetAllClickable(bool value);
  Ref<ClickableInGameItem> Spawn(const Ref<ClickableInGameItem>& model, const std::string& name);
  void ReturnToField(Ref<ClickableInGameItem> item, float topHeight);
  Task<> FinishReturn(Ref<ClickableInGameItem> item, CancellationToken token);
  Task<> PullItems(std::vector<Ref<ClickableInGameItem>> targets);
  Task<> BlowAll(std::vector<Ref<ClickableInGameItem>> items, CancellationToken token);
  Task<> EndFreeze(CancellationToken token);
  Task<> RestartLevel(int levelIndex);
  std::vector<Ref<ClickableInGameItem>> GetLightningTargetItem(const std::string& id, int n);
  void Forget(ClickableInGameItem& item);
  CancellationToken LevelToken() const;
  // The level clock, the play config, the levels and the game data belong to the game's locator, which an exit empties
  // before this object has gone: they are looked up at each use, and null from the exit on.
  static Timer* LevelTimer();
  static DroviqGamePlayConfig* GamePlayConfig();
  static LevelManager_Droviq* Levels();
  static GameDataManager_Droviq* GameDataManager();
  // The floor of the play zone, 0 without a play config.
  static float FloorY();
  // The bus that this field listens on, while the game still has it; it is only compared once the exit has let it go.
  IEventBus* Bus() const;

  float colliderThickness = 1;
  float colliderHeight = 20;
  Ref<BoxCollider> collider1, collider2, collider3, collider4;
  Ref<Object> thunderSparkVFX;
  Ref<Object> extraTimeVFX;
  Ref<Object> gameplayMask;
  Ref<Object> gameplayMaskOfPlayAnimation;

  std::string movingAnimal_1, movingAnimal_2, movingAnimal_3;
  int _selectSFXIndex = 1, _mergeSFXIndex = 1, _goalCollectedSFXIndex = 1;
  std::vector<Ref<ClickableInGameItem>> allObjList;
  std::vector<Ref<ClickableInGameItem>> _itemAddedList;
  std::vector<Ref<Object>> preLightningObj;
  float _remainSkillCD = 0;
  std::optional<CancellationSource> _cancellationTokenSource;
  bool _isFreezing = false;
  bool _isWon = false;
  Ref<ClickableInGameItem> _currentSelectedObj;
  std::shared_ptr<LevelInfo_Droviq> _levelInfo;
  GoalCount goalCount;
  int levelSerial = 0;
  bool devKeys = false;

  IEventBus* registeredBus = nullptr;
};

}  // namespace zembrel::minigames::droviq

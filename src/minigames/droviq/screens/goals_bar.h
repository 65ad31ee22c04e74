#pragma once

#include <string>
#include <vector>

#include "engine/assets/sprite.h"
#include "engine/canvas/pages_ahead.h"
#include "minigames/droviq/events.h"
#include "minigames/droviq/play/hud.h"
#include "ui/ui_panel.h"

namespace zembrel {
class CanvasGroup;
class Image;
class LayoutGroup;
class Text;
}  // namespace zembrel

namespace zembrel::minigames::droviq {

// One goal card: the item and how many are still wanted. It flies in face down, turns over, and counts down.
//
// Fields: cardSprite, cardBackSprite, cardForeSprite, icon, count, checkMark.
class GoalObject : public Component {
 public:
  static void Describe(Fields<GoalObject>& f);

  void Init(const std::string& name, int count);
  void FlyIn(Vec3 target);
  Task<> TurnOver();
  void UpdateCount(int value);
  // The item's picture, which shows once the card has turned over.
  Sprite IconSprite() const;
  // Shrinks away, then runs `action`.
  void Accomplish(std::function<void()> action);

  const std::string& ID() const { return _id; }

 private:
  Task<> ShowCheck();

  std::string _id;
  Ref<Image> cardSprite;
  Sprite cardBackSprite;
  Sprite cardForeSprite;
  Ref<Image> icon;
  Ref<Text> count;
  Ref<Image> checkMark;
};

// The row of goal cards in the top bar. It builds the cards a second after a level is laid out, counts them down as
// goal items reach the slot bar, and closes the gap that a finished goal leaves. The items' pictures are read as the
// cards are built, while they fly in face down, so that the frame that turns them over, amid the pile's fall, does not
// read the pages itself.
//
// Fields: group (where cards are made), goalObjectTemplate, goalsBarAnchor (its x is the first card's), layoutGroup.
class GoalsBar : public Component, public IGoalsBar {
 public:
  static void Describe(Fields<GoalsBar>& f);

  void Init();
  void Clear();
  void UpdateGoalCount(const std::string& goalId, int count);
  void UpdateAllGoals() override;
  void UpdateAllGoalsItemPosition(std::function<void()> action);
  void ClearGoals();

  const std::vector<Ref<GoalObject>>& GoalList() const { return goalList; }
  const PagesAhead& ReadingAhead() const { return iconPages; }

 private:
  void GenerateGoals(const OnInGameObjectGenerateCompleted& event);
  void OnGoalItemClick(const OnGoalItemClickEvent& event);
  Task<> BuildCards(CancellationToken token);
  void SetLayoutEnabled(bool value);
  Vec3 CardPosition(int index) const;
  std::vector<Sprite> IconSprites() const;

  std::vector<Ref<GoalObject>> goalList;
  Ref<Object> group;
  Ref<GoalObject> goalObjectTemplate;
  Ref<Object> goalsBarAnchor;
  Ref<LayoutGroup> layoutGroup;
  std::optional<CancellationSource> building;
  PagesAhead iconPages;
};

// Frost over the screen while the freeze booster holds the clock: it fades in over 2 s on `Freeze` and out on
// `Defreeze` or the next `Start`; a level's end hides it at once.
//
// Fields: _canvasGroup, uiSnow.
class FreezeEffectController : public Component {
 public:
  static void Describe(Fields<FreezeEffectController>& f);

  void Init();
  float Alpha() const { return alpha; }
  bool IsFreezing() const { return isFreezing; }
  bool IsDefreezing() const { return isDefreezing; }

 private:
  void OnUpdate() override;
  void OnDestroy() override;
  void ActivateFreezeEffect(const OnGameStateChangedEvemt& event);
  void Show(float value);

  Ref<CanvasGroup> _canvasGroup;
  Ref<Object> uiSnow;
  float alpha = 0;
  bool isFreezing = false;
  bool isDefreezing = false;
  bool registered = false;
};

// The panel that holds the frost. Field: freezeEffect.
class GamePlayEffectPanel : public ui::UIPanel {
 public:
  static void Describe(Fields<GamePlayEffectPanel>& f);

 protected:
  Task<> OnEnter(CancellationToken token) override;
  Task<> OnExit(CancellationToken token) override;

 private:
  Ref<FreezeEffectController> freezeEffect;
};

// Keeps its object behind its siblings: first among them each time it is switched on.
class BackgroundMask : public Component {
 public:
  static void Describe(Fields<BackgroundMask>& f) {}

 private:
  void OnEnable() override;
};

}  // namespace zembrel::minigames::droviq

#pragma once

#include "engine/assets/sprite.h"
#include "minigames/pavlune/panel_links.h"
#include "minigames/pavlune/screens/city_panels.h"

namespace zembrel {
class BoxCollider2D;
class Image;
class SpriteRenderer;
class Text;
class WorldText;
}  // namespace zembrel

namespace zembrel::pavlune {

class GoalsBar_Pavlune;
class GoalsBar_Pavlune_GO;

// The layer of what the city's interface camera draws.
inline constexpr int kCityUiLayer = 5;
inline constexpr int kDefaultLayer = 0;

// Where the cards of a bar stand: the first at 0.5 of a card's width, the others a step apart. The world bar's step
// grows with its cards' scale.
Vec2 PanelCardPlace(int index, float cardWidth);
Vec3 WorldCardPlace(int index, float itemScale);
// The scale that fits a picture whose polygon spans `pointsLow` to `pointsHigh` into a box of `boxSize`.
float FitDivisor(Vec2 pointsLow, Vec2 pointsHigh, Vec2 boxSize);

// A card of the world-space goals bar: it shows a copy of the goal item fitted into its box, and the count left.
class GoalItem_Pavlune_GO : public Component {
 public:
  static void Describe(Fields<GoalItem_Pavlune_GO>& f);

  Task<> Init(std::string goalId, int count, Ref<GoalsBar_Pavlune_GO> bar, Ref<ClickableItem_Pavlune> item);
  void MoveToTargetPosition(Vec3 position, std::function<void()> onArrival);
  Task<> TurnOver();
  void OnGoalItemClicked();
  void OnGoalItemUndo();
  const std::string& Id() const { return id; }
  int Count() const { return _count; }

 private:
  Task<> SetTargetIcon();
  void UpdateCount();
  Task<> DoScaleAni();
  Task<> Accomplish();

  Ref<BoxCollider2D> boundingBox;
  Ref<SpriteRenderer> cardSprite;
  Ref<SpriteRenderer> countAreaImage;
  Sprite cardBackSprite;
  Sprite cardForeSprite;
  Ref<WorldText> countText;
  int _count = 0;
  Ref<GoalsBar_Pavlune_GO> _goalsBar;
  Ref<ClickableItem_Pavlune> _item;
  Ref<Object> icon;
  Vec3 initSize{1};
  bool isScaleAnimationRunning = false;
  std::string id;
};

// The goal cards over the map that the play engine drives.
class GoalsBar_Pavlune_GO : public Component, public IGoalsBar {
 public:
  static void Describe(Fields<GoalsBar_Pavlune_GO>& f);

  Task<> Init(ItemLists goalDic) override;
  void OnGoalItemClicked(const std::string& id) override;
  void OnGoalItemUndo(const std::string& id) override;
  void Clear() override;
  void RemoveGoalItem(const std::string& id);
  void SortGaolItems();
  Task<> SortGoalItemsAsync();
  void CalculateGoalItemScale();
  const std::vector<Ref<GoalItem_Pavlune_GO>>& GoalItems() const { return goalItems; }

 private:
  Ref<GoalItem_Pavlune_GO> Find(const std::string& id) const;
  // Stands the bar where the game panel's anchor is; a new shape of the window moves the anchor, and the cards follow.
  void FollowAnchor();
  void OnLateUpdate() override;

  Ref<GoalItem_Pavlune_GO> cardTemplate;
  std::vector<Ref<GoalItem_Pavlune_GO>> goalItems;
  float itemScale = 1;
};

// A card of the goals bar inside the game panel.
class GoalItem_Pavlune : public Component {
 public:
  static void Describe(Fields<GoalItem_Pavlune>& f);

  Task<> Init(std::string goalId, int count, Ref<GoalsBar_Pavlune> bar);
  void MoveToTargetPosition(Vec2 position, std::function<void()> onArrival);
  Task<> TurnOver();
  void OnGoalItemClicked();
  void OnGoalItemUndo();
  const std::string& Id() const { return id; }

 private:
  void UpdateCount();
  Task<> Accomplish();

  Ref<Image> cardSprite;
  Ref<Image> icon;
  Ref<Image> countAreaImage;
  Sprite cardBackSprite;
  Sprite cardForeSprite;
  Ref<Text> countText;
  Vec3 countTextSize{1};
  int _count = 0;
  Ref<GoalsBar_Pavlune> _goalsBar;
  std::string id;
};

class GoalsBar_Pavlune : public Component {
 public:
  static void Describe(Fields<GoalsBar_Pavlune>& f);

  Task<> Init(ItemLists goalDic);
  void OnGoalItemClicked(const std::string& id);
  void OnGoalItemUndo(const std::string& id);
  void RemoveGoalItem(const std::string& id);
  void SortGaolItems();
  Task<> SortGoalItemsAsync();

 private:
  Ref<GoalItem_Pavlune> Find(const std::string& id) const;

  Ref<GoalItem_Pavlune> cardTemplate;
  std::vector<Ref<GoalItem_Pavlune>> goalItems;
};

}  // namespace zembrel::pavlune

/*
 * Shows a level's goals as a row of cards that count down as items are collected, in two forms:
 * one in the world, beside the game panel's anchor, and one laid out inside the panel. A bar's
 * Init clones one card for each goal, waits for its picture, then deals the cards out from the
 * left, and each turns face up on arrival. Collects and undos reach a card by goal id and change
 * its count. At zero the card shrinks, then asks its bar to remove it and close the gap. The bar
 * owns the list of cards, and a card's place follows from its index there.
 */
#include "minigames/pavlune/screens/goals_bar.h"
#include "minigames/pavlune/quote_helper.h"

#include <fmt/format.h>

#include "engine/async/wait.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/physics/collider_2d.h"
#include "engine/scene/layers.h"
#include "engine/scene/object_tweens.h"
#include "engine/sprites/skeleton_animation.h"
#include "engine/sprites/world_sprite.h"
#include "engine/sprites/world_text.h"
#include "minigames/pavlune/map_items.h"
#include "minigames/pavlune/screens/game_panel.h"
#include "minigames/pavlune/skeletal_hit_areas.h"

namespace zembrel::pavlune {

ZEMBREL_COMPONENT(GoalItem_Pavlune_GO);
ZEMBREL_COMPONENT(GoalsBar_Pavlune_GO);
ZEMBREL_COMPONENT(GoalItem_Pavlune);
ZEMBREL_COMPONENT(GoalsBar_Pavlune);

namespace {

constexpr float kCardStep = 1.7f;
// The distance between the panel's top and bottom anchors at which world cards keep scale 1.
constexpr float kAreaHeight = 1.69f;
constexpr Vec3 kWorldCardStart{-4, 0, 0};
constexpr Vec2 kPanelCardStart{-500, 0};
constexpr float kPanelStep = 170;
constexpr float kMoveSeconds = 0.2f;
constexpr float kTurnSeconds = 0.5f;
// Half of kTurnSeconds, so the face changes in the middle of the turn; change the two together.
constexpr int kFaceShownMs = 250;
constexpr int kStaggerMs = 200;
constexpr float kPulse = 1.3f;
constexpr float kPulseSeconds = 0.15f;
// Longer than a whole pulse of the world card (two halves of 0.15 s), so the pulse has ended
// before the shrink starts to drive the same scale.
constexpr int kCompletePauseMs = 500;
constexpr float kShrinkSeconds = 0.8f;
constexpr float kCountPulse = 2;
constexpr float kCountPulseSeconds = 0.25f;
constexpr int kIconOrder = 102;

// May be null; both kinds of card test it before they ask for a picture.
TemplateCenter_Pavlune* Templates() { return Service<TemplateCenter_Pavlune>(); }

}  // namespace

// With cards 150 wide the centres come to 75, 245 and 415: only the first offset depends on the
// width, the step does not.
Vec2 PanelCardPlace(int index, float cardWidth) { return {0.5f * cardWidth + kPanelStep * index, 0}; }

// The first offset is not scaled, only the steps after it: at itemScale 0.5 the cards stand at
// 1.7, 2.55 and 3.4.
Vec3 WorldCardPlace(int index, float itemScale) { return {kCardStep + kCardStep * index * itemScale, 0, 0}; }

// Zero is always counted into the span, so the picture's origin is part of what must fit. The
// larger ratio wins, which keeps the proportions: points from (-1, 0) to (1, 3) in a 1 by 1 box
// give ratios 2 and 3, so the divisor is 3 and the picture ends up 2/3 wide and 1 high.
float FitDivisor(Vec2 pointsLow, Vec2 pointsHigh, Vec2 boxSize) {
  const Vec2 size = glm::max(pointsHigh, Vec2{0}) - glm::min(pointsLow, Vec2{0});
  const Vec2 ratio = size / boxSize;
  return ratio.y > ratio.x ? ratio.y : ratio.x;
}

void GoalItem_Pavlune_GO::Describe(Fields<GoalItem_Pavlune_GO>& f) {
  f.Add(FIELD(boundingBox))
      .Add(FIELD(cardSprite))
      .Add(FIELD(countAreaImage))
      .Add(FIELD(cardBackSprite))
      .Add(FIELD(cardForeSprite))
      .Add(FIELD(countText));
}

Task<> GoalItem_Pavlune_GO::Init(std::string goalId, int count, Ref<GoalsBar_Pavlune_GO> bar,
                                 Ref<ClickableItem_Pavlune> item) {
  _count = count;
  id = std::move(goalId);
  _goalsBar = bar;
  _item = item;
  if (cardSprite) cardSprite->SetSprite(cardBackSprite);
  if (countAreaImage) countAreaImage->GetObject().SetActive(false);
  if (countText) {
    countText->GetObject().SetActive(false);
    countText->SetText(std::to_string(_count));
  }
  // The layer is set after this wait so that the freshly cloned picture is there to receive it.
  co_await SetTargetIcon();
  SetLayerDeep(GetObject(), kCityUiLayer);
}

// Clones the goal's picture under the card's box, shrinks or grows it to fit, and leaves it hidden
// for TurnOver to show. Both box and outline are measured in world units, so their ratio can be
// applied to the local scale directly.
Task<> GoalItem_Pavlune_GO::SetTargetIcon() {
  if (!boundingBox) co_return;
  const Rect bounds = boundingBox->Bounds();
  const Vec2 minPos = bounds.min;
  const Vec2 maxPos = bounds.min + bounds.size;
  Ref<Object> picture = Templates() ? co_await Templates()->GetItemTemplate(id) : nullptr;
  const bool isMapItem = !picture;
  if (isMapItem) {
    Log(LogLevel::Error, fmt::format("The goal {} has no item template; its card shows the item itself", id));
    if (!_item) co_return;
    picture = Ref<Object>(&_item->GetObject());
  }
  icon = picture->Clone(Ref<Object>(&boundingBox->GetObject()));
  icon->SetLocalPosition(Vec3{0});
  // A copy of the map item is a picture: the item on the map keeps its scale, and the copy is never picked or walked.
  if (isMapItem) {
    icon->SetLocalScale(1);
    for (const Ref<ClickableItem_Pavlune>& clickable : icon->GetAllInChildren<ClickableItem_Pavlune>(Inactive::Include))
      clickable->Destroy();
    for (const Ref<Item_MorvaneEditor>& editor : icon->GetAllInChildren<Item_MorvaneEditor>(Inactive::Include))
      editor->ClearPath();
  }
  if (const Ref<SkeletalClickDetection> detection = icon->GetInChildren<SkeletalClickDetection>(Inactive::Include)) {
    detection->Init();
    if (const Ref<SkeletonAnimation> skeleton = icon->GetInChildren<SkeletonAnimation>(Inactive::Include)) {
      skeleton->Player().SetAnimation(0, "Bar", true);
    }
  }
  const Ref<PolygonCollider2D> collider = icon->GetInChildren<PolygonCollider2D>(Inactive::Include);
  if (!collider || collider->Points().empty()) {
    Log(LogLevel::Error, fmt::format("The goal {} has no polygon collider; its picture is shown unfitted", id));
    co_return;
  }
  // Over the card, which draws on the interface's sorting layer.
  for (const Ref<WorldSprite>& renderer : icon->GetAllInChildren<WorldSprite>(Inactive::Include)) {
    renderer->SetSortingLayer(SortingLayer::UI);
  }
  if (const Ref<WorldSprite> renderer = icon->GetInChildren<WorldSprite>(Inactive::Include)) {
    renderer->SetSortingOrder(kIconOrder);
  }
  // Measured in the world, around the copy's origin, so that a collider on a scaled bone (a skeleton's hit area) is
  // measured as it is drawn.
  const Rect outline = collider->Bounds();
  const Vec2 origin(icon->WorldPosition());
  const Vec2 low = outline.min - origin;
  const Vec2 high = outline.min + outline.size - origin;
  const float divisor = FitDivisor(low, high, maxPos - minPos);
  // A divisor of 0 means an outline without extent, which would divide by zero below; such a
  // picture keeps its scale and place.
  if (divisor > 0) {
    const float height = glm::max(high.y, 0.f) - glm::min(low.y, 0.f);
    icon->SetLocalScale(icon->LocalScale() / divisor);
    const Vec3 box = boundingBox->GetObject().WorldPosition();
    // Lowers the origin by half the fitted height, which centres a picture whose origin is at its
    // foot. With a height of 3 and a divisor of 3 the origin goes 0.5 below the box's position and
    // the top 0.5 above it.
    icon->SetWorldPosition(Vec3(box.x, box.y - 0.5f * height / divisor, icon->WorldPosition().z));
  }
  // The sign of barSize.x picks the way the picture faces, and 0 leaves it as it is. Only the sign
  // is used, so the fitted size stays: a scale.x of 0.4 with a barSize.x of -2 becomes -0.4.
  if (const Ref<Item_MorvaneEditor> editor = icon->Get<Item_MorvaneEditor>(); editor && editor->barSize.x != 0) {
    Vec3 scale = icon->LocalScale();
    scale.x = std::abs(scale.x) * (editor->barSize.x < 0 ? -1.f : 1.f);
    icon->SetLocalScale(scale);
  }
  icon->SetActive(false);
}

// Height and depth differ in treatment: y is taken from the position, z is always set to 0. An
// empty onArrival is passed when nothing has to follow the move.
void GoalItem_Pavlune_GO::MoveToTargetPosition(Vec3 position, std::function<void()> onArrival) {
  TweenLocalPosition(Ref<Object>(&GetObject()), {position.x, position.y, 0}, kMoveSeconds)
      .OnComplete(std::move(onArrival));
}

Task<> GoalItem_Pavlune_GO::TurnOver() {
  TweenRotation(Ref<Object>(&GetObject()), Vec3{0}, kTurnSeconds);
  // The wait is tied to the card's destruction, since the bar may be cleared in the middle of a
  // turn.
  co_await DelayMs(kFaceShownMs, DestroyToken());
  if (cardSprite) cardSprite->SetSprite(cardForeSprite);
  if (countText) countText->GetObject().SetActive(true);
  if (countAreaImage) countAreaImage->GetObject().SetActive(true);
  if (icon) icon->SetActive(true);
}

void GoalItem_Pavlune_GO::OnGoalItemClicked() {
  // The count drops even when it is already 0, so surplus collects are remembered as a negative
  // number, without sound or new text.
  if (--_count >= 0) UpdateCount();
}

void GoalItem_Pavlune_GO::OnGoalItemUndo() {
  ++_count;
  UpdateCount();
}

void GoalItem_Pavlune_GO::UpdateCount() {
  PlayCitySound(CityPlay().goalCollectedSFXName());
  if (countText) countText->SetText(std::to_string(_count));
  if (_count < 0) return;
  // A pulse that is already running is left to finish. A second one would take the enlarged scale
  // as the resting size and leave the card too big.
  if (!isScaleAnimationRunning) DoScaleAni().Forget();
  if (_count == 0) Accomplish().Forget();
}

Task<> GoalItem_Pavlune_GO::DoScaleAni() {
  // Read at the start of each pulse and not in Init, because the bar sets the card's scale only
  // after Init has returned.
  initSize = GetObject().LocalScale();
  isScaleAnimationRunning = true;
  const Ref<Object> card(&GetObject());
  co_await TweenScale(card, initSize * kPulse, kPulseSeconds);
  co_await TweenScale(card, initSize, kPulseSeconds);
  isScaleAnimationRunning = false;
}

Task<> GoalItem_Pavlune_GO::Accomplish() {
  PlayCitySound("ui_goal_complete");
  co_await DelayMs(kCompletePauseMs, DestroyToken());
  co_await TweenScale(Ref<Object>(&GetObject()), 0, kShrinkSeconds);
  if (_goalsBar) {
    // Held in a local because RemoveGoalItem destroys this card, and the bar is still needed
    // afterwards to close the gap.
    const Ref<GoalsBar_Pavlune_GO> bar = _goalsBar;
    bar->RemoveGoalItem(id);
    bar->SortGaolItems();
  }
}

void GoalsBar_Pavlune_GO::Describe(Fields<GoalsBar_Pavlune_GO>& f) { f.Add(FIELD(cardTemplate)); }

// Cards are added to whatever goalItems already holds; Clear empties it. The scale must be known
// before the first card is made, as both its size and its place use it.
Task<> GoalsBar_Pavlune_GO::Init(ItemLists goalDic) {
  FollowAnchor();
  CalculateGoalItemScale();
  for (auto& [goalId, items] : goalDic) {
    if (!cardTemplate) break;
    const Ref<Object> card = cardTemplate->GetObject().Clone(Ref<Object>(&GetObject()));
    const Ref<GoalItem_Pavlune_GO> goal = card->Get<GoalItem_Pavlune_GO>();
    // The picture is fitted before the card takes itemScale, so card and picture then scale
    // together. The card joins goalItems only after this wait, and until then collects of its goal
    // do not find it.
    co_await goal->Init(goalId, static_cast<int>(items.size()), Ref<GoalsBar_Pavlune_GO>(this),
                        items.empty() ? nullptr : items.front());
    card->SetLocalPosition(kWorldCardStart);
    card->SetActive(true);
    card->SetLocalScale(itemScale);
    goalItems.push_back(goal);
  }
  // Not awaited: Init ends once the cards exist, while they are still being dealt out.
  SortGoalItemsAsync().Forget();
}

void GoalsBar_Pavlune_GO::FollowAnchor() {
  const GamePlay_Pavlune* play = Service<GamePlay_Pavlune>();
  const auto* panel = play ? dynamic_cast<const GamePanel_Pavlune*>(play->GamePanel()) : nullptr;
  const Ref<Object> anchor = panel ? panel->GoalsBarLeftAnchor() : nullptr;
  // Runs every late update while there are cards, so the position is written only when the anchor
  // has really moved.
  if (anchor && anchor->WorldPosition() != GetObject().WorldPosition())
    GetObject().SetWorldPosition(anchor->WorldPosition());
}

void GoalsBar_Pavlune_GO::OnLateUpdate() {
  if (!goalItems.empty()) FollowAnchor();
}

void GoalsBar_Pavlune_GO::CalculateGoalItemScale() {
  const auto* panel = dynamic_cast<const GamePanel_Pavlune*>(CityPlay().GamePanel());
  if (!panel || !panel->GoalsBarTopAnchor() || !panel->GoalsBarBottomAnchor()) return;
  const float height = panel->GoalsBarTopAnchor()->WorldPosition().y - panel->GoalsBarBottomAnchor()->WorldPosition().y;
  // Anchors 0.845 apart give a scale of 0.5. Without a panel or its anchors the earlier scale
  // stays, which is 1 at first.
  itemScale = height / kAreaHeight;
  Log(LogLevel::Info, fmt::format("uiHeight: {}", height));
}

// Returns null for an id without a card, and the callers then do nothing, so collecting an item
// that is no goal is harmless here.
Ref<GoalItem_Pavlune_GO> GoalsBar_Pavlune_GO::Find(const std::string& id) const {
  for (const Ref<GoalItem_Pavlune_GO>& card : goalItems) {
    if (card && card->Id() == id) return card;
  }
  return nullptr;
}

void GoalsBar_Pavlune_GO::OnGoalItemClicked(const std::string& id) {
  if (const Ref<GoalItem_Pavlune_GO> card = Find(id)) card->OnGoalItemClicked();
}

void GoalsBar_Pavlune_GO::OnGoalItemUndo(const std::string& id) {
  if (const Ref<GoalItem_Pavlune_GO> card = Find(id)) card->OnGoalItemUndo();
}

void GoalsBar_Pavlune_GO::RemoveGoalItem(const std::string& id) {
  // The id may be a reference to the card's own field, as Accomplish passes it, so the search has
  // to be over before the card is destroyed.
  const auto card = std::find_if(goalItems.begin(), goalItems.end(), [&](const auto& c) { return c && c->Id() == id; });
  if (card == goalItems.end()) return;
  (*card)->GetObject().Destroy();
  goalItems.erase(card);
}

void GoalsBar_Pavlune_GO::SortGaolItems() {
  for (std::size_t i = 0; i < goalItems.size(); ++i) {
    if (goalItems[i]) goalItems[i]->MoveToTargetPosition(WorldCardPlace(static_cast<int>(i), itemScale), {});
  }
}

Task<> GoalsBar_Pavlune_GO::SortGoalItemsAsync() {
  // The size is read again in each round because cards can be removed during the wait. The copied
  // Ref lets the arrival callback check that its card still exists.
  for (std::size_t i = 0; i < goalItems.size(); ++i) {
    const Ref<GoalItem_Pavlune_GO> card = goalItems[i];
    Log(LogLevel::Info, fmt::format("({}, 0)", kCardStep * static_cast<float>(i)));
    if (card)
      card->MoveToTargetPosition(WorldCardPlace(static_cast<int>(i), itemScale), [card] {
        if (card) card->TurnOver().Forget();
      });
    co_await DelayMs(kStaggerMs, DestroyToken());
  }
}

void GoalsBar_Pavlune_GO::Clear() {
  for (const Ref<GoalItem_Pavlune_GO>& card : goalItems) {
    if (card) card->GetObject().Destroy();
  }
  // An empty list also stops OnLateUpdate from following the anchor and ends a deal that is still
  // under way.
  goalItems.clear();
}

void GoalItem_Pavlune::Describe(Fields<GoalItem_Pavlune>& f) {
  f.Add(FIELD(cardSprite))
      .Add(FIELD(icon))
      .Add(FIELD(countAreaImage))
      .Add(FIELD(cardBackSprite))
      .Add(FIELD(cardForeSprite))
      .Add(FIELD(countText));
}

Task<> GoalItem_Pavlune::Init(std::string goalId, int count, Ref<GoalsBar_Pavlune> bar) {
  _count = count;
  _goalsBar = bar;
  id = std::move(goalId);
  if (cardSprite) cardSprite->SetSprite(cardBackSprite);
  if (countAreaImage) countAreaImage->GetObject().SetActive(false);
  if (countText) {
    // Taken before any pulse has run, as UpdateCount returns the label to this size.
    countTextSize = countText->GetObject().LocalScale();
    countText->GetObject().SetActive(false);
    countText->SetText(std::to_string(_count));
  }
  if (icon) icon->GetObject().SetActive(false);
  const Ref<Object> picture = Templates() ? co_await Templates()->GetItemTemplate(id) : nullptr;
  // The back, the count and the id are already set here, so a card without a picture still counts
  // and can be found.
  if (!picture) {
    Log(LogLevel::Error, fmt::format("The goal {} has no item template; its card shows no picture", id));
    co_return;
  }
  const Ref<Object> copy = picture->Clone(Ref<Object>(&GetObject()));
  copy->SetLocalPosition(Vec3{0});
}

void GoalItem_Pavlune::MoveToTargetPosition(Vec2 position, std::function<void()> onArrival) {
  TweenAnchoredPosition(Ref<Object>(&GetObject()), position, kMoveSeconds).OnComplete(std::move(onArrival));
}

Task<> GoalItem_Pavlune::TurnOver() {
  TweenRotation(Ref<Object>(&GetObject()), Vec3{0}, kTurnSeconds);
  co_await DelayMs(kFaceShownMs, DestroyToken());
  if (cardSprite) cardSprite->SetSprite(cardForeSprite);
  if (countText) countText->GetObject().SetActive(true);
  if (countAreaImage) countAreaImage->GetObject().SetActive(true);
  if (icon) icon->GetObject().SetActive(true);
}

void GoalItem_Pavlune::OnGoalItemClicked() {
  --_count;
  UpdateCount();
}

void GoalItem_Pavlune::OnGoalItemUndo() {
  ++_count;
  UpdateCount();
}

void GoalItem_Pavlune::UpdateCount() {
  PlayCitySound(CityPlay().goalCollectedSFXName());
  if (countText) {
    countText->SetText(std::to_string(_count));
    // From the size it was laid out at, not the one a running pulse has reached, so that quick collects leave the
    // count as large as it was.
    const Ref<Object> label(&countText->GetObject());
    const Vec3 size = countTextSize;
    KillTweens(label);
    // The label doubles in 0.25 s and returns in another 0.25 s. The callback holds its own
    // copies, and tests the label because the card may be gone by then.
    TweenScale(label, size * kCountPulse, kCountPulseSeconds).OnComplete([label, size] {
      if (label) TweenScale(label, size, kCountPulseSeconds);
    });
  }
  if (_count == 0) Accomplish().Forget();
}

// No pause is needed before the shrink, unlike on the world card: the pulse here scales the
// count's label, not the card.
Task<> GoalItem_Pavlune::Accomplish() {
  co_await TweenScale(Ref<Object>(&GetObject()), 0, kShrinkSeconds);
  if (_goalsBar) {
    // The local copy outlives this card, which the next call destroys.
    const Ref<GoalsBar_Pavlune> bar = _goalsBar;
    bar->RemoveGoalItem(id);
    bar->SortGaolItems();
  }
}

void GoalsBar_Pavlune::Describe(Fields<GoalsBar_Pavlune>& f) { f.Add(FIELD(cardTemplate)); }

Task<> GoalsBar_Pavlune::Init(ItemLists goalDic) {
  for (auto& [goalId, items] : goalDic) {
    if (!cardTemplate) break;
    const Ref<Object> card = cardTemplate->GetObject().Clone(Ref<Object>(&GetObject()));
    const Ref<GoalItem_Pavlune> goal = card->Get<GoalItem_Pavlune>();
    co_await goal->Init(goalId, static_cast<int>(items.size()), Ref<GoalsBar_Pavlune>(this));
    // Starts left of the row; the deal below moves the card to its place.
    card->SetAnchoredPosition(kPanelCardStart);
    card->SetActive(true);
    goalItems.push_back(goal);
  }
  SortGoalItemsAsync().Forget();
}

Ref<GoalItem_Pavlune> GoalsBar_Pavlune::Find(const std::string& id) const {
  for (const Ref<GoalItem_Pavlune>& card : goalItems) {
    if (card && card->Id() == id) return card;
  }
  return nullptr;
}

void GoalsBar_Pavlune::OnGoalItemClicked(const std::string& id) {
  if (const Ref<GoalItem_Pavlune> card = Find(id)) card->OnGoalItemClicked();
}

void GoalsBar_Pavlune::OnGoalItemUndo(const std::string& id) {
  if (const Ref<GoalItem_Pavlune> card = Find(id)) card->OnGoalItemUndo();
}

void GoalsBar_Pavlune::RemoveGoalItem(const std::string& id) {
  const auto card = std::find_if(goalItems.begin(), goalItems.end(), [&](const auto& c) { return c && c->Id() == id; });
  if (card == goalItems.end()) return;
  (*card)->GetObject().Destroy();
  goalItems.erase(card);
}

void GoalsBar_Pavlune::SortGaolItems() {
  for (std::size_t i = 0; i < goalItems.size(); ++i) {
    if (goalItems[i]) {
      // The width is read from the card itself at each sort, and the index after a removal gives
      // the new place: the card at index 2 moves one step of 170 to the left when one before it
      // goes.
      goalItems[i]->MoveToTargetPosition(PanelCardPlace(static_cast<int>(i), goalItems[i]->GetObject().Size().x), {});
    }
  }
}

Task<> GoalsBar_Pavlune::SortGoalItemsAsync() {
  for (std::size_t i = 0; i < goalItems.size(); ++i) {
    const Ref<GoalItem_Pavlune> card = goalItems[i];
    if (card)
      card->MoveToTargetPosition(PanelCardPlace(static_cast<int>(i), card->GetObject().Size().x), [card] {
        if (card) card->TurnOver().Forget();
      });
    // As long as one move takes, so a card sets off about when the one before it arrives and
    // begins to turn.
    co_await DelayMs(kStaggerMs, DestroyToken());
  }
}

}  // namespace zembrel::pavlune

/*
 * Shows the level's goals as a row of cards, and a frost overlay driven by the game state. One bus
 * event makes `GoalsBar` build its cards from the play field's goals; later ones set a card's
 * count, and at 0 the card leaves and the row closes up. `goalList` is in row order and the index
 * gives the place, so a card leaves the list before the others move. The layout group is switched
 * off for the tweens that move cards and on again after them. The frost works apart from this:
 * events set its flags, and the update fades it.
 */
#include "minigames/droviq/screens/goals_bar.h"

#include "engine/async/scheduler.h"
#include "engine/async/wait.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/image.h"
#include "engine/canvas/layout_group.h"
#include "engine/canvas/text.h"
#include "engine/scene/object_tweens.h"
#include "minigames/droviq/levels/level_manager.h"
#include "minigames/droviq/play/game_player_manager.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/droviq/screens/screen_kit.h"
#include "minigames/droviq/screens/screen_rules.h"

namespace zembrel::minigames::droviq {
namespace {

constexpr float kCardSpacing = 180;
// How far out on the side where a line starts the cards fly in from.
constexpr float kCardFlyInFromX = 550;
constexpr int kBuildDelayMs = 1000;
constexpr int kFlyInGapMs = 100;
constexpr int kTurnOverDelayMs = 250;
constexpr float kFlyInSeconds = 0.2f;
constexpr float kTurnOverSeconds = 0.5f;
constexpr float kPulseSeconds = 0.25f;
constexpr float kCheckSeconds = 0.5f;
constexpr float kAccomplishSeconds = 0.8f;
constexpr float kCloseGapSeconds = 0.5f;
constexpr float kFreezeFadeInPerSecond = 0.5f;
// The frost clears in half a second, so it is gone long before a new level's goals arrive.
constexpr float kFreezeFadeOutPerSecond = 2;

}  // namespace

ZEMBREL_COMPONENT(GoalObject);

void GoalObject::Describe(Fields<GoalObject>& f) {
  f.Add(FIELD(cardSprite))
      .Add(FIELD(cardBackSprite))
      .Add(FIELD(cardForeSprite))
      .Add(FIELD(icon))
      .Add(FIELD(count))
      .Add(FIELD(checkMark));
}

// A name without an icon keeps the template's sprite; the id is stored all the same, so later
// counts still find the card.
void GoalObject::Init(const std::string& name, int value) {
  if (auto* levels = Service<LevelManager_Droviq>()) {
    const auto& icons = levels->GetModelIconDic();
    if (const auto found = icons.find(name); found != icons.end()) icon->SetSprite(found->second);
  }
  _id = name;
  count->SetText(std::to_string(value));
}

// Lays the card face down whatever the template shows. `TurnOver` brings back the icon and the
// count, but the check mark waits for `ShowCheck`.
void GoalObject::FlyIn(Vec3 target) {
  cardSprite->SetSprite(cardBackSprite);
  icon->GetObject().SetActive(false);
  count->GetObject().SetActive(false);
  checkMark->GetObject().SetActive(false);
  TweenLocalPosition(&GetObject(), target, kFlyInSeconds);
}

Sprite GoalObject::IconSprite() const { return icon->GetSprite(); }

Task<> GoalObject::TurnOver() {
  TweenRotation(&GetObject(), Vec3(0), kTurnOverSeconds);
  // Half of the 0.5 s turn, so the back gives way to the face at 250 ms, in mid-turn.
  co_await DelayMs(kTurnOverSeconds * 1000 / 2, DestroyToken());
  cardSprite->SetSprite(cardForeSprite);
  icon->GetObject().SetActive(true);
  count->GetObject().SetActive(true);
}

void GoalObject::UpdateCount(int value) {
  if (auto* field = Service<Droviq_GamePlayerManager>()) Screens::PlaySfx(field->goalCollectedSFXName());
  count->SetText(std::to_string(value));
  const Ref<Object> label = &count->GetObject();
  TweenScale(label, 2, kPulseSeconds).OnComplete([label] { TweenScale(label, 1, kPulseSeconds); });
  if (value == 0) ShowCheck().Forget();
}

Task<> GoalObject::ShowCheck() {
  // Waits 500 ms, as long as the two 0.25 s halves of the pulse in `UpdateCount`, so the number
  // finishes its beat before the mark replaces it.
  co_await DelayMs(kPulseSeconds * 2 * 1000, DestroyToken());
  count->GetObject().SetActive(false);
  checkMark->GetObject().SetLocalScale(0);
  checkMark->GetObject().SetActive(true);
  co_await TweenScale(&checkMark->GetObject(), 1, kCheckSeconds);
  // `TurnOver` may have switched the count on while the mark was growing, so it is hidden again.
  count->GetObject().SetActive(false);
}

void GoalObject::Accomplish(std::function<void()> action) {
  TweenScale(&GetObject(), 0, kAccomplishSeconds).OnComplete([action = std::move(action)] {
    if (action) action();
  });
}

// ---------------------------------------------------------------------------------------------------------------------

ZEMBREL_COMPONENT(GoalsBar);

void GoalsBar::Describe(Fields<GoalsBar>& f) {
  f.Add(FIELD(group)).Add(FIELD(goalObjectTemplate)).Add(FIELD(goalsBarAnchor)).Add(FIELD(layoutGroup));
}

void GoalsBar::Init() {
  IEventBus& bus = Screens::Bus();
  bus.Register(this, &GoalsBar::OnGoalItemClick);
  bus.Register(this, &GoalsBar::GenerateGoals);
}

void GoalsBar::Clear() {
  // The bus may already be gone when the bar is cleared, so its absence is allowed for.
  if (IEventBus* bus = ServiceIfAny<IEventBus>()) {
    bus->Remove(this, &GoalsBar::OnGoalItemClick);
    bus->Remove(this, &GoalsBar::GenerateGoals);
  }
  building.reset();
  iconPages.LetGo();
}

void GoalsBar::GenerateGoals(const OnInGameObjectGenerateCompleted&) {
  ClearGoals();
  // Off while the cards fly in, or the layout would compete with their tweens for the positions;
  // `BuildCards` turns it on again.
  SetLayoutEnabled(false);
  // A later level's cards replace those still on their way in.
  building.emplace(CancellationSource::Linked(DestroyToken()));
  BuildCards(building->Token()).Forget();
}

// The anchor stands where a line starts in a language read from the left; the cards run from the right in one read
// from the right, as the row lays them out.
Vec3 GoalsBar::CardPosition(int index) const {
  // With a factor of -1 and an anchor at x = -300, card 2 stands at -300 + 2 * 180 = 60; with a
  // factor of 1 it is mirrored to -60.
  return {-Screens::TowardsLineStart() * (goalsBarAnchor->LocalPosition().x + kCardSpacing * static_cast<float>(index)),
          0, 0};
}

Task<> GoalsBar::BuildCards(CancellationToken token) {
  co_await DelayMs(kBuildDelayMs, token);
  const auto* field = Service<Droviq_GamePlayerManager>();
  if (!field) co_return;
  for (const auto& [id, remaining] : field->GoalDic()) {
    const Ref<GoalObject> card = Instantiate(goalObjectTemplate, group);
    card->GetObject().SetLocalPosition(Vec3(Screens::TowardsLineStart() * kCardFlyInFromX, 0, 0));
    card->Init(id, remaining);
    // All cards are made first and kept hidden, so that their icons can be held together before
    // the first card appears.
    card->GetObject().SetActive(false);
    goalList.push_back(card);
  }
  iconPages.Hold(IconSprites());
  // Indexed, with the size read again each time: a goal completed during the wait erases its card
  // from the list, which would invalidate the iterators of a range-for.
  for (int i = 0; i < std::ssize(goalList); ++i) {
    goalList[i]->GetObject().SetActive(true);
    goalList[i]->FlyIn(CardPosition(i));
    co_await DelayMs(kFlyInGapMs, token);
  }
  // The last card has had 100 + 250 ms by the end of this wait, and its flight takes 200 ms, so it
  // has landed before the turn begins.
  co_await DelayMs(kTurnOverDelayMs, token);
  for (const Ref<GoalObject>& card : goalList) card->TurnOver().Forget();
  SetLayoutEnabled(true);
  // The icons show halfway through the turn, so by its end their pages have been copied to the graphics driver.
  co_await DelayMs(kTurnOverSeconds * 1000, token);
  iconPages.LetGo();
}

std::vector<Sprite> GoalsBar::IconSprites() const {
  std::vector<Sprite> sprites;
  for (const Ref<GoalObject>& card : goalList) {
    if (Sprite icon = card->IconSprite()) sprites.push_back(std::move(icon));
  }
  return sprites;
}

void GoalsBar::OnGoalItemClick(const OnGoalItemClickEvent& event) { UpdateGoalCount(event.id, event.count); }

void GoalsBar::UpdateGoalCount(const std::string& goalId, int value) {
  Ref<GoalObject> last;
  // Every card with this id gets the new count, but only the last match is taken out at 0. An id
  // with no card changes nothing.
  for (const Ref<GoalObject>& card : goalList) {
    if (card->ID() != goalId) continue;
    card->UpdateCount(value);
    last = card;
  }
  if (value != 0 || !last) return;
  Screens::PlaySfx("ui_goal_complete");
  SetLayoutEnabled(false);
  // Out of the list at once, so the indices close the gap: when the first of three cards goes,
  // those at offsets 180 and 360 from the anchor move to 0 and 180. They start only after the
  // finished card has shrunk for 0.8 s.
  std::erase(goalList, last);
  // Each remaining card's move ends in the final step, which is therefore run once a card.
  const auto finish = [this, last] {
    // The first move to end destroys the card; the check is for the runs that follow.
    if (last) last->GetObject().Destroy();
    SetLayoutEnabled(true);
  };
  last->Accomplish([this, finish] { UpdateAllGoalsItemPosition(finish); });
}

void GoalsBar::UpdateAllGoals() {
  const auto* field = Service<Droviq_GamePlayerManager>();
  if (!field) return;
  // Updates the cards directly, since `UpdateGoalCount` would erase from the list this loop walks.
  // A goal the field no longer has counts as 0; its card gets the check mark but stays in the row.
  for (const Ref<GoalObject>& card : goalList) {
    const auto found = field->GoalDic().find(card->ID());
    card->UpdateCount(found != field->GoalDic().end() ? found->second : 0);
  }
}

void GoalsBar::UpdateAllGoalsItemPosition(std::function<void()> action) {
  for (int i = 0; i < std::ssize(goalList); ++i) {
    // A card erased during the fly-in moves the later ones down an index, so `BuildCards` can pass
    // one over. With A, B and C, losing A after its turn makes index 1 C, and B is first shown
    // here.
    goalList[i]->GetObject().SetActive(true);
    TweenLocalPosition(&goalList[i]->GetObject(), CardPosition(i), kCloseGapSeconds).SetOwner(this).OnComplete(action);
  }
}

void GoalsBar::ClearGoals() {
  layoutGroup->GetObject().DestroyChildren();
  goalList.clear();
  // A build that was cut short never reaches its own release of the icons.
  iconPages.LetGo();
}

void GoalsBar::SetLayoutEnabled(bool value) { layoutGroup->SetEnabled(value); }

// ---------------------------------------------------------------------------------------------------------------------

ZEMBREL_COMPONENT(FreezeEffectController);

void FreezeEffectController::Describe(Fields<FreezeEffectController>& f) {
  f.Add(FIELD(_canvasGroup)).Add(FIELD(uiSnow));
}

void FreezeEffectController::Init() {
  // `GamePlayEffectPanel` calls this each time it is entered, and a second registration would
  // handle each event twice.
  if (registered) return;
  Screens::Bus().Register(this, &FreezeEffectController::ActivateFreezeEffect);
  registered = true;
}

void FreezeEffectController::OnDestroy() {
  if (IEventBus* bus = registered ? ServiceIfAny<IEventBus>() : nullptr) {
    bus->Remove(this, &FreezeEffectController::ActivateFreezeEffect);
  }
}

// The events only choose a direction; `OnUpdate` moves `alpha` from wherever it stands, so a
// freeze during a thaw goes on from the present frost. The two flags are never on together. States
// not named here leave the frost as it is.
void FreezeEffectController::ActivateFreezeEffect(const OnGameStateChangedEvemt& event) {
  switch (event.state) {
    case GameState::Victory:
    case GameState::Failure:
    case GameState::BackToHome:
      // The frost goes with the level, so the next level neither starts under it nor freezes from it.
      isFreezing = isDefreezing = false;
      alpha = 0;
      _canvasGroup->SetAlpha(0);
      uiSnow->SetActive(false);
      break;
    case GameState::Start:
    case GameState::Defreeze:
      isDefreezing = true;
      isFreezing = false;
      uiSnow->SetActive(false);
      break;
    case GameState::Freeze:
      isFreezing = true;
      isDefreezing = false;
      uiSnow->SetActive(true);
      break;
    default: break;
  }
}

void FreezeEffectController::OnUpdate() {
  if (isFreezing) {
    alpha += kFreezeFadeInPerSecond * Time::Delta();
    if (alpha >= 1) {
      alpha = 1;
      isFreezing = false;
    }
    Show(alpha);
  }
  if (isDefreezing) {
    alpha -= kFreezeFadeOutPerSecond * Time::Delta();
    if (alpha < 0) {
      alpha = 0;
      isDefreezing = false;
    }
    Show(alpha);
  }
}

void FreezeEffectController::Show(float value) { _canvasGroup->SetAlpha(value); }

ZEMBREL_COMPONENT(GamePlayEffectPanel);

void GamePlayEffectPanel::Describe(Fields<GamePlayEffectPanel>& f) { f.Base<UIPanel>().Add(FIELD(freezeEffect)); }

// Not a coroutine: the base's entrance is started but not awaited, so the frost is registered
// without waiting for it to finish.
Task<> GamePlayEffectPanel::OnEnter(CancellationToken token) {
  UIPanel::OnEnter(std::move(token)).Forget();
  freezeEffect->Init();
  return {};
}

// The frost stays registered after the panel exits; `FreezeEffectController::OnDestroy` is what
// takes it off the bus.
Task<> GamePlayEffectPanel::OnExit(CancellationToken token) {
  UIPanel::OnExit(std::move(token)).Forget();
  return {};
}

ZEMBREL_COMPONENT(BackgroundMask);

// Done on every enabling, as the order among the siblings may have changed while the mask was off.
void BackgroundMask::OnEnable() { GetObject().SetAsFirstSibling(); }

}  // namespace zembrel::minigames::droviq

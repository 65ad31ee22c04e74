/*
 * Plays the closing sequence of a daily level and sends the player onward. Refresh hides the
 * widgets, reads the outcome from the shared pool and starts either the gem or the score sequence,
 * which show title, caption and result in timed steps and finish with ShowButtons. Init has wired
 * those buttons beforehand: Back pops two screens, while Retry and the next level set up and save
 * a new game and pop one. For the next level the pool must hold the new level's values before the
 * game is configured, so EnterNextLevel writes them first.
 */
#include "older/panel_adventure_over.h"

#include <array>

#include "engine/assets/assets.h"
#include "engine/canvas/animator.h"
#include "engine/canvas/layout_group.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "frame/audio_system.h"
#include "frame/global.h"
#include "frame/my_async.h"
#include "frame/tree_search.h"
#include "frame/ui_tools.h"
#include "older/adventure_targets.h"
#include "older/calendar_month.h"
#include "older/game_const.h"
#include "older/my_ad_manager.h"
#include "older/older_state.h"
#include "older/panel_game.h"
#include "older/scope.h"
#include "ui/stepped_animations.h"

namespace zembrel::older {
namespace {

constexpr float kTitleWait = 1;
constexpr float kCaptionFade = 0.4f;
constexpr float kAfterCaption = 0.5f;
constexpr float kRevealGap = 0.2f;
constexpr float kButtonFade = 0.3f;
constexpr float kSadVolume = 0.7f;
constexpr float kSadPitch = 0.3f;
constexpr float kCountTick = 0.02f;
// A collected gem grows from 0.4 to 1.6 in 0.2 s, then settles at 1.4 in 0.1 s.
constexpr float kPopFrom = 0.4f;
constexpr float kPopPeak = 1.6f;
constexpr float kPopRise = 0.2f;
constexpr float kPopRest = 1.4f;
constexpr float kPopSettle = 0.1f;
constexpr float kLostIconScale = 1.3f;
constexpr float kLostListFade = 1;
constexpr float kGlowFrom = 0.9f;
constexpr float kGlowTo = 1.3f;
constexpr float kGlowSeconds = 0.8f;
// Where the title effects stand in their areas.
constexpr Vec3 kWinTitleShift(0, -400, 0);
constexpr Vec3 kSoCloseTitlePos(-230, 0, 0);
// Where a lost score level's bar stands in its container.
constexpr Vec3 kLeftScorePos(30, 0, 0);

// The button is made active before it is animated. It grows from 0.3 to 1.2 in 0.2 s and settles
// at 1 in 0.1 s. The animation is not awaited, so the caller goes on at once.
void PopButton(const Ref<frame::UiBtn>& button) {
  button->GetObject().SetActive(true);
  ui::ExpandTwice(Ref<Object>(&button->GetObject()), 0.3f, 1.2f, 0.2f, 1, 0.1f);
}

// Returns while the fade is still running; a caller that needs it finished waits with its own
// delay.
void FadeIn(const Ref<Object>& object, float seconds) {
  object->SetActive(true);
  ui::AllUiFromClearToOriginColor(object, seconds);
}

// A result entry's children: the gem's icon, then the label with the count still missing.
Ref<Object> GemIcon(Object& entry) { return entry.Children()[0]; }
// Both helpers go by position, so the entry template must keep the icon as its first child and the
// label as its second.
Ref<Object> GemCount(Object& entry) { return entry.Children()[1]; }

// The tick under a kind's count, played from its start.
void RestartCheck(Object& count) {
  // The effect is looked up below the count label, so the label itself has to be active for the
  // tick to be seen, even when its text is empty.
  const Ref<Object> check = frame::GetAnimEffectUnder(count, "Check");
  if (!check) return;
  check->SetActive(true);
  if (const Ref<Animator> animator = check->Get<Animator>()) animator->Play();
}

// A kind collected in full: its gem pops past its size and settles a little large, then its tick stamps down.
Task<> RevealCollected(Ref<Object> entry) {
  const Ref<Object> icon = GemIcon(*entry);
  icon->SetActive(true);
  ui::ExpandTwice(icon, kPopFrom, kPopPeak, kPopRise, kPopRest, kPopSettle);
  co_await frame::MyAsync::Delay(kPopSettle);
  // The entry can be destroyed during the wait, for instance when a new GemSequence clears the
  // collection, so it is tested before its children are read.
  if (!entry) co_return;
  const Ref<Object> count = GemCount(*entry);
  // The text is emptied but the label is switched on, because the tick lives under it.
  count->Get<Text>()->SetText("");
  count->SetActive(true);
  RestartCheck(*count);
}

// The pool counts days from 1 and the list from 0, so day 32 reads completes[31]. The state is
// turned to the played year first, since the list holds one year at a time. A day outside the list
// counts as having no completed level.
int CompletesOfPlayedDay() {
  const int day = frame::Global::Its().IntFromPool(GlobalKeys::DaysFromCurrYear);
  State().TurnCompletesTo(PlayedYear());
  const std::vector<int>& completes = *State().completes;
  return day >= 1 && day <= static_cast<int>(completes.size()) ? completes[day - 1] : 0;
}

}  // namespace

ZEMBREL_COMPONENT(PanelAdventureOver);

void PanelAdventureOver::Describe(Fields<PanelAdventureOver>& f) {
  f.Base<frame::UiGroupSingleton<PanelAdventureOver>>();
  f.Add(FIELD(btnBack)).Add(FIELD(btnRetry)).Add(FIELD(btnNextLevel)).Add(FIELD(buttonArea)).Add(FIELD(areaTitle));
  f.Add(FIELD(areaSoClose));
  f.Add(FIELD(textCollection)).Add(FIELD(textScore)).Add(FIELD(collection)).Add(FIELD(targetEntry));
  f.Add(FIELD(areaTargetScore)).Add(FIELD(textTargetScore)).Add(FIELD(prefabLeftScore));
}

// The winning sound is played here; the sequences play the losing one themselves before they call
// this.
void PanelAdventureOver::ShowTitle(bool won) {
  Object& area = *(won ? areaTitle : areaSoClose);
  area.SetActive(true);
  const Ref<Object> effect = frame::GetAnimEffectUnder(area, won ? "Zembrel" : "SoClose");
  // Without an effect the area stays visible, but placement and the winning sound are skipped.
  if (!effect) return;
  if (const Ref<Animator> animator = effect->Get<Animator>()) animator->Play();
  if (won) {
    effect->SetLocalPosition(effect->LocalPosition() + kWinTitleShift);
    frame::AudioSystem::Its().PlaySound("Zembrel");
  } else {
    effect->SetLocalPosition(kSoCloseTitlePos);
  }
}

void PanelAdventureOver::UIAdapt() {
  if (State().NativeADSwitch != 0 && CanToHome()) return;
  // The offset is added to each child's present position, so every call moves the children again.
  const auto shift = [](const Ref<Object>& area, float dy) {
    if (!area) return;
    for (const Ref<Object>& child : area->Children()) child->SetLocalPosition(child->LocalPosition() + Vec3(0, dy, 0));
  };
  shift(buttonArea, -kAdaptShift);
  shift(areaSoClose, kAdaptShift);
  if (areaTitle) {
    for (const Ref<Object>& child : areaTitle->Children()) child->SetLocalPosition(Vec3(0));
  }
}

// The picture has one level per cell: with 30 cells, 29 completed levels leave one to play and 30
// leave none. The count is read from the saved state, not from the copy of the day in the pool.
bool PanelAdventureOver::CanNextLevel() {
  const auto day = frame::Global::Its().FromPool<DayInfo>(GlobalKeys::AdventureDayInfo);
  return CompletesOfPlayedDay() < static_cast<int>(day.clssicLevelInfo.board.size());
}

void PanelAdventureOver::Init() {
  UiGroupSingleton<PanelAdventureOver>::Init();
  MyAdManager::Its().HideBannerAd();
  // Two screens are popped, this one and the one beneath it, whereas the other two buttons return
  // to the one beneath.
  btnBack->click = [] {
    frame::AudioSystem::Its().PlaySound("Back");
    MyAdManager::Its().DestroyNativeAD();
    MyAdManager::Its().HideBannerAd();
    frame::UiFrame::Pop(2);
  };
  // The pool's level values are left as they are, unlike in EnterNextLevel, so the same level is
  // set up again. The new game is configured and saved before the pop brings back the screen
  // below.
  btnRetry->click = [] {
    PanelGame::ConfigAndSaveForStartNew();
    MyAdManager::Its().DestroyNativeAD();
    PanelGame::SaveNow();
    frame::UiFrame::Pop(1);
  };
  btnNextLevel->click = [this] { EnterNextLevel(); };
}

void PanelAdventureOver::Refresh() {
  // The sequences switch these on again one by one, so whatever an earlier showing left visible
  // must be cleared first.
  for (const Ref<Object>& hidden :
       {areaTitle, areaSoClose, Ref<Object>(&textCollection->GetObject()), Ref<Object>(&textScore->GetObject()),
        collection, Ref<Object>(&btnBack->GetObject()), Ref<Object>(&btnRetry->GetObject()),
        Ref<Object>(&btnNextLevel->GetObject()), areaTargetScore}) {
    hidden->SetActive(false);
  }
  // The bar does not exist until a score level has been lost.
  if (_uiLeftScore) _uiLeftScore->GetObject().SetActive(false);
  const frame::Global& pool = frame::Global::Its();
  if (!pool.BoolFromPool(GlobalKeys::ToGemModeOver)) {
    const auto score = pool.FromPool<std::optional<ScoreModeData>>(GlobalKeys::ScoreModeData).value_or(ScoreModeData{});
    // Score and target are captured by value, so later writes to the pool do not change a sequence
    // that is already running.
    frame::MyAsync::StartUnstoppable([this, score, normal = pool.IntFromPool(GlobalKeys::NormalScore)] {
      return ScoreSequence(score, normal);
    }).Forget();
    return;
  }
  const auto gems = pool.FromPool<std::optional<GemModeData>>(GlobalKeys::GemModeData).value_or(GemModeData{});
  // Counts may fall below zero: {0, -1} is a win and {0, 2} a loss. An empty list also counts as
  // won.
  const bool won = std::ranges::all_of(gems.targetGemLeft, [](int left) { return left <= 0; });
  frame::MyAsync::StartUnstoppable([this, gems, won] { return GemSequence(gems, won); }).Forget();
}

// The row is built while the collection is still inactive, which lets icons, counts and fitting be
// finished before anything shows. A win then reveals the kinds one after another, and a loss fades
// the whole row in at once.
Task<> PanelAdventureOver::GemSequence(GemModeData gems, bool won) {
  if (!won) frame::AudioSystem::Its().PlaySound("CheckScore", kSadVolume, kSadPitch);
  ShowTitle(won);
  collection->DestroyChildren();
  std::vector<Ref<Object>> entries;
  for (size_t i = 0; i < gems.targetGemTypes.size(); ++i) {
    const Ref<Object> entry = Instantiate(targetEntry, collection);
    entry->SetActive(true);
    GemIcon(*entry)->Get<Image>()->SetSprite(FindSprite(GemIconSprite(gems.targetGemTypes[i])));
    // A kind without a count of its own is treated as having none left.
    const int left = i < gems.targetGemLeft.size() ? gems.targetGemLeft[i] : 0;
    GemCount(*entry)->Get<Text>()->SetText(left > 0 ? std::to_string(left) : "");
    entries.push_back(entry);
  }
  // A level asks for up to five kinds, which are wider than the card: they shrink together to its room.
  if (!collectionRoom) collectionRoom = collection->Size().x;
  // The width is measured once and kept, so later rows are fitted to that first width and not to
  // whatever an earlier fit left behind.
  FitRowToRoom(*collection, *collectionRoom);
  co_await frame::MyAsync::Delay(kTitleWait);
  FadeIn(Ref<Object>(&textCollection->GetObject()), kCaptionFade);
  co_await frame::MyAsync::Delay(kAfterCaption);
  if (won) {
    for (const Ref<Object>& entry : entries) {
      // Icons and counts are hidden before the collection is switched on, so the row starts out
      // empty and RevealCollected brings in its own entry.
      GemCount(*entry)->SetActive(false);
      GemIcon(*entry)->SetActive(false);
    }
    collection->SetActive(true);
    frame::AudioSystem::Its().PlaySound("CheckDiamond");
    // Each kind pops in on its own, a little after the one before, so the reveals overlap.
    for (const Ref<Object>& entry : entries) {
      // Three kinds start 0.2, 0.4 and 0.6 s after the sound, and each pop lasts 0.3 s.
      co_await frame::MyAsync::Delay(kRevealGap);
      frame::MyAsync::StartUnstoppable([entry] { return RevealCollected(entry); }).Forget();
    }
    // This runs from the start of the last reveal, so its 0.3 s pop is over before the buttons
    // come.
    co_await frame::MyAsync::Delay(kAfterCaption);
  } else {
    for (size_t i = 0; i < entries.size(); ++i) {
      const Ref<Object> icon = GemIcon(*entries[i]);
      icon->SetActive(true);
      icon->SetLocalScale(Vec3(kLostIconScale, kLostIconScale, 1));
      const Ref<Object> count = GemCount(*entries[i]);
      const int left = i < gems.targetGemLeft.size() ? gems.targetGemLeft[i] : 0;
      // A lost level can still have kinds that were finished: with {0, 3} left, the first gets the
      // tick and the second shows 3.
      if (left != 0) {
        count->SetActive(true);
      } else {
        count->Get<Text>()->SetText("");
        count->SetActive(true);
        RestartCheck(*count);
      }
    }
    FadeIn(collection, kLostListFade);
    frame::AudioSystem::Its().PlaySound("CheckDiamond");
    co_await frame::MyAsync::Delay(kAfterCaption);
  }
  co_await ShowButtons(won);
}

ui::UiThingLeftScore& PanelAdventureOver::LeftScoreBar() {
  if (_uiLeftScore) return *_uiLeftScore;
  Object& safeArea = *GetObject().Find("SafeArea");
  const Ref<Object> container = GetObject().Find("SafeArea/Area-LeftScoreContainer");
  const Ref<Object> bar = Instantiate(prefabLeftScore, container);
  bar->SetSiblingIndex(safeArea.ChildCount() - 2);
  bar->SetName("_uiLeftScore");
  frame::UiTools::Its().AlignUiToUi(*bar, *areaTargetScore, 5);
  _uiLeftScore = bar->Get<ui::UiThingLeftScore>();
  bar->SetLocalPosition(kLeftScorePos);
  return *_uiLeftScore;
}

// Reaching the target exactly is a win. A win shows the target on its badge; a loss counts the
// player's score up on the bar, which is created on the first loss.
Task<> PanelAdventureOver::ScoreSequence(ScoreModeData score, int normalScore) {
  const bool won = normalScore >= score.targetScore;
  if (won) {
    ShowTitle(true);
    co_await frame::MyAsync::Delay(kTitleWait);
    FadeIn(Ref<Object>(&textScore->GetObject()), kCaptionFade);
    co_await frame::MyAsync::Delay(kAfterCaption);
    areaTargetScore->SetActive(true);
    textTargetScore->SetText(std::to_string(score.targetScore));
    ui::ExpandOnce(areaTargetScore, 0.2f, 1, 0.5f);
    // The badge's glow swells and fades away as the badge lands.
    const Ref<Object> glow = areaTargetScore->Children().front();
    // The glow is taken as the badge's first child, so the badge area needs that child in front.
    ui::ExpandOnce(glow, kGlowFrom, kGlowTo, kGlowSeconds);
    ui::AllUiFromColorToColor(glow, Color::White(), Color::White().WithAlpha(0), kGlowSeconds);
    frame::AudioSystem::Its().PlaySound("CheckScore");
    // The glow's 0.8 s outlasts the badge's 0.5 s growth, so both have ended when the buttons
    // appear.
    co_await frame::MyAsync::Delay(kGlowSeconds);
    co_await ShowButtons(true);
    co_return;
  }
  frame::AudioSystem::Its().PlaySound("CheckScore", kSadVolume, kSadPitch);
  GetObject().Find("SafeArea/Area-LeftScoreContainer")->SetActive(true);
  ui::UiThingLeftScore& bar = LeftScoreBar();
  // Target and zero are set before the bar is shown, so it never fades in with the numbers of an
  // earlier level.
  bar.SetTargetScore(score.targetScore);
  bar.SetCurrScore(0);
  bar.GetObject().SetActive(false);
  ShowTitle(false);
  co_await frame::MyAsync::Delay(kTitleWait);
  FadeIn(Ref<Object>(&textScore->GetObject()), kCaptionFade);
  co_await frame::MyAsync::Delay(kAfterCaption);
  // The bar may be gone after a wait, so it is tested again before it is used, here and in the
  // loop below.
  if (!_uiLeftScore) co_return;
  FadeIn(Ref<Object>(&_uiLeftScore->GetObject()), kButtonFade);
  // The score counts up in steps that grow with it, and stops on it.
  const int step = normalScore <= 99 ? 5 : normalScore <= 999 ? 10 : 15;
  int beats = 0;
  // A score of 87 goes up by 5 to 85 in 17 steps, about 0.34 s, with the sound on steps 5, 10 and
  // 15. A score below the first step skips the loop.
  for (int current = step; current <= normalScore; current += step) {
    if (++beats % 5 == 0) frame::AudioSystem::Its().PlaySound("Upgrade", 0.4f);
    _uiLeftScore->SetCurrScore(current);
    co_await frame::MyAsync::Delay(kCountTick);
    if (!_uiLeftScore) co_return;
  }
  // The loop may stop short of the score, as at 85 for 87, so the exact value is set last.
  _uiLeftScore->SetCurrScore(normalScore);
  co_await frame::MyAsync::Delay(kAfterCaption);
  co_await ShowButtons(false);
}

// Back is offered after either result. A win that fills the picture offers nothing else and plays
// no button sound. Nothing is awaited here, so the task ends while the buttons are still
// animating.
Task<> PanelAdventureOver::ShowButtons(bool won) {
  FadeIn(Ref<Object>(&btnBack->GetObject()), kButtonFade);
  if (!won || CanNextLevel()) frame::AudioSystem::Its().PlaySound("ButtonInto");
  if (!won) PopButton(btnRetry);
  if (won && CanNextLevel()) PopButton(btnNextLevel);
  co_return;
}

void PanelAdventureOver::EnterNextLevel() {
  MyAdManager::Its().DestroyNativeAD();
  frame::AudioSystem::Its().PlaySound("Button_UIClick");
  frame::Global& pool = frame::Global::Its();
  const auto date = pool.FromPool<std::array<int, 3>>(GlobalKeys::CurrYearMonthDay);
  const auto day = pool.FromPool<DayInfo>(GlobalKeys::AdventureDayInfo);
  // After three completed levels this asks for the fourth. The date comes from the pool, so the
  // level belongs to the day being played even if midnight has passed.
  const AdventureLevel level =
      GetAdventureLevel(LoadedRuleTables(), Shared<Random>(), date[0], date[1], date[2], CompletesOfPlayedDay() + 1,
                        static_cast<int>(day.clssicLevelInfo.board.size()));
  pool.ToPool(GlobalKeys::IsGemMode, level.isGem);
  pool.ToPool(GlobalKeys::AdventureLevelId, level.levelId);
  pool.ToPool(GlobalKeys::AdventureLevelInfo, level.level);
  // The pool must already hold the new kind, id and content at this point. The day's own entries
  // stay, because the day is the same.
  PanelGame::ConfigAndSaveForStartNew();
  PanelGame::SaveNow();
  frame::UiFrame::Pop(1);
}

}  // namespace zembrel::older

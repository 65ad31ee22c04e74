/*
 * Animates the score pop-up, the all-clear banner and the combo badge from spawning to
 * self-destruction. For a ScorePopUp, Write comes first and fills and places it; then either
 * PopAndFly or Swell plays it, and both end by destroying it. ComboBadge does its writing and
 * playing in one call.
 */
#include "effects/score/pop_ups.h"

#include "engine/canvas/graphic_tweens.h"
#include "ui/stepped_animations.h"

namespace zembrel::effects {
namespace {

constexpr float kPeakScale = 1.4f;
constexpr float kPopSeconds = 0.15f;
constexpr float kSettleSeconds = 0.1f;
constexpr int kBeforeFlightMs = 100;
constexpr float kFlightSeconds = 0.15f;
constexpr float kLandedScale = 0.3f;
constexpr float kFadeSeconds = 0.15f;
constexpr int kLingerMs = 600;

constexpr float kSwellStartScale = 0.2f;
constexpr float kSwellSeconds = 0.4f;

constexpr float kCountScale = 1.3f;
constexpr float kWordScale = 0.9f;
constexpr float kBadgeGrowSeconds = 0.25f;
constexpr float kBadgeHoldSeconds = 0.25f;
constexpr float kBadgeShrinkSeconds = 0.1f;
constexpr int kBadgeMs = 800;

}  // namespace

ZEMBREL_COMPONENT(ScorePopUp);
ZEMBREL_COMPONENT(ComboBadge);

void ScorePopUp::Describe(Fields<ScorePopUp>& f) {
  f.Add(FIELD(scoreRow)).Add(FIELD(wordRow));
  f.Add(FIELD(wordSize));
}

void ScorePopUp::Write(const Glyphs& score, const Glyphs& word) {
  WriteGlyphs(scoreRow, score);
  const float wordWidth = WriteGlyphs(wordRow->GetObject(), word, wordSize);

  Object& self = GetObject();
  // How far the pop-up may stand from the middle with the word at its peak scale. In a parent 1000
  // wide, a word of 500 grows to 700 and leaves 150 to either side, so x = 300 becomes 150. A word
  // too wide for the parent gets 0 and is centred.
  const float leeway = std::max(0.0f, (self.Parent()->Size().x - wordWidth * kPeakScale) / 2);
  const Vec2 place = self.AnchoredPosition();
  self.SetAnchoredPosition({std::clamp(place.x, -leeway, leeway), place.y});
}

Task<> ScorePopUp::PopAndFly(Ref<Object> scoreTarget) {
  co_await TweenScale(GetObject(), kPeakScale, kPopSeconds).SetEase(Ease::OutBack);
  co_await TweenScale(GetObject(), 1, kSettleSeconds);
  co_await DelayMs(kBeforeFlightMs);

  TweenScale(scoreRow, kLandedScale, kFlightSeconds);
  // Moves in world space, since the target hangs under another parent. The target's place is read
  // as the flight starts.
  co_await TweenWorldPosition(scoreRow, scoreTarget->WorldPosition(), kFlightSeconds).SetEase(Ease::OutQuart);
  scoreRow->SetActive(false);

  TweenAlpha(wordRow, 0, kFadeSeconds).SetEase(Ease::InQuart);
  // Outlasts the word's fade of 0.15 s, which is not awaited.
  co_await DelayMs(kLingerMs);
  GetObject().Destroy();
}

Task<> ScorePopUp::Swell() {
  co_await ui::ExpandTwice(GetObject(), kSwellStartScale, kPeakScale, kSwellSeconds, 1, kSettleSeconds);
  co_await DelayMs(kLingerMs);
  GetObject().Destroy();
}

void ComboBadge::Describe(Fields<ComboBadge>& f) { f.Add(FIELD(txtCombo)).Add(FIELD(parentCount)); }

Task<> ComboBadge::Show(int combo) {
  // A combo of 1 shows the word alone: the count's width is then 0, which leaves the word in the
  // middle.
  const bool showsCount = combo > 1;
  parentCount->SetActive(showsCount);
  const float countWidth = showsCount ? WriteGlyphs(parentCount, ComboGlyphs(combo)) : 0;
  // Side by side and centred, once both have grown.
  txtCombo->SetAnchoredPosition({-countWidth * kCountScale / 2, 0});
  // Each part is shifted by half the other's final width. With a count 100 wide and a word of 200,
  // the word goes to -65 and the count to 90: the word then spans -155 to 25, and the count 25 to
  // 155.
  parentCount->SetAnchoredPosition({txtCombo->Size().x * kWordScale / 2, 0});

  for (const auto& [part, scale] : {std::pair(parentCount, kCountScale), std::pair(txtCombo, kWordScale)}) {
    part->SetLocalScale(0);
    Sequence()
        .Append(TweenScale(part, scale, kBadgeGrowSeconds).SetEase(Ease::OutBack))
        .AppendInterval(kBadgeHoldSeconds)
        .Append(TweenScale(part, 0, kBadgeShrinkSeconds).SetEase(Ease::Linear));
  }
  // Growing, holding and shrinking take 0.6 s, so both parts are gone before the badge is
  // destroyed.
  co_await DelayMs(kBadgeMs);
  GetObject().Destroy();
}

}  // namespace zembrel::effects

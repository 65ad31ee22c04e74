/*
 * Shows what a level asks for and how far the player has come: gem counters or a score bar, the
 * banner that announces them, gems flying to their counters, and two win animations.
 * ShowGemTargets or ShowScoreTarget has to run before the matching banner, because the banner's
 * gems and figure fly to places that those calls prepare. The texts on the counters double as
 * state: an empty number means a target done, and later steps read it back. Long animations run as
 * coroutines under three stop sources (banner, flights, win) and under keyed tasks where a newer
 * start replaces the older. Hide ends what is running and clears the leftovers, ready for the next
 * game.
 */
#include "older/adventure_targets.h"

#include <algorithm>
#include <map>

#include "engine/assets/assets.h"
#include "engine/async/wait.h"
#include "engine/canvas/animator.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/particle_system.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "frame/audio_system.h"
#include "frame/my_async.h"
#include "frame/number_texts.h"
#include "frame/tree_search.h"
#include "frame/ui_frame.h"
#include "frame/ui_tools.h"
#include "older/scope.h"
#include "services/roads/start_scene.h"
#include "ui/stepped_animations.h"

namespace zembrel::older {
namespace {

constexpr int kCentre = 5;
// Five steps of 0.04 s make a count last about 0.2 s, however large the gain.
constexpr int kScoreSteps = 5;
constexpr float kScoreStepSeconds = 0.04f;
constexpr float kBannerOpenSeconds = 0.2f;
constexpr float kBannerHold = 0.8f;
constexpr float kBannerGemLead = 0.4f;
constexpr float kBannerCloseSeconds = 0.1f;
constexpr float kScoreHold = 0.6f;
constexpr Vec3 kScoreLabelStart{0, -40, 0};
constexpr Color kBackdrop{0, 0, 0, 0.4f};
constexpr float kBackdropFade = 0.3f;
constexpr float kScoreFlightVolume = 0.3f;
constexpr float kScoreFlightPitch = 0.65f;
constexpr float kScoreFlightArc = 330;
constexpr float kScoreFlightSeconds = 0.25f;
constexpr float kEntryPopSeconds = 0.15f;
constexpr float kGemFlightGap = 0.05f;
constexpr float kGemSpeed = 4000;  // Units a second of the straight flight.
constexpr float kGemPopSeconds = 0.2f;
constexpr float kGemHold = 0.7f;
constexpr float kGemBurstSeconds = 0.3f;
// Also the least gap between two cleared gems that burst, since PlayGemMoving holds a cleared gem
// back while the lockout lasts.
constexpr float kGemLockout = 0.05f;
constexpr float kGemSpin = 250;
constexpr float kGemSpinSeconds = 0.8f;
constexpr Vec2 kTargetBurst{90, -160};
constexpr float kTargetBurstSeconds = 0.15f;
// Shortens the flight of a banner's gem to 80% of the time that kGemSpeed alone would give it.
constexpr float kTargetFlightFactor = 0.8f;
constexpr float kWinFade = 0.4f;
constexpr float kWinVeilHold = 0.6f;
constexpr float kWordsY = -100;
constexpr float kWordsPopFrom = 0.7f;
constexpr float kWordsPopTo = 1.2f;
constexpr float kWordsPopSeconds = 0.2f;
constexpr float kWordsSettleSeconds = 0.1f;
constexpr float kWinGemSize = 150;
constexpr float kWinGemStartY = 80;
constexpr float kWinGemSeconds = 0.2f;
constexpr float kWinGemScaleFrom = 0.7f;
constexpr float kWinGemScaleTo = 1.3f;
constexpr float kFireworkY = 70;
constexpr float kGemWinHold = 1.5f;
constexpr float kCardPopFrom = 0.2f;
constexpr float kCardPopTo = 1.2f;
constexpr float kCardPopSeconds = 0.3f;
constexpr float kCountLead = 0.35f;
// Tied to the 0.1f in AnimScoreModeWin, which makes each step a tenth of the target. With another
// number of steps that factor has to change too, or the last step jumps to the target.
constexpr int kCountSteps = 10;
constexpr float kCountStepSeconds = 0.04f;
constexpr float kCountHold = 0.4f;
constexpr float kScoreWinHold = 1;
constexpr float kCounterPulse = 0.1f;
constexpr int kOpaque = 255;
constexpr float kFlashAlpha = 197.f / 255;
constexpr float kCheckSparklesLead = 0.2f;

// A missing child or a child without a label is passed over silently, so callers may name parts
// that a layout does not have.
void SetText(const Ref<Object>& parent, std::string_view child, const std::string& text) {
  if (const Ref<Object> found = frame::FindUnder(*parent, std::string(child), false, true)) {
    if (const Ref<Text> label = found->Get<Text>()) frame::UiTools::ShowInRichText(*label, text);
  }
}

// The banner's title, hidden until the banner has opened: English when the older build runs alone, the text of `key`
// in the player's language under the current build.
Ref<Object> SetTitle(const Ref<Object>& banner, const std::string& english, const std::string& key) {
  const Ref<Object> found = frame::FindUnder(*banner, "Title", false, true);
  const Ref<Text> label = found ? found->Get<Text>() : Ref<Text>();
  // Null when there is no title, and a title without a label comes back as it was, not hidden.
  // Callers test the result before they show it.
  if (!label) return found;
  found->SetActive(false);
  if (Shared<roads::StartScene>().useSelfOnly) {
    frame::UiTools::ShowInRichText(*label, english);
  } else {
    label->SetTextKey(key);
  }
  return found;
}

// Drops the depth of the world position; the result is in screen points, which still have to go
// through ScreenToLocalUiPos before they can serve as a local position.
Vec2 ScreenPosOf(const Object& object) { return frame::UiTools::UIPosToSceenPos(Vec2(object.WorldPosition())); }

}  // namespace

// Swaps whatever stands before the first underscore for the sprite prefix: "gem_red" gives
// "gemtarget_red", and a plain "red" gives the same. Later underscores stay, so "gem_dark_red"
// would give "gemtarget_dark_red".
std::string GemIconSprite(const std::string& gemType) {
  const std::size_t colour = gemType.find('_');
  return "gemtarget_" + (colour == std::string::npos ? gemType : gemType.substr(colour + 1));
}

// Several types share a colour, such as yellow and orange. An unknown type gives white, which
// TargetGemFlash treats as a case of its own and leaves opaque.
Color GemFlashColour(const std::string& gemType) {
  static const std::map<std::string, std::string, std::less<>> colours = {
      {"gem_yellow", "FFB858"}, {"gem_orange", "FFB858"}, {"gem_pink", "FF9EFB"}, {"gem_purple", "FF9EFB"},
      {"gem_blue", "B0FCFF"},   {"gem_red", "FF9B96"},    {"gem_green", "CAFCB8"}};
  const auto found = colours.find(gemType);
  return found == colours.end() ? Color::White() : frame::HexToRGBAColor(found->second, kOpaque);
}

ZEMBREL_COMPONENT(AdventureTargets);

void AdventureTargets::Describe(Fields<AdventureTargets>& f) {
  f.Base<frame::MyMono>();
  f.Add(FIELD(leftGems)).Add(FIELD(targetEntry)).Add(FIELD(leftScore)).Add(FIELD(animTargetBg));
  f.Add(FIELD(animsParent)).Add(FIELD(bgAdventureWin));
}

// Safe to think of as the reset between games: it stops the running work first and then removes
// the objects that this work was moving.
void AdventureTargets::Hide() {
  // A count still on its way belongs to the game before, as do a banner still playing and the gems in flight.
  frame::MyAsync::Its().Stop("ScoreModeAddScore");
  winStop.Restart();
  // The list is emptied before its gems are destroyed, so no destroyed gem stays in it for the
  // next win, which counts the list to choose its layout.
  for (const Ref<Object>& gem : std::exchange(winGems, {})) {
    if (gem) gem->Destroy();
  }
  bannerStop.Restart();
  flightStop.Restart();
  // The children here are the gems that PlayGemMoving creates for their flights; one stopped
  // halfway would otherwise stay on the screen.
  animsParent->DestroyChildren();
  leftGems->SetActive(false);
  leftScore->SetActive(false);
  animTargetBg->SetActive(false);
  CloseBackdrop();
  bgAdventureWin->SetActive(false);
}

// The index is the gem type's place in the list given to ShowGemTargets, which adds one counter
// per type in that order. An index outside the row gives null, not an error.
Ref<Object> AdventureTargets::Counter(int idx) const {
  return idx >= 0 && idx < leftGems->ChildCount() ? leftGems->Child(idx) : Ref<Object>();
}

// Goes by position, not by name: the first child of targetEntry has to be the gem's icon, since
// gems fly to it and it is what pulses.
Ref<Object> AdventureTargets::CounterIcon(int idx) const {
  const Ref<Object> counter = Counter(idx);
  return counter && counter->ChildCount() > 0 ? counter->Child(0) : Ref<Object>();
}

// Builds the row anew from targetEntry. `left` runs parallel to `gemTypes` and must be at least as
// long; a shorter one makes `at` throw partway through the row.
void AdventureTargets::ShowGemTargets(const std::vector<std::string>& gemTypes, const std::vector<int>& left) {
  leftGems->DestroyChildren();
  leftGems->SetActive(true);
  for (size_t i = 0; i < gemTypes.size(); ++i) {
    const Ref<Object> counter = Instantiate(targetEntry, leftGems);
    counter->SetName(gemTypes[i]);
    counter->SetActive(true);
    if (const Ref<Object> icon = frame::FindUnder(*counter, "Icon")) {
      icon->Get<Image>()->SetSprite(FindSprite(GemIconSprite(gemTypes[i])));
    }
    RefreshGemLeftCountShow(static_cast<int>(i), left.at(i));
  }
}

void AdventureTargets::RefreshGemLeftCountShow(int idx, int left) {
  const Ref<Object> counter = Counter(idx);
  if (!counter) return;
  // Zero or less is written as an empty text, not as "0". That empty text is the mark of a target
  // done, which ShowCounts and PlayGemMoving read back, so showing "0" here would break both.
  SetText(counter, "Count", left >= 1 ? std::to_string(left) : "");
  const Ref<Object> count = frame::FindUnder(*counter, "Count", false, true);
  if (!count) return;
  if (left < 1) {
    StampCheck(count);
  } else if (const Ref<Object> check = frame::FindUnder(*count, "AnimEffectCheck")) {
    // A tick left showing under this number goes once there are gems to collect again.
    check->SetActive(false);
  }
}

// A target done: the tick stamps down under the counter's emptied number, and its sparkles follow.
void AdventureTargets::StampCheck(const Ref<Object>& count) {
  const Ref<Object> check = frame::GetAnimEffectUnder(*count, "Check");
  if (!check) return;
  check->SetActive(true);
  if (const Ref<Animator> animator = check->Get<Animator>()) {
    animator->SetEnabled(true);
    animator->Play();
  }
  // The task holds its own reference to the tick and outlives this call; no stop source reaches
  // it, which is why CheckSparkles looks again after its wait.
  frame::MyAsync::StartUnstoppable([check] { return CheckSparkles(check); }).Forget();
}

Task<> AdventureTargets::CheckSparkles(Ref<Object> check) {
  co_await frame::MyAsync::Delay(kCheckSparklesLead);
  // During the 0.2 s the tick may have been destroyed with its counter or hidden along with the
  // row, and then there is nothing left to sparkle.
  if (!check || !check->IsActiveInHierarchy()) co_return;
  const Ref<Object> vfx = frame::FindUnder(*check, "CheckVFX");
  if (!vfx) co_return;
  // Starts the effect itself and its first child; a missing child is a null entry that the loop
  // skips.
  for (const Ref<Object>& part : {vfx, vfx->ChildCount() > 0 ? vfx->Child(0) : Ref<Object>()}) {
    if (!part) continue;
    part->SetActive(true);
    if (const Ref<ParticleSystem> particles = part->Get<ParticleSystem>()) particles->Play();
  }
}

void AdventureTargets::ShowScoreTarget(int target, int score) {
  leftScore->SetActive(true);
  // At least 1, because SetCurrScore divides by it. It must be set before that call below.
  targetScore = std::max(target, 1);
  // The target's figure stays empty until PlayScoreBanner's label has flown to this spot and
  // writes it.
  SetText(leftScore, "Target", "");
  // A bonus may carry the score past the target; the bar stops at it, as it does when the score counts up in play.
  SetCurrScore(std::min(score, targetScore));
}

// Writes the number, fills the bar and moves the number to the fill's end, in that order, since
// the last step reads the fill. Needs targetScore from ShowScoreTarget.
void AdventureTargets::SetCurrScore(int score) {
  currScore = score;
  SetText(leftScore, "Current", std::to_string(score));
  const Ref<Object> fill = frame::FindUnder(*leftScore, "Fill", false, true);
  if (!fill) return;
  Image& bar = *fill->Get<Image>();
  // Both sides are cast because a division of whole numbers would give 0 for any score below the
  // target. A score of 30 out of 120 fills 0.25.
  bar.SetFillAmount(static_cast<float>(score) / static_cast<float>(targetScore));
  // The score rides on the fill's far end: the right one, or the left one where the bar is turned round for a
  // language written from right to left.
  if (const Ref<Object> current = frame::FindUnder(*leftScore, "Current")) {
    const Rect whole = ScreenRect(*fill);
    const float reach = whole.size.x * bar.FillAmount();
    const bool turned = fill->WorldScale().x < 0;
    // With a bar from x 100 to 500 filled to 0.25, the reach is 100: the number goes to x 200, or
    // to x 400 on a turned bar. Its height stays as it is.
    const Vec2 end(turned ? whole.Max().x - reach : whole.min.x + reach, ScreenPosition(*current).y);
    frame::UiTools::Its().AlignUiToScreenPos(*current, end, kCentre);
  }
}

// Starts from the number now shown, so a gain that arrives during a count carries on from there
// without a jump back. The key is the one that Hide stops.
void AdventureTargets::CountScoreTo(int score) {
  const int from = currScore;
  frame::MyAsync::Its()
      .StartDebouncing(
          "ScoreModeAddScore", [this, from, score](CancellationSource cts) { return CountSteps(from, score, cts); },
          GetObject())
      .Forget();
}

// Counting from 10 to 22 adds 2.4 a step and shows 12, 14, 17, 19 and then about 22. The running
// sum stays a float, so the fractions cut off for display are not lost.
Task<> AdventureTargets::CountSteps(int from, int to, CancellationSource cts) {
  float v = static_cast<float>(from);
  const float step = static_cast<float>(to - from) / kScoreSteps;
  for (int i = 0; i < kScoreSteps; ++i) {
    v += step;
    SetCurrScore(static_cast<int>(v));
    co_await frame::MyAsync::Delay(kScoreStepSeconds, cts.Token());
  }
  // Sets the exact end, since the rounding of the float sum can leave the last step one short.
  SetCurrScore(to);
}

// `left` runs parallel to `gemTypes`, and the counters must already stand in the same order,
// because entry i flies to counter i.
Task<> AdventureTargets::PlayGemBanner(std::vector<std::string> gemTypes, std::vector<int> left) {
  const Ref<Object> row = frame::FindUnder(*animTargetBg, "Gems", false, true);
  const Ref<Object> score = frame::FindUnder(*animTargetBg, "Score", false, true);
  const Ref<Object> title = SetTitle(animTargetBg, "Target Collections", "DailyChallengegemleveltips");
  score->SetActive(false);
  row->SetActive(false);
  row->DestroyChildren();
  std::vector<Ref<Object>> entries;
  for (size_t i = 0; i < gemTypes.size(); ++i) {
    const Ref<Object> entry = Instantiate(targetEntry, row);
    entry->SetActive(true);
    frame::FindUnder(*entry, "Icon")->Get<Image>()->SetSprite(FindSprite(GemIconSprite(gemTypes[i])));
    SetText(entry, "Count", left[i] >= 1 ? std::to_string(left[i]) : "");
    if (const Ref<Object> check = frame::FindUnder(*entry, "Check", false, true)) check->SetActive(left[i] < 1);
    entries.push_back(entry);
  }
  // The counters keep their gems under the banner; their numbers come back once it has closed.
  ShowCounts(false);
  // A copy, so that this banner stays with the source it began under even after Hide has restarted
  // the member for the next one.
  const CancellationSource stop = bannerStop;
  const Ref<Object> dim = OpenBackdrop();
  co_await OpenBanner(stop);
  // The title and the targets come once the banner has opened.
  if (title) title->SetActive(true);
  row->SetActive(true);
  // Not awaited, so the entries pop together and the sound falls on the same moment.
  for (const Ref<Object>& entry : entries) ui::ExpandOnce(entry, 0.3f, 1, kEntryPopSeconds, stop);
  frame::AudioSystem::Its().PlaySound("TargetCollection");
  co_await frame::MyAsync::Delay(kBannerHold, stop.Token());
  // Each gem leaves its entry for its counter; the banner closes behind them.
  for (size_t i = 0; i < entries.size() && static_cast<int>(i) < leftGems->ChildCount(); ++i) {
    entries[i]->SetActive(false);
    // Let go without waiting, so the flights overlap. If `left` is what the counters already hold,
    // landing changes no number: the gem only makes its counter flash and pulse.
    PlayGemMoving(gemTypes[i], ScreenPosOf(*entries[i]), static_cast<int>(i), left[i], true, false).Forget();
    co_await frame::MyAsync::Delay(kGemFlightGap, stop.Token());
  }
  // With three targets the gems leave at 0, 0.05 and 0.1 s, and the banner starts to close at
  // about 0.55 s.
  co_await frame::MyAsync::Delay(kBannerGemLead, stop.Token());
  co_await CloseBanner(dim, stop);
  ShowCounts(true);
}

// A counter's number, or its tick for a target done, which stamps again as it comes back into sight.
void AdventureTargets::ShowCounts(bool shown) {
  for (int i = 0; i < leftGems->ChildCount(); ++i) {
    const Ref<Object> count = frame::FindUnder(*leftGems->Child(i), "Count", false, true);
    if (!count) continue;
    count->SetActive(shown);
    // An empty text here means a target done, as RefreshGemLeftCountShow wrote it.
    if (shown && count->Get<Text>()->GetText().empty()) StampCheck(count);
  }
}

// Behind the banner the screen dims, and takes the taps, while the banner plays.
Ref<Object> AdventureTargets::OpenBackdrop() {
  // The member holds one backdrop, so an earlier one is removed before its reference is
  // overwritten; otherwise it would stay and go on dimming the screen.
  CloseBackdrop();
  frame::UiTools::CreatePureBgForUI(*animTargetBg, kBackdrop, {}, [this](Ref<Object> bg) { backdrop = bg; });
  return backdrop;
}

void AdventureTargets::CloseBackdrop() {
  if (backdrop) backdrop->Destroy();
  backdrop = {};
}

// The banner shows as a thin strip and opens to its full height.
ui::SteppedAnimation AdventureTargets::OpenBanner(CancellationSource stop) {
  animTargetBg->SetActive(true);
  // The 0.2 here and the 5 below belong together: 0.2 times 5 is 1, the full height. Change one
  // and the other has to follow.
  animTargetBg->SetLocalScale(Vec3(1, 0.2f, 1));
  return ui::Expanding(animTargetBg, ui::kKeepAxis, 5, ui::kKeepAxis, kBannerOpenSeconds, stop);
}

// The banner squeezes shut as its backdrop fades out, and both go.
Task<> AdventureTargets::CloseBanner(Ref<Object> dim, CancellationSource stop) {
  ui::Expanding(animTargetBg, ui::kKeepAxis, 0, ui::kKeepAxis, kBannerCloseSeconds, stop);
  if (dim) ui::UiColoring(dim->Get<Image>(), Color::Clear(), kBackdropFade, stop);
  // Waits for the fade, the longer of the two at 0.3 s against 0.1 s, before the objects go.
  co_await frame::MyAsync::Delay(kBackdropFade, stop.Token());
  // A newer banner may have put up its own backdrop during the wait; that one is not this banner's
  // to close.
  if (dim && dim == backdrop) CloseBackdrop();
  animTargetBg->SetActive(false);
}

// Shares the banner object with PlayGemBanner, so it hides the gem row and shows the score label
// in its place. Needs the bar of ShowScoreTarget on the screen as the goal of the flight.
Task<> AdventureTargets::PlayScoreBanner(int target) {
  const Ref<Object> title = SetTitle(animTargetBg, "Target Score", "DailyChallengeScoreleveltips");
  frame::FindUnder(*animTargetBg, "Gems", false, true)->SetActive(false);
  const Ref<Object> score = frame::FindUnder(*animTargetBg, "Score", false, true);
  // The label pops in empty, then shows the target.
  score->SetActive(false);
  const Ref<Text> label = score->Get<Text>();
  frame::UiTools::ShowInRichText(*label, "");
  const CancellationSource stop = bannerStop;
  const Ref<Object> dim = OpenBackdrop();
  co_await OpenBanner(stop);
  if (title) title->SetActive(true);
  // The flight of an earlier banner left the label over at the bar, so it is put back before it
  // shows.
  score->SetLocalPosition(kScoreLabelStart);
  score->SetActive(true);
  frame::AudioSystem::Its().PlaySound("TargetCollection");
  co_await ui::ExpandOnce(score, 0.3f, 1.1f, kEntryPopSeconds, stop);
  frame::UiTools::ShowInRichText(*label, std::to_string(target));
  co_await frame::MyAsync::Delay(kScoreHold, stop.Token());
  // The target flies on an arc to its place on the bar, which shows it once it has come.
  frame::AudioSystem::Its().PlaySound("TargetCollection", kScoreFlightVolume, kScoreFlightPitch);
  const Ref<Object> figure = frame::FindUnder(*leftScore, "Target", false, true);
  // The move below works in the local space of the label's parent, so the bar's place is converted
  // from screen points to that space.
  const Vec2 to = frame::UiTools::ScreenToLocalUiPos(ScreenPosOf(*figure), score->Parent());
  co_await ui::LocalMovingCircle(score, Vec2(kScoreLabelStart), to, kScoreFlightArc, kScoreFlightSeconds, true, stop);
  score->SetActive(false);
  SetText(leftScore, "Target", std::to_string(target));
  co_await CloseBanner(dim, stop);
}

// One path for two kinds of flight: a banner's gem (`isTargetAnim`) leaves at once in a fixed
// direction, while a gem cleared in play waits its turn, swells and bursts outward. `left` is the
// number that the counter should show once this gem has landed.
Task<> AdventureTargets::PlayGemMoving(std::string gemType, Vec2 fromScrPos, int idx, int left, bool isTargetAnim,
                                       bool rotate) {
  const Ref<Object> counter = Counter(idx);
  if (!counter) co_return;
  const CancellationSource stop = flightStop;
  const Ref<Image> gem = frame::UiTools::CreateImgUnder(*animsParent, "anim-" + gemType);
  gem->SetSprite(FindSprite(GemIconSprite(gemType)));
  // The gem passes over the board and must not catch taps on its way.
  gem->SetRaycastTarget(false);
  gem->GetObject().SetSize(Vec2(90));
  const Ref<Object> flying(&gem->GetObject());
  const Vec2 start = frame::UiTools::ScreenToLocalUiPos(fromScrPos, animsParent);
  flying->SetLocalPosition(start);
  if (!isTargetAnim) {
    // Gems cleared together burst one after another.
    while (!canGemExpanding) co_await DelayFrames(1, stop.Token());
    frame::AudioSystem::Its().PlaySound("DiamondFly", 1.6f, -1, false);
  }
  // A banner's gem starts the lockout too, though it does not wait for one itself.
  frame::MyAsync::Its()
      .StartDebouncing(
          "canGemExpanding", [this](CancellationSource cts) { return GemLockout(cts); }, GetObject())
      .Forget();
  // Outward: a gem left of the screen's middle bursts to the left. The middle is that of the UI root, in screen
  // points as the gem's start is.
  const float middle = ScreenRect(*frame::UiFrame::Its().UIParent).Center().x;
  // A gem exactly on the middle goes right. Only cleared gems use the side; a banner's gem keeps
  // to kTargetBurst.
  const float side = fromScrPos.x < middle ? -1.f : 1.f;
  Vec2 burst = start + kTargetBurst;
  if (isTargetAnim) {
    ui::ExpandOnce(flying, 1.1f, 1.6f, kGemPopSeconds, stop);
    co_await ui::LocalMovingCircle(flying, start, burst, 150, kTargetBurstSeconds, true, stop);
  } else {
    ui::ExpandTwice(flying, 1.1f, 1.9f, kGemPopSeconds, 1.6f, 0.1f, stop);
    // Counted from the start of the swelling, which runs alongside and is not awaited.
    co_await frame::MyAsync::Delay(kGemHold, stop.Token());
    // Out and down from where it burst, then straight to its counter.
    Random& random = Shared<Random>();
    // From (50, 20) on the left side, draws of 100 and -170 give (-50, -150). `burst` is
    // overwritten because the straight flight below starts from it.
    burst =
        start + Vec2(side * static_cast<float>(random.Range(90, 140)), static_cast<float>(random.Range(-180, -160)));
    // Not awaited: the spin lasts 0.8 s against 0.3 s for the burst, so it carries on into the
    // straight flight.
    if (rotate) ui::RotatingZ(flying, side * kGemSpin, kGemSpinSeconds, stop);
    co_await ui::LocalMovingCircle(flying, start, burst, 150, kGemBurstSeconds, true, stop);
  }
  // Looked up only now, after the burst, so the gem aims at where the icon stands at this moment.
  const Vec2 to = frame::UiTools::ScreenToLocalUiPos(ScreenPosOf(*CounterIcon(idx)), animsParent);
  // Time follows distance, so near and far gems fly equally fast: 2000 units take 0.5 s, or 0.4 s
  // for a banner's gem.
  co_await ui::LocalMoving(flying, Vec3(burst, 0), Vec3(to, 0),
                           glm::length(to - burst) / kGemSpeed * (isTargetAnim ? kTargetFlightFactor : 1), stop);
  // The key carries the index, so an arrival replaces the pulse of its own counter and leaves the
  // others playing.
  frame::MyAsync::Its()
      .StartDebouncing(
          "targetgem" + std::to_string(idx),
          [this, idx, gemType](CancellationSource cts) { return TargetGemFlash(idx, gemType, cts); }, GetObject())
      .Forget();
  gem->GetObject().Destroy();
  const Ref<Object> count = frame::FindUnder(*counter, "Count", false, true);
  // If the gem with 3 left lands before the one with 4 left, the counter goes from 5 to 3, and the
  // later 4 is ignored.
  const std::string shown = count ? count->Get<Text>()->GetText() : "";
  // Flights that end out of order never raise a counter; an empty one has its target done and keeps its tick.
  if (!shown.empty() && left < std::atoi(shown.c_str())) RefreshGemLeftCountShow(idx, left);
}

// The counter's gem flashes in its colour and pulses. A gem that arrives meanwhile starts the pulse again, and the
// flash only once the last one has played out.
Task<> AdventureTargets::TargetGemFlash(int idx, std::string gemType, CancellationSource cts) {
  const Ref<Object> icon = CounterIcon(idx);
  if (!icon) co_return;
  if (const Ref<Object> flash = frame::GetAnimEffectUnder(*icon, "TargetGemFlash")) {
    const Color colour = GemFlashColour(gemType);
    const Ref<ParticleSystem> own = flash->Get<ParticleSystem>();
    // Its own light is a little see-through, its sparks are not; white stays opaque.
    if (own) own->SetStartColor(colour == Color::White() ? colour : colour.WithAlpha(kFlashAlpha));
    if (flash->ChildCount() > 0) {
      if (const Ref<ParticleSystem> first = flash->Child(0)->Get<ParticleSystem>()) first->SetStartColor(colour);
    }
    if (own && !own->IsPlaying()) own->Play();
    flash->SetActive(true);
  }
  frame::AudioSystem::Its().PlaySound("GetDiamond");
  // Begins at scale 1, whatever an interrupted pulse left behind, so quick arrivals cannot add up
  // to an ever larger icon.
  co_await ui::ExpandTwice(icon, 1, 1.2f, kCounterPulse, 1, kCounterPulse, cts);
}

// A lockout replaced by a newer one leaves the flag down until the newer one ends.
Task<> AdventureTargets::GemLockout(CancellationSource cts) {
  canGemExpanding = false;
  co_await frame::MyAsync::Delay(kGemLockout, cts.Token());
  canGemExpanding = true;
}

// Places around the centre of the win screen for one to five gems. Any other count gives an empty
// list, and AnimGemModeWin then leaves its gems where they were created.
std::vector<Vec2> AdventureTargets::GemWinPositions(int count) {
  switch (count) {
    case 1: return {{0, 100}};
    case 2: return {{-150, 100}, {150, 100}};
    case 3: return {{-150, 80}, {0, 150}, {150, 80}};
    case 4: return {{-150, 100}, {0, 200}, {150, 100}, {0, 0}};
    case 5: return {{-200, 150}, {0, 300}, {200, 150}, {0, 0}, {0, 150}};
    default: return {};
  }
}

Ref<Object> AdventureTargets::WinPart(const std::string& name) const {
  return frame::FindUnder(*bgAdventureWin, name, false, true);
}

// The opening that both win animations share. It pauses the main music, and neither of them
// resumes it.
Task<> AdventureTargets::OpenWin(CancellationToken stopped) {
  frame::AudioSystem::Its().PauseMainBgm();
  // The gem win ends by hiding just the whole screen, with its parts still active, so they are
  // switched off before the screen shows again.
  for (const char* part : {"WellDone", "AdventureWinFirework", "CircleGlow", "TargetScoreImg"}) {
    if (const Ref<Object> found = WinPart(part)) found->SetActive(false);
  }
  bgAdventureWin->SetActive(true);
  // The fade is given no token, so a stop that comes during it is noticed only at the wait below.
  co_await ui::AllUiFromClearToOriginColor(WinPart("Veil"), kWinFade);
  co_await frame::MyAsync::Delay(kWinVeilHold, stopped);
}

Task<> AdventureTargets::AnimGemModeWin() {
  // Taken once before the first wait, so that a Hide in the meantime stops this win and not a
  // later one.
  const CancellationToken stopped = winStop.Token();
  co_await OpenWin(stopped);
  frame::AudioSystem::Its().PlaySound("WellDoneDiamond");
  const Ref<Object> words = WinPart("WellDone");
  words->SetLocalPosition(Vec3(0, kWordsY, 0));
  words->SetActive(true);
  ui::ExpandTwice(words, kWordsPopFrom, kWordsPopTo, kWordsPopSeconds, 1, kWordsSettleSeconds);
  for (int idx = 0; idx < leftGems->ChildCount(); ++idx) {
    const Ref<Object> icon = frame::FindUnder(*leftGems->Child(idx), "Icon", false, true);
    const Ref<Image> gem = frame::UiTools::CreateImgUnder(*bgAdventureWin, std::to_string(idx));
    // The picture comes from the counter itself, so the win shows the same gems as the row without
    // being told their types.
    gem->SetSprite(icon ? icon->Get<Image>()->GetSprite() : Sprite());
    gem->SetRaycastTarget(false);
    gem->GetObject().SetSize(Vec2(kWinGemSize));
    gem->GetObject().SetLocalPosition(Vec3(0, kWinGemStartY, 0));
    // Kept in the member so that Hide can destroy them if the win is stopped before it clears them
    // itself.
    winGems.push_back(Ref<Object>(&gem->GetObject()));
  }
  const std::vector<Vec2> spots = GemWinPositions(static_cast<int>(winGems.size()));
  // Bounded by both lists: six gems would find no places and stay on top of each other at the
  // start point.
  for (size_t idx = 0; idx < winGems.size() && idx < spots.size(); ++idx) {
    ui::LocalMoving(winGems[idx], winGems[idx]->LocalPosition(), Vec3(spots[idx], 0), kWinGemSeconds);
    ui::ExpandOnce(winGems[idx], kWinGemScaleFrom, kWinGemScaleTo, kWinGemSeconds);
  }
  co_await frame::MyAsync::Delay(kWinGemSeconds, stopped);
  const Ref<Object> firework = WinPart("AdventureWinFirework");
  firework->SetLocalPosition(Vec3(0, kFireworkY, 0));
  firework->SetActive(true);
  co_await frame::MyAsync::Delay(kGemWinHold, stopped);
  for (const Ref<Object>& gem : std::exchange(winGems, {})) gem->Destroy();
  bgAdventureWin->SetActive(false);
}

Task<> AdventureTargets::AnimScoreModeWin(int target) {
  const CancellationToken stopped = winStop.Token();
  co_await OpenWin(stopped);
  const Ref<Object> words = WinPart("WellDone");
  words->SetLocalPosition(Vec3(0, kWordsY, 0));
  words->SetActive(true);
  ui::ExpandTwice(words, kWordsPopFrom, kWordsPopTo, kWordsPopSeconds, 1, kWordsSettleSeconds);
  const Ref<Object> card = WinPart("TargetScoreImg");
  const Ref<Object> glow = WinPart("CircleGlow");
  glow->SetLocalPosition(card->LocalPosition());
  glow->SetAsFirstSibling();
  glow->SetActive(true);
  card->SetActive(true);
  const Ref<Text> label = card->ChildCount() > 0 ? card->Child(0)->Get<Text>() : Ref<Text>();
  // Set with no wait since the card was switched on, so the total of an earlier win does not show.
  if (label) frame::UiTools::ShowInRichText(*label, "0");
  frame::AudioSystem::Its().PlaySound("WellDoneScore");
  // Card and glow pop together over the same time, so waiting for the glow covers both.
  ui::ExpandOnce(card, kCardPopFrom, kCardPopTo, kCardPopSeconds);
  co_await ui::ExpandOnce(glow, kCardPopFrom, 1, kCardPopSeconds);
  co_await frame::MyAsync::Delay(kCountLead, stopped);
  for (int step = 1; step <= kCountSteps; ++step) {
    // For a target of 1234 the third step shows 370. The last step takes the target itself,
    // because the float product may be cut to one less.
    const int shown = static_cast<int>(static_cast<float>(target) * static_cast<float>(step) * 0.1f);
    if (label) frame::UiTools::ShowInRichText(*label, std::to_string(step == kCountSteps ? target : shown));
    co_await frame::MyAsync::Delay(kCountStepSeconds, stopped);
  }
  co_await frame::MyAsync::Delay(kCountHold, stopped);
  // Words and card leave first, so the firework plays on an otherwise empty veil.
  glow->SetActive(false);
  words->SetActive(false);
  card->SetActive(false);
  const Ref<Object> firework = WinPart("AdventureWinFirework");
  firework->SetLocalPosition(Vec3(0, kFireworkY, 0));
  firework->SetActive(true);
  co_await frame::MyAsync::Delay(kScoreWinHold, stopped);
  bgAdventureWin->SetActive(false);
}

}  // namespace zembrel::older

/*
 * Runs the glow through flare, endless pulse and fade-out. Its animations are tied to one
 * cancellation source, `playing`, which Show and Hide restart and HideNow cancels, so that two of
 * them never work on the same images at once.
 */
#include "effects/score/combo_glow.h"

#include "engine/canvas/graphic_tweens.h"
#include "ui/stepped_animations.h"

namespace zembrel::effects {
namespace {

constexpr float kStartScale = 0.7f;
constexpr float kFlareScale = 1.3f;
constexpr float kFlareSeconds = 0.3f;
constexpr float kRestScale = 0.9f;
constexpr float kSettleSeconds = 0.2f;
constexpr float kInnerReach = 1.4f;
constexpr float kOuterReach = 1.6f;
constexpr float kRippleSeconds = 0.4f;
constexpr float kPulseAlpha = 0.5f;
constexpr float kPulseSeconds = 0.6f;
constexpr float kHideSeconds = 1;

}  // namespace

ZEMBREL_COMPONENT(ComboGlow);

void ComboGlow::Describe(Fields<ComboGlow>& f) {
  f.Add(FIELD(core)).Add(FIELD(innerRipple));
  f.Add(FIELD(outerRipple));
}

Task<> ComboGlow::Show() {
  const CancellationToken token = playing.Restart();
  GetObject().SetActive(true);
  // Undoes the colour and alpha that a pulse or a fade-out has left behind.
  core->SetColor(Color::White());
  ui::ExpandTwice(core->GetObject(), kStartScale, kFlareScale, kFlareSeconds, kRestScale, kSettleSeconds, playing);
  Ripple(innerRipple, kInnerReach);
  Ripple(outerRipple, kOuterReach);

  // The ripples take 0.4 s but the core 0.5 s, so the pulse begins while the core is still
  // settling. The two don't clash: one changes the alpha, the other the scale.
  co_await Delay(kRippleSeconds, token);
  // Swings between full and half alpha without end, so the token is what stops it.
  TweenAlpha(core, kPulseAlpha, kPulseSeconds).SetLoops(kLoopForever, LoopType::Yoyo).KillOn(token);
}

Task<> ComboGlow::Hide() {
  const CancellationToken token = playing.Restart();
  // The restart has stopped the ripples' fades midway, which would leave them visible.
  for (const Ref<Image>& ripple : {innerRipple, outerRipple}) ripple->SetAlpha(0);
  ui::Expanding(core->GetObject(), 0, 0, ui::kKeepAxis, kHideSeconds, playing);
  TweenColor(core, Color::Clear(), kHideSeconds).KillOn(token);

  // If a new Show cancels this wait, HideNow is not reached and so cannot switch off the new glow.
  co_await Delay(kHideSeconds, token);
  HideNow();
}

void ComboGlow::HideNow() {
  playing.Cancel();
  GetObject().SetActive(false);
}

void ComboGlow::Ripple(const Ref<Image>& ripple, float reach) {
  ripple->SetAlpha(1);
  ui::ExpandOnce(ripple->GetObject(), kStartScale, reach, kRippleSeconds, playing);
  TweenAlpha(ripple, 0, kRippleSeconds).KillOn(playing.Token());
}

}  // namespace zembrel::effects

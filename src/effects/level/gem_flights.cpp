/*
 * Carries copies of a gem template across the screen to a counter, then flashes and bumps that
 * counter. A collected gem and a target take the same path: MakeGem, a growth that runs unawaited,
 * SwingAndFly, then Flash. Collected gems first wait at a gate, the flag canGemExpanding, which
 * the flights of this component share. Gems and flashes are spawned as children of this object, so
 * destroying its children clears the screen of them.
 */
#include "effects/level/gem_flights.h"

#include "effects/placing.h"
#include "engine/canvas/particle_system.h"
#include "engine/core/random.h"
#include "engine/scene/object_tweens.h"
#include "shell/animation/tween_animations.h"
#include "shell/audio/play_sfx.h"
#include "ui/stepped_animations.h"

namespace zembrel::effects {
namespace {

// The least gap between two take-offs: three gems collected together leave no sooner than 0, 50
// and 100 ms.
constexpr int kGateMs = 50;
constexpr float kTakeOffPitch = -1;

constexpr float kStartScale = 1.1f;
constexpr float kPeakScale = 1.9f;
constexpr float kFlyingScale = 1.6f;
constexpr float kGrowSeconds = 0.2f;
constexpr float kSettleSeconds = 0.1f;
constexpr int kHoverMs = 700;

constexpr float kSpinDegrees = 250;
constexpr float kSpinSeconds = 0.8f;
constexpr Vec2Int kSwingMin = {90, -180};
constexpr Vec2Int kSwingMax = {140, -160};
constexpr float kSwingSeconds = 0.3f;
constexpr float kSwingCenterDistance = 150;
constexpr float kSpeed = 4000;

constexpr Vec2 kTargetSwing = {90, -160};
constexpr float kTargetSwingSeconds = 0.15f;
constexpr float kTargetSpeed = 5000;

constexpr float kBumpScale = 1.2f;
constexpr float kBumpSeconds = 0.1f;
constexpr float kFlashAlpha = 197 / 255.0f;

constexpr std::pair<std::string_view, std::uint32_t> kFlashColors[] = {
    {"gem_yellow", 0xFFB858}, {"gem_orange", 0xFFB858}, {"gem_pink", 0xFF9EFB}, {"gem_purple", 0xFF9EFB},
    {"gem_blue", 0xB0FCFF},   {"gem_red", 0xFF9B96},    {"gem_green", 0xCAFCB8}};

Vec2 IconPosition(const GemCounter& counter) { return ScreenPosition(counter.Icon()->GetObject()); }

}  // namespace

ZEMBREL_COMPONENT(GemFlights);

void GemFlights::Describe(Fields<GemFlights>& f) { f.Add(FIELD(flyingGem)).Add(FIELD(targetGemFlash)); }

Task<> GemFlights::PlayGemMoving(Vec2 fromScreenPos, Ref<GemCounter> counter) {
  // Where the counter stands is read now: a replay replaces the counters meanwhile, and takes the gem off the screen.
  const Vec2 to = IconPosition(*counter);
  // Read before the wait, like the position, as the counter may be replaced meanwhile.
  const bool spins = counter->GemType() != "gem_blue";
  const Ref<Object> gem = MakeGem(fromScreenPos, *counter);

  co_await WaitUntil([this] { return canGemExpanding; });
  // Taken off while it waited its turn: it neither sounds nor holds up the gems of the next game.
  if (!gem) throw ObjectDestroyed();
  shell::PlaySfx("DiamondFly", kTakeOffPitch);
  // Nothing is awaited between the end of the wait and this call, so no second gem gets through
  // the open gate. The gate reopens itself while this gem hovers.
  CloseGateBriefly().Forget();
  ui::ExpandTwice(gem, kStartScale, kPeakScale, kGrowSeconds, kFlyingScale, kSettleSeconds);
  // The growth runs within these 700 ms and takes 300 of them, so the gem rests at 1.6 for about
  // 0.4 s.
  co_await DelayMs(kHoverMs);

  // The gem swings and spins towards the nearer side: on a screen 1000 wide, one from x = 300 gets
  // side -1 and a sideways swing between -140 and -90.
  const int side = fromScreenPos.x < ScreenSize().x / 2 ? -1 : 1;
  Random& random = Shared<Random>();
  const Vec2 swing = {side * random.Range(kSwingMin.x, kSwingMax.x), random.Range(kSwingMin.y, kSwingMax.y)};
  // Runs alongside the swing and the flight. Its 0.8 s match a 0.3 s swing and 2000 units at 4000
  // a second; a shorter flight ends, and destroys the gem, before the spin is over.
  if (spins) TweenRotation(gem, {0, 0, side * kSpinDegrees}, kSpinSeconds, Turn::Whole);
  co_await SwingAndFly(gem, swing, kSwingSeconds, to, kSpeed);
  Flash(*counter);
}

// Does without the gate, the hover and the spin. The growth takes 0.2 s and the swing 0.15 s, so
// the gem is still growing as its straight flight begins.
Task<> GemFlights::PlayTargetMoving(Vec2 fromScreenPos, Ref<GemCounter> counter) {
  const Ref<Object> gem = MakeGem(fromScreenPos, *counter);
  ui::ExpandOnce(gem, kStartScale, kFlyingScale, kGrowSeconds);
  co_await SwingAndFly(gem, kTargetSwing, kTargetSwingSeconds, IconPosition(*counter), kTargetSpeed);
  Flash(*counter);
}

Ref<Object> GemFlights::MakeGem(Vec2 screenPos, const GemCounter& counter) {
  const Ref<Image> gem = SpawnAt(flyingGem, GetObject(), screenPos);
  gem->SetSprite(GemTargetIcon(counter.GemType()));
  gem->GetObject().SetName("anim-" + counter.GemType());
  return gem->GetObject();
}

Task<> GemFlights::CloseGateBriefly() {
  canGemExpanding = false;
  co_await DelayMs(kGateMs);
  canGemExpanding = true;
}

// Works in this object's local space, as the gem is its child. The straight leg's time comes from
// its length, which keeps the speed the same from wherever the gem starts: 1200 units at 4000 take
// 0.3 s.
Task<> GemFlights::SwingAndFly(Ref<Object> gem, Vec2 swing, float swingSeconds, Vec2 toScreenPos, float speed) {
  const Vec2 start = gem->LocalPosition();
  co_await ui::LocalMovingCircle(gem, start, start + swing, kSwingCenterDistance, swingSeconds);
  const Vec2 end = ScreenToLocal(GetObject(), toScreenPos);
  co_await TweenLocalPosition(gem, Vec3(end, 0), glm::distance(start + swing, end) / speed);
  gem->Destroy();
}

void GemFlights::Flash(const GemCounter& counter) {
  const Ref<ParticleSystem> flash = SpawnAt(targetGemFlash, GetObject(), IconPosition(counter));
  // The outer system gets the colour at about 77% alpha, its child the same colour opaque. A gem
  // type that is not in the table keeps the template's colours.
  for (const auto& [gemType, rgb] : kFlashColors) {
    if (gemType != counter.GemType()) continue;
    flash->SetStartColor(Color::FromRgb(rgb).WithAlpha(kFlashAlpha));
    flash->GetObject().Child(0)->Get<ParticleSystem>()->SetStartColor(Color::FromRgb(rgb));
  }
  shell::PlaySfx("GetDiamond");
  shell::PlayPopupAnimation(counter.Icon()->GetObject(), kBumpScale, kBumpSeconds, kBumpSeconds).Forget();
}

}  // namespace zembrel::effects

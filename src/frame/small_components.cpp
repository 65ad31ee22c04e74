/*
 * Holds small behaviours for objects: timed effects on colour, scale, sprites and enabled state,
 * and helpers for pooling, sound, movement and draw order. Effects such as TimeColor and TimeBlink
 * remember the starting look in Record, and their CorTime coroutine puts it back before the first
 * wait, so each Refresh begins from the same state. Those effects run under the component's
 * routine token; the ones that can be restarted also keep a source of their own and cancel the
 * former run first. The two entrance animations use a running flag instead, so that runs never
 * overlap.
 */
#include "frame/small_components.h"

#include <cmath>

#include "engine/async/scheduler.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/graphic.h"
#include "engine/canvas/image.h"
#include "frame/audio_system.h"
#include "frame/global.h"
#include "frame/my_async.h"
#include "frame/res_loader.h"
#include "frame/scope.h"
#include "ui/stepped_animations.h"

namespace zembrel::frame {

namespace {

// FnMove divides its speed by this, so speed is in units per second only while OnFixedStep is
// called 50 times a second.
constexpr float kStepsPerSecond = 50;

// Set while an entrance runs, however it ends.
class RunningFlag {
 public:
  explicit RunningFlag(bool& running) : running(running) { running = true; }
  // A copy's destructor would clear the flag while the first holder was still running.
  RunningFlag(const RunningFlag&) = delete;
  RunningFlag& operator=(const RunningFlag&) = delete;
  // As a local of a coroutine this goes with the coroutine's frame, so the flag is also cleared
  // when an await throws.
  ~RunningFlag() { running = false; }

 private:
  bool& running;
};

}  // namespace

// An Image is preferred to any other graphic on the object. With neither, graphic stays empty and
// CorTime has to check for it, as TimeColor does.
void TimeColoured::Record() {
  const Ref<Image> image = Get<Image>();
  graphic = image ? Ref<Graphic>(image) : Get<Graphic>();
  if (graphic) color = graphic->GetColor();
}

// Nobody awaits the coroutine, so the routine token is what stops it from outside.
void TimeFeature::Refresh() { CorTime(RoutineToken()).Forget(); }

ZEMBREL_COMPONENT(TimeBlink);

void TimeBlink::Describe(Fields<TimeBlink>& f) { f.Base<TimeFeature>().Add(FIELD(interval)); }

// Inactive children are included so that one shown later blinks with the rest. The list is cleared
// first, or a second call would hold each graphic twice.
void TimeBlink::Record() {
  graphics.clear();
  for (const Ref<Graphic>& each : GetObject().GetAllInChildren<Graphic>(Inactive::Include)) {
    graphics.emplace_back(each, each->GetColor());
  }
}

void TimeBlink::Refresh() { Start(); }

// The former run must be cancelled before its source is replaced; otherwise two loops would write
// the same colours and the older one could no longer be stopped.
void TimeBlink::Start() {
  blinking.Cancel();
  blinking = CancellationSource::Linked(RoutineToken());
  CorTime(blinking.Token()).Forget();
}

// Hides by colour and leaves the objects active, so their components keep running. Each reference
// is tested because a child may have gone since Record.
void TimeBlink::ShowAll(bool shown) {
  for (const auto& [each, remembered] : graphics) {
    if (each) each->SetColor(shown ? remembered : Color::Clear());
  }
}

Task<> TimeBlink::CorTime(CancellationToken token) {
  // With nothing to blink the endless loop below would only burn timers. Otherwise an interval of
  // 0.5 gives a cycle of one second, shown for the first half.
  if (graphics.empty()) co_return;
  for (;;) {
    ShowAll(true);
    co_await MyAsync::Delay(interval, token);
    ShowAll(false);
    co_await MyAsync::Delay(interval, token);
  }
}

void TimeBlink::OnEnable() {
  // The exchange clears the flag as it reads it, so only a blink that OnDisable interrupted is
  // resumed; the first enable starts nothing.
  if (std::exchange(stoppedByDisable, false)) Start();
}

void TimeBlink::OnDisable() {
  if (!refreshed || blinking.IsCancelled()) return;
  blinking.Cancel();
  // The blink may have been in its hidden half, so the colours are put back after cancelling.
  ShowAll(true);
  stoppedByDisable = true;
}

ZEMBREL_COMPONENT(TimeColor);

void TimeColor::Describe(Fields<TimeColor>& f) {
  f.Base<TimeColoured>()
      .Add(FIELD(toColor))
      .Add(FIELD(startTime))
      .Add(FIELD(endTime))
      .Add(FIELD(loop))
      .Add(FIELD(loopInterval));
}

Task<> TimeColor::CorTime(CancellationToken token) {
  if (!graphic) co_return;
  graphic->SetColor(color);
  co_await MyAsync::Delay(startTime, token);
  // Both times count from the Refresh: a startTime of 1 and an endTime of 3 mean a wait of 1
  // second and a change lasting 2.
  const float span = endTime - startTime;
  // The tweens stop with the routine, when the component is disposed.
  const CancellationSource tweens = CancellationSource::Linked(token);
  co_await ui::UiColoring(graphic, toColor, span, tweens);
  if (!loop) co_return;
  co_await MyAsync::Delay(loopInterval, token);
  for (;;) {
    ui::UiColoring(graphic, toColor, span, tweens);
    co_await MyAsync::Delay(span, token);
    co_await MyAsync::Delay(loopInterval, token);
  }
}

ZEMBREL_COMPONENT(TimeEnable);

void TimeEnable::Describe(Fields<TimeEnable>& f) {
  f.Base<TimeFeature>().Add(FIELD(componentName)).Add(FIELD(setActiveOrInactive)).Add(FIELD(delay));
}

void TimeEnable::Record() {
  // The loop does not stop at a match, so the last component of that name is the one switched.
  for (const Ref<Component>& component : GetObject().GetAll<Component>()) {
    if (component->Type().name == componentName) target = component;
  }
  if (!target) throw InvalidOperation(GetObject().Path() + " has no component " + componentName + " to switch");
  wasEnabled = target->IsEnabled();
}

Task<> TimeEnable::CorTime(CancellationToken token) {
  if (!target) co_return;
  target->SetEnabled(wasEnabled);
  co_await MyAsync::Delay(delay, token);
  // Tested again because the target may have gone during the wait.
  if (target) target->SetEnabled(setActiveOrInactive);
}

ZEMBREL_COMPONENT(TimeExpand);

void TimeExpand::Describe(Fields<TimeExpand>& f) {
  f.Base<TimeFeature>()
      .Add(FIELD(xFactor))
      .Add(FIELD(yFactor))
      .Add(FIELD(zFactor))
      .Add(FIELD(startTime))
      .Add(FIELD(endTime));
}

Task<> TimeExpand::CorTime(CancellationToken token) {
  // Restores the scale first, so that repeated refreshes do not enlarge an already enlarged
  // object. As in TimeColor, both times count from the Refresh.
  GetObject().SetLocalScale(scale);
  co_await MyAsync::Delay(startTime, token);
  co_await ui::Expanding(Ref<Object>(&GetObject()), xFactor, yFactor, zFactor, endTime - startTime,
                         CancellationSource::Linked(token));
}

ZEMBREL_COMPONENT(TimeSimpleAnim);

void TimeSimpleAnim::Describe(Fields<TimeSimpleAnim>& f) {
  f.Base<TimeFeature>()
      .Add(FIELD(animName))
      .Add(FIELD(sprites))
      .Add(FIELD(interval))
      .Add(FIELD(loop))
      .Add(FIELD(autoStart));
}

void TimeSimpleAnim::Init() {
  image = Get<Image>();
  if (autoStart) Play();
}

void TimeSimpleAnim::Play(bool replay) {
  // A plain Play during a run changes nothing, so it can be called repeatedly without jumping back
  // to the first sprite; replay cancels the run and starts over.
  if (isPlay && !replay) return;
  playing.Cancel();
  playing = CancellationSource::Linked(RoutineToken());
  // Set before the coroutine starts, because a run without sprites reaches its end without waiting
  // and clears it.
  isPlay = true;
  CorTime(playing.Token()).Forget();
}

void TimeSimpleAnim::Stop() {
  if (!isPlay) return;
  playing.Cancel();
  isPlay = false;
}

Task<> TimeSimpleAnim::CorTime(CancellationToken token) {
  // The emptiness test in the loop's condition matters: a looping animation without sprites would
  // never reach a wait and would spin forever.
  do {
    for (const Sprite& sprite : sprites) {
      if (image) image->SetSprite(sprite);
      co_await MyAsync::Delay(interval, token);
    }
  } while (loop && !sprites.empty());
  isPlay = false;
}

// Searches from the end, so of two players with the same name the later one is used. An unknown
// name gives an empty reference, which the static Play and Stop ignore.
Ref<TimeSimpleAnim> TimeSimpleAnim::GetPlayer(const Object& object, const std::string& animName) {
  const std::vector<Ref<TimeSimpleAnim>> players = object.GetAll<TimeSimpleAnim>();
  for (auto player = players.rbegin(); player != players.rend(); ++player) {
    if ((*player)->animName == animName) return *player;
  }
  return {};
}

void TimeSimpleAnim::Play(const Object& object, const std::string& animName, bool replay) {
  if (const Ref<TimeSimpleAnim> player = GetPlayer(object, animName)) player->Play(replay);
}

void TimeSimpleAnim::Stop(const Object& object, const std::string& animName) {
  if (const Ref<TimeSimpleAnim> player = GetPlayer(object, animName)) player->Stop();
}

void TimeSimpleAnim::StopAll(const Object& object) {
  for (const Ref<TimeSimpleAnim>& player : object.GetAll<TimeSimpleAnim>()) player->Stop();
}

ZEMBREL_COMPONENT(TimeDelayDestroy);

void TimeDelayDestroy::Describe(Fields<TimeDelayDestroy>& f) {
  f.Base<MyCachedMono>().Add(FIELD(delay)).Add(FIELD(useCache));
}

void TimeDelayDestroy::PutIntoCache() { GOPool::Its().Put(Ref<Object>(&GetObject())); }

// Static, with the component passed as a reference, so that nothing touches `this` after the wait,
// when the component may be gone.
Task<> TimeDelayDestroy::PutLater(Ref<TimeDelayDestroy> self, float delay, CancellationToken token) {
  co_await MyAsync::Delay(delay, token);
  if (self) self->PutIntoCache();
}

void TimeDelayDestroy::Refresh() {
  if (!useCache) {
    return ResLoader::DestroyInstance(Ref<Object>(&GetObject()), DestroyMode::InactiveAndNullParentThenDelete, delay);
  }
  // A new Refresh restarts the countdown: with a delay of 3, refreshing again after 2 seconds puts
  // the object away at 5, not at 3.
  scheduled.Cancel();
  scheduled = CancellationSource();
  PutLater(Ref<TimeDelayDestroy>(this), delay, scheduled.Token()).Forget();
}

ZEMBREL_COMPONENT(FnActiveForDiffPlatform);

void FnActiveForDiffPlatform::Describe(Fields<FnActiveForDiffPlatform>& f) {
  f.Base<MyMono>().Add(FIELD(target)).Add(FIELD(activeInPC)).Add(FIELD(activeInMobile));
}

void FnActiveForDiffPlatform::Init() {
  if (!target) return;
  // Switched on first, so a target saved as inactive still appears on a platform that allows it.
  target->SetActive(true);
  const bool mobile = Global::Its().IsMobile();
  if ((mobile && !activeInMobile) || (!mobile && !activeInPC)) target->SetActive(false);
}

ZEMBREL_COMPONENT(FnClip);

void FnClip::Describe(Fields<FnClip>& f) {
  f.Base<MyCachedMono>().Add(FIELD(isBgm)).Add(FIELD(clip)).Add(FIELD(volume)).Add(FIELD(pitch));
}

void FnClip::Refresh() {
  // Background music takes the clip and volume only; pitch applies to sounds.
  if (isBgm) return AudioSystem::Its().PlayMainBgm(clip, volume, true);
  AudioSystem::Its().PlaySound(clip, volume, pitch, true, false);
}

ZEMBREL_COMPONENT(FnKeepOriginSize);

void FnKeepOriginSize::Init() { _originGlobalScale = Vec2(GetObject().WorldScale()); }

// Divides the world scale taken in Init by the parent's: 2 under a parent of 4 gives a local 0.5.
// It holds for the parent's scale at this moment, so a later change needs another Refresh. Without
// a parent the divisor is 1.
void FnKeepOriginSize::Refresh() {
  const Ref<Object> parent = GetObject().Parent();
  const Vec2 parentScale = parent ? Vec2(parent->WorldScale()) : Vec2(1);
  // The depth scale stays 1: a flat 0 would leave the object nothing to hit.
  GetObject().SetLocalScale(Vec3(_originGlobalScale / parentScale, 1));
}

ZEMBREL_COMPONENT(FnMove);

void FnMove::Describe(Fields<FnMove>& f) { f.Base<MyCachedMono>().Add(FIELD(angle)).Add(FIELD(speed)); }

// The angle is in degrees from the x axis: 90 at speed 100 gives (0, 2) a step. The result is
// stored, so changing angle or speed afterwards has no effect until this runs again.
void FnMove::Init() {
  const float radians = angle * 0.017453292519943295f;
  _velocity = Vec2(std::cos(radians), std::sin(radians)) * speed / kStepsPerSecond;
}

void FnMove::OnFixedStep() {
  if (!inited) return;
  // The stored step is turned by the object's current rotation, so rotating the object steers it:
  // a step of (2, 0) at 90 degrees becomes (0, 2).
  const float turn = GetObject().LocalRotation().z * 0.017453292519943295f;
  const Vec2 along(_velocity.x * std::cos(turn) - _velocity.y * std::sin(turn),
                   _velocity.x * std::sin(turn) + _velocity.y * std::cos(turn));
  GetObject().SetLocalPosition(GetObject().LocalPosition() + Vec3(along, 0));
}

ZEMBREL_COMPONENT(FnVarySorting);

void FnVarySorting::Describe(Fields<FnVarySorting>& f) {
  f.Base<MyCachedMono>().Add(FIELD(sr)).Add(FIELD(isStaticThing));
}

void FnVarySorting::Init() {
  if (!sr) sr = Get<Canvas>();
  if (!sr) sr = GetObject().Add<Canvas>();
  sr->SetOverrideSorting(true);
}

void FnVarySorting::Apply() {
  // Lower objects get a higher order, in bands a tenth of a unit high: y of 1.25 gives
  // floor(-12.5) = -13. A bare cast would round towards zero and make the band around 0 twice as
  // wide.
  if (sr) sr->SetSortingOrder(static_cast<int>(std::floor(GetObject().WorldPosition().y * -10)));
}

void FnVarySorting::OnUpdate() {
  if (inited && !isStaticThing) Apply();
}

ZEMBREL_COMPONENT(UiAnimColor);

void UiAnimColor::Describe(Fields<UiAnimColor>& f) { f.Base<MyMono>().Add(FIELD(duration)); }

void UiAnimColor::OnEnable() {
  // Enabling the object again during a run starts no second one, which would write the same
  // colours.
  if (!running) Run().Forget();
}

Task<> UiAnimColor::Run() {
  const RunningFlag flag(running);
  co_await ui::AllUiFromClearToOriginColor(Ref<Object>(&GetObject()), duration).task;
}

ZEMBREL_COMPONENT(UiAnimExpandOnce);

void UiAnimExpandOnce::Describe(Fields<UiAnimExpandOnce>& f) {
  f.Base<MyMono>().Add(FIELD(startRatio)).Add(FIELD(duration));
}

void UiAnimExpandOnce::OnEnable() {
  // The scale is taken once, while the stored x is still 0, so a later enable in mid-animation
  // cannot make a half-grown scale the new base.
  if (originSize.x == 0) originSize = GetObject().LocalScale();
  if (!running) Run().Forget();
}

Task<> UiAnimExpandOnce::Run() {
  const RunningFlag flag(running);
  co_await ui::ExpandOnce(Ref<Object>(&GetObject()), originSize, startRatio, 1, duration).task;
}

}  // namespace zembrel::frame

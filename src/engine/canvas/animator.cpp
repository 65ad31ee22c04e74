/*
 * Plays clips whose tracks set properties of objects and whose events call methods by name. Each
 * update moves the time on, shows the tracks, raises the events that came due, and at the end
 * loops, goes on to the next clip or stops. Tracks and events can lead back into Play or Stop, so
 * both of these raise playCount. Show and RaiseEvents return false when it has changed, and the
 * update then leaves the new state alone.
 */
#include "engine/canvas/animator.h"

#include "engine/async/scheduler.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/image.h"
#include "engine/core/log.h"

namespace zembrel {
namespace {

// Below 0, so that an event at time 0 counts as not yet raised.
constexpr float kBeforeStart = -1;

void SetAlpha(Object& object, float alpha) {
  // A group on the object comes before its graphic.
  if (CanvasGroup* group = object.GetPtr<CanvasGroup>()) return group->SetAlpha(alpha);
  object.Get<Graphic>()->SetAlpha(alpha);
}

}  // namespace

ZEMBREL_COMPONENT(Animator);

void AnimationTrack::Describe(Fields<AnimationTrack>& f) { f.Add(FIELD(target)).Add(FIELD(property)).Add(FIELD(keys)); }

void AnimationTrack::Apply(Object& self, float time) {
  // A target that was set and has gone must not fall back to the animator's own object, which
  // stands in only for a target never set.
  if (target.WasSet() && !target) return;
  Object& object = target ? *target : self;
  const Vec4 value = keys.Sample(time);
  const bool single = keys.Dimensions() == 1;
  switch (property) {
    case AnimatedProperty::Pos: return object.SetAnchoredPosition(Vec2(value));
    case AnimatedProperty::Offset:
      // Swaps the track's last share for the new one and keeps other movement. At 100, offsets of
      // 5 and then 8 give 105 and 108; if something moves the object by 50 in between, the result
      // is 158.
      return object.SetAnchoredPosition(object.AnchoredPosition() + Vec2(value) - std::exchange(added, Vec2(value)));
    case AnimatedProperty::Scale:
      return object.SetLocalScale(single ? Vec3(value.x) : Vec3(value.x, value.y, keys.Dimensions() > 2 ? value.z : 1));
    // A single number turns the object about z.
    case AnimatedProperty::Rotation: return object.SetLocalRotation(single ? Vec3(0, 0, value.x) : Vec3(value));
    case AnimatedProperty::Size: return object.SetSizeDelta(Vec2(value));
    case AnimatedProperty::Alpha: return SetAlpha(object, Clamp01(value.x));
    case AnimatedProperty::Color:
      return object.Get<Graphic>()->SetColor({value.x, value.y, value.z, keys.Dimensions() > 3 ? value.w : 1});
    case AnimatedProperty::Fill: return object.Get<Image>()->SetFillAmount(value.x);
    // A value of 0.9 is still off.
    case AnimatedProperty::Active: return object.SetActive(value.x >= 1);
  }
}

void AnimationTrack::Release(Object& self) {
  if (target.WasSet() && !target) return;
  Object& object = target ? *target : self;
  // Takes the last offset out again, so 108 with a share of 8 returns to 100. Clearing the share
  // keeps a second release from taking it twice.
  object.SetAnchoredPosition(object.AnchoredPosition() - std::exchange(added, Vec2(0)));
}

void AnimationEvent::Describe(Fields<AnimationEvent>& f) { f.Add(FIELD(time)).Add(FIELD(call)); }

void AnimationClip::Describe(Fields<AnimationClip>& f) {
  f.Add(FIELD(name))
      .Add(FIELD(length))
      .Add(FIELD(loop))
      .Add(FIELD(next))
      .Add(FIELD_AS(tracks, "track"))
      .Add(FIELD_AS(events, "event"));
}

float AnimationClip::Length() const {
  float longest = length;
  for (const AnimationTrack& track : tracks) longest = std::max(longest, track.keys.Duration());
  // An event without a time happens at the end of the clip, so it does not lengthen it.
  for (const AnimationEvent& event : events) longest = std::max(longest, event.time.value_or(0));
  return longest;
}

void Animator::Describe(Fields<Animator>& f) {
  f.Add(FIELD_AS(clips, "clip")).Add(FIELD(autoPlay)).Add(FIELD(speed)).Add(FIELD(unscaled));
}

void Animator::Play(std::string_view name, std::optional<bool> loop) {
  // An empty name means the first clip.
  const auto clip = name.empty() ? clips.begin() : std::ranges::find(clips, name, &AnimationClip::name);
  if (clip == clips.end()) throw KeyNotFound(fmt::format("'{}' has no clip '{}'", GetObject().Path(), name));
  // Takes the offsets of the clip shown before out of the objects, even if it has already stopped.
  Release();
  // Both pointers lead into clips, so the entry has to stay in place while they are set.
  playing = &*clip;
  shown = playing;
  looping = loop.value_or(clip->loop);
  time = 0;
  raisedUntil = kBeforeStart;
  Show();
}

void Animator::Stop() {
  // The clip remains in shown: its last pose stays, and Release can still undo its offsets.
  playing = nullptr;
  ++playCount;
}

bool Animator::HasTrigger(std::string_view name) const {
  return std::ranges::find(clips, name, &AnimationClip::name) != clips.end();
}

void Animator::OnEnable() {
  // A clip that was asked for while it was switched off comes first.
  if (!autoPlay.empty() && !(playing && time == 0)) Play(autoPlay);
}

void Animator::Release() {
  Stop();
  if (!shown) return;
  for (AnimationTrack& track : std::exchange(shown, nullptr)->tracks) track.Release(GetObject());
}

void Animator::OnUpdate() {
  if (!playing) return;
  const float length = playing->Length();
  time += (unscaled ? Time::UnscaledDelta() : Time::Delta()) * speed;
  const bool atEnd = time + kFrameTimeTolerance >= length;
  const float beyond = std::max(time - length, 0.0f);
  // Stops exactly at the end, so that the last keys are shown in full and events without a time
  // are raised.
  if (atEnd) time = length;
  // The pose comes before the events, so a called method finds the objects where this moment puts
  // them.
  if (!Show() || !RaiseEvents() || !atEnd) return;

  if (looping) {
    // Carries over what the frame ran past the end: at length 2, a time of 2.3 goes on from 0.3,
    // and 4.5 from 0.5. Events up to there are raised in the next update.
    time = length > 0 ? std::fmod(beyond, length) : 0;
    raisedUntil = kBeforeStart;
    Show();
  } else if (!playing->next.empty()) {
    Play(playing->next);
  } else {
    Stop();
  }
}

bool Animator::Show() {
  const int play = playCount;
  for (AnimationTrack& track : shown->tracks) {
    track.Apply(GetObject(), time);
    // Switching an object on or off may have started another clip, whose pose the remaining tracks
    // would spoil.
    if (playCount != play) return false;
  }
  return true;
}

bool Animator::RaiseEvents() {
  const int play = playCount;
  // Events after the old time and up to the new one are due. Going from 0.4 to 0.5 raises one at
  // 0.5, while one at 0.4 had its turn before.
  const float from = std::exchange(raisedUntil, time);
  const AnimationClip& clip = *playing;
  for (const AnimationEvent& event : clip.events) {
    const float at = event.time.value_or(clip.Length());
    if (at <= from || at > time) continue;
    RunGuarded([&] { Call(event.call); });
    // The called method may have destroyed this component or changed the clip, and the remaining
    // events then no longer apply.
    if (IsDestroyed() || playCount != play) return false;
  }
  return true;
}

void Animator::Call(const std::string& method) {
  // Searches from the animator's own object up through its parents; the first component that has
  // the method gets the call, and no other does.
  for (const Object* object = &GetObject(); object; object = object->ParentPtr()) {
    for (const Ref<Component>& component : object->GetAll<Component>()) {
      if (component->Invoke(method)) return;
    }
  }
  LogWarning("The animation of '{}' calls {}, which no component around it declares", GetObject().Path(), method);
}

}  // namespace zembrel

#pragma once

#include <string>
#include <vector>

#include "engine/async/curve.h"
#include "engine/scene/component.h"

namespace zembrel {

enum class AnimatedProperty { Pos, Offset, Scale, Rotation, Size, Alpha, Color, Fill, Active };
constexpr std::string_view EnumNames(AnimatedProperty) {
  return "pos offset scale rotation size alpha color fill active";
}

// One property of one object over the time of a clip.
struct AnimationTrack {
  static void Describe(Fields<AnimationTrack>& f);

  // Shows the value at `time` on the target, or on `self` if none was given.
  void Apply(Object& self, float time);
  // Takes back what an `offset` track has added.
  void Release(Object& self);

  Ref<Object> target;
  AnimatedProperty property = AnimatedProperty::Pos;
  Curve keys;
  Vec2 added{0};
};

struct AnimationEvent {
  static void Describe(Fields<AnimationEvent>& f);

  std::optional<float> time;
  std::string call;
};

struct AnimationClip {
  static void Describe(Fields<AnimationClip>& f);

  float Length() const;

  std::string name;
  float length = 0;
  bool loop = false;
  std::string next;
  std::vector<AnimationTrack> tracks;
  std::vector<AnimationEvent> events;
};

// Plays keyframed clips, one at a time, while it is running. A clip that has ended leaves its last pose.
//
//   <Animator autoPlay="spin">
//     <clip name="spin" loop="true"><track property="rotation" keys="0: 0; 1: -360"/></clip>
//     <clip name="panel_enter">
//       <track target="Window" property="scale" keys="0: 0.7; 0.25: 1 OutBack"/>
//       <event call="OnEnterAnimFinish"/>
//     </clip>
//   </Animator>
//
// Fields: autoPlay (a clip that starts at each enabling), speed (1), unscaled (false), and any number of
//   clip   name, loop (false), length (up to its last key or event), next (a clip that follows it), and any number of
//   track  target (its own object), keys (a `Curve`), and property: pos, offset (added to the position), size ("x y");
//          scale (one to three numbers); rotation (about z, or "x y z"); alpha (of a CanvasGroup, or else the graphic);
//          color ("r g b a", 0 to 1); fill (of an image); active (0 or 1)
//   event  time (the clip's end), call (a declared method of a component on its object or the nearest ancestor)
class Animator : public Component {
 public:
  static void Describe(Fields<Animator>& f);

  // Starts the clip again, and shows its first pose at once. An empty name is the first clip. Throws `KeyNotFound`.
  void Play(std::string_view name = {}, std::optional<bool> loop = {});
  void Stop();
  bool IsPlaying() const { return playing != nullptr; }

  // Every clip is a trigger of the same name.
  bool HasTrigger(std::string_view name) const;
  void SetTrigger(std::string_view name) { Play(name); }

  float Speed() const { return speed; }
  void SetSpeed(float value) { speed = value; }

 protected:
  void OnEnable() override;
  // Stops, and takes back the offsets that the last clip has left.
  void Release();

 private:
  void OnUpdate() override;
  // These show the pose at `time`, and raise the events not yet raised up to it. Both answer false if what they set
  // off has stopped or replaced the clip.
  bool Show();
  bool RaiseEvents();
  void Call(const std::string& method);

  std::vector<AnimationClip> clips;
  std::string autoPlay;
  float speed = 1;
  bool unscaled = false;

  AnimationClip* playing = nullptr;
  AnimationClip* shown = nullptr;
  bool looping = false;
  float time = 0;
  float raisedUntil = 0;
  int playCount = 0;
};

}  // namespace zembrel

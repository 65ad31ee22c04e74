/*
 * Builds tweens that move, scale, size and turn an Object. Most describe the animated vector as a
 * getter and setter pair and hand it to Follow with a shape, a function from start value and
 * progress to the value to show. Single coordinates and the size delta go through TweenProperty
 * instead. Shapes that carry their own rhythm, such as punches, shakes and jumps, set linear
 * easing on the tween they return.
 */
#include "engine/scene/object_tweens.h"

namespace zembrel {
namespace {

// One vector of an object that a tween can read and write.
struct VectorProperty {
  Ref<Object> object;
  TweenChannels channels;
  // Plain function pointers, so the lambdas assigned to them cannot capture; the object comes in
  // as an argument.
  Vec3 (*get)(const Object&);
  void (*set)(Object&, Vec3);
};

VectorProperty Position(const Ref<Object>& object, Space space) {
  switch (space) {
    case Space::World:
      return {object, channel::kPosition, [](const Object& o) { return o.WorldPosition(); },
              [](Object& o, Vec3 value) { o.SetWorldPosition(value); }};
    case Space::Local:
      return {object, channel::kPosition, [](const Object& o) { return o.LocalPosition(); },
              [](Object& o, Vec3 value) { o.SetLocalPosition(value); }};
    case Space::Anchored: break;
  }
  // Anchored positions have no z: it reads as 0 and is dropped on writing.
  return {object, channel::kPosition, [](const Object& o) { return Vec3(o.AnchoredPosition(), 0); },
          [](Object& o, Vec3 value) { o.SetAnchoredPosition(Vec2(value)); }};
}

VectorProperty Scale(const Ref<Object>& object) {
  return {object, channel::kScale, [](const Object& o) { return o.LocalScale(); },
          [](Object& o, Vec3 value) { o.SetLocalScale(value); }};
}

// Shows `shape(start value, eased progress)`.
template <class Shape>
Tween Follow(const VectorProperty& property, float seconds, Shape shape) {
  // Works in two stages: the outer lambda reads the start value when the tween asks for its step,
  // not when the tween is created. Each value is then computed from that start and `t` alone, so
  // errors do not add up from frame to frame.
  return StartTween(property.object, property.channels, seconds, [property, shape]() -> TweenStep {
    return [property, shape, from = property.get(*property.object)](float t) {
      property.set(*property.object, shape(from, t));
    };
  });
}

Tween Approach(const VectorProperty& property, Vec3 to, float seconds) {
  // Returning `to` itself at 1 avoids a rounding error at the end. Unclamped, so an ease that
  // overshoots can pass the target: from 0 to 10, a `t` of 1.1 shows 11.
  return Follow(property, seconds, [to](Vec3 from, float t) { return t == 1 ? to : LerpUnclamped(from, to, t); });
}

Tween TweenCoordinate(const Ref<Object>& object, Space space, int axis, float to, float seconds) {
  const VectorProperty property = Position(object, space);
  const auto get = [property, axis] { return property.get(*property.object)[axis]; };
  const auto set = [property, axis](float value) {
    // Reads the whole position afresh on each write, so changes made to the other two coordinates
    // in the meantime survive.
    Vec3 position = property.get(*property.object);
    position[axis] = value;
    property.set(*property.object, position);
  };
  // Shifting gives each axis a channel of its own, so tweens of x and y do not share one.
  return TweenProperty(object, channel::kX << axis, get, set, to, seconds);
}

Tween Punch(const VectorProperty& property, Vec3 amount, float seconds, int swings, float elasticity) {
  // At least one swing, as the wave divides by this count.
  const auto count = static_cast<float>(std::max(swings, 1));
  const auto shape = [=](Vec3 from, float t) {
    if (t >= 1) return from;
    // Each half wave of the sine is one swing, and its height drops in steps: three swings peak at
    // about 1, -2/3 and 1/3 of `amount`. An elasticity of .5 would make the middle one -1/3.
    const float wave = std::sin(t * count * kPi) * (1 - std::floor(t * count) / count);
    return from + amount * (wave < 0 ? wave * elasticity : wave);
  };
  return Follow(property, seconds, shape).SetEase(Ease::Linear);
}

}  // namespace

Tween TweenWorldPosition(const Ref<Object>& object, Vec3 to, float seconds) {
  return Approach(Position(object, Space::World), to, seconds);
}

Tween TweenLocalPosition(const Ref<Object>& object, Vec3 to, float seconds) {
  return Approach(Position(object, Space::Local), to, seconds);
}

Tween TweenAnchoredPosition(const Ref<Object>& object, Vec2 to, float seconds) {
  return Approach(Position(object, Space::Anchored), Vec3(to, 0), seconds);
}

Tween TweenX(const Ref<Object>& object, Space space, float to, float seconds) {
  return TweenCoordinate(object, space, 0, to, seconds);
}

Tween TweenY(const Ref<Object>& object, Space space, float to, float seconds) {
  return TweenCoordinate(object, space, 1, to, seconds);
}

Tween TweenZ(const Ref<Object>& object, Space space, float to, float seconds) {
  return TweenCoordinate(object, space, 2, to, seconds);
}

Tween TweenMoveBy(const Ref<Object>& object, Space space, Vec3 offset, float seconds) {
  // Adds to the start rather than blending to a fixed target, so an overshooting ease carries past
  // the offset.
  return Follow(Position(object, space), seconds, [offset](Vec3 from, float t) { return from + offset * t; });
}

Tween TweenScale(const Ref<Object>& object, Vec3 to, float seconds) { return Approach(Scale(object), to, seconds); }

Tween TweenScale(const Ref<Object>& object, float to, float seconds) { return TweenScale(object, Vec3(to), seconds); }

Tween TweenSizeDelta(const Ref<Object>& object, Vec2 to, float seconds) {
  const auto get = [object] { return object->SizeDelta(); };
  const auto set = [object](Vec2 value) { object->SetSizeDelta(value); };
  return TweenProperty(object, channel::kSize, get, set, to, seconds);
}

Tween TweenRotation(const Ref<Object>& object, Vec3 to, float seconds, Turn turn) {
  constexpr float kFullTurn = 360;
  const VectorProperty rotation{object, channel::kRotation, [](const Object& o) { return o.LocalRotation(); },
                                [](Object& o, Vec3 value) { o.SetLocalRotation(value); }};
  // Both modes shift the start by full turns, which looks the same, and do so for each axis
  // separately. Shortest from 350 to 10 starts at -10 and turns by 20; Whole from 720 to 720
  // starts at 0 and turns twice.
  return Follow(rotation, seconds, [to, turn](Vec3 from, float t) {
    // Whole turns already made do not count: a block that has spun to 720 can spin to 720 again.
    from -= kFullTurn * (turn == Turn::Whole ? glm::trunc(from / kFullTurn) : glm::round((from - to) / kFullTurn));
    return glm::mix(from, to, t);
  });
}

Tween PunchScale(const Ref<Object>& object, Vec3 amount, float seconds, int swings, float elasticity) {
  return Punch(Scale(object), amount, seconds, swings, elasticity);
}

Tween PunchPosition(const Ref<Object>& object, Space space, Vec3 amount, float seconds, int swings, float elasticity) {
  return Punch(Position(object, space), amount, seconds, swings, elasticity);
}

Tween ShakePosition(const Ref<Object>& object, Space space, Vec3 strength, float seconds) {
  // In hertz, and unrelated, so that the track never looks regular.
  static constexpr Vec3 kFrequencies{13.1f, 17.3f, 10.7f};
  const auto shape = [strength, seconds](Vec3 from, float t) {
    // `t * seconds` is the elapsed time under linear easing, so the tremble has the same tempo
    // whatever the duration. The factor `1 - t` brings it to rest at the start value.
    return from + strength * (1 - t) * glm::sin(kFrequencies * (2 * kPi * t * seconds));
  };
  return Follow(Position(object, space), seconds, shape).SetEase(Ease::Linear);
}

Tween TweenJump(const Ref<Object>& object, Space space, Vec3 to, float height, int hops, float seconds) {
  const auto shape = [=](Vec3 from, float t) {
    // `hop` runs from 0 to 1 within each arc, and `4 * hop * (1 - hop)` peaks at 1 halfway. With
    // two hops, a `t` of .25 is the top of the first; at 1 the fraction is 0 and the object lands
    // on `to`.
    const float hop = glm::fract(t * static_cast<float>(hops));
    return glm::mix(from, to, t) + Vec3(0, 4 * height * hop * (1 - hop), 0);
  };
  return Follow(Position(object, space), seconds, shape).SetEase(Ease::Linear);
}

Tween TweenPath(const Ref<Object>& object, Space space, std::vector<Vec3> points, float seconds) {
  return Follow(Position(object, space), seconds, [points = std::move(points)](Vec3 from, float t) {
    float length = 0;
    // Measured here because the first leg begins at the start value, which is known only once the
    // tween runs.
    for (size_t i = 0; i < points.size(); ++i) length += glm::distance(i == 0 ? from : points[i - 1], points[i]);
    // Progress is shared out by distance: with legs of 3 and 1, a `t` of .5 lies 2 along the first
    // leg. Clamping keeps an overshooting ease on the path.
    float left = length * Clamp01(t);
    for (const Vec3& next : points) {
      const float leg = glm::distance(from, next);
      // The strict comparison passes over legs of length 0, which would otherwise divide by zero.
      // At `t` 1 no leg is cut short, so the loop ends exactly on the last point.
      if (left < leg && t < 1) return glm::mix(from, next, left / leg);
      left -= leg;
      from = next;
    }
    // With no points this is still the start value.
    return from;
  });
}

}  // namespace zembrel

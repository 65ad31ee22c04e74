#pragma once

#include <vector>

#include "engine/async/tween.h"
#include "engine/scene/object.h"

// Tweens of an object's pose and rectangle. Their target is the object; each throws `ObjectDestroyed` if it has gone.
namespace zembrel {

// Which of an object's positions a tween moves.
enum class Space { World, Local, Anchored };

Tween TweenWorldPosition(const Ref<Object>& object, Vec3 to, float seconds);
Tween TweenLocalPosition(const Ref<Object>& object, Vec3 to, float seconds);
Tween TweenAnchoredPosition(const Ref<Object>& object, Vec2 to, float seconds);
// One coordinate; the others stay free.
Tween TweenX(const Ref<Object>& object, Space space, float to, float seconds);
Tween TweenY(const Ref<Object>& object, Space space, float to, float seconds);
Tween TweenZ(const Ref<Object>& object, Space space, float to, float seconds);
// From wherever it is when the tween first moves.
Tween TweenMoveBy(const Ref<Object>& object, Space space, Vec3 offset, float seconds);

Tween TweenScale(const Ref<Object>& object, Vec3 to, float seconds);
Tween TweenScale(const Ref<Object>& object, float to, float seconds);
Tween TweenSizeDelta(const Ref<Object>& object, Vec2 to, float seconds);

// Local rotation, in degrees. `Whole` turns through the full difference: to 720 from 0 is two turns.
enum class Turn { Shortest, Whole };
Tween TweenRotation(const Ref<Object>& object, Vec3 to, float seconds, Turn turn = Turn::Shortest);

// Swings out by `amount` and back to where it began, in `swings` ever smaller swings. `elasticity` (0 to 1) is how far
// the swings go to the other side.
Tween PunchScale(const Ref<Object>& object, Vec3 amount, float seconds, int swings = 3, float elasticity = 1);
Tween PunchPosition(const Ref<Object>& object, Space space, Vec3 amount, float seconds, int swings = 3,
                    float elasticity = 1);

// Trembles by at most `strength` on each axis, dying down, and ends where it began. It draws no random numbers.
Tween ShakePosition(const Ref<Object>& object, Space space, Vec3 strength, float seconds);

// Travels to `to` in `hops` arcs of that height. Linear unless set.
Tween TweenJump(const Ref<Object>& object, Space space, Vec3 to, float height, int hops, float seconds);

// Travels from where it is through the points, in straight lines.
Tween TweenPath(const Ref<Object>& object, Space space, std::vector<Vec3> points, float seconds);

}  // namespace zembrel

#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/async/ease.h"
#include "engine/async/task.h"
#include "engine/core/math.h"

namespace zembrel {

class TweenNode;

enum class LoopType { Restart, Yoyo };
inline constexpr int kLoopForever = -1;

// A handle on a change over time. Ready-made ones are in engine/scene/object_tweens.h (position, scale, rotation, size,
// punch, shake, jump, path) and engine/canvas/graphic_tweens.h (colour, alpha, fill).
//
//   co_await TweenScale(badge, 1.4f, 0.15f).SetEase(Ease::OutBack).KillOn(token);
//
// A tween plays without being kept or awaited. It reads its start value when it first moves, after its delay. It dies
// with its target, and plays on when that is only switched off. Of two on one property the later wins: the earlier
// stops writing but ends on time (an endless one takes over again afterwards).
//
// Awaiting never fails: the waiter resumes when the tween has completed, has been killed or has lost its target.
// Every operation on an empty or finished handle does nothing.
class Tween {
 public:
  Tween() = default;
  explicit Tween(std::shared_ptr<TweenNode> node) : node(std::move(node)) {}

  // `OutQuad` unless set; a sequence is `Linear`.
  Tween SetEase(Ease ease) const;
  Tween SetEase(std::function<float(float)> curve) const;
  Tween SetDelay(float seconds) const;
  // `count` plays in all, or `kLoopForever`. Each way of a yoyo is one play.
  Tween SetLoops(int count, LoopType type = LoopType::Restart) const;
  // Ignores the game's time scale.
  Tween SetUnscaled(bool unscaled = true) const;
  // Also dies with `owner`, and with `KillTweens(owner)`. Give `this` when a callback captures it.
  Tween SetOwner(const Ref<Mortal>& owner) const;
  // Is killed where it stands when the token is cancelled.
  Tween KillOn(const CancellationToken& token) const;
  // Each replaces the callback set before. A killed tween does not complete.
  Tween OnUpdate(std::function<void()> callback) const;
  Tween OnComplete(std::function<void()> callback) const;

  // Stops where it stands.
  void Kill() const;
  // Jumps to its end and completes. An endless tween is killed.
  void Complete() const;
  void SetPaused(bool paused) const;
  bool IsActive() const;

  Task<> AsTask() const;
  auto operator co_await() const { return AsTask().operator co_await(); }

 protected:
  friend class Sequence;

  std::shared_ptr<TweenNode> node;
};

// Tweens on one time line. Add the steps before its first frame; a step then belongs to it, and loops at most finitely.
// A step whose target has gone is skipped, and the sequence dies once that is true of all.
//
//   co_await Sequence().Append(TweenScale(a, 1.3f, 0.25f)).Join(TweenAlpha(b, 0, 0.25f)).AppendInterval(0.5f);
class Sequence : public Tween {
 public:
  Sequence();

  Sequence Append(const Tween& step) const;
  // Starts together with the step appended last.
  Sequence Join(const Tween& step) const;
  Sequence Insert(float seconds, const Tween& step) const;
  Sequence AppendInterval(float seconds) const;
  Sequence AppendCallback(std::function<void()> callback) const;
};

// The properties of a target that a tween writes, as bits.
using TweenChannels = std::uint32_t;
namespace channel {
inline constexpr TweenChannels kNone = 0;
inline constexpr TweenChannels kX = 1 << 0;
inline constexpr TweenChannels kY = 1 << 1;
inline constexpr TweenChannels kZ = 1 << 2;
inline constexpr TweenChannels kPosition = kX | kY | kZ;
inline constexpr TweenChannels kScale = 1 << 3;
inline constexpr TweenChannels kRotation = 1 << 4;
inline constexpr TweenChannels kSize = 1 << 5;
inline constexpr TweenChannels kRgb = 1 << 6;
inline constexpr TweenChannels kAlpha = 1 << 7;
inline constexpr TweenChannels kValue = 1 << 8;  // a fill amount, a scroll position
}  // namespace channel

// What every tween is made of: `begin` runs when it first moves, and answers the function that shows an eased progress.
// Neither is called once the target has gone. Throws `ObjectDestroyed` if that has happened already.
using TweenStep = std::function<void(float)>;
Tween StartTween(const Ref<Mortal>& target, TweenChannels channels, float seconds, std::function<TweenStep()> begin);

// Tweens a number, a vector or a colour from what `get` answers to `to`. The last value set is exactly `to`.
template <class T, class Get, class Set>
Tween TweenProperty(const Ref<Mortal>& target, TweenChannels channels, Get get, Set set, T to, float seconds) {
  return StartTween(target, channels, seconds, [get, set, to]() -> TweenStep {
    return [from = T(get()), set, to](float t) { set(t == 1 ? to : LerpUnclamped(from, to, t)); };
  });
}

// Calls `set` with each value on the way, for as long as `owner` (usually `this`) lives.
template <class T, class Set>
Tween TweenValue(const Ref<Mortal>& owner, T from, T to, float seconds, Set set) {
  static_assert(!std::is_integral_v<T>, "Tween floats, and round in the callback");
  return TweenProperty(owner, channel::kNone, [from] { return from; }, set, to, seconds);
}

// These concern the tweens whose target or owner is exactly `target`: an object, say, and not the image on it.
void KillTweens(const Ref<Mortal>& target);
void CompleteTweens(const Ref<Mortal>& target);
// The channels that tweens are writing at this moment.
TweenChannels TweenedChannels(const Mortal& target);

// How many tweens and sequences are playing, for leak checks.
int ActiveTweenCount();

}  // namespace zembrel

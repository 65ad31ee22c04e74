/*
 * Builds tweens and sequences by writing settings into shared nodes, which the TweenRunner moves
 * each frame. A handle is just a pointer to its node, so a chained call changes that node in place
 * and returns a handle on the same one. A sequence reads the length of a step when it is added, so
 * set the step's delay and loops beforehand. The functions at the end find nodes by their target
 * through the runner.
 */
#include "engine/async/tween.h"

#include "engine/async/tween_node.h"
#include "engine/core/shared.h"

namespace zembrel {
namespace {

// Collects and holds the nodes first, because killing or completing them runs code that may start
// or end tweens, which must not happen during Visit. Steps inside sequences are found too.
std::vector<std::shared_ptr<TweenNode>> TweensOf(const Ref<Mortal>& target) {
  std::vector<std::shared_ptr<TweenNode>> found;
  const TweenRunner* runner = FindShared<TweenRunner>();
  if (!runner || !target) return found;
  runner->Visit([&](TweenNode& node) {
    if (node.target == target || node.owner == target) found.push_back(node.shared_from_this());
  });
  return found;
}

}  // namespace

Tween Tween::SetEase(Ease ease) const {
  if (IsActive()) node->ease = ease;
  return *this;
}

Tween Tween::SetEase(std::function<float(float)> curve) const {
  if (IsActive()) node->curve = std::move(curve);
  return *this;
}

Tween Tween::SetDelay(float seconds) const {
  if (IsActive()) node->delay = std::max(seconds, 0.0f);
  return *this;
}

Tween Tween::SetLoops(int count, LoopType type) const {
  if (!IsActive()) return *this;
  // Zero plays would leave no length, so it counts as one; any negative count makes the tween
  // endless.
  node->loops = count == 0 ? 1 : count;
  node->loopType = type;
  return *this;
}

Tween Tween::SetUnscaled(bool unscaled) const {
  if (IsActive()) node->unscaled = unscaled;
  return *this;
}

Tween Tween::SetOwner(const Ref<Mortal>& owner) const {
  if (IsActive()) node->owner = owner;
  return *this;
}

Tween Tween::KillOn(const CancellationToken& token) const {
  if (!IsActive()) return *this;
  // The node stores this subscription, so the callback holds the node weakly and does not keep it
  // alive.
  Subscription watch = token.Register([weak = std::weak_ptr(node)] { Tween(weak.lock()).Kill(); });
  // Checked again, because if registering led to a kill, the node's subscriptions have already
  // been cleared.
  if (IsActive()) node->cancellations.Add(std::move(watch));
  return *this;
}

Tween Tween::OnUpdate(std::function<void()> callback) const {
  if (IsActive()) node->onUpdate = std::move(callback);
  return *this;
}

Tween Tween::OnComplete(std::function<void()> callback) const {
  if (IsActive()) node->onComplete = std::move(callback);
  return *this;
}

void Tween::Kill() const {
  if (node) node->Kill();
}

void Tween::Complete() const {
  if (node) node->Complete();
}

void Tween::SetPaused(bool paused) const {
  if (node) node->paused = paused;
}

bool Tween::IsActive() const { return node && !node->IsDead(); }

Task<> Tween::AsTask() const { return node ? node->Done() : Task<>(); }

Sequence::Sequence() : Tween(Shared<TweenRunner>().Add()) { node->ease = Ease::Linear; }

Sequence Sequence::Append(const Tween& step) const {
  // The step starts where the sequence ends now: after a first step of 0.25 s, one of 0.5 s starts
  // at 0.25 and the length becomes 0.75. A Join that follows also starts at 0.25.
  node->lastAppended = node->duration;
  return Join(step);
}

Sequence Sequence::Join(const Tween& step) const {
  if (IsActive() && step.IsActive()) node->AddStep(node->lastAppended, step.node);
  return *this;
}

Sequence Sequence::Insert(float seconds, const Tween& step) const {
  if (IsActive() && step.IsActive()) node->AddStep(seconds, step.node);
  return *this;
}

Sequence Sequence::AppendInterval(float seconds) const {
  // A Join after this starts together with the interval, not after it.
  node->lastAppended = node->duration;
  node->duration += std::max(seconds, 0.0f);
  return *this;
}

Sequence Sequence::AppendCallback(std::function<void()> callback) const {
  // A node without target or length, which completes as soon as the sequence reaches its start. It
  // does not count when the sequence checks whether its targets are gone.
  return Append(Tween(std::make_shared<TweenNode>()).OnComplete(std::move(callback)));
}

Tween StartTween(const Ref<Mortal>& target, TweenChannels channels, float seconds, std::function<TweenStep()> begin) {
  // Dereferenced before a node is added, so a target that has gone leaves nothing behind in the
  // runner.
  const Ref<Mortal> alive = *target;
  const auto node = Shared<TweenRunner>().Add();
  node->target = alive;
  node->channels = channels;
  node->duration = std::max(0.0f, seconds);
  node->begin = std::move(begin);
  return Tween(node);
}

void KillTweens(const Ref<Mortal>& target) {
  for (const auto& node : TweensOf(target)) node->Kill();
}

void CompleteTweens(const Ref<Mortal>& target) {
  for (const auto& node : TweensOf(target)) node->Complete();
}

TweenChannels TweenedChannels(const Mortal& target) {
  TweenChannels channels = channel::kNone;
  if (const TweenRunner* runner = FindShared<TweenRunner>()) {
    runner->Visit([&](const TweenNode& node) {
      if (node.target && node.target->Get() == &target && node.IsWriting()) channels |= node.channels;
    });
  }
  return channels;
}

int ActiveTweenCount() {
  int count = 0;
  if (const TweenRunner* runner = FindShared<TweenRunner>()) {
    runner->Visit([&](const TweenNode& node) { count += !node.nested && !node.IsDead(); });
  }
  return count;
}

}  // namespace zembrel

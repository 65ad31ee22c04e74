/*
 * Moves tweens through time and shows their values. Each frame the runner calls Advance on the
 * nodes that are not steps, Seek turns the elapsed time into a position, and Show eases it, writes
 * the value and seeks the steps in the same way. A step therefore has no clock of its own and can
 * be moved backwards and replayed. Callbacks may kill any node on the way, so the code checks
 * again after running them.
 */
#include "engine/async/tween_node.h"

#include "engine/async/scheduler.h"
#include "engine/core/shared.h"

namespace zembrel {
namespace {

// By value, because a callback may kill its own tween, which drops the callback.
void Call(std::function<void()> callback) { callback(); }

}  // namespace

void TweenNode::AddStep(double start, std::shared_ptr<TweenNode> step) {
  if (step->IsEndless()) throw InvalidArgument("An endless tween cannot be a step of a sequence: loop the sequence");
  step->nested = true;
  // With a start of 0.5, a delay of 0.1 and two loops of 0.2 s, the step ends at 1.0, and the
  // sequence grows to that if it was shorter.
  duration = std::max(duration, start + step->Length());
  // Steps with equal starts keep the order in which they were added.
  steps.insert(std::ranges::upper_bound(steps, start, {}, &Step::start), {start, std::move(step)});
}

void TweenNode::Advance(double seconds) {
  if (IsOrphaned()) return Kill();
  if (paused) return;
  elapsed += seconds;
  advancing = true;
  try {
    Seek(elapsed);
  } catch (...) {
    ReportUnhandled(std::current_exception());
    Kill();
  }
  advancing = false;
  // Seek stores exactly this product on reaching the end, so the comparison needs no tolerance.
  if (position == duration * loops && !IsEndless()) Kill();
}

void TweenNode::Complete() {
  if (nested || dead) return;
  if (IsEndless()) return Kill();
  paused = false;
  elapsed = Length();
  // When a callback asks for this during Advance, only the elapsed time moves, and the end is
  // shown by the next Advance.
  if (!advancing) Advance(0);
}

void TweenNode::Kill() {
  if (dead) return;
  // Clearing the callbacks may drop the last handle, so this keeps the node alive until the method
  // returns.
  const auto self = shared_from_this();
  dead = true;
  cancellations.Clear();
  // A callback may hold this tween's own handle.
  onUpdate = nullptr;
  onComplete = nullptr;
  for (const Step& step : std::vector(steps)) step.node->Kill();
  if (done) done->SetResult();
}

void TweenNode::Abandon() {
  // Dropping the source unfinished is what fails the waiters; Kill would otherwise complete them
  // normally.
  done.reset();
  Kill();
}

bool TweenNode::IsOrphaned() const {
  if ((target && !*target) || (owner && !*owner)) return true;
  bool lostAny = false;
  for (const Step& step : steps) {
    // Callbacks and other steps without a target neither keep a sequence alive nor count as lost.
    if (!step.node->target && step.node->steps.empty()) continue;
    if (step.node->CanGoOn()) return false;
    lostAny = true;
  }
  return lostAny;
}

Task<> TweenNode::Done() {
  if (dead) return {};
  if (!done) done.emplace();
  return done->GetTask();
}

void TweenNode::Seek(double time) {
  if (!CanGoOn()) return;
  time -= delay;
  if (time < -kFrameTimeTolerance) return Rewind();

  const double end = duration * loops;
  const bool atEnd = !IsEndless() && time + kFrameTimeTolerance >= end;
  time = atEnd ? end : std::max(time, 0.0);
  // A step that has ended stays clamped to its end, so it returns here and its callbacks do not
  // run again.
  if (position == time) return;

  if (begin) show = std::exchange(begin, nullptr)();
  if (!position || position == end) ClaimChannels();
  position = time;

  if (atEnd || duration <= 0) {
    // Dividing at the very end would begin one play too many: with 3 loops of 2 s, time 6 gives
    // cycle 3 and share 0 instead of cycle 2 and share 1.
    Show(std::max(loops - 1, 0), 1);
  } else {
    const double cycle = std::floor(time / duration);
    Show(static_cast<int>(cycle), time / duration - cycle);
  }

  if (onUpdate && CanGoOn()) Call(onUpdate);
  if (atEnd && onComplete && CanGoOn()) Call(onComplete);
}

void TweenNode::Show(int cycle, double share) {
  const auto isBackwards = [this](int index) { return loopType == LoopType::Yoyo && index % 2 == 1; };
  if (cycle > shownCycle) {
    // Finishes the play that was on show, so that steps between the last frame and its end are not
    // skipped. In a 1 s loop going from 0.95 to 1.05, a callback at 0.98 still runs, and then a
    // restart rewinds the steps.
    SeekSteps(isBackwards(shownCycle) ? 0 : duration);
    if (loopType == LoopType::Restart) SeekSteps(-1);
  }
  shownCycle = cycle;

  const auto t = static_cast<float>(isBackwards(cycle) ? 1 - share : share);
  const float eased = curve ? curve(t) : Evaluate(ease, t);
  if (show && !overruled) show(eased);
  // An ease may overshoot for the value shown, but the steps stay within the sequence.
  SeekSteps(Clamp01(eased) * duration);
}

void TweenNode::SeekSteps(double time) {
  // Where steps share a property, the one nearest to `time` must write last.
  const bool backwards = time < std::exchange(stepsTime, time);
  const size_t count = steps.size();
  for (size_t i = 0; i < count && !dead && (!owner || *owner); ++i) {
    // Copied, because a callback may add steps and move the list in memory.
    const Step step = steps[backwards ? count - 1 - i : i];
    step.node->Seek(time - step.start);
  }
}

void TweenNode::Rewind() {
  if (!position) return;
  // Without a position the next Seek counts as a fresh start and claims the channels again.
  position.reset();
  shownCycle = 0;
  if (show && !overruled) show(0);
  SeekSteps(-1);
}

void TweenNode::ClaimChannels() {
  overruled = false;
  if (channels == channel::kNone) return;
  Shared<TweenRunner>().Visit([this](TweenNode& other) {
    // Only a tween whose channels all lie within this one's is overruled: a position tween stops
    // one on X, but one on X does not stop a position tween.
    const bool covered = other.channels != channel::kNone && (other.channels & ~channels) == 0;
    if (&other != this && covered && other.target == target && other.IsWriting() && !other.IsEndless()) {
      other.overruled = true;
    }
  });
}

TweenRunner::TweenRunner() : frame(Scheduler::Current().On(Phase::Tweens, [this] { Update(); })) {}

TweenRunner::~TweenRunner() {
  for (const auto& node : std::exchange(nodes, {})) node->Abandon();
}

std::shared_ptr<TweenNode> TweenRunner::Add() { return nodes.emplace_back(std::make_shared<TweenNode>()); }

void TweenRunner::Update() {
  // Tweens that are started meanwhile first move in the next frame.
  const size_t count = nodes.size();
  for (size_t i = 0; i < count; ++i) {
    // Nodes started by a callback may move the list in memory, but not the node itself, and
    // entries are erased only after the loop.
    TweenNode& node = *nodes[i];
    if (!node.nested && !node.IsDead()) node.Advance(node.unscaled ? Time::UnscaledDelta() : Time::Delta());
  }
  std::erase_if(nodes, [](const auto& node) { return node->nested || node->IsDead(); });
}

}  // namespace zembrel

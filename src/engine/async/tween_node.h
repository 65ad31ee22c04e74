#pragma once

#include <optional>
#include <vector>

#include "engine/async/tween.h"

namespace zembrel {

// What a `Tween` handle points at: one change, or a sequence of other nodes.
class TweenNode : public std::enable_shared_from_this<TweenNode> {
 public:
  struct Step {
    double start;
    std::shared_ptr<TweenNode> node;
  };

  // Takes `step` into this sequence, which grows to hold it.
  void AddStep(double start, std::shared_ptr<TweenNode> step);
  // Plays one frame of a node that belongs to no sequence.
  void Advance(double seconds);
  void Complete();
  // Ends it and its steps, and resumes whoever waits.
  void Kill();
  // Ends it because the world does: a wait on it fails with `ObjectDestroyed`.
  void Abandon();

  bool IsEndless() const { return loops < 0; }
  bool IsDead() const { return dead; }
  bool IsOrphaned() const;
  // From the start of its delay to the end of its last loop.
  double Length() const { return delay + duration * loops; }
  // Whether it is between its first and last frame, and still has its property.
  bool IsWriting() const { return !dead && !overruled && position && (IsEndless() || *position < duration * loops); }
  Task<> Done();

  // Calls `visit` for this node and every step below it.
  template <class F>
  void Visit(const F& visit) {
    visit(*this);
    for (const Step& step : steps) step.node->Visit(visit);
  }

  std::optional<Ref<Mortal>> target;
  std::optional<Ref<Mortal>> owner;
  TweenChannels channels = channel::kNone;
  std::function<TweenStep()> begin;

  std::vector<Step> steps;  // by start
  double lastAppended = 0;
  bool nested = false;

  double duration = 0;
  double delay = 0;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  std::function<float(float)> curve;
  bool unscaled = false;
  bool paused = false;

  std::function<void()> onUpdate;
  std::function<void()> onComplete;
  Subscriptions cancellations;

 private:
  void Seek(double time);
  void Show(int cycle, double share);
  void SeekSteps(double time);
  void Rewind();
  void ClaimChannels();
  bool CanGoOn() const { return !dead && !IsOrphaned(); }

  TweenStep show;
  double elapsed = 0;
  std::optional<double> position;  // time shown, delay aside; none before the start
  int shownCycle = 0;
  double stepsTime = 0;
  bool overruled = false;
  bool advancing = false;
  bool dead = false;
  std::optional<CompletionSource<>> done;
};

// Plays the world's tweens once a frame, oldest first.
class TweenRunner {
 public:
  TweenRunner();
  ~TweenRunner();

  std::shared_ptr<TweenNode> Add();

  // `visit` must not start or end a tween.
  template <class F>
  void Visit(const F& visit) const {
    for (const auto& node : nodes) {
      if (!node->nested) node->Visit(visit);
    }
  }

 private:
  void Update();

  std::vector<std::shared_ptr<TweenNode>> nodes;
  Subscription frame;
};

}  // namespace zembrel

#pragma once

#include "engine/canvas/button.h"
#include "social/ui/leaderboards/rows/row_fly_in.h"

namespace zembrel::social {

class IOpLeaderboard;

// After a recycled view on the same object. It flies the rows in whenever the loaded board is shown, and offers jumps
// to the first and the last row while the list moves.
//
// Fields, with those of RowFlyIn: up, down. Methods, for the board's events: InitComplete, PlayAnimation.
class LeaderboardAnimation : public RowFlyIn {
 public:
  static void Describe(Fields<LeaderboardAnimation>& f);

  void InitComplete() { initComplete = true; }
  void PlayAnimation();

 private:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  Task<> PlayAnimationAsync(CancellationToken token);
  Task<> JumpTo(int index);
  void ShowButtons(bool show);

  Ref<Button> up;
  Ref<Button> down;

  Ref<IOpLeaderboard> opLeaderboard;
  bool initComplete = false;
  bool isScrolling = false;
  Subscription buttonTimer;
};

}  // namespace zembrel::social

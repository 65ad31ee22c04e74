#pragma once

#include "engine/canvas/scroll_view.h"
#include "social/ui/leaderboards/rows/row_fly_in.h"

namespace zembrel::social {

// Beside the scroll view of a plain board. Each time the board is shown again its first rows fly in from the right,
// and once it has been told of a rise the player's row climbs to its new place. It also brings the list's pinned row
// ("HighlightItemClone") up from scale 0.
//
// Fields, with those of RowFlyIn: scrollRect, flyInCount (10), playRankTransition (true; cleared once it has played),
// lastRankIndex, currentRank, hideHighlightItem (false), loadingImage (optional).
// Methods: PlayAnimation, StartLoading, HideLoading.
class LeaderboardItemAnimation : public RowFlyIn {
 public:
  static void Describe(Fields<LeaderboardItemAnimation>& f);

  // From 0. The list must already be in its new order.
  void SetRankIndex(int lastIndex, int currentIndex);
  void SetPlayRankTransition(bool value) { playRankTransition = value; }
  // Takes the place of an animation that is running. Disabling stops it, and leaves the list in order.
  void PlayAnimation();
  void FlyInSetup() override;
  void StartLoading();
  void HideLoading();

 private:
  void OnEnable() override;

  Task<> PlayAnimationAsync(CancellationToken token);
  Task<> GetHighlightItem(CancellationToken token);
  Task<> PlayRankTransitionAsync(CancellationToken token);
  void ShowPinnedRow();

  Ref<ScrollView> scrollRect;
  int flyInCount = 10;
  bool playRankTransition = true;
  int lastRankIndex = -1;
  int currentRank = -1;
  bool hideHighlightItem = false;
  Ref<Object> loadingImage;

  bool isFirst = true;
  Ref<Object> highlightSource;
};

}  // namespace zembrel::social

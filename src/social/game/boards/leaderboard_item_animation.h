#pragma once

#include "engine/async/ease.h"
#include "engine/canvas/scroll_view.h"
#include "engine/scene/component.h"

namespace zembrel::social {

// Beside the scroll view of a plain board. Each time the board is shown again its first rows fly in from the right,
// and once it has been told of a rise the player's row climbs to its new place. It also brings the list's pinned row
// ("HighlightItemClone") up from scale 0.
//
// Fields: content, scrollRect, playFlyIn (true), flyInCount (10), flyTime (0.4 s), flyInterval (30 ms), flyEase,
// playRankTransition (true; cleared once it has played), lastRankIndex, currentRank, hideHighlightItem (false),
// loadingImage (optional). Methods: PlayAnimation, FlyInSetup, StartLoading, HideLoading.
class LeaderboardItemAnimation : public Component {
 public:
  static void Describe(Fields<LeaderboardItemAnimation>& f);

  // From 0. The list must already be in its new order.
  void SetRankIndex(int lastIndex, int currentIndex);
  void SetPlayRankTransition(bool value) { playRankTransition = value; }
  // Takes the place of an animation that is running. Disabling stops it, and leaves the list in order.
  void PlayAnimation() { PlayAnimationAsync().Forget(); }
  // Moves the content out of sight until the fly-in.
  void FlyInSetup();
  void StartLoading();
  void HideLoading();

 private:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override { animation.Cancel(); }

  Task<> PlayAnimationAsync();
  Task<> GetHighlightItem(CancellationToken token);
  Task<> FlyInAsync(CancellationToken token);
  Task<> PlayRankTransitionAsync(CancellationToken token);
  void ShowPinnedRow();

  bool playFlyIn = true;
  Ref<Object> content;
  int flyInCount = 10;
  float flyTime = 0.4f;
  int flyInterval = 30;
  Ease flyEase = Ease::InOutBack;
  bool playRankTransition = true;
  Ref<ScrollView> scrollRect;
  int lastRankIndex = -1;
  int currentRank = -1;
  bool hideHighlightItem = false;
  Ref<Object> loadingImage;

  Vec2 anchoredPosition{0};
  CancellationSource animation;
  bool isFirst = true;
  Ref<Object> highlightSource;
};

}  // namespace zembrel::social

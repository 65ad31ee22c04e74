#pragma once

#include <string>
#include <vector>

#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "frame/life_cycle.h"

namespace zembrel::ui {
struct SteppedAnimation;
}

namespace zembrel::older {

// What a daily level asks for, above the board: a counter per gem kind that is still to collect, or a bar that fills
// toward the target score; and the banner that shows the targets before the first piece is dealt.
//
// Fields: leftGems (the row of counters), targetEntry (the template of a counter: "Icon" and "Count"), leftScore (the
// bar: "Fill", "Current" and "Target"), animTargetBg (the banner: "Title", a row "Gems" and a label "Score"),
// animsParent (where flying gems go) and bgAdventureWin (what a level won shows: "WellDone", "AdventureWinFirework",
// "CircleGlow", the card "TargetScoreImg" with its label first, and the "Veil" that dims the screen and takes the
// taps).
class AdventureTargets : public frame::MyMono {
 public:
  static void Describe(Fields<AdventureTargets>& f);

  // Hides the targets, the banner and the win, and ends a count of the score bar still on its way, a banner and a win
  // still playing and the gems in flight: they belong to the game before.
  void Hide();
  void ShowGemTargets(const std::vector<std::string>& gemTypes, const std::vector<int>& left);
  void RefreshGemLeftCountShow(int idx, int left);
  void ShowScoreTarget(int targetScore, int currScore);
  void SetCurrScore(int score);
  // Counts the bar from where it stands to `score` in five steps.
  void CountScoreTo(int score);

  // The banner that opens a level; dealing waits for it.
  Task<> PlayGemBanner(std::vector<std::string> gemTypes, std::vector<int> left);
  Task<> PlayScoreBanner(int targetScore);
  // A gem flies from a screen point to its counter, whose label then shows `left` unless it shows less already, or
  // nothing for a target done. `isTargetAnim` is the short, silent flight from the opening banner; otherwise the gem
  // bursts out of its cell, no sooner than 0.05 s after the burst before, spinning when `rotate`.
  Task<> PlayGemMoving(std::string gemType, Vec2 fromScrPos, int idx, int left, bool isTargetAnim, bool rotate);
  // The ends of a level won, over a dark veil that takes every tap: the collected gems spread out under the words,
  // or the target score counts up on its card in a glow. The music stays paused after them.
  Task<> AnimGemModeWin();
  Task<> AnimScoreModeWin(int targetScore);
  // Where the gems of a gem win land, by their number; empty for more than five.
  static std::vector<Vec2> GemWinPositions(int count);

 private:
  Task<> CountSteps(int from, int to, CancellationSource cts);
  Task<> GemLockout(CancellationSource cts);
  Task<> TargetGemFlash(int idx, std::string gemType, CancellationSource cts);
  Ref<Object> OpenBackdrop();
  void CloseBackdrop();
  ui::SteppedAnimation OpenBanner(CancellationSource stop);
  Task<> CloseBanner(Ref<Object> dim, CancellationSource stop);
  void ShowCounts(bool shown);
  // The "Check" effect under a counter's number, played from its start; its particles "CheckVFX" 0.2 s later.
  void StampCheck(const Ref<Object>& count);
  static Task<> CheckSparkles(Ref<Object> check);
  Ref<Object> Counter(int idx) const;
  // The gem that flights go to, the counter's first child.
  Ref<Object> CounterIcon(int idx) const;
  Ref<Object> WinPart(const std::string& name) const;
  // The veil of the win, faded in.
  Task<> OpenWin(CancellationToken stopped);

  Ref<Object> leftGems;
  Ref<Object> targetEntry;
  Ref<Object> leftScore;
  Ref<Object> animTargetBg;
  Ref<Object> animsParent;
  Ref<Object> bgAdventureWin;

  // Ends the win that plays; the veil's fade-in runs on to its colours, so that the next win fades in to them.
  CancellationSource winStop;
  std::vector<Ref<Object>> winGems;
  bool canGemExpanding = true;
  int targetScore = 99999;
  int currScore = 0;
  Ref<Object> backdrop;  // Behind the banner while it plays.
  // End the banner that plays and the gems in flight: they belong to the game that the next one replaces.
  CancellationSource bannerStop;
  CancellationSource flightStop;
};

// The sprite of a gem kind on its counter and in flight: "gem_red" shows "gemtarget_red".
std::string GemIconSprite(const std::string& gemType);
// The colour in which a counter flashes when a gem of that kind arrives; white for a kind without one.
Color GemFlashColour(const std::string& gemType);

}  // namespace zembrel::older

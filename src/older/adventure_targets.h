#pragma once

#include <string>
#include <vector>

#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "frame/life_cycle.h"

namespace zembrel::older {

// What a daily level asks for, above the board: a counter per gem kind that is still to collect, or a bar that fills
// toward the target score; and the banner that shows the targets before the first piece is dealt.
//
// Fields: leftGems (the row of counters), targetEntry (the template of a counter: "Icon" and "Count"), leftScore (the
// bar: "Fill", "Current" and "Target"), animTargetBg (the banner: "Title", a row "Gems" and a label "Score"),
// animsParent (where flying gems go) and wellDone (the words of a level won).
class AdventureTargets : public frame::MyMono {
 public:
  static void Describe(Fields<AdventureTargets>& f);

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
  // A gem flies from a screen point to its counter, whose label then shows `left` unless it shows less already.
  Task<> PlayGemMoving(std::string gemType, Vec2 fromScrPos, int idx, int left);
  // The end of a level that was won: its targets gather in the middle.
  Task<> PlayWin(bool gems);

 private:
  Task<> CountSteps(int from, int to, CancellationSource cts);
  Ref<Object> Counter(int idx) const;

  Ref<Object> leftGems;
  Ref<Object> targetEntry;
  Ref<Object> leftScore;
  Ref<Object> animTargetBg;
  Ref<Object> animsParent;
  Ref<Object> wellDone;

  int targetScore = 99999;
  int currScore = 0;
};

// The sprite of a gem kind's icon: "gem_red" shows the red gem.
std::string GemIconSprite(const std::string& gemType);

}  // namespace zembrel::older

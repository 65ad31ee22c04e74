#pragma once

namespace zembrel::shell {

// How a winning-streak badge shows a streak, for a badge with `tierCount` looks (backgrounds, top bars, title
// materials), the first of which is the look without a streak. The host's badge and both mini-games' badges follow it.
struct StreakLook {
  int index = 0;     // into the looks: a tier every five wins, the last look for any longer streak
  bool lit = false;  // the gauge and the highlight show; otherwise the grey look
  float fill = 0;    // of the gauge, when lit: fifths within a tier, 0.95 at a tier's end and past the last look
  int effect = -1;   // the step within the tier, whose effect plays; the fifth from 26 wins on; none without a streak
  int count = 0;     // the number after "x "

  bool operator==(const StreakLook&) const = default;
};

// A negative streak is shown as none.
StreakLook StreakLookFor(int streak, int tierCount);

}  // namespace zembrel::shell

#include "effects/score_effects.h"

namespace zembrel::effects {
namespace {

constexpr float kPullToCenter = 0.2f;

}  // namespace

std::string GetPerformanceStringByEliminationCount(int count, bool isAllCleared) {
  constexpr std::array kWords = {"", "", "Good", "Great", "Excellent", "Amazing"};
  return isAllCleared ? "Unbelievable" : kWords[std::clamp<int>(count, 0, kWords.size() - 1)];
}

Vec2 GetShowPosForEliminationXY(const BoardView& board, const puzzle::FullLines& lines) {
  Vec2 sum(0);
  for (int x : lines.columns) sum += board.GetCenterPosForLine(true, x);
  for (int y : lines.rows) sum += board.GetCenterPosForLine(false, y);
  return Lerp(sum / static_cast<float>(lines.Count()), board.GetMainMatrixScreenPos(kBoardCenter), kPullToCenter);
}

ZEMBREL_COMPONENT(ScoreEffects);

void ScoreEffects::Describe(Fields<ScoreEffects>& f) {
  f.Add("board", &ScoreEffects::board).Add("textScore", &ScoreEffects::textScore);
}

Task<> ScoreEffects::ShowScoreAndPerformance(Vec2, bool, int, int, bool, std::string) { return {}; }
Task<> ScoreEffects::ShowAllClearScoreAndPerformance(int, std::string) { return {}; }
Task<> ScoreEffects::ShowCombo(Vec2, int) { return DelayMs(800); }
Task<> ScoreEffects::ShowScoreComboAnim() { return {}; }
Task<> ScoreEffects::HideAnimScoreCombo() { return {}; }
void ScoreEffects::ThumbUpAnimation(const puzzle::CellList&, const std::string&, bool) {}
void ScoreEffects::Reset() {}

}  // namespace zembrel::effects

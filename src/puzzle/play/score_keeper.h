#pragma once

#include "effects/board/board_view.h"
#include "effects/hud/ui_thing_left_score.h"
#include "engine/canvas/text.h"
#include "puzzle/play/game_session.h"

namespace zembrel::puzzle {

// Follows the game's score: keeps the best score, and counts up the numbers or the bar that show them.
class ScoreKeeper : public Component {
 public:
  static void Describe(Fields<ScoreKeeper>& f);

  // Shows the session's game as it stands.
  void Begin();
  // Call when the game's score has grown.
  void OnScoreChanged();
  // Moves up to that much of the session's pending bonus into the score.
  void AwardBonus(int bonus);
  void AwardPendingBonus() { AwardBonus(session->pendingBonus); }

 private:
  void OnCreate() override;
  void AddScore(int addVal);
  void PlayScoreAddingAnim();
  void ShowCloudBest(int best);
  void ShowBest(int best);
  void ShowScore(int score);
  Task<> CountUp(int to, int steps, int intervalMs);
  Task<> ShowNewRecord();

  Ref<GameSession> session;
  Ref<Text> textScore;
  Ref<Text> textBestScore;
  Ref<effects::UiThingLeftScore> uiLeftScore;
  Ref<Object> animNewRecord;
  int shownScore = 0;
  int shownBest = 0;
  CancellationSource counting;
};

}  // namespace zembrel::puzzle

#pragma once

#include "puzzle/play/drop_feedback.h"
#include "puzzle/play/game_ending.h"
#include "puzzle/play/tutorial.h"

namespace zembrel::puzzle {

// Plays each dropped piece, and leads on to what follows: the next drop, a deal, a tutorial step or the end.
class TurnFlow : public Component {
 public:
  static void Describe(Fields<TurnFlow>& f);

 private:
  void OnCreate() override;
  Task<> PaintMainMatrix(Move move);
  Task<> Refill();

  Ref<GameSession> session;
  Ref<PieceDrag> drag;
  Ref<Tray> tray;
  Ref<ScoreKeeper> scores;
  Ref<DropFeedback> feedback;
  Ref<Tutorial> tutorial;
  Ref<GameEnding> ending;
};

}  // namespace zembrel::puzzle

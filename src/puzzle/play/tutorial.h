#pragma once

#include "effects/board/board_view.h"
#include "puzzle/play/piece_drag.h"
#include "puzzle/play/play_hud.h"

namespace zembrel::puzzle {

// The three steps of the first game. In the first two, a hand shows where the piece goes whenever it is not held.
class Tutorial : public Component {
 public:
  static void Describe(Fields<Tutorial>& f);

  void CreateMatrix();

  // Sets the step up in the session's game. The task ends when its piece can be dragged.
  Task<> StartTutorial(int step, bool isContinueGame);

 private:
  void OnCreate() override;
  void PlayTutorialFingerAnim();
  void StopTutorialFingerAnim();

  Ref<GameSession> session;
  Ref<PlayHud> hud;
  Ref<Tray> tray;
  Ref<PieceDrag> drag;
  Ref<effects::BoardView> board;
  Ref<Object> caption;
  Ref<Object> vfxGuide;
  Ref<Object> tutorialFinger;  // Carries the ghost.
  Ref<effects::GridView> ghost;
  Tween pulse;
  Tween travel;
};

}  // namespace zembrel::puzzle

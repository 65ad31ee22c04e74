#pragma once

#include <optional>

#include "engine/async/task.h"
#include "engine/scene/component.h"
#include "older/level_info.h"
#include "older/saved_state.h"

namespace zembrel::older {

class PanelGame;

// How the play screen's games begin: a new classic game (an empty board, a classic start board or a pixel picture)
// or a saved one, opened by the board's intro; the tutorial's three steps, each with its one piece; and a daily level,
// new or saved, opened by the banner of its targets. Each ends by letting the trays be dealt.
class GameOpenings : public Component {
 public:
  static void Describe(Fields<GameOpenings>& f);

  void StartClassic();
  // A saved classic game, as it was left.
  void Restore(const SavedGame& saved);
  // A daily level, from the calendar's choice in the pool; a saved one of the same level goes on as it was left.
  void StartAdventure(bool isGem, std::optional<SavedGame> saved);
  // Step `idx` of the three-step tutorial; a saved step goes on as it was left.
  void StartTutorial(int idx, std::optional<SavedGame> saved);
  // The finger's hint of the first two steps, from the middle tray to where its piece goes.
  void PlayTutorialFingerAnim();

 private:
  LevelInfo ClassicStartLevel() const;
  Task<> ClassicIntro(int serial, bool isContinue);
  Task<> AdventureOpening(int serial, bool isContinue);
  Task<> TutorialStep(int serial, int idx, bool continued, const Shape* piece);

  Ref<PanelGame> screen;
};

}  // namespace zembrel::older

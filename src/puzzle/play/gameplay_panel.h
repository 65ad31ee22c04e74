#pragma once

#include "ui/ui_panel.h"

namespace zembrel::effects {
class BoardView;
}

namespace zembrel::puzzle {

class GameOpening;
class GameSession;
class PieceDrag;
class ScoreKeeper;
class Tray;
class Tutorial;

// The play screen. Fill in `Shared<TempRuntimeDate>()`, then open "GameplayPanel". The panel only starts games and
// answers its buttons; GameplayPanel.xml names the parts that do the rest.
class GameplayPanel : public ui::UIPanel {
 public:
  static void Describe(Fields<GameplayPanel>& f);

  // Stops the running game and empties the grids.
  void InitMatrix();
  // Starts the chosen game: the saved one if there is one. To replay, forget that first.
  void StartPaint();

  void SavingStatus();
  // Stops the running game and forgets it in the save, so that the next start is a new one.
  void ConfigAndSaveForStartNew();

 private:
  Task<> OnEnter(CancellationToken token) override;
  Task<> OnExit(CancellationToken token) override;
  Task<> OnEnterForeground(Ref<UIPanel> popPanel, CancellationToken token) override;

  void StopGame();
  void RefreshHomeMarker();
  bool HasEnded() const;

  void SettingOnClick();
  void DebugOnClick();
  void BackOnClick();
  void VFXSelectOnClick();

  Ref<GameSession> session;
  Ref<GameOpening> opening;
  Ref<ScoreKeeper> scores;
  Ref<Tray> tray;
  Ref<PieceDrag> drag;
  Ref<Tutorial> tutorial;
  Ref<effects::BoardView> board;
  Ref<Object> homeMarker;
  Ref<Object> debugBtn;
  Ref<Object> uisDebug;
};

}  // namespace zembrel::puzzle

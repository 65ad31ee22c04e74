#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/canvas/image.h"
#include "engine/canvas/pointer.h"
#include "engine/canvas/text.h"
#include "engine/core/random.h"
#include "frame/buttons.h"
#include "frame/selectors.h"
#include "frame/ui_frame.h"
#include "older/adventure_targets.h"
#include "older/block_grid.h"
#include "older/main_matrix.h"
#include "older/main_matrix_intro.h"
#include "older/player_values.h"
#include "older/revive_offer.h"
#include "older/rule_tables.h"
#include "older/saved_state.h"
#include "older/score_feedback.h"
#include "older/tray_drag.h"
#include "older/tutorial_guide.h"

namespace zembrel::older {

class BoardFill;
class GameEnding;
class GameOpenings;
class PiecePlacement;
class PlayDebugMenu;
class TrayDealer;

// The older build's play screen: the board, three trays and the drag grid, each cell drawn from its record.
// A classic game runs until no offered piece fits; then the result screen opens over it, and its Continue brings
// a new game.
//
// The screen holds the running game's records and the player's hand, chooses which game a showing starts, and keeps
// the game saved. Its collaborators on the same object each do one job on those records: `GameOpenings` starts the
// classic game, the tutorial and the daily levels, `TrayDealer` deals and shows the trays, `PiecePlacement` runs a
// placement's rule on the screen, `GameEnding` ends a game (revive offer, results, a daily level won), `BoardFill`
// fills the board for show and `PlayDebugMenu` runs the developer's menu.
class PanelGame : public frame::UiGroupSingleton<PanelGame> {
 public:
  static void Describe(Fields<PanelGame>& f);

  // Drops the running game and writes the state at once, so that the next showing, or the next launch, starts a new
  // one.
  static void ConfigAndSaveForStartNew();
  // Writes the state, with the running game when there is one.
  static void SaveNow();
  // The next game reads the rule tables and switches afresh.
  void ReloadRuleTables();

  const MainMatrix& Board() const { return game.board; }
  const GameData& Data() const { return game.gameData; }
  // The rule tables and switches that the running game was set up with.
  const RuleTables& Tables() const { return *tables; }
  const std::optional<GemModeData>& GemMode() const { return game.gemModeData; }
  const std::optional<ScoreModeData>& ScoreMode() const { return game.scoreModeData; }
  int TutorialIdx() const { return game.tutorialIdx; }
  // The clear-effect theme that the player chose, and the player's ad coins, as the screen follows them.
  const std::string& Theme() const { return playerValues->Theme(); }
  int FocusADCoin() const { return playerValues->Coins(); }
  const std::vector<BottomMatrixData>& Trays() const { return game.trays; }

  // What a player's hand needs: the object that a drag of tray `idx` starts on, whether its piece may go with its
  // first cell on `at`, and where the finger lets go for that, in screen points (by the drag rule).
  Ref<Object> TrayHandle(int idx) const;
  bool CanPlace(int idx, Cell at) const;
  Vec2 FingerToPlace(int idx, Cell at) const;
  // A piece can be picked up now.
  bool IsReady() const;

  // The developer's menu (with the developer's keys), whose options `PlayDebugOptions` lists.
  void UisDebug_Click();

  // Places the tray's piece with its anchor on `anchor`, as a drop there does, and runs the rule of the game.
  // False when the tray is spent, dragging is off, or the piece does not fit there.
  bool PlacePiece(int idx, Cell anchor);

  // For the collaborators. The running game's records, which they share; a new game changes the serial, and a task
  // of a game that has been replaced ends when it sees another.
  SavedGame& Game() { return game; }
  int Serial() const { return gameSerial; }
  // Ends what the game before left running, clears the score display, hides the buttons, and gives the new game its
  // serial.
  void BeginGame();
  // Shows the developer's button, with the developer's keys; an opening calls it once its game is ready.
  void UseDebug();
  // The board as shown, ghosts included, and the grids of the trays.
  BlockGrid& BoardView() { return main; }
  std::vector<BlockGrid>& TrayViews() { return bottoms; }
  // Draws the board as the game has it, ghosts gone.
  void ShowBoard();
  const std::vector<Ref<Object>>& TrayGrids() const { return bottomMatrixParents; }
  Random& ShuffleRandom() { return shuffleRandom; }
  // Where the board's cells stand on the screen, for the pop-ups.
  void RefreshScreenParameters();
  void RefreshScore();
  // Writes the state; a game that has ended is no longer kept.
  void Save() const;

  TrayDealer& Dealer() const { return *dealer; }
  GameEnding& Ending() const { return *ending; }
  GameOpenings& Openings() const { return *openings; }
  PiecePlacement& Placer() const { return *placement; }
  BoardFill& Fill() const { return *fill; }
  ScoreFeedback& Feedback() const { return *feedback; }
  TutorialGuide& Guide() const { return *guide; }
  AdventureTargets& Targets() const { return *targets; }
  ReviveOffer& Revival() const { return *reviveOffer; }
  PlayerValues& Values() const { return *playerValues; }
  MainMatrixIntro& Intro() const { return *mainMatrix; }
  frame::UiSelect& DebugMenu() const { return *uisDebug; }
  Ref<Object> NoSpaceNotice() const { return parentNoLeftSpace; }
  Ref<Object> BestScoreGroup() const { return bestScore; }
  Ref<Text> ScoreText() const { return textScore; }
  frame::UiBtn& SettingsButton() const { return *btnSettings; }
  frame::UiBtn& BackButton() const { return *btnBack; }

 protected:
  void Init() override;
  void Refresh() override;

 private:
  BoardGeometry MeasureBoard() const;
  SavedGame RunningGame() const { return game; }
  Task<> SavingStatus(CancellationSource cts);
  void OnBack();
  void OnQuit() override;
  void OnPause(bool paused) override;

  void BeginDrag(int idx, const PointerEvent& event);
  void OnDrag(const PointerEvent& event);
  void EndDrag(const PointerEvent& event);

  Ref<Object> mainMatrixParent;
  std::vector<Ref<Object>> bottomMatrixParents;
  Ref<Object> draggingMatrixParent;
  Ref<Image> blockPref;
  Ref<Text> textScore;
  Ref<Text> textBestScore;
  Ref<ReviveOffer> reviveOffer;
  Ref<PlayerValues> playerValues;
  Ref<Object> parentNoLeftSpace;
  Ref<frame::UiBtn> btnSettings;
  Ref<frame::UiBtn> btnBack;
  Ref<ScoreFeedback> feedback;
  Ref<TutorialGuide> guide;
  Ref<AdventureTargets> targets;
  Ref<Object> bestScore;
  Ref<MainMatrixIntro> mainMatrix;
  Ref<frame::UiBtn> btnDebug;
  Ref<frame::UiSelect> uisDebug;
  Ref<TrayDealer> dealer;
  Ref<GameEnding> ending;
  Ref<GameOpenings> openings;
  Ref<PiecePlacement> placement;
  Ref<BoardFill> fill;
  Ref<PlayDebugMenu> debugMenu;

  BlockGrid main;
  std::vector<BlockGrid> bottoms;
  TrayDrag drag;
  SavedGame game;  // `game.board` is the game; `main.cells` is what is shown, ghosts included.
  std::optional<RuleTables> tables;
  Random shuffleRandom;
  int gameSerial = 0;  // Tasks of a game that has been replaced end with it.
};

}  // namespace zembrel::older

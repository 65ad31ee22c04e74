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

// The older build's play screen: the board, three trays and the drag grid, each cell drawn from its record.
// A classic game runs until no offered piece fits; then the result screen opens over it, and its Continue brings
// a new game.
class PanelGame : public frame::UiGroupSingleton<PanelGame> {
 public:
  static void Describe(Fields<PanelGame>& f);

  // Drops the running game, so that the next showing starts a new one.
  static void ConfigAndSaveForStartNew();
  // Writes the state, with the running game when there is one.
  static void SaveNow();
  // The next game reads the rule tables and switches afresh.
  void ReloadRuleTables();

  const MainMatrix& Board() const { return board; }
  const GameData& Data() const { return gameData; }
  // The rule tables and switches that the running game was set up with.
  const RuleTables& Tables() const { return *tables; }
  const std::optional<GemModeData>& GemMode() const { return gemModeData; }
  const std::optional<ScoreModeData>& ScoreMode() const { return scoreModeData; }
  int TutorialIdx() const { return tutorialIdx; }
  // The clear-effect theme that the player chose, and the player's ad coins, as the screen follows them.
  const std::string& Theme() const { return playerValues->Theme(); }
  int FocusADCoin() const { return playerValues->Coins(); }
  const std::vector<BottomMatrixData>& Trays() const { return trays; }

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

 protected:
  void Init() override;
  void Refresh() override;

 private:
  // Ends what the game before left running, and clears the score display.
  void BeginGame();
  // Where the board's cells stand on the screen, for the pop-ups.
  void RefreshScreenParameters();
  BoardGeometry MeasureBoard() const;
  void StartClassic();
  LevelInfo ClassicStartLevel() const;
  // A daily level, from the calendar's choice in the pool; a saved one of the same level goes on as it was left.
  void StartAdventure(bool isGem, std::optional<SavedGame> saved);
  Task<> AdventureOpening(int serial, bool isContinue);
  void CreditGems(const std::vector<MatrixBlock>& cleared);
  bool LevelWon() const;
  void DealEnd();
  void ToPanelAdventureOver();
  Task<> AdventureOverRoad(CancellationSource cts);
  Task<> DeadAfterDeal(int serial);
  Task<> ClassicIntro(int serial, bool isContinue);
  void DealOrRestoreTrays(int serial, bool isContinue);
  // Step `idx` of the three-step tutorial; a saved step goes on as it was left.
  void StartTutorial(int idx, std::optional<SavedGame> saved);
  Task<> TutorialStep(int serial, int idx, bool continued, const Shape* piece);
  // The first two steps take their piece only where the finger shows.
  bool TutorialAllows(const puzzle::CellList& cells) const;
  void PlayTutorialFingerAnim();
  void Restore(const SavedGame& saved);
  SavedGame RunningGame() const;
  void Save() const;
  Task<> SavingStatus(CancellationSource cts);
  void OnBack();
  void OnQuit() override;
  void OnPause(bool paused) override;
  void RefreshBottomShapes(std::optional<int> useScore = std::nullopt);
  Task<> DealAfterLastTray(int serial);
  // The saved game's pieces back in their trays.
  void LoadBottomShapes();
  // Shows tray `idx`'s piece and lets it arrive.
  void SetBottomMatrix(int idx, bool animExpand);
  Task<> AnimBottomMatrix(int idx, bool animExpand, CancellationSource cts);
  void ShowTray(int idx);
  void RefreshScore();
  void UseDebug();
  // A placement of nothing: the placement's sound, a placement without a clear, and the tests for a won or lost game.
  void RunPlacementChecks();

  void BeginDrag(int idx, const PointerEvent& event);
  void OnDrag(const PointerEvent& event);
  void EndDrag(const PointerEvent& event);
  void Place(int idx, const puzzle::CellList& cells);
  // The end of a placement's rule: the all-clear bonus, then a win or the dead board.
  Task<> FinishPlacement(int serial, int step, Placement placed, std::string blockType);
  Task<> ComboFeedback(int serial, Vec2 showPos, Placement placed, std::string blockType);
  void AddScore(int addVal);
  void EliminateBlock(const MatrixBlock& was);
  Task<> FadeCell(Ref<Image> image, Cell pos);
  Task<> FillAllThenReturn(float upInterval, float downInterval);
  void DealDead();
  void Revive(int classicPlayCountBefore);
  void ToPanelOver();
  Task<> ResultRoad(CancellationSource cts);
  Task<> FillBoard(CancellationSource cts);
  // Shows a random block in each empty cell of row `y` of the board, and returns those cells.
  std::vector<Cell> FillEmptyCellsOfRow(int y);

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

  BlockGrid main;
  std::vector<BlockGrid> bottoms;
  TrayDrag drag;
  MainMatrix board;  // The game; `main.cells` is what is shown, ghosts included.
  std::vector<BottomMatrixData> trays;
  GameData gameData;
  std::optional<ClassicData> classicData;
  std::optional<GemModeData> gemModeData;
  std::optional<ScoreModeData> scoreModeData;
  std::optional<RuleTables> tables;
  Random shuffleRandom;
  int tutorialIdx = kNoTutorial;
  int gameSerial = 0;  // Tasks of a game that has been replaced end with it.
};

}  // namespace zembrel::older

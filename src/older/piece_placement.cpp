/*
 * Carries a placed piece through the game's records and then shows its effects. Place changes the
 * board and the score at once, starts the animations and leaves FinishPlacement to decide, after
 * the waits, whether the game goes on, is won or is over. Combo and all-clear points are kept as
 * debts under a ticket until their animation is due, and can be paid early all together. Each task
 * carries the serial of its game and stops after a wait when the screen has moved on to another
 * one.
 */
#include "older/piece_placement.h"

#include <fmt/format.h>

#include "frame/audio_system.h"
#include "frame/global.h"
#include "frame/my_async.h"
#include "frame/ui_tools.h"
#include "older/board_fill.h"
#include "older/game_ending.h"
#include "older/game_openings.h"
#include "older/goal_count.h"
#include "older/my_ad_manager.h"
#include "older/older_state.h"
#include "older/panel_game.h"
#include "older/scope.h"
#include "older/tray_dealer.h"
#include "puzzle/rules/game.h"
#include "puzzle/rules/scoring.h"
#include "shell/art/vfx_themes.h"
#include "ui/stepped_animations.h"

namespace zembrel::older {
namespace {

constexpr int kLastComboSound = 9;
constexpr float kWinWait = 1;
constexpr float kGemComboVolume = 0.8f;
constexpr float kAllClearWait = 0.5f;
constexpr float kAllClearFillRow = 0.08f;
constexpr float kDeadAfterClearWait = 1;
constexpr float kClearFadeSeconds = 0.3f;
constexpr float kComboVolume = 1.2f;
constexpr int kStrongestShake = 6;
constexpr float kShakePerCombo = 0.06f;
constexpr float kShakeSeconds = 0.25f;
constexpr float kNextTutorialStepWait = 1;
constexpr float kBubbleClearFadeSeconds = 0.2f;

// Read from the game at the moment of the call, so it must be taken before a change to tutorialIdx
// if the old mode is wanted.
GameMode ModeOf(const SavedGame& game) {
  return {.tutorialIdx = game.tutorialIdx,
          .isGemGame = game.gemModeData.has_value(),
          .hasClassicData = game.classicData.has_value()};
}

}  // namespace

ZEMBREL_COMPONENT(PiecePlacement);

void PiecePlacement::Describe(Fields<PiecePlacement>& f) { f.Add(FIELD(screen)); }

// Runs the rule and its follow-up with no piece and no cells, for a board that was changed in
// another way. Dragging is off until FinishPlacement finds that the game goes on.
void PiecePlacement::RunPlacementChecks() {
  SavedGame& game = screen->Game();
  const Placement placed = PaintPlacement(game.board, game.gameData, ModeOf(game), "", {});
  frame::AudioSystem::Its().PlaySound("Put");
  game.gameData.enableDrag = false;
  FinishPlacement(screen->Serial(), game.tutorialIdx, placed, "").Forget();
}

void PiecePlacement::Place(int idx, const puzzle::CellList& cells) {
  SavedGame& game = screen->Game();
  GameData& data = game.gameData;
  BottomMatrixData& tray = game.trays[idx];
  // Marked before ShowTray draws it, so that the tray is shown as spent.
  tray.used = true;
  screen->Dealer().ShowTray(idx);
  const std::string blockType = *tray.blockType;
  // Mode and step are kept from before the reset of tutorialIdx, since the dealing and the
  // follow-up below must judge the step that this piece was placed in.
  const GameMode mode = ModeOf(game);
  const int step = game.tutorialIdx;
  // The last step's placement turns the tutorial into a classic game.
  if (!mode.InGuidedStep()) game.tutorialIdx = kNoTutorial;
  const int before = data.normalScore;
  const std::string gemType = tray.gemType;
  // A gem piece is its colour's cells painted, and then its gem cell placed: the gem cell alone counts.
  puzzle::CellList placedCells = cells;
  std::string placedType = blockType;
  if (!gemType.empty()) {
    // The first placed cell matches the first cell of the shape, so their difference carries the
    // gem over: with cells.front() at (4,5), shape.front() at (0,1) and gemPos at (1,1), the gem
    // lands on (5,5).
    const Cell gemCell = cells.front() + (tray.gemPos - tray.shape.front());
    for (Cell cell : cells) SetBlockForSpecifiedMatrix(game.board, true, blockType, cell);
    placedCells = {gemCell};
    placedType = gemType;
  }
  const Placement placed = PaintPlacement(game.board, data, mode, placedType, placedCells);
  if (step == kNoTutorial && placed.eliminationCount > 0) {
    MyAdManager::Its().ShowBannerAd(kBannerAtBottom).Forget();
  }
  screen->RefreshScreenParameters();
  // The score goes back to what it was before the rule ran, so that points enter only through
  // AddScore, which also moves the target, the best score and the counter. Starting at 100 with 20
  // scored at once and a combo of 50, it is 120 now and 170 once the combo is paid.
  data.normalScore = before;
  AddScore(placed.scoredAtOnce);
  // Drawn before the clearing effects: the board no longer holds the cleared cells, and
  // EliminateBlock puts their pictures back to fade. Drawing it afterwards would wipe them.
  screen->ShowBoard();
  ScoreFeedback& feedback = screen->Feedback();
  const std::string theme = screen->Values().ClearTheme(frame::Global::Its().BoolFromPool(GlobalKeys::IsAdventure));
  for (const MatrixBlock& cleared : placed.clearedCells) EliminateBlock(cleared, blockType);
  CreditGems(placed.clearedCells);
  for (int x : placed.fullXs) feedback.ShowEliminateAnimFor(true, x, blockType, theme);
  for (int y : placed.fullYs) feedback.ShowEliminateAnimFor(false, y, blockType, theme);

  frame::AudioSystem& audio = frame::AudioSystem::Its();
  const std::string praise = GetPerformanceStringByEliminationCount(placed.eliminationCount, placed.isAllCleared);
  if (placed.eliminationCount == 0) {
    audio.PlaySound("Put");
    if (data.combo == kNoCombo && data.noCombo >= puzzle::kMissesThatEndACombo) feedback.HideAnimScoreCombo();
  } else {
    const Vec2 showPos = feedback.Geometry().ShowPosFor(placed.fullXs, placed.fullYs);
    // With a combo bonus, the points and praise wait for ComboFeedback, after the combo animation;
    // otherwise they are given here.
    if (placed.comboScore > 0) {
      feedback.ShowScoreComboAnim();
      ComboFeedback(screen->Serial(), showPos, placed, blockType).Forget();  // Never in a gem game: no combo bonus.
      if (data.combo >= 2) {
        // The shake grows with the combo up to a limit: 0.12 at a combo of 2, and 0.36 at 6 and
        // above.
        ui::Shaking2D(Ref<Object>(&screen->GetObject()), true, true,
                      static_cast<float>(std::min(data.combo, kStrongestShake)) * kShakePerCombo, kShakeSeconds);
      }
    } else {
      // A gem level scores nothing, so its clears show no points; their praise is heard all the same.
      if (!game.gemModeData) {
        feedback
            .ShowScoreAndPerformance(showPos, false, placed.linePoints, placed.eliminationCount, placed.isAllCleared,
                                     blockType)
            .Forget();
      }
      if (!praise.empty() && !(game.classicData && data.combo > 0)) audio.PlaySound(praise);
    }
    // A chosen theme has a sound of its own instead.
    if (State().CustomizeVFX != 1 || screen->Values().Theme() == shell::kDefaultTheme) {
      // The clamp keeps the name within Combo0 to Combo9: a combo of 12 plays Combo9, and a
      // negative one plays Combo0.
      audio.PlaySound(fmt::format("Combo{}", std::clamp(data.combo, 0, kLastComboSound)),
                      game.gemModeData ? kGemComboVolume : kComboVolume, -1, true, false);
    }
  }
  FinishPlacement(screen->Serial(), step, placed, blockType).Forget();
  // In a guided step the trays are not dealt here, as StartTutorial sets up the step that follows.
  if (!mode.InGuidedStep() && std::ranges::all_of(game.trays, &BottomMatrixData::used)) {
    screen->Dealer().DealAfterLastTray(screen->Serial()).Forget();
  }
}

// Settles a placement in a fixed order: tutorial step, all-clear bonus, win, dead board, and only
// then dragging again. A win is tested before a dead board, so a piece that does both wins the
// level.
Task<> PiecePlacement::FinishPlacement(int serial, int step, Placement placed, std::string blockType) {
  if (step == 0 || step == 1) {
    co_await frame::MyAsync::Delay(kNextTutorialStepWait);
    // Besides the serial, the step must be unchanged, or a tutorial that has moved on during the
    // wait would be set back.
    if (serial == screen->Serial() && screen->TutorialIdx() == step) {
      screen->Openings().StartTutorial(step + 1, std::nullopt);
    }
    co_return;
  }
  if (placed.allClearScore > 0) {
    // Owed before the wait, so that the points can still be paid by PayOwedBonuses if the game
    // ends meanwhile.
    const int ticket = OweBonus(placed.allClearScore);
    co_await frame::MyAsync::Delay(kAllClearWait);
    if (serial != screen->Serial()) co_return;
    // Paid before the test for a win, so the bonus itself can reach a score level's target: 450
    // points and a bonus of 60 pass a target of 500.
    PayBonus(ticket);
    screen->Feedback().ShowAllClearScoreAndPerformance(placed.allClearScore, blockType).Forget();
    co_await screen->Fill().FillAllThenReturn(kAllClearFillRow, kAllClearFillRow);
    if (serial != screen->Serial()) co_return;
  }
  if (LevelWon(screen->GemMode(), screen->ScoreMode(), screen->Data().normalScore)) {
    screen->Ending().CountWin();
    screen->DebugMenu().TurnOff();
    co_await frame::MyAsync::Delay(kWinWait);
    if (serial != screen->Serial()) co_return;
    if (screen->GemMode()) {
      co_await screen->Targets().AnimGemModeWin();
    } else {
      co_await screen->Targets().AnimScoreModeWin(screen->ScoreMode()->targetScore);
    }
    if (serial == screen->Serial()) screen->Ending().DealEnd();
    co_return;
  }
  if (CheckDead(screen->Trays(), screen->Board())) {
    // The lines' clearing is seen before the board gives up.
    screen->Game().gameData.isEnd = true;
    if (placed.eliminationCount > 0) co_await frame::MyAsync::Delay(kDeadAfterClearWait);
    if (serial == screen->Serial()) screen->Ending().DealDead();
    co_return;
  }
  // Reached only when the game goes on; the tutorial, win and dead branches return earlier and
  // leave dragging as it was.
  screen->Game().gameData.enableDrag = true;
}

Task<> PiecePlacement::ComboFeedback(int serial, Vec2 showPos, Placement placed, std::string blockType) {
  // Copied now, because another placement may change the combo while the animation runs.
  const int combo = screen->Data().combo;
  const int ticket = OweBonus(placed.comboScore);
  // A cancelled animation must not cost the player the points, so the task goes on to the payment
  // below.
  try {
    co_await screen->Feedback().ShowCombo(showPos, combo);
  } catch (const Cancelled&) {
  }
  if (serial != screen->Serial()) co_return;
  PayBonus(ticket);
  screen->Feedback()
      .ShowScoreAndPerformance(showPos, combo > 0, placed.comboScore, placed.eliminationCount, placed.isAllCleared,
                               blockType)
      .Forget();
  const std::string praise = GetPerformanceStringByEliminationCount(placed.eliminationCount, placed.isAllCleared);
  if (!praise.empty()) frame::AudioSystem::Its().PlaySound(praise);
}

// The single way for points to reach the score. The shown target count stops at targetScore even
// if the score runs past it, and a game without classicData ends here, with no best score to keep.
void PiecePlacement::AddScore(int addVal) {
  SavedGame& game = screen->Game();
  GameData& data = game.gameData;
  data.normalScore += addVal;
  if (game.scoreModeData) screen->Targets().CountScoreTo(std::min(data.normalScore, game.scoreModeData->targetScore));
  if (!game.classicData) return;
  // KeepBest runs first because it may set newRecord, which the counter's animation reads on the
  // next line.
  if (KeepBest(data.normalScore, *game.classicData).announce) screen->Feedback().PlayNewRecord();
  screen->Feedback().PlayScoreAddingAnim(data.normalScore, game.classicData->newRecord);
}

BestScore PiecePlacement::KeepBest(int score, ClassicData& classic) {
  AttrGameGlobal& state = State();
  const BestScore raised = RaiseBest(score, state.classicBestScore, classic.newRecord);
  // A score that does not pass the best leaves the stored state untouched.
  if (!raised.passed) return raised;
  state.classicBestScore = raised.best;
  classic.newRecord = raised.newRecord;
  if (state.classicPlayCount >= 1) state.hasNewRecordExcludeFirstTime = true;
  return raised;
}

Task<> PiecePlacement::EndChecks(int serial) { return FinishPlacement(serial, kNoTutorial, {}, ""); }

// Books points for later payment and returns the ticket for them. Debts of replaced games are
// dropped here, and tickets only count up, so an old ticket cannot match a newer debt.
int PiecePlacement::OweBonus(int points) {
  const int serial = screen->Serial();
  std::erase_if(owed, [serial](const auto& entry) { return entry.second.serial != serial; });
  owed.emplace(++lastTicket, Owed{.serial = serial, .points = points});
  return lastTicket;
}

void PiecePlacement::PayBonus(int ticket) {
  const auto found = owed.find(ticket);
  if (found == owed.end()) return;
  const Owed bonus = found->second;
  // Erased before the points are added, so each debt is paid once: a task that arrives after
  // PayOwedBonuses finds no ticket and adds nothing.
  owed.erase(found);
  if (bonus.serial == screen->Serial()) AddScore(bonus.points);
}

// The loop ends because PayBonus removes the entry it is given, even one of another game, which
// adds no points.
void PiecePlacement::PayOwedBonuses() {
  while (!owed.empty()) PayBonus(owed.begin()->first);
}

int PiecePlacement::OwedPoints() const {
  int points = 0;
  for (const auto& [ticket, bonus] : owed) {
    if (bonus.serial == screen->Serial()) points += bonus.points;
  }
  return points;
}

// Shows how one cleared cell leaves the board, working from the copy of its record taken before
// the clearing.
void PiecePlacement::EliminateBlock(const MatrixBlock& was, const std::string& lineColour) {
  const Ref<Image> image = screen->BoardView().BlockImage({was.x, was.y});
  if (!image) return;
  // The record is empty already. A gem leaves at once, in its flight to its counter; any other block fades away as
  // the preview showed its line, in the colour of the piece that completed it.
  const std::string type = was.blockType.value_or("");
  if (IsGem(type)) {
    screen->BoardView().RefreshBlockShow({was.x, was.y});
    return;
  }
  ShowSprite(*image, BlockSprite(lineColour.empty() ? type : lineColour));
  image->GetObject().SetLocalScale(1);
  FadeCell(image, {was.x, was.y}).Forget();
}

Task<> PiecePlacement::FadeCell(Ref<Image> image, Cell pos) {
  const float seconds = screen->Theme() == "Bubble" ? kBubbleClearFadeSeconds : kClearFadeSeconds;
  co_await ui::UiColoring(image, image->GetColor().WithAlpha(0), seconds);
  // The cell is drawn from its record once the fade is over, so a block placed there in the
  // meantime is shown.
  screen->BoardView().RefreshBlockShow(pos);
}

void PiecePlacement::CreditGems(const std::vector<MatrixBlock>& cleared) {
  SavedGame& game = screen->Game();
  if (!game.gemModeData) return;
  for (const MatrixBlock& cell : cleared) {
    const std::string type = cell.blockType.value_or("");
    // CountGem gives the index of the target that the gem counts for; a cell that counts for none
    // is skipped. The number left is read after this call, so it already includes this gem.
    const std::optional<int> target = CountGem(*game.gemModeData, type);
    if (!target) continue;
    const Ref<Image> image = screen->BoardView().BlockImage({cell.x, cell.y});
    screen->Targets()
        .PlayGemMoving(type, ScreenPosOf(*image), *target, game.gemModeData->targetGemLeft[*target], false,
                       type.find("blue") == std::string::npos)
        .Forget();
  }
}

}  // namespace zembrel::older

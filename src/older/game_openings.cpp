#include "older/game_openings.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "frame/global.h"
#include "older/board_fill.h"
#include "older/goal_count.h"
#include "older/main_matrix_intro.h"
#include "older/map_reader.h"
#include "older/older_state.h"
#include "older/panel_game.h"
#include "older/piece_placement.h"
#include "older/scope.h"
#include "older/tray_dealer.h"
#include "older/tutorial_guide.h"
#include "ui/stepped_animations.h"
#include "ui/ui_animation.h"

namespace zembrel::older {
namespace {

constexpr float kIntroFillRow = 0.08f;
constexpr float kTutorialFillRow = 0.1f;
// Once a classic game's pieces are dealt, its settings button and best score pop in past their size and settle, and its
// score a little further.
constexpr float kWidgetPeak = 1.4f / 1.2f;
constexpr float kScorePeak = 1.2f;
constexpr float kLastStepFadeIn = 0.3f;

// The level's opening cells on the board.
void LayOut(MainMatrix& board, const LevelInfo& level) {
  for (const auto& cell : level.board) SetBlockForSpecifiedMatrix(board, true, BlockTypeOf(cell), cell.pos);
}

// A saved game taken up: a fill that was running when the game was kept is over.
void TakeUp(SavedGame& game, const SavedGame& saved) {
  game.board = saved.board;
  game.trays = saved.trays;
  game.gameData = saved.gameData;
  game.gameData.inFillAnim = false;
}

}  // namespace

ZEMBREL_COMPONENT(GameOpenings);

void GameOpenings::Describe(Fields<GameOpenings>& f) { f.Add(FIELD(screen)); }

void GameOpenings::StartClassic() {
  screen->BeginGame();
  SavedGame& game = screen->Game();
  game.tutorialIdx = kNoTutorial;
  State().gameRunning = true;
  game.board = MainMatrix(kMainLen, kMainLen, true, false);
  game.gameData = GameData{.leftReviveTimes = kClassicRevives};
  game.classicData = ClassicData{};
  screen->Revival().Hide();
  screen->NoSpaceNotice()->SetActive(false);
  game.trays.assign(kTraySlots, BottomMatrixData{.used = true});

  if (!screen->Tables().config.alwaysEmpty) {
    const LevelInfo level = ClassicStartLevel();
    LayOut(game.board, level);
    game.gameData.fixedShapeNames = level.pawn;
  }
  screen->ShowBoard();
  screen->RefreshScore();
  ClassicIntro(screen->Serial(), false).Forget();
}

// A pixel picture or a classic start board, each picture as likely as each board.
LevelInfo GameOpenings::ClassicStartLevel() const {
  Random& random = Shared<Random>();
  const MapReader& pictures = MapReader::Shipped();
  const int n = pictures.GetPixelMapCount();
  const int boards = screen->Tables().classicLevels.GetLevelsCount();
  if (State().PixelArtBoard == 1 && n > 0) {
    const int r = n + boards > 1 ? random.Range(1, n + boards) : 1;
    if (r <= n) return pictures.ReadRandomTexture2D(random);
  }
  return screen->Tables().classicLevels.GetRandomLevel(random);
}

void GameOpenings::Restore(const SavedGame& saved) {
  screen->BeginGame();
  SavedGame& game = screen->Game();
  game.tutorialIdx = kNoTutorial;
  State().gameRunning = true;
  TakeUp(game, saved);
  game.classicData = saved.classicData ? saved.classicData : ClassicData{};
  screen->Revival().Hide();
  screen->NoSpaceNotice()->SetActive(false);
  screen->ShowBoard();
  screen->Dealer().ShowTrays();
  screen->RefreshScore();
  if (game.gameData.combo >= 1) screen->Feedback().ShowScoreComboAnim();
  ClassicIntro(screen->Serial(), true).Forget();
}

// The board's intro with the trays hidden, then the pieces: a game taken up again has its own.
Task<> GameOpenings::ClassicIntro(int serial, bool isContinue) {
  screen->Game().gameData.enableDrag = false;
  screen->Dealer().SetTraysActive(false);
  if (State().EnterGameAnimation == 1) {
    co_await screen->Intro().BlockAnim();
  } else {
    co_await screen->Fill().FillAllThenReturn(isContinue ? 0 : kIntroFillRow,
                                              isContinue ? kTutorialFillRow : kIntroFillRow);
  }
  if (serial != screen->Serial()) co_return;
  screen->Dealer().DealOrRestoreTrays(serial, isContinue);
  ui::UIAnimation::PopIn(Ref<Object>(&screen->SettingsButton().GetObject()), kWidgetPeak);
  ui::UIAnimation::PopIn(screen->BestScoreGroup(), kWidgetPeak);
  ui::UIAnimation::PopIn(Ref<Object>(&screen->ScoreText()->GetObject()), kScorePeak);
  screen->UseDebug();
}

void GameOpenings::StartAdventure(bool isGem, std::optional<SavedGame> saved) {
  screen->BeginGame();
  SavedGame& game = screen->Game();
  game.tutorialIdx = kNoTutorial;
  game.classicData.reset();
  // A daily level counts its targets, not its score.
  screen->Revival().Hide();
  screen->NoSpaceNotice()->SetActive(false);
  State().gameRunning = true;
  const bool isContinue = saved.has_value();
  if (isContinue) {
    TakeUp(game, *saved);
    game.gemModeData = saved->gemModeData;
    game.scoreModeData = saved->scoreModeData;
  } else {
    const frame::Global& pool = frame::Global::Its();
    const LevelInfo level = pool.FromPool<LevelInfo>(GlobalKeys::AdventureLevelInfo);
    game.board = MainMatrix(kMainLen, kMainLen, true, false);
    game.gameData = GameData{.adventureLevelId = pool.IntFromPool(GlobalKeys::AdventureLevelId)};
    game.gameData.fixedShapeNames = level.pawn;
    game.trays.assign(kTraySlots, BottomMatrixData{.used = true});
    LayOut(game.board, level);
    AdventureGoal goal = GoalOf(level, isGem);
    game.gemModeData = std::move(goal.gems);
    game.scoreModeData = goal.score;
  }
  // A saved game of the other kind of level is no game of this one.
  if (isGem != game.gemModeData.has_value()) {
    StartAdventure(isGem, std::nullopt);
    return;
  }
  game.gameData.enableDrag = false;
  game.gameData.isEnd = false;
  screen->ShowBoard();
  screen->RefreshScore();
  screen->Dealer().ShowTrays();
  AdventureOpening(screen->Serial(), isContinue).Forget();
}

// The targets' banner, then the pieces: the saved ones of a level taken up again, else a deal.
Task<> GameOpenings::AdventureOpening(int serial, bool isContinue) {
  screen->Dealer().SetTraysActive(false);
  AdventureTargets& targets = screen->Targets();
  if (const std::optional<GemModeData>& gems = screen->GemMode()) {
    targets.ShowGemTargets(gems->targetGemTypes, gems->targetGemLeft);
    co_await targets.PlayGemBanner(gems->targetGemTypes, gems->targetGemLeft);
  } else {
    targets.ShowScoreTarget(screen->ScoreMode()->targetScore, screen->Data().normalScore);
    co_await targets.PlayScoreBanner(screen->ScoreMode()->targetScore);
  }
  if (serial != screen->Serial()) co_return;
  screen->BackButton().GetObject().SetActive(true);
  screen->SettingsButton().GetObject().SetActive(true);
  screen->UseDebug();
  // A level left on the placement whose all-clear bonus reached its target stands as it was left, with no new deal,
  // and is won as it would have been in play.
  if (isContinue && LevelWon(screen->GemMode(), screen->ScoreMode(), screen->Data().normalScore)) {
    screen->Dealer().RestoreTrays();
    co_await screen->Placer().EndChecks(serial);
    co_return;
  }
  screen->Dealer().DealOrRestoreTrays(serial, isContinue);
}

void GameOpenings::StartTutorial(int idx, std::optional<SavedGame> saved) {
  AttrGameGlobal& state = State();
  const std::optional<TutorialGuide::Step> step = TutorialGuide::Load(screen->Tables().tutorialLevels, idx);
  if (!step) {
    LogError("tutorial step {} has no level with a catalogue piece; a classic game starts instead", idx);
    state.firstPlay = false;
    screen->Game().tutorialIdx = kNoTutorial;
    StartClassic();
    return;
  }
  const bool continued = saved.has_value();
  SavedGame& game = screen->Game();
  if (continued) {
    screen->BeginGame();
    TakeUp(game, *saved);
    game.classicData = saved->classicData;
  } else if (idx == 0) {
    screen->BeginGame();
    game.board = MainMatrix(kMainLen, kMainLen, true, false);
    game.gameData = GameData{};
    game.classicData.reset();
  }
  state.gameRunning = true;
  game.tutorialIdx = idx;
  if (!game.classicData) game.classicData = ClassicData{};
  screen->Revival().Hide();
  screen->NoSpaceNotice()->SetActive(false);
  if (!continued) {
    game.gameData.leftReviveTimes = kClassicRevives;
    LayOut(game.board, step->level);
    game.trays.assign(kTraySlots, BottomMatrixData{.used = true});
  }
  game.gameData.enableDrag = false;
  screen->ShowBoard();
  screen->RefreshScore();
  // The first two steps show the board alone; the last brings in the settings and the scores.
  if (idx >= TutorialGuide::kLastStep) {
    for (const Ref<Object>& widget : {Ref<Object>(&screen->SettingsButton().GetObject()), screen->BestScoreGroup(),
                                      Ref<Object>(&screen->ScoreText()->GetObject())}) {
      widget->SetActive(true);
      ui::AllUiFromClearToOriginColor(widget, kLastStepFadeIn);
    }
    screen->UseDebug();
    state.firstPlay = false;
  }
  TutorialStep(screen->Serial(), idx, continued, step->piece).Forget();
}

// Deals the step's one piece into the middle tray, after the board has filled and emptied on the first step.
Task<> GameOpenings::TutorialStep(int serial, int idx, bool continued, const Shape* piece) {
  screen->Dealer().ShowTrays();
  if (idx == 0 || continued) co_await screen->Fill().FillAllThenReturn(0, kTutorialFillRow);
  if (serial != screen->Serial() || idx != screen->TutorialIdx()) co_return;
  SavedGame& game = screen->Game();
  if (!continued || game.trays[TutorialGuide::kTray].used) {
    game.trays[TutorialGuide::kTray] = {.shape = *piece, .blockType = TutorialGuide::PieceColour(idx)};
  }
  screen->Dealer().SetBottomMatrix(TutorialGuide::kTray, idx >= TutorialGuide::kLastStep);
  game.gameData.enableDrag = true;
  if (idx < TutorialGuide::kLastStep) PlayTutorialFingerAnim();
}

void GameOpenings::PlayTutorialFingerAnim() {
  const SavedGame& game = screen->Game();
  screen->Guide().PlayHint(game.trays[TutorialGuide::kTray],
                           screen->BoardView().BlockImage(TutorialGuide::HintTarget(game.tutorialIdx)));
}

}  // namespace zembrel::older

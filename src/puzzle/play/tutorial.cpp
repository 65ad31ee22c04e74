#include "puzzle/play/tutorial.h"

#include "effects/board/board_fill.h"
#include "engine/scene/object_tweens.h"
#include "puzzle/play/play_services.h"
#include "shell/loading_cover.h"

namespace zembrel::puzzle {
namespace {

constexpr float kFillUpSeconds = 0.08f;
constexpr float kFillDownSeconds = 0.1f;
constexpr float kPulseFrom = 0.8f;
constexpr float kPulseTo = 1.2f;
constexpr float kPulseSeconds = 0.8f;
constexpr float kTravelSeconds = 2;
constexpr std::array<Cell, kLastTutorialStep> kMiddleOfGap = {{{4, 3}, {2, 4}}};

}  // namespace

ZEMBREL_COMPONENT(Tutorial);

void Tutorial::Describe(Fields<Tutorial>& f) {
  f.Add(FIELD(session)).Add(FIELD(hud)).Add(FIELD(tray));
  f.Add(FIELD(drag)).Add(FIELD(board)).Add(FIELD(caption));
  f.Add(FIELD(vfxGuide)).Add(FIELD(tutorialFinger));
  f.Add(FIELD(ghost));
}

void Tutorial::OnCreate() {
  drag->OnLifted().Subscribe(this, [this] { StopTutorialFingerAnim(); });
  drag->OnPutBack().Subscribe(this, [this] { PlayTutorialFingerAnim(); });
  // The drop's points fly to where the caption stands.
  drag->OnDropped().Subscribe(this, [this](Move) { caption->SetActive(false); });
}

void Tutorial::CreateMatrix() {
  StopTutorialFingerAnim();
  caption->SetActive(false);
  ghost->CreateMatrix();
}

Task<> Tutorial::StartTutorial(int step, bool isContinueGame) {
  Game& game = session->game;
  game.gameData.enableDrag = false;
  // Every step begins on an empty board, so a resumed one can be laid afresh whatever was saved of it.
  game.board.Clear();
  BeginTutorialStep(game, step, Tables());
  if (step == kLastTutorialStep) {
    Dao().firstPlay = false;
    hud->RevealAfterGuidedSteps();
  }
  session->SavingStatus();

  caption->SetActive(game.InGuidedStep());
  tray->Offer(game, session->Token());
  // The first step of a new player, or a step taken up again, opens at start-up under the loading screen: its blocks
  // and fill come in once the player can see the board.
  co_await WithCancellation(shell::WhenLoadingCoverLifted(), session->Token());
  board->Show(game.board);
  if (step == 0 || isContinueGame) {
    co_await session->HoldDuring(
        effects::AnimMainMatrixFillAllThenReturn(board, kFillUpSeconds, true, kFillDownSeconds, session->Token()));
  }
  game.gameData.enableDrag = true;
  PlayTutorialFingerAnim();
}

void Tutorial::PlayTutorialFingerAnim() {
  const Game& game = session->game;
  if (!game.InGuidedStep()) return;

  const Ref<Object>& piece = tray->Slot(kTutorialSlot).Piece();
  piece->SetLocalScale(kPulseFrom);
  pulse = TweenScale(piece, kPulseTo, kPulseSeconds).SetEase(Ease::Linear).SetLoops(kLoopForever, LoopType::Yoyo);
  vfxGuide->SetActive(true);

  ghost->Show(game.tray[kTutorialSlot].matrix);
  tutorialFinger->SetActive(true);
  tutorialFinger->SetWorldPosition(piece->WorldPosition());
  const Vec3 gap = board->View(kMiddleOfGap[game.tutorialIdx])->GetObject().WorldPosition();
  travel = TweenWorldPosition(tutorialFinger, gap, kTravelSeconds).SetEase(Ease::Linear).SetLoops(kLoopForever);
}

void Tutorial::StopTutorialFingerAnim() {
  pulse.Kill();
  travel.Kill();
  tutorialFinger->SetActive(false);
  vfxGuide->SetActive(false);
}

}  // namespace zembrel::puzzle

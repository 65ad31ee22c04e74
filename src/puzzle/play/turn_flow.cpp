#include "puzzle/play/turn_flow.h"

#include "puzzle/play/play_services.h"

namespace zembrel::puzzle {
namespace {

constexpr int kLosingClearShownMs = 100;
constexpr int kBetweenTutorialStepsMs = 1000;
constexpr int kBeforeRefillMs = 200;

}  // namespace

ZEMBREL_COMPONENT(TurnFlow);

void TurnFlow::Describe(Fields<TurnFlow>& f) {
  f.Add(FIELD(session)).Add(FIELD(drag)).Add(FIELD(tray));
  f.Add(FIELD(scores)).Add(FIELD(feedback)).Add(FIELD(tutorial));
  f.Add(FIELD(ending));
}

void TurnFlow::OnCreate() {
  drag->OnDropped().Subscribe(this, [this](Move move) { return PaintMainMatrix(move); });
}

Task<> TurnFlow::PaintMainMatrix(Move move) {
  Game& game = session->game;
  const CancellationToken token = session->Token();
  const bool wasInTutorial = game.InTutorial();

  const DropResult drop = Drop(game, move);
  const bool clears = drop.lines.Count() > 0;
  session->pendingBonus += drop.comboBonus;
  if (drop.points > 0) scores->OnScoreChanged();
  // Queued before the save that drops the combo, so that no kill between the two loses it.
  if (drop.endedCombo) Progress().RaiseHighestCombo(*drop.endedCombo).Forget();
  // A won game is not one to continue. It leaves the save together with its reward, later in this frame.
  if (drop.outcome != Outcome::Won) session->SavingStatus();
  if (clears && !wasInTutorial) ShowBanner();
  co_await feedback->Show(drop);

  if (drop.outcome == Outcome::Won) {
    co_await ending->DealEnd();
  } else if (drop.outcome == Outcome::Lost) {
    if (clears) co_await DelayMs(kLosingClearShownMs, token);
    co_await ending->DealDead();
  } else if (game.InGuidedStep()) {
    co_await DelayMs(kBetweenTutorialStepsMs, token);
    co_await tutorial->StartTutorial(game.tutorialIdx + 1, false);
  } else if (game.IsTrayEmpty()) {
    co_await Refill();
  }
}

Task<> TurnFlow::Refill() {
  co_await DelayMs(kBeforeRefillMs, session->Token());
  session->RefreshBottomShapes();
  tray->Offer(session->game, session->Token());
  co_await ending->CheckDeadAfterDeal();
}

}  // namespace zembrel::puzzle

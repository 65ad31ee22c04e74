/*
 * Plays out one drop on the board, in the effects and in sound. Show starts the landing, the
 * fading lines and the gem flights together and forgets their tasks, so they overlap; only the
 * all-clear fill is handed back for the caller to await. A clear with a combo bonus takes a slower
 * path, which awards the bonus only after the combo badge has played. The combo count comes from
 * the session, the rest of the outcome from the DropResult.
 */
#include "puzzle/play/drop_feedback.h"

#include "effects/board/board_fill.h"
#include "puzzle/play/play_services.h"
#include "puzzle/rules/scoring.h"
#include "ui/stepped_animations.h"

namespace zembrel::puzzle {
namespace {

constexpr float kFadeSeconds = 0.3f;
constexpr float kBubbleFadeSeconds = 0.2f;
constexpr int kHighestComboSound = 9;
constexpr int kFirstShakingCombo = 2;
constexpr int kHardestShakingCombo = 6;
constexpr float kShakePerCombo = 0.05f;
constexpr float kShakeSeconds = 0.03f;
constexpr float kAllClearRowSeconds = 0.08f;

void SayPraiseWord(const DropResult& drop) {
  // The praise word is also the name of its sound; an empty one plays nothing.
  const std::string word = effects::GetPerformanceStringByEliminationCount(drop.lines.Count(), drop.allClear);
  if (!word.empty()) PlaySfx(word);
}

}  // namespace

ZEMBREL_COMPONENT(DropFeedback);

void DropFeedback::Describe(Fields<DropFeedback>& f) {
  f.Add(FIELD(session)).Add(FIELD(scores)).Add(FIELD(theme));
  f.Add(FIELD(board)).Add(FIELD(uisLeftGem));
  f.Add(FIELD(scoreEffects)).Add(FIELD(clearEffects));
  f.Add(FIELD(levelEffects)).Add(FIELD(shaken));
}

void DropFeedback::OnCreate() {
  // A drop that the board previews as clearing may come at any frame, so its pictures are read while it is held.
  board->OnPreviewChanged().Subscribe(this, [this](const effects::PreviewedLines& preview) {
    if (preview.lines.Count() == 0) return;
    clearEffects->ReadAheadFor(preview.blockType, theme->Active());
    scoreEffects->ReadAheadFor(preview.lines.Count(), preview.blockType);
  });
}

Task<> DropFeedback::Show(const DropResult& drop) {
  const bool clears = drop.lines.Count() > 0;
  board->Land(drop.cells, drop.boardAtDrop);
  Eliminate(drop);
  for (const CollectedGem& gem : drop.gems) FlyGem(gem).Forget();
  if (drop.followedHint) scoreEffects->ThumbUpAnimation(drop.cells, drop.color, clears);
  if (drop.endedCombo) scoreEffects->HideAnimScoreCombo().Forget();

  if (clears) {
    Praise(drop);
  } else {
    PlaySfx("Put");
    // The last clear's pictures are drawn by now. Pages copied whole have let go of their pixels already; the rest
    // (copied at half size, or not drawn) hold megabytes until this.
    clearEffects->LetGoOfReadAhead();
    scoreEffects->LetGoOfReadAhead();
  }
  // Without classicData there is no fill, as CelebrateAllClear reads clearCount from it. The empty
  // task lets the caller go on at once.
  return drop.allClear && session->game.classicData ? CelebrateAllClear(drop) : Task<>();
}

void DropFeedback::Eliminate(const DropResult& drop) {
  const std::string look = theme->Active();
  for (Cell cell : drop.lines.Cells())
    board->EliminateBlock(cell, look == "Bubble" ? kBubbleFadeSeconds : kFadeSeconds);
  // Blocks fade cell by cell, but this effect runs once per line: true marks a column, false a
  // row.
  for (int x : drop.lines.columns) clearEffects->ShowEliminateAnimFor(true, x, drop.color, look);
  for (int y : drop.lines.rows) clearEffects->ShowEliminateAnimFor(false, y, drop.color, look);
}

// Takes the gem by value, because the flight goes on after Show has returned and the caller's drop
// may be gone.
Task<> DropFeedback::FlyGem(CollectedGem gem) {
  const Ref<effects::GemCounter> counter = uisLeftGem->All().at(gem.target);
  co_await levelEffects->FlyGemToCounter(board->CellScreenPos(gem.cell), gem.target);
  // The counter changes only when the gem arrives, to the count that was fixed in the drop.
  counter->RefreshGemLeftCountShow(gem.left);
}

void DropFeedback::Praise(const DropResult& drop) {
  const Game& game = session->game;
  // The other themes bring a sound of their own, which stands alone while themes can be chosen.
  if (Dao().customizeVFX != 1 || theme->Active() == shell::kDefaultTheme) {
    // Combo 0 plays "Combo0", and anything above 9 stays at "Combo9".
    PlaySfx("Combo" + std::to_string(std::clamp(game.gameData.combo, 0, kHighestComboSound)));
  }
  // AnnounceCombo says the praise word itself, after the badge, so this path must end here or the
  // word would sound twice.
  if (drop.comboBonus > 0) return AnnounceCombo(drop).Forget();

  SayPraiseWord(drop);
  if (game.gemModeData) return;
  const int lines = drop.lines.Count();
  const Vec2 where = effects::GetShowPosForEliminationXY(*board, drop.lines);
  // This only displays the line score; points are not added here.
  scoreEffects->ShowScoreAndPerformance(where, false, LineScore(lines), lines, drop.allClear, drop.color).Forget();
}

// The drop is copied for the same reason as in FlyGem: it is still read after the badge.
Task<> DropFeedback::AnnounceCombo(DropResult drop) {
  const int combo = session->game.gameData.combo;
  const Vec2 center = board->GetMainMatrixScreenPos(effects::kBoardCenter);
  scoreEffects->ShowScoreComboAnim().Forget();
  const Task<> badge = scoreEffects->ShowCombo(center, combo);
  if (combo >= kFirstShakingCombo) {
    // Strength grows by 0.05 per combo and stops at 6: combo 2 shakes at 0.1, combo 6 and above at
    // 0.3.
    const float volume = static_cast<float>(std::min(combo, kHardestShakingCombo)) * kShakePerCombo;
    ui::Shaking2D(shaken, true, true, volume, kShakeSeconds);
  }

  // A cancel ends the announcement here, before the award. GameplayPanel::StopGame therefore
  // awards the pending bonus before it abandons the session.
  co_await WithCancellation(badge, session->Token());
  scores->AwardBonus(drop.comboBonus);
  scoreEffects->ShowScoreAndPerformance(center, true, drop.comboBonus, drop.lines.Count(), drop.allClear, drop.color)
      .Forget();
  SayPraiseWord(drop);
}

Task<> DropFeedback::CelebrateAllClear(const DropResult& drop) {
  const Game& game = session->game;
  scoreEffects->ShowAllClearScoreAndPerformance(kAllClearScore, drop.color).Forget();
  // HoldDuring keeps drags shut for as long as the fill runs.
  return session->HoldDuring(effects::AnimMainMatrixFillAllThenReturnOnAllClear(
      board, game.classicData->clearCount, GetColors(Shared<Random>(), game.gameData.bottomUseColor),
      kAllClearRowSeconds, kAllClearRowSeconds, session->Token()));
}

}  // namespace zembrel::puzzle

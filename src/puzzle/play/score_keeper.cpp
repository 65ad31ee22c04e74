#include "puzzle/play/score_keeper.h"

#include "engine/scene/object_tweens.h"
#include "puzzle/play/play_services.h"
#include "puzzle/play/player_progress.h"
#include "shell/cloud/player_db.h"
#include "social/backend/readers.h"

namespace zembrel::puzzle {
namespace {

constexpr int kScoreSteps = 20;
constexpr int kEveryFrameMs = 1;
constexpr int kBarSteps = 5;
constexpr int kBarStepMs = 40;
constexpr Color kRecordColor = {0.6f, 1, 0.6f, 1};
constexpr float kRecordPopSeconds = 0.25f;
constexpr int kRecordShownMs = 1000;

// The bar never shows more than its target.
int ScoreToShow(const Game& game) {
  const int score = game.gameData.normalScore;
  return game.scoreModeData ? std::min(score, game.scoreModeData->targetScore) : score;
}

}  // namespace

ZEMBREL_COMPONENT(ScoreKeeper);

void ScoreKeeper::Describe(Fields<ScoreKeeper>& f) {
  f.Add(FIELD(session)).Add(FIELD(textScore));
  f.Add(FIELD(textBestScore)).Add(FIELD(uiLeftScore));
  f.Add(FIELD(animNewRecord));
}

void ScoreKeeper::OnCreate() {
  social::OnIntValueChangedAsObservable(shell::PlayerDB::BestScore()).Subscribe(this, [this](int best) {
    ShowCloudBest(best);
  });
}

void ScoreKeeper::Begin() {
  Game& game = session->game;
  counting.Cancel();
  // A bonus that was pending when the game was saved may have made it the best.
  RecordBestScore(game);
  animNewRecord->SetActive(false);
  // Coloured as the record's banner would have shown it, which it does not for a best of 0. That best is gone by now,
  // but only the first game, before any has been counted, can have beaten it.
  const bool isRecord = game.classicData && game.classicData->newRecord && Dao().classicPlayCount > 0;
  textScore->SetColor(isRecord ? kRecordColor : Color::White());
  if (game.scoreModeData) uiLeftScore->SetTargetScore(game.scoreModeData->targetScore);
  ShowScore(ScoreToShow(game));
  ShowBest(Dao().classicBestScore);
}

void ScoreKeeper::OnScoreChanged() {
  if (RecordBestScore(session->game)) ShowNewRecord().Forget();
  PlayScoreAddingAnim();
}

void ScoreKeeper::PlayScoreAddingAnim() {
  const Game& game = session->game;
  if (game.scoreModeData) {
    CountUp(ScoreToShow(game), kBarSteps, kBarStepMs).Forget();
  } else {
    CountUp(ScoreToShow(game), kScoreSteps, kEveryFrameMs).Forget();
  }
}

void ScoreKeeper::AwardBonus(int bonus) {
  bonus = std::min(bonus, session->pendingBonus);
  if (bonus == 0) return;
  session->pendingBonus -= bonus;
  AddScore(bonus);
}

void ScoreKeeper::AddScore(int addVal) {
  session->game.gameData.normalScore += addVal;
  OnScoreChanged();
}

// This game's own record is left to the count-up.
void ScoreKeeper::ShowCloudBest(int best) {
  if (best <= session->game.gameData.normalScore) return;
  ShowBest(std::max(best, Dao().classicBestScore));
}

void ScoreKeeper::ShowBest(int best) {
  shownBest = best;
  textBestScore->SetText(std::to_string(best));
}

void ScoreKeeper::ShowScore(int score) {
  const Game& game = session->game;
  shownScore = score;
  if (game.scoreModeData) return uiLeftScore->SetCurrScore(score);
  textScore->SetText(std::to_string(score));
  // A record's count starts from the score shown, which may be below the best it beats: that best stands until the
  // count passes it.
  if (game.classicData && game.classicData->newRecord) ShowBest(std::max(score, shownBest));
}

Task<> ScoreKeeper::CountUp(int to, int steps, int intervalMs) {
  const CancellationToken token = counting.Restart();
  const int from = shownScore;
  for (int step = 1; step <= steps; ++step) {
    ShowScore(from + (to - from) * step / steps);
    co_await DelayMs(intervalMs, token);
  }
}

Task<> ScoreKeeper::ShowNewRecord() {
  textScore->SetColor(kRecordColor);
  animNewRecord->SetActive(true);
  animNewRecord->SetLocalScale(Vec3(1, 0, 1));
  TweenScale(animNewRecord, 1, kRecordPopSeconds).SetEase(Ease::OutBack);
  co_await DelayMs(kRecordShownMs, session->Token());
  animNewRecord->SetActive(false);
}

}  // namespace zembrel::puzzle

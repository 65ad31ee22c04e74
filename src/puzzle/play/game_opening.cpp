#include "puzzle/play/game_opening.h"

#include "effects/board/board_fill.h"
#include "engine/host/data_folder.h"
#include "puzzle/play/play_services.h"
#include "puzzle/play/player_progress.h"
#include "puzzle/play/saved_game.h"
#include "shell/art/map_reader_manager.h"
#include "shell/loading_cover.h"

namespace zembrel::puzzle {
namespace {

constexpr float kNewFillSeconds = 0.08f;
constexpr float kContinuedFillDownSeconds = 0.1f;

const LevelInfo& DrawOpeningBoard() {
  Random& random = Shared<Random>();
  const auto& pictures = Provided<shell::MapReaderManager>();
  const auto& levels = Tables().ClassicLevelConfigs;
  const int choices = pictures.GetMapsCount() + static_cast<int>(levels.size());
  if (Dao().pixelArtBoard == 1 && random.Range(1, choices) <= pictures.GetMapsCount()) return pictures.GetRandomMap();
  return random.Pick(levels).value;
}

Game SavedOrNewLevel(const TempRuntimeDate& chosen) {
  const std::optional<Game> saved = RestoreGame(Dao(), chosen.adventureLevelId);
  if (saved && (chosen.isGemMode ? saved->gemModeData.has_value() : saved->scoreModeData.has_value())) return *saved;
  const auto newLevel = chosen.isGemMode ? NewGemLevel : NewScoreLevel;
  return newLevel(chosen.adventureLevelInfo, chosen.adventureLevelId, Shared<Random>());
}

// A daily level lost as the app was closed, during its revive offer, is kept for that offer, and one left by its back
// button is kept to go on with. Any game but that level takes its place in the save: a lost one is recorded as lost
// first, and one left under way ends its running combo, whose record no later drop of it will make.
void EndLevelLeftBehind(const TempRuntimeDate& chosen) {
  if (!Dao().gameData) return;
  const int levelId = Dao().gameData->adventureLevelId;
  if (levelId == 0 || (chosen.isAdventure && chosen.adventureLevelId == levelId)) return;
  const std::optional<Game> level = RestoreGame(Dao(), levelId);
  if (!level || IsWon(*level)) return;
  if (CheckDead(*level)) return RecordLevelLeftLost(*level);
  Progress().RaiseHighestCombo(level->gameData.combo).Forget();
}

}  // namespace

ZEMBREL_COMPONENT(GameOpening);

void GameOpening::Describe(Fields<GameOpening>& f) {
  f.Add(FIELD(session)).Add(FIELD(hud)).Add(FIELD(scores));
  f.Add(FIELD(tray)).Add(FIELD(tutorial)).Add(FIELD(ending));
  f.Add(FIELD(board)).Add(FIELD(mainMatrix));
  f.Add(FIELD(scoreEffects)).Add(FIELD(clearEffects)).Add(FIELD(levelEffects));
}

Task<> GameOpening::Start() {
  const TempRuntimeDate& chosen = Shared<TempRuntimeDate>();
  EndLevelLeftBehind(chosen);
  if (chosen.isAdventure) return StartAdventure(SavedOrNewLevel(chosen));
  if (Dao().firstPlay) {
    Game first = NewClassicGame({}, Shared<Random>());
    first.tutorialIdx = 0;
    return StartTutorial(std::move(first), false);
  }
  std::optional<Game> saved = RestoreGame(Dao(), 0);
  if (!saved) return StartClassic(NewClassicGame(DrawOpeningBoard(), Shared<Random>()), false);
  // A game saved before games had ids takes one, and is on the disk with it before it can end: a kill in its end would
  // otherwise bring back the game without one, to be counted again under another.
  if (saved->classicData && saved->classicData->gameId.empty()) {
    saved->classicData->gameId = NewGameId();
    StoreGame(*saved, Dao());
    Dao().Save();
    Shared<DataFolder>().WaitUntilIdle();
  }
  return saved->InTutorial() ? StartTutorial(*saved, true) : StartClassic(*saved, true);
}

void GameOpening::CommonStart(Game game) {
  std::vector<std::string>& colors = game.gameData.bottomUseColor;
  if (colors.empty()) colors = GetUseColorString(Shared<Random>());
  // A game continued from a save made before games had ids takes one too.
  if (game.classicData && game.classicData->gameId.empty()) game.classicData->gameId = NewGameId();
  session->Begin(std::move(game));
  scoreEffects->Reset();
  clearEffects->Reset();
  levelEffects->Reset();
  scores->Begin();
  hud->Prepare(session->game);
}

// A game saved between its last drop and the next deal comes back with an empty tray.
void GameOpening::OfferTray() {
  if (session->game.IsTrayEmpty()) session->RefreshBottomShapes();
  tray->Offer(session->game, session->Token());
}

Task<> GameOpening::StartTutorial(Game game, bool isContinueGame) {
  CommonStart(std::move(game));
  return tutorial->StartTutorial(session->game.tutorialIdx, isContinueGame);
}

Task<> GameOpening::StartClassic(Game game, bool isContinueGame) {
  CommonStart(std::move(game));
  OfferTray();

  // At start-up the game opens under the loading screen. Its blocks come in once the player can see the board.
  const CancellationToken token = session->Token();
  co_await WithCancellation(shell::WhenLoadingCoverLifted(), token);
  // The glow of a combo still running flares with the intro, where the player sees it, not under the cover.
  if (session->game.gameData.combo > 0) scoreEffects->ShowScoreComboAnim().Forget();
  board->Show(session->game.board);
  if (Dao().enterGameAnimation == 1) {
    co_await WithCancellation(mainMatrix->BlockAnim(), token);
  } else {
    const float up = isContinueGame ? 0 : kNewFillSeconds;
    const float down = isContinueGame ? kContinuedFillDownSeconds : kNewFillSeconds;
    co_await session->HoldDuring(effects::AnimMainMatrixFillAllThenReturn(board, up, true, down, token));
  }
  hud->RevealClassic();
  co_await LetPlayerIn();
}

Task<> GameOpening::StartAdventure(Game game) {
  CommonStart(game);
  board->Show(session->game.board);
  OfferTray();
  const Task<> intro = game.gemModeData ? levelEffects->StartGemAnim(*game.gemModeData)
                                        : levelEffects->StartAnim(game.scoreModeData->targetScore);
  co_await WithCancellation(intro, session->Token());
  hud->RevealLevel();
  co_await LetPlayerIn();
}

Task<> GameOpening::LetPlayerIn() {
  session->game.gameData.enableDrag = true;
  session->openedAtItsEnd = CheckDead(session->game);
  return ending->CheckDeadAfterDeal();
}

}  // namespace zembrel::puzzle

#include "puzzle/play/saved_game.h"

namespace zembrel::puzzle {
namespace {

void LoadBottomShapes(const shell::SaveRecord& record, Game& game) {
  for (size_t i = 0; i < std::min(game.tray.size(), record.bottomMatrixDatas.size()); ++i) {
    const BottomMatrixData& slot = record.bottomMatrixDatas[i];
    if (slot.used || slot.shape.empty()) continue;
    game.tray[i] = FilledSlot(slot.shape, slot.blockType, slot.gemType, slot.gemPos);
  }
}

}  // namespace

void StoreGame(const Game& game, shell::SaveRecord& record) {
  record.gameData = game.gameData;
  record.gameData->isEnd = false;
  record.mainMatrixData = MainMatrixData{.matrix = game.board};
  record.bottomMatrixDatas.assign(game.tray.begin(), game.tray.end());
  record.classicData = game.classicData;
  record.gemModeData = game.gemModeData;
  record.scoreModeData = game.scoreModeData;
  record.tutorialIdx = game.tutorialIdx;
}

std::optional<Game> RestoreGame(const shell::SaveRecord& record, int adventureLevelId) {
  if (!record.mainMatrixData || record.mainMatrixData->matrix.Size() != kBoardSize) return std::nullopt;
  if (!record.gameData || record.gameData->isEnd) return std::nullopt;
  if (record.gameData->adventureLevelId != adventureLevelId) return std::nullopt;

  Game game;
  game.gameData = *record.gameData;
  game.gameData.enableDrag = false;
  game.gameData.inFillAnim = false;
  for (const MatrixBlock& block : record.mainMatrixData->matrix) {
    if (block.occupied && !block.blockType.empty()) game.board.Paint({block.x, block.y}, block.blockType);
  }
  LoadBottomShapes(record, game);

  if (adventureLevelId == 0) {
    game.classicData = record.classicData.value_or(ClassicData());
    game.tutorialIdx = record.tutorialIdx;
  } else if (record.gemModeData) {
    game.gemModeData = record.gemModeData;
  } else if (record.scoreModeData) {
    game.scoreModeData = record.scoreModeData;
  } else {
    return std::nullopt;
  }
  return game;
}

}  // namespace zembrel::puzzle

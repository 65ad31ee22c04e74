#pragma once

#include <optional>
#include <vector>

#include "older/main_matrix.h"
#include "older/older_state.h"

// The older build's saved-state file "Temp/Save.txt" of the data folder: a versioned JSON record, scrambled, that
// the current build migrates once. The game's records are kept in the form that the migration reads.
namespace zembrel::older {

inline constexpr int kSaveVersion = 6;
inline constexpr const char* kSaveFile = "Temp/Save.txt";

struct SavedGame {
  MainMatrix board;
  std::vector<BottomMatrixData> trays;
  GameData gameData;
  std::optional<ClassicData> classicData;
  std::optional<GemModeData> gemModeData;
  std::optional<ScoreModeData> scoreModeData;
  int tutorialIdx = kNoTutorial;  // The tutorial step that the game is, if it is one.
};

// The game that the file held at launch, until the play screen takes it up.
struct RestoredGame {
  std::optional<SavedGame> game;
  bool loaded = false;  // the file has been read for this launch
};

// Writes the state, and the game when one runs; atomically, off the main thread.
void SaveOlderState(const OlderState& state, const SavedGame* game);

// Fills `state` from the file and gives its game. A file that cannot be read is set aside with a message, and the
// player starts afresh.
std::optional<SavedGame> LoadOlderState(OlderState& state);

}  // namespace zembrel::older

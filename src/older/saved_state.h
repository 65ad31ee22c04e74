#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/host/data_folder.h"
#include "frame/life_cycle.h"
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

// The file, as the frame's singleton that writes and reads it: the JSON text goes out through the boot utilities'
// routine "es" with the key of the older build's settings and comes back through "ds".
class SaveAndLoad : public frame::Singleton<SaveAndLoad> {
 public:
  static constexpr const char* savePathWithName = kSaveFile;

  // Replaces the file, off the main thread; `done` hears whether it was written, and alone hears why it was not.
  void Save(const std::string& json, DataFolder::Done done);
  // The JSON text; none for a missing or empty file, or for what can never be read as one (set aside).
  std::optional<std::string> Load();
  // Empties the file: the next start is a first play.
  void Delete();

 protected:
  void Init() override {}
  void RefreshSingleton() override {}
};

// The game that the state's records hold, when it is one to go on with.
std::optional<SavedGame> GameOf(const AttrGameGlobal& state);
// Puts the game into the state's records, or empties them.
void SetGame(AttrGameGlobal& state, const SavedGame* game);

// Writes the state with the game, or with none; atomically, off the main thread.
void SaveState(AttrGameGlobal& state, const SavedGame* game);

}  // namespace zembrel::older

// Feeds an arbitrary rule table, as a mistaken edit leaves it, to the reader of the puzzle's tables, among the others
// as the game ships them. The input is the table's file name, a line, and its text. Faults: an exception other than
// the std::runtime_error that names the file, and tables that it takes but that the game cannot start a level, a
// tutorial step or a piece of, or deal a first tray from.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/random.h"
#include "fuzz/lines.h"
#include "os/temp_folder.h"
#include "puzzle/rules/dealer.h"
#include "puzzle/rules/game.h"
#include "puzzle/rules/rule_tables.h"
#include "puzzle/rules/shape_catalogue.h"

namespace {

namespace fs = std::filesystem;
using namespace zembrel;
using namespace zembrel::puzzle;

void Check(bool holds) {
  if (!holds) std::abort();
}

// The shipped tables, copied beside the fuzzer's own.
const fs::path& Folder() {
  static const struct Tables {
    Tables() {
      for (const auto& entry : fs::directory_iterator(fs::path(ZEMBREL_PUZZLE_TABLES))) {
        fs::copy_file(entry.path(), folder / entry.path().filename());
      }
    }
    os::TempFolder folder;
  } tables;
  return tables.folder.Path();
}

void Play(const GameJsonDataManager& tables) {
  Random random(1);
  Check(!tables.ClassicLevelConfigs.empty());
  for (const auto& level : tables.ClassicLevelConfigs) std::ignore = NewClassicGame(level.value, random);
  for (const auto& level : tables.GemLevelConfigs) std::ignore = NewGemLevel(level.value, 1, random);
  for (const auto& level : tables.ScoreLevelConfigs) {
    try {
      std::ignore = NewScoreLevel(level.value, 1, random);
    } catch (const std::invalid_argument&) {
    }
  }
  for (int step = 0; step <= kLastTutorialStep; ++step) {
    Game game = NewClassicGame({}, random);
    BeginTutorialStep(game, step, tables);
  }
  for (const Shape& shape : tables.GetAllShapesPos()) std::ignore = FilledSlot(shape.Cells, "blue");

  // A first deal, on an empty board and on the first classic board.
  BottleMatrixManager catalogue;
  try {
    catalogue.CreateShapes(tables);
  } catch (const std::runtime_error&) {
    return;  // A shape named twice, which stops the start with that error.
  }
  Random shuffle(2);
  Dealer dealer(tables, catalogue, 0, random, shuffle);
  for (const LevelInfo& level : {LevelInfo(), tables.ClassicLevelConfigs.front().value}) {
    Game game = NewClassicGame(level, random);
    dealer.RefreshBottomShapes(game);
    Check(game.UsedSlots() == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const char* bytes, size_t size) {
  std::string_view input(bytes, size);
  const std::string_view line = fuzz::NextLine(input);
  if (line.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) return 0;
  const fs::path name(line);
  std::error_code noSuchTable;
  if (!fs::is_regular_file(Folder() / name, noSuchTable)) return 0;
  const std::string shipped = [&] {
    std::ifstream file(Folder() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }();
  std::ofstream(Folder() / name, std::ios::binary | std::ios::trunc) << input;
  GameJsonDataManager tables;
  bool loaded = true;
  try {
    tables.LoadShapeConfigData(Folder());
  } catch (const std::runtime_error& error) {
    Check(std::string_view(error.what()).find(name.string()) != std::string_view::npos);
    loaded = false;
  }
  std::ofstream(Folder() / name, std::ios::binary | std::ios::trunc) << shipped;
  if (loaded) Play(tables);
  return 0;
}

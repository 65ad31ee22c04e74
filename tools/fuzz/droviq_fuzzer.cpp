// Feeds arbitrary text to the readers of Droviq's downloaded tables and levels, and of its records in the stored
// settings. The input is the kind of file, a line, and its text. A fault is an exception other than the one that
// each reader promises, and a record that does not read back as it was written.
#include <cstdlib>

#include "engine/core/errors.h"
#include "fuzz/lines.h"
#include "fuzz/quiet.h"
#include "minigames/droviq/data/local_records.h"
#include "minigames/droviq/levels/level_info.h"

namespace {

using namespace zembrel;
using namespace zembrel::minigames::droviq;

// A few rows of the real tables, so that a level's groups and its difficulty have something to draw from.
constexpr std::string_view kAttributes = R"({"itemAttributeInfos": [
  {"rank": 0, "id": "apple", "type": "item", "tags": "fruit,round"},
  {"rank": 1, "id": "orange", "type": "item", "tags": "fruit,round"},
  {"rank": 2, "id": "lemon", "type": "item", "tags": "fruit"},
  {"rank": 3, "id": "ball", "type": "item", "tags": "round, toy"}]})";
constexpr std::string_view kDifficulty = R"({"data": {
  "-1": {"BoardDelta": 0, "ItemDelta": 0, "ItemDeltaCount": 1, "TimeDelta": 5},
  "0": {"BoardDelta": 0, "ItemDelta": 0, "ItemDeltaCount": 0, "TimeDelta": 0},
  "2": {"BoardDelta": 2, "ItemDelta": 1, "ItemDeltaCount": 1, "TimeDelta": -10}}})";
const std::vector<std::string> kCatalogue = {"apple", "orange", "lemon", "ball", "dice", "lightning"};

void Check(bool holds) {
  if (!holds) std::abort();
}

// Runs `read`, which may throw only `Promised`.
template <class Promised, class Read>
void Expect(Read&& read) {
  try {
    read();
  } catch (const Promised&) {
  }
}

void TryLevel(const std::string& text) {
  static const ItemAttribute_Droviq attributes = ItemAttribute_Droviq::Parse(std::string(kAttributes));
  static const DynamicDifficultyConfig difficulty = DynamicDifficultyConfig::Parse(std::string(kDifficulty));
  Expect<InvalidArgument>([&] {
    LevelInfo_Droviq level = LevelInfo_Droviq::Parse(text);
    Random random(7);
    level.RandomGroup(attributes, random);
    for (const int played : {0, level.ease}) std::ignore = level.TotalCount(played);
    std::ignore = level.ToString();
    Expect<InvalidOperation>([&] { level.ImplementDynamicDifficultyBoard(120, 2, difficulty, kCatalogue, random); });
    level.ImplementDynamicDifficultyDuration(120, 0.9f, true);
    std::ignore = level.AddMovingAnimalGoals(&level.movingAnimalGoals);
  });
}

void TryDifficulty(const std::string& text) {
  Expect<InvalidArgument>([&] {
    const DynamicDifficultyConfig table = DynamicDifficultyConfig::Parse(text);
    LevelInfo_Droviq level = LevelInfo_Droviq::Parse(R"({"duration": 100, "board": [{"id": "dice", "count": 6}]})");
    Random random(7);
    for (const auto& [position, state] : table.data) {
      Expect<InvalidOperation>(
          [&] { level.ImplementDynamicDifficultyBoard(120, position, table, kCatalogue, random); });
    }
  });
}

template <class Record, class Parse>
void TryRecord(const std::string& text, Parse&& parse) {
  Record record;
  try {
    parse(text, record);
  } catch (const InvalidArgument&) {
    return;
  }
  const std::string saved = ToJson(record);
  Record again;
  parse(saved, again);
  Check(ToJson(again) == saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const char* bytes, size_t size) {
  std::string_view input(bytes, size);
  const std::string_view kind = fuzz::NextLine(input);
  const std::string text(input);
  if (kind == "level") {
    TryLevel(text);
  } else if (kind == "attributes") {
    Expect<InvalidArgument>([&] { std::ignore = ItemAttribute_Droviq::Parse(text).ToString(); });
  } else if (kind == "difficulty") {
    TryDifficulty(text);
  } else if (kind == "rewards") {
    Expect<InvalidArgument>([&] { std::ignore = RewardData_Droviq::Parse(text); });
  } else if (kind == "loop") {
    Expect<std::exception>([&] { std::ignore = ParseLoopTable(text); });
  } else if (kind == "final_loop") {
    Expect<std::exception>([&] { std::ignore = FinalLoopLevelConfig::Parse(text); });
  } else if (kind == "player") {
    TryRecord<PlayerData_Droviq>(text, ParsePlayerData);
  } else if (kind == "game") {
    TryRecord<GameData_Droviq>(text, ParseGameData);
  }
  return 0;
}

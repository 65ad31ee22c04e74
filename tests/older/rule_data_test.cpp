#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/assets/assets.h"
#include "engine/host/data_folder.h"
#include "older/block_grid.h"
#include "older/game_const.h"
#include "older/map_reader.h"
#include "older/older_state.h"
#include "older/older_tables.h"
#include "puzzle/rules/board_mask.h"
#include "services/roads/start_scene.h"
#include "support/engine/engine_test.h"

namespace zembrel::older {
namespace {

using ::testing::ElementsAre;

// The older build's rule data as it ships, read through the frame's services.
class ShippedRuleData : public test::EngineTest {
 protected:
  static void Override(const std::string& name, const std::string& text) {
    Shared<DataFolder>().Write("Temp/TextData/" + name, text);
    Shared<DataFolder>().WaitUntilIdle();
  }
  static void Overrides(bool streaming, bool debug) {
    roads::StartScene& scene = Shared<roads::StartScene>();
    scene.useStreaming = streaming;
    scene.useDebug = debug;
  }
};

// Every table that ships is a resource of the frame's table, so a table added to the data without an entry there
// shows here, and the rows hold what the texts hold: a chance written as a whole number is that chance.
TEST_F(ShippedRuleData, EveryShippedTableIsAResourceAndItsRowsHoldWhatItsTextHolds) {
  for (const auto& file :
       std::filesystem::directory_iterator(Shared<Assets>().PathOf("data/older/GameConfig.json").parent_path())) {
    const std::string name = file.path().stem().string();
    if (file.path().extension() != ".json" || name == "PixelMaps") continue;
    EXPECT_TRUE(frame::DataUtils::GetJObjectByDesignedJson(name)) << name;
  }

  const RuleTables tables = ReadRuleTables(0);
  EXPECT_EQ(tables.classicDifficultyName, "ClassicDifficultyConfig_0");
  ASSERT_NE(tables.ClassicDifficulty(), nullptr);
  const DifficultyRow& first = tables.ClassicDifficulty()->front();
  EXPECT_EQ(first.threshold, 0);
  EXPECT_THAT(first.OptLen, ElementsAre(2, 2, 2));
  EXPECT_THAT(first.OptProb, ElementsAre(1.0f, 1.0f, 1.0f));
  EXPECT_EQ(tables.adventure.size(), 50);
  EXPECT_EQ(tables.AdventureRow(1).TargetType, "Score");
  EXPECT_FLOAT_EQ(tables.GemChancesFor(0)->GemProb[0], 0.5f);
  EXPECT_EQ(tables.classicLevels.GetLevelsCount(), 36);
  EXPECT_EQ(tables.classicLevels.GetLevelNameByIdx(0), "Heart");
  EXPECT_EQ(tables.tutorialLevels.GetLevelsCount(), 3);
  ASSERT_TRUE(tables.tutorialLevels.GetLevelInfoByName("Tutorial_0"));
  EXPECT_EQ(tables.tutorialLevels.GetLevelInfoByName("Tutorial_0")->pawn, std::vector<std::string>{"3_I_1"});

  // The frame's rows themselves, kept until the caches are cleared.
  const auto row = DataAdventureLevelConfig::Its().FetchById("1");
  EXPECT_EQ(DataAdventureLevelConfig::Its().FetchById("1"), row);
  ClearRuleTableCaches();
  EXPECT_NE(DataAdventureLevelConfig::Its().FetchById("1"), row);
}

// Whether the pieces can all be played on the board, in some order, each clearing the lines that it completes.
bool AllPlayable(puzzle::BoardMask board, std::vector<puzzle::CellList> pieces) {
  if (pieces.empty()) return true;
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::vector<puzzle::CellList> rest = pieces;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
    for (puzzle::BoardMask at = puzzle::FittingOrigins(pieces[i], board); at != 0; at &= at - 1) {
      const puzzle::BoardMask placed = board | puzzle::MaskOf(pieces[i], puzzle::FirstCell(at));
      if (AllPlayable(puzzle::WithoutFullLines(placed), rest)) return true;
    }
  }
  return false;
}

// Every board that a game or a day opens on, the pictures among them, has no full line, which the first piece would
// clear wherever it went; every cell shows its block; each deal of the pieces that a level names can be played whole;
// and a gem level asks for the number of colours that its name gives.
TEST_F(ShippedRuleData, EveryShippedOpeningLeavesItsLinesOpenShowsItsBlocksAndTakesItsPieces) {
  std::vector<std::pair<std::string, LevelInfo>> openings;
  const RuleTables tables = ReadRuleTables(0);
  for (const LevelFolder* folder :
       {&tables.classicLevels, &tables.gemLevels, &tables.scoreLevels, &tables.tutorialLevels}) {
    for (const std::string& name : folder->GetAllLevelNames()) {
      const std::optional<LevelInfo> level = folder->GetLevelInfoByName(name);
      ASSERT_TRUE(level) << name;
      openings.emplace_back(name, *level);
    }
  }
  const MapReader& pictures = MapReader::Shipped();
  const auto shipped = nlohmann::json::parse(Shared<Assets>().ReadText("data/older/PixelMaps.json"));
  for (const auto& map : shipped.at("maps")) {
    const std::string name = map["name"];
    openings.emplace_back("picture " + name, pictures.ReadTexture2D(*pictures.GetMap(name)));
  }
  ASSERT_EQ(openings.size(), 36 + 20 + 18 + 3 + 6);
  EXPECT_THAT(TakeLog(LogLevel::Error), ::testing::IsEmpty()) << "no cell of a shipped file is skipped";
  // A gem level asks for as many colours as its name says, which its targets are divided by.
  for (const std::string& name : tables.gemLevels.GetAllLevelNames()) {
    EXPECT_EQ(static_cast<int>(tables.gemLevels.GetLevelInfoByName(name)->target.size()), GemKindInName(name)) << name;
  }

  for (const auto& [name, level] : openings) {
    SCOPED_TRACE(name);
    puzzle::BoardMask board = 0;
    for (const auto& cell : level.board) {
      board |= puzzle::MaskOf(cell.pos);
      EXPECT_TRUE(BlockSprite(BlockTypeOf(cell))) << cell.pos.x << "," << cell.pos.y << " " << BlockTypeOf(cell);
    }
    EXPECT_EQ(puzzle::FindFullLines(board).Count(), 0);
    for (size_t first = 0; first < level.pawn.size(); first += kTraySlots) {
      std::vector<puzzle::CellList> deal;
      for (size_t i = first; i < std::min(first + kTraySlots, level.pawn.size()); ++i) {
        const Shape* shape = GetShapeByName(level.pawn[i]);
        ASSERT_TRUE(shape) << level.pawn[i];
        deal.push_back(AnchorForm(*shape));
      }
      EXPECT_TRUE(AllPlayable(board, deal)) << "the deal from piece " << first;
    }
  }
}

// A developer's copies in the data folder's "Temp/TextData/" stand in for the shipped texts only with streaming and
// debugging both on, and once they are gone and the caches cleared the shipped texts come back.
TEST_F(ShippedRuleData, CopiesInTheDataFolderWinOnlyWithStreamingAndDebugging) {
  Override("Configs/GameConfig.json", R"({"alwaysEmpty": true, "difficultyConfigType": 11})");
  Override("ClassicDifficultyConfig全随机.json", R"({"0": {"OptLen_1": 1, "RandProb_1": 1}, "500": {}})");
  Override("PawnGemProb.json", R"({"data": {"0": {"GemProb_1": 0.25}}})");
  Override("ClassicLevels/Only.json", R"({"board": [{"pos": [4, 4], "color": "red", "gem": ""}], "pawn": []})");
  Override("ClassicLevels/Only.json.meta", "not a level");

  struct Case {
    bool streaming;
    bool debug;
    bool copies;
  };
  for (const Case& c :
       {Case{false, false, false}, Case{true, false, false}, Case{false, true, false}, Case{true, true, true}}) {
    Overrides(c.streaming, c.debug);
    ClearRuleTableCaches();
    const RuleTables tables = ReadRuleTables(0);
    EXPECT_EQ(tables.config.alwaysEmpty, c.copies) << c.streaming << c.debug;
    EXPECT_EQ(tables.classicDifficultyName, c.copies ? "ClassicDifficultyConfig全随机" : "ClassicDifficultyConfig_0");
    EXPECT_EQ(tables.ClassicDifficulty()->size(), c.copies ? 2 : 7);
    EXPECT_FLOAT_EQ(tables.GemChancesFor(0)->GemProb[0], c.copies ? 0.25f : 0.5f);
    EXPECT_EQ(tables.classicLevels.GetAllLevelNames(),
              c.copies ? std::vector<std::string>{"Only"} : ReadRuleTables(0).classicLevels.GetAllLevelNames());
    if (c.copies) {
      EXPECT_FLOAT_EQ(tables.ClassicDifficulty()->front().RandProb[0], 1);
      EXPECT_EQ(tables.classicLevels.GetLevelInfoByName("Only")->board.size(), 1);
    }
  }

  Shared<DataFolder>().Remove("Temp/TextData");
  Shared<DataFolder>().WaitUntilIdle();
  ClearRuleTableCaches();
  const RuleTables shipped = ReadRuleTables(0);
  EXPECT_FALSE(shipped.config.alwaysEmpty);
  EXPECT_FLOAT_EQ(shipped.GemChancesFor(0)->GemProb[0], 0.5f);
  EXPECT_EQ(shipped.classicLevels.GetLevelsCount(), 36);
}

// The calendar's days and the daily results take the tables read for the launch. Replay and Space clear the caches for
// the next game, which then read a developer's new copies; the days kept the texts of the launch.
TEST_F(ShippedRuleData, TheLaunchsTablesAreReadAgainWithTheNextGamesOnceTheCachesAreCleared) {
  Overrides(true, true);
  EXPECT_EQ(LoadedRuleTables().classicLevels.GetLevelsCount(), 36);
  EXPECT_EQ(LoadedRuleTables().AdventureRow(1).TargetType, "Score");
  Override("ClassicLevels/Only.json", R"({"board": [{"pos": [4, 4], "color": "red", "gem": ""}], "pawn": []})");
  Override("AdventureLevelConfig.json", R"({"data": {"1": {"TargetType": "Gem", "GemKind": 2}}})");
  EXPECT_EQ(LoadedRuleTables().classicLevels.GetLevelsCount(), 36) << "read once until the caches are cleared";

  ClearRuleTableCaches();
  const RuleTables& launch = LoadedRuleTables();
  EXPECT_EQ(launch.classicLevels.GetAllLevelNames(), LoadRuleTables().classicLevels.GetAllLevelNames());
  EXPECT_THAT(launch.classicLevels.GetAllLevelNames(), ElementsAre("Only"));
  EXPECT_EQ(launch.AdventureRow(1).TargetType, "Gem");
}

// A copy whose number does not fit its field is damaged, and the shipped configuration serves: a switch of 2^32 + 10
// never reads as 10, which would force the table of optimal pieces.
TEST_F(ShippedRuleData, AConfigurationCopyWithANumberOutsideItsFieldGivesWayToTheShippedOne) {
  Overrides(true, true);
  for (const char* text :
       {R"({"alwaysEmpty": true, "difficultyConfigType": 4294967306})", R"({"alwaysEmpty": true, "power": 1e20})"}) {
    Override("Configs/GameConfig.json", text);
    ClearRuleTableCaches();
    const RuleTables tables = ReadRuleTables(0);
    EXPECT_FALSE(tables.config.alwaysEmpty) << text;
    EXPECT_EQ(tables.classicDifficultyName, "ClassicDifficultyConfig_0") << text;
    EXPECT_FALSE(TakeLog(LogLevel::Warning).empty()) << text;
  }
}

// A table that the game cannot do without stops the screen with its name; a missing difficulty table deals random
// pieces.
TEST_F(ShippedRuleData, AMissingOrDamagedTableIsNamed) {
  Overrides(true, true);
  Override("PawnGemProb.json", R"({"0": {}, "many": {}})");
  EXPECT_THROW(
      {
        try {
          ReadRuleTables(0);
        } catch (const std::runtime_error& error) {
          EXPECT_THAT(error.what(), ::testing::HasSubstr("PawnGemProb has a row \"many\""));
          throw;
        }
      },
      std::runtime_error);
  Shared<DataFolder>().Remove("Temp/TextData/PawnGemProb.json");
  Shared<DataFolder>().WaitUntilIdle();
  ClearRuleTableCaches();
  const RuleTables tables = ReadRuleTables(7);
  EXPECT_EQ(tables.ClassicDifficulty(), nullptr);
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(::testing::HasSubstr("ClassicDifficultyConfig_7 is missing")));
}

}  // namespace
}  // namespace zembrel::older

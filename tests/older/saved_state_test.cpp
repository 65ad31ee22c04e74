#include "older/saved_state.h"

#include <nlohmann/json.hpp>

#include "boot/utils/scrambler.h"
#include "engine/core/date_time.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "support/engine/engine_test.h"

namespace zembrel::older {
namespace {

using Json = nlohmann::ordered_json;

constexpr auto kKey = "wqoxmtpe";

class OlderSavedState : public test::EngineTest {
 protected:
  static Json Saved() {
    Shared<DataFolder>().WaitUntilIdle();
    return Json::parse(boot::scrambler::ScrambleText(Shared<DataFolder>().Read(kSaveFile).value(), kKey));
  }
  static void Write(const Json& record) {
    Shared<DataFolder>().Write(kSaveFile, boot::scrambler::ScrambleText(record.dump(), kKey));
    Shared<DataFolder>().WaitUntilIdle();
  }
};

TEST_F(OlderSavedState, TheRecordHoldsItsMembersInTheirOrderWithNullsForNoGame) {
  OlderState state{.firstPlay = false, .classicBestScore = 700};
  SaveOlderState(state, nullptr);
  const Json saved = Saved();
  std::vector<std::string> members;
  for (const auto& [name, value] : saved.items()) members.push_back(name);
  EXPECT_THAT(members, testing::ElementsAre("version", "classicBestScore", "classicPlayCount", "btnHomeClicked",
                                            "btnAdventureClicked", "timestampAppearRateUs",
                                            "hasNewRecordExcludeFirstTime", "gemCollectCount", "timestampStartGame",
                                            "timestampSave", "completes", "mainMatrixData", "bottomMatrixDatas",
                                            "gameData", "classicData", "gemModeData", "scoreModeData", "tutorialIdx",
                                            "language", "otherGamesClicked", "timestampForResetGamesClicked",
                                            "timestampForLastPlayClassic", "bgmON", "soundON", "firstPlay"));
  EXPECT_EQ(saved["version"], 6);
  EXPECT_TRUE(saved["mainMatrixData"].is_null());
  EXPECT_TRUE(saved["scoreModeData"].is_null());
  EXPECT_EQ(saved.dump().find(' '), std::string::npos) << "compact";

  OlderState loaded;
  EXPECT_FALSE(LoadOlderState(loaded)) << "no game to go on with";
  EXPECT_EQ(loaded.classicBestScore, 700);
  EXPECT_FALSE(loaded.firstPlay);
}

TEST_F(OlderSavedState, ARecordOfAnEarlierVersionBringsOnlyWhatItsVersionHad) {
  const std::int64_t thisYear = DateTime::Utc(2026, 2, 1).UnixMillis();
  const std::int64_t lastYear = DateTime::Utc(2025, 12, 31, 12).UnixMillis();
  const struct {
    int version;
    std::int64_t savedAt;
    int completes;  // what day 0 holds after the load
    int gems;
    bool started;  // the first launch is taken from the record
  } cases[] = {{1, thisYear, 0, 0, false},
               {2, thisYear, 3, 0, true},
               {3, thisYear, 3, 40, true},
               {6, thisYear, 3, 40, true},
               {6, lastYear, 0, 40, true}};
  for (const auto& c : cases) {
    std::vector<int> completes(366, 0);
    completes[0] = 3;
    Write({{"version", c.version},
           {"classicBestScore", 900},
           {"gemCollectCount", 40},
           {"timestampStartGame", 1'000},
           {"timestampSave", c.savedAt},
           {"completes", completes}});
    OlderState state;
    LoadOlderState(state);
    EXPECT_EQ(state.classicBestScore, 900) << c.version;
    EXPECT_EQ(state.completes.size(), 366U) << c.version;
    EXPECT_EQ(state.completes[0], c.completes) << c.version << " saved at " << c.savedAt;
    EXPECT_EQ(state.gemCollectCount, c.gems) << c.version;
    EXPECT_EQ(state.timestampStartGame == 1'000, c.started) << c.version;
  }
}

}  // namespace
}  // namespace zembrel::older

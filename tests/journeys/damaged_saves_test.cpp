#include "engine/host/files.h"
#include "engine/host/stored_settings.h"
#include "support/journey/screens_test.h"

// The sanitizers fail these on any overflow, and on any conversion of a number that does not fit.
namespace zembrel::test {
namespace {

// Every number in the value, except those that say where a cell is or which game this is.
void ReplaceNumbers(Json& value, const Json& number) {
  if (value.is_number()) value = number;
  if (!value.is_structured()) return;
  for (auto&& [name, member] : value.items()) {
    const bool isKept = name == "shape" || name == "gemPos" || name == "adventureLevelId" || name == "fixedIdx";
    if (!isKept) ReplaceNumbers(member, number);
  }
}

class ExtremeNumbers : public ScreensTest, public testing::WithParamInterface<const char*> {
 protected:
  // Quits, and starts again with the number all over every saved file.
  void RelaunchDamaged() {
    RestartWorld([this] {
      for (const auto& file : std::filesystem::directory_iterator(DataPath())) {
        if (file.path().extension() != ".json") continue;
        Json saved = Json::parse(ReadFileIfPresent(file).value());
        ReplaceNumbers(saved, Json::parse(GetParam()));
        ReplaceFile(file, saved.dump());
      }
    });
    Start();
    RunUntil([&] { return !Top().empty(); });
  }

  void Press(std::initializer_list<const char*> buttons) {
    for (const char* button : buttons) {
      Tap(button);
      Wait(1);
    }
  }
};

TEST_P(ExtremeNumbers, InAClassicGameCanBePlayedOn) {
  Shared<LaunchOptions>().demo = true;
  Launch();
  Press({"MenuBar/0", "Kinds/ClansTab", "MenuBar/1"});
  Drive("autoplay 1");
  RelaunchDamaged();

  Drive("autoplay 8");
  EXPECT_GT(Playing().gameData.normalScore, 0);
  Lose(Playing().gameData.normalScore);
  Until("ClassicOverPanel");
  Wait(3);
  Drive("home");
  Press({"MenuBar/0", "Kinds/WeeklyTab", "Kinds/AdventureTab", "MenuBar/1", "StartPage/Profile"});
  EXPECT_GT(Db("totalScore"), 0);
}

TEST_P(ExtremeNumbers, InDailyLevelsCanBePlayedOn) {
  Launch();
  std::set<bool> kindsPlayed;
  while (kindsPlayed.size() < 2) {
    Press({"Adventure", "Play"});
    Drive("autoplay 1");
    kindsPlayed.insert(Playing().gemModeData.has_value());
    RelaunchDamaged();

    Press({"Adventure", "Play"});
    Until("GameplayPanel");
    Win();
    Wait(3);
    Drive("home");
    Press({"Adventure", "Calendar"});
    Drive("home");
    Drive("away 86400");
  }
  EXPECT_GT(Db("adventureLevel"), 0);
}

INSTANTIATE_TEST_SUITE_P(Saved, ExtremeNumbers, testing::Values("2147483647", "-2147483648", "1e30"));

// The disk refuses the save, here with a folder where its draft goes: the last good file stays, the player is told once
// and plays on, and what was played meanwhile is written again until the disk takes it, also with nothing played since.
// Told once means once while saving keeps failing, and once more when it fails again after a save that the disk took.
TEST_F(ScreensTest, ASaveThatTheDiskRefusesIsToldKeepsTheLastFileAndIsMadeOnceTheDiskTakesIt) {
  record.classicBestScore = 100;
  Launch();
  const auto savedBest = [] { return Json::parse(*Shared<DataFolder>().Read("gameData.json"))["classicBestScore"]; };
  const std::filesystem::path inTheWay = DataPath() / "gameData.json.tmp";
  // A game lost, and whether the toast came while its saves were made and its panel shown.
  const auto loseAndSeeIfTold = [&](int score) {
    Drive("home");
    OpenPlayScreen();
    Lose(score);
    bool told = false;
    for (int frame = 0; frame < 40; ++frame) {
      told = told || IsVisible("PromptToast");
      Wait(0.1f);
    }
    Until("ClassicOverPanel");
    return told;
  };
  std::filesystem::create_directory(inTheWay);
  OpenPlayScreen();
  Lose(1234);
  RunUntil([&] { return IsVisible("PromptToast"); });
  EXPECT_THAT(TextOf("PromptToast"), testing::HasSubstr("progress cannot be saved"));
  Until("ClassicOverPanel");
  EXPECT_EQ(savedBest(), 100);
  Wait(5);
  EXPECT_FALSE(IsVisible("PromptToast"));
  EXPECT_FALSE(loseAndSeeIfTold(50)) << "told again while saving still fails";
  EXPECT_EQ(savedBest(), 100);

  std::filesystem::remove(inTheWay);
  Wait(3);
  EXPECT_EQ(savedBest(), 1234) << "written again once the disk has room, with nothing played since";
  EXPECT_FALSE(loseAndSeeIfTold(10));
  EXPECT_EQ(savedBest(), 1234);

  std::filesystem::create_directory(inTheWay);
  EXPECT_TRUE(loseAndSeeIfTold(20)) << "saving fails again after a save that the disk took";
  EXPECT_EQ(savedBest(), 1234);
  TakeLog(LogLevel::Error);
}

// The settings are refused from the start: the player is told as the game starts, and not again when the record is
// refused too while they still are, as on a full disk, which refuses one file after another.
TEST_F(ScreensTest, SettingsRefusedFromTheStartAreToldOnceWithTheRecordRefusedAfterThem) {
  record.classicBestScore = 100;
  std::filesystem::create_directory(DataPath() / "settings.json.tmp");
  Shared<DataFolder>().Write(shell::GameConfigDao::kFile, shell::ToJson(record));
  Start();
  bool told = false;
  RunUntil([&] {
    told = told || IsVisible("PromptToast");
    return told && (Top() == "GameplayPanel" || Top() == "HomePanel");
  });
  EXPECT_THAT(TextOf("PromptToast"), testing::HasSubstr("progress cannot be saved"));
  Wait(5);
  ASSERT_FALSE(IsVisible("PromptToast"));
  std::filesystem::create_directory(DataPath() / "gameData.json.tmp");
  OpenPlayScreen();
  Lose(1234);
  for (int frame = 0; frame < 40; ++frame) {
    EXPECT_FALSE(IsVisible("PromptToast")) << "told again while the settings are still refused";
    Wait(0.1f);
  }
  TakeLog(LogLevel::Error);
}

// Settings refused, and nothing changed in them once the disk takes files again: they are written all the same, which
// ends the refusal, so a full disk later, which the record is the first to meet, is told anew.
TEST_F(ScreensTest, SettingsRefusedAreWrittenOnceTheDiskTakesThemSoALaterRefusalIsToldAgain) {
  Launch();
  const std::filesystem::path settingsInTheWay = DataPath() / "settings.json.tmp";
  std::filesystem::create_directory(settingsInTheWay);
  Shared<StoredSettings>().SetInt("refusedSetting", 7);
  RunUntil([&] { return IsVisible("PromptToast"); });
  Wait(5);
  ASSERT_FALSE(IsVisible("PromptToast"));

  std::filesystem::remove(settingsInTheWay);
  Wait(3);
  EXPECT_EQ(Json::parse(*Shared<DataFolder>().Read("settings.json"))["refusedSetting"], 7);

  std::filesystem::create_directory(DataPath() / "gameData.json.tmp");
  OpenPlayScreen();
  Lose(1234);
  bool told = false;
  for (int frame = 0; frame < 40 && !told; ++frame) {
    told = IsVisible("PromptToast");
    Wait(0.1f);
  }
  EXPECT_TRUE(told) << "a refusal after the settings were written again is a new one";
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::Contains(testing::HasSubstr("settings.json")).Times(1));
}

}  // namespace
}  // namespace zembrel::test

/*
 * Checks that what a game saves reaches the disk while it runs and as it quits, and that a failed
 * save is both logged and told to whoever quits. Restarting the world stands for the next run.
 */
#include "engine/host/stored_settings.h"
#include "support/engine/engine_test.h"

namespace zembrel {
namespace {

// Saves at the last moment of each kind.
class LateSaver : public Component {
  void OnQuit() override { Shared<DataFolder>().Write("onQuit", "saved"); }
  void OnDestroy() override { Shared<StoredSettings>().SetInt("onDestroy", 1); }
};

using HostTest = test::EngineTest;

TEST_F(HostTest, WhatIsSavedWhileQuittingIsThereInTheNextRun) {
  Object::Create("Saver")->Add<LateSaver>();
  RestartWorld();
  EXPECT_EQ(Shared<DataFolder>().Read("onQuit"), "saved");
  EXPECT_EQ(Shared<StoredSettings>().GetInt("onDestroy"), 1);
}

TEST_F(HostTest, SettingsReachTheDiskWithoutQuitting) {
  Shared<StoredSettings>().SetString("Localization", "DE");
  Frames();
  // A second set of settings reads the folder afresh, so the value cannot come from the memory of
  // the shared one.
  EXPECT_EQ(StoredSettings(Shared<DataFolder>()).GetString("Localization"), "DE");
}

TEST_F(HostTest, SettingsThatCouldNotBeWrittenAreTriedAgainOnQuitting) {
  // A folder that is not empty cannot be replaced by a file, so saving fails until it is removed.
  std::filesystem::create_directories(DataPath() / "settings.json/inTheWay");
  Shared<StoredSettings>().SetString("Localization", "DE");
  Frames(10);
  // Ten frames with the same obstacle log one error, not one each.
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::SizeIs(1));
  std::filesystem::remove_all(DataPath() / "settings.json");
  RestartWorld();
  EXPECT_EQ(Shared<StoredSettings>().GetString("Localization"), "DE");
}

TEST_F(HostTest, QuittingSaysWhenASaveFailed) {
  std::filesystem::create_directories(DataPath() / "onQuit/inTheWay");
  Object::Create("Saver")->Add<LateSaver>();
  EXPECT_FALSE(GetHost().Quit());
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre(testing::HasSubstr("cannot write")));
}

}  // namespace
}  // namespace zembrel

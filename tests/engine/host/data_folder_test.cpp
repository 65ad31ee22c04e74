#include "engine/host/data_folder.h"

#include <sys/resource.h>

#include <csignal>

#include "engine/core/errors.h"
#include "engine/host/device.h"
#include "engine/host/stored_settings.h"
#include "headless/log_recorder.h"
#include "os/temp_folder.h"
#include "support/scoped_environment.h"

namespace zembrel {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::ThrowsMessage;

// Makes the disk seem full beyond a megabyte a file.
class FullDisk {
 public:
  FullDisk() {
    getrlimit(RLIMIT_FSIZE, &before);
    const rlimit small{1 << 20, before.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);
  }

 private:
  rlimit before{};
  sighandler_t handler = std::signal(SIGXFSZ, SIG_IGN);
};

class DataFolderTest : public testing::Test {
 protected:
  void Reopen() {
    folder.reset();
    folder.emplace(temp.Path());
  }

  os::TempFolder temp;
  std::optional<DataFolder> folder{temp.Path()};
};

TEST_F(DataFolderTest, ChangesHappenInOrderAndSurviveQuittingAtOnce) {
  folder->Write("Temp/Save.txt", "old");
  folder->Remove("Temp");
  EXPECT_EQ(folder->Read("Temp/Save.txt"), std::nullopt);
  for (int turn = 1; turn <= 20; ++turn) {
    folder->Write("Temp/Save.txt", std::to_string(turn));
  }
  Reopen();
  EXPECT_EQ(folder->Read("Temp/Save.txt"), "20");
}

TEST_F(DataFolderTest, AFullDiskIsReportedAndKeepsTheOldFile) {
  std::vector<std::string> reports;
  const auto report = [&](const std::optional<std::string>& failure) { reports.push_back(failure.value_or("saved")); };
  const FullDisk full;
  folder->Write("save", "progress", report);
  folder->Write("save", std::string(2 << 20, 'x'), report);
  EXPECT_FALSE(folder->Flush());
  folder->Poll();
  EXPECT_THAT(reports, ElementsAre("saved", HasSubstr("cannot write " + folder->PathOf("save").string())));
  EXPECT_EQ(folder->Read("save"), "progress");
  EXPECT_FALSE(folder->Exists("save.tmp"));
  EXPECT_TRUE(folder->Flush());
}

// A change that a report asks for is reported at the next poll, even when the disk has made it before the first poll
// ends, as it does when the main thread is slowed: so a chain of changes takes as many frames on every machine.
TEST_F(DataFolderTest, AChangeAskedForWhileReportingIsReportedAtTheNextPoll) {
  std::vector<std::string> reports;
  folder->Write("first", "1", [&](const std::optional<std::string>&) {
    reports.push_back("first");
    folder->Write("second", "2", [&](const std::optional<std::string>&) { reports.push_back("second"); });
    folder->WaitUntilIdle();
  });
  folder->WaitUntilIdle();
  folder->Poll();
  EXPECT_THAT(reports, ElementsAre("first"));
  folder->Poll();
  EXPECT_THAT(reports, ElementsAre("first", "second"));
}

TEST_F(DataFolderTest, AnUnreadableFileIsNotMistakenForAMissingOne) {
  folder->Write("save/inner", "");
  EXPECT_THROW(folder->Read("save"), Error);
}

TEST_F(DataFolderTest, RefusesASecondCopyAnUnwritablePlaceAndNamesThatLeaveIt) {
  EXPECT_THAT([&] { DataFolder second(temp.Path()); }, ThrowsMessage<Error>(HasSubstr("another copy")));
  EXPECT_THAT([] { DataFolder other("/proc/zembrel"); }, ThrowsMessage<Error>(HasSubstr("cannot write")));
  for (const char* name : {"", ".", "a/..", "../x", "a/../../x", "/etc/passwd"}) {
    EXPECT_THROW(folder->Remove(name), InvalidArgument) << name;
  }
}

TEST(DataFolder, FollowsXdgByDefault) {
  const test::ScopedEnvironment home("HOME", "/home/ann");
  for (const auto& [dataHome, expected] : {std::pair{"/data", "/data/zembrel"},
                                           {"relative", "/home/ann/.local/share/zembrel"},
                                           {nullptr, "/home/ann/.local/share/zembrel"}}) {
    const test::ScopedEnvironment xdg("XDG_DATA_HOME", dataHome);
    EXPECT_EQ(DataFolder::DefaultPath(), expected);
  }
}

TEST_F(DataFolderTest, StoredSettingsKeepTheirValuesAndTypes) {
  StoredSettings before(*folder);
  before.SetInt("zero", 0);
  before.SetFloat("whole", 2);
  before.SetString("name", "猫\xFF");
  before.SetInt("gone", 1);
  before.DeleteKey("gone");
  before.Save();

  const StoredSettings after(*folder);
  EXPECT_EQ(after.GetInt("zero", -1), 0);
  EXPECT_EQ(after.GetFloat("whole"), 2);
  EXPECT_EQ(after.GetInt("whole", -1), -1);
  EXPECT_EQ(after.GetString("name"), "猫\uFFFD");
  EXPECT_FALSE(after.HasKey("gone"));
}

TEST_F(DataFolderTest, EveryDamagedSettingsFileIsKept) {
  for (const char* damaged : {"{\"cut\": 1", "[]"}) {
    folder->Write("settings.json", damaged);
    EXPECT_FALSE(StoredSettings(*folder).HasKey("cut"));
  }
  EXPECT_EQ(folder->Read("settings.json.bad"), "{\"cut\": 1");
  EXPECT_EQ(folder->Read("settings.json.bad2"), "[]");
}

// A small file that cannot be read is set aside whole, once, and the game goes on with a new one that can be saved.
TEST_F(DataFolderTest, ASettingsFileOrDeviceIdThatCannotBeReadIsSetAsideAndReplaced) {
  namespace fs = std::filesystem;
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> inTheWay = {
      {"Is a directory", [](const fs::path& file) { fs::create_directories(file / "inner"); }},
      {"Too many levels of symbolic links", [](const fs::path& file) { fs::create_symlink(file.filename(), file); }},
  };
  VirtualDesktop desktop;
  for (const auto& [reason, putInTheWay] : inTheWay) {
    for (const std::string file : {"settings.json", "device-id"}) {
      SCOPED_TRACE(file + ": " + reason);
      fs::remove(temp.Path() / file);
      fs::remove_all(temp.Path() / (file + ".bad"));
      putInTheWay(temp.Path() / file);
      headless::LogRecorder log;
      std::string id;
      if (file == "settings.json") {
        StoredSettings settings(*folder);
        settings.SetString("Localization", "DE");
      } else {
        id = Device(desktop, *folder).UniqueId();
      }
      EXPECT_TRUE(folder->Flush());
      EXPECT_THAT(log.Take(LogLevel::Error),
                  ElementsAre(AllOf(HasSubstr(reason), HasSubstr("kept as " + file + ".bad"))));
      EXPECT_TRUE(fs::exists(fs::symlink_status(temp.Path() / (file + ".bad"))));

      Reopen();
      if (file == "settings.json") {
        EXPECT_EQ(StoredSettings(*folder).GetString("Localization"), "DE");
      } else {
        EXPECT_EQ(Device(desktop, *folder).UniqueId(), id);
      }
    }
  }
}

TEST_F(DataFolderTest, ADeviceIdBelongsToOneFolder) {
  VirtualDesktop desktop;
  const std::string id = Device(desktop, *folder).UniqueId();
  Reopen();
  EXPECT_EQ(Device(desktop, *folder).UniqueId(), id);
  DataFolder other(temp.Path() / "other");
  EXPECT_NE(Device(desktop, other).UniqueId(), id);
}

}  // namespace
}  // namespace zembrel

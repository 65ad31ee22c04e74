#include "engine/host/data_folder.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "engine/core/errors.h"
#include "engine/host/device.h"
#include "engine/host/file_descriptor.h"
#include "engine/host/files.h"
#include "engine/host/stored_settings.h"
#include "headless/log_recorder.h"
#include "os/temp_folder.h"
#include "support/scoped_environment.h"

namespace zembrel {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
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

// Takes every descriptor the process may still open, as a game that has run out of them would have.
class NoDescriptorsLeft {
 public:
  NoDescriptorsLeft() {
    getrlimit(RLIMIT_NOFILE, &before);
    const rlimit few{256, before.rlim_max};
    setrlimit(RLIMIT_NOFILE, &few);
    for (int taken = 0; (taken = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(taken);
  }
  ~NoDescriptorsLeft() {
    for (const int taken : held) close(taken);
    setrlimit(RLIMIT_NOFILE, &before);
  }

 private:
  rlimit before{};
  std::vector<int> held;
};

// Leaves a socket's entry at `file`, which no one listens to.
void BindSocket(const std::filesystem::path& file) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  file.string().copy(address.sun_path, sizeof(address.sun_path) - 1);
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0) << file;
  close(listener);
}

class DataFolderTest : public testing::Test {
 protected:
  void Reopen() {
    folder.reset();
    folder.emplace(temp.Path());
  }
  // A frame of the host at `seconds` by its clock, once the changes asked for have been made.
  void Frame(double seconds) {
    folder->WaitUntilIdle();
    folder->Poll();
    folder->WriteRefusedAgain(seconds);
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

// A file that must not lose what it holds is written again while the disk refuses it, 2 s by the host's clock after the
// refusal is reported, until the disk takes it, where nothing asks for it any more; the refusal is logged once until
// then. Another change asked of the file meanwhile takes the place of what was refused.
TEST_F(DataFolderTest, AWriteTheDiskRefusesIsMadeAgainUntilTakenUnlessAnotherChangeIsAsked) {
  headless::LogRecorder log;
  std::vector<std::string> reports;
  const auto report = [&](const std::optional<std::string>& failure) {
    reports.push_back(failure ? "refused" : "taken");
  };
  const std::filesystem::path inTheWay = folder->PathOf("record.tmp");
  std::filesystem::create_directory(inTheWay);
  folder->WriteUntilTaken("record", "progress", report);
  Frame(10);
  Frame(11.9);
  EXPECT_THAT(reports, ElementsAre("refused"));
  Frame(12);
  Frame(12.1);
  EXPECT_THAT(reports, ElementsAre("refused", "refused"));
  EXPECT_THAT(log.Take(LogLevel::Error), ElementsAre(HasSubstr("written again until the disk takes it")));

  std::filesystem::remove(inTheWay);
  Frame(14.1);
  Frame(14.2);
  EXPECT_THAT(reports, ElementsAre("refused", "refused", "taken"));
  EXPECT_EQ(folder->Read("record"), "progress");
  Frame(20);
  EXPECT_EQ(reports.size(), 3) << "written again once taken";

  // Refused again: logged anew, and given way to a later write, or to a removal, however it fares.
  std::filesystem::create_directory(inTheWay);
  for (const bool removed : {false, true}) {
    folder->WriteUntilTaken("record", "more progress", report);
    Frame(30);
    std::filesystem::remove(inTheWay);
    removed ? folder->Remove("record") : folder->Write("record", "written otherwise");
    Frame(40);
    Frame(50);
    EXPECT_EQ(folder->Read("record"), removed ? std::nullopt : std::optional<std::string>("written otherwise"));
    std::filesystem::create_directory(inTheWay);
  }
  EXPECT_THAT(log.Take(LogLevel::Error),
              ElementsAre(HasSubstr("written again until"), HasSubstr("written again until")));

  // A game that pauses or quits does not wait for the pace.
  folder->WriteUntilTaken("record", "at the end", report);
  Frame(60);
  std::filesystem::remove(inTheWay);
  folder->WriteRefusedAgain(std::nullopt);
  folder->WaitUntilIdle();
  EXPECT_EQ(folder->Read("record"), "at the end");
  log.Take(LogLevel::Error);
}

// What the disk refused lands again in the order in which it was asked for, whether all of it falls due together or a
// later change of one file is asked first: the disk never holds a change without one asked before it of another file,
// as a spent try must be there before the save that takes its game out.
TEST_F(DataFolderTest, RefusedWritesLandAgainInTheOrderAsked) {
  headless::LogRecorder log;
  std::vector<std::string> landed;
  const auto report = [&landed](std::string name) {
    return [&landed, name](const std::optional<std::string>& failure) {
      if (!failure) landed.push_back(name);
    };
  };
  const struct {
    const char* name;
    // Asked before both, and once both are refused and the disk takes them again.
    std::vector<std::pair<const char*, const char*>> first, taken;
    const char* game;
  } cases[] = {
      {"both due together", {}, {}, "taken out"},
      {"the later file refused before the earlier one too", {{"game", "a drop"}}, {}, "taken out"},
      {"the later file changed again first", {}, {{"game", "the next game"}}, "the next game"},
  };
  double start = 0;
  for (const auto& order : cases) {
    SCOPED_TRACE(order.name);
    start += 100;
    landed.clear();
    for (const char* draft : {"tries.tmp", "game.tmp"}) std::filesystem::create_directory(folder->PathOf(draft));
    for (const auto& [name, content] : order.first) folder->WriteUntilTaken(name, content, report(name));
    folder->WriteUntilTaken("tries", "spent", report("tries"));
    folder->WriteUntilTaken("game", "taken out", report("game"));
    Frame(start + 10);
    EXPECT_THAT(landed, IsEmpty());
    for (const char* draft : {"tries.tmp", "game.tmp"}) std::filesystem::remove(folder->PathOf(draft));
    for (const auto& [name, content] : order.taken) folder->WriteUntilTaken(name, content, report(name));
    Frame(start + (order.taken.empty() ? 12 : 10.5));
    Frame(start + 20);
    Frame(start + 30);
    EXPECT_THAT(landed, ElementsAre("tries", "game"));
    EXPECT_EQ(folder->Read("tries"), "spent");
    EXPECT_EQ(folder->Read("game"), order.game);
  }
  log.Take(LogLevel::Error);
}

// The earlier file changed again while both wait gives way to nothing: its refused change lands before the other's,
// and the new one after it. Here the disk refuses the new one, as a kill before it would leave the disk: the spent try
// is there all the same, with the game taken out.
TEST_F(DataFolderTest, TheEarlierFileChangedAgainStillLandsBeforeTheOther) {
  headless::LogRecorder log;
  const std::string tooBig(2 << 20, 'n');
  for (const bool onTheirWay : {false, true}) {
    SCOPED_TRACE(onTheirWay ? "changed again while the disk still refuses both" : "changed again once it takes them");
    const double start = onTheirWay ? 100 : 0;
    folder->Remove("tries");
    for (const char* draft : {"tries.tmp", "game.tmp"}) std::filesystem::create_directory(folder->PathOf(draft));
    folder->WriteUntilTaken("tries", "spent", {});
    folder->WriteUntilTaken("game", "taken out", {});
    Frame(start + 10);
    std::optional<FullDisk> full;
    if (onTheirWay) {
      full.emplace();
      folder->WriteUntilTaken("tries", tooBig, {});
      Frame(start + 10.2);
    }
    for (const char* draft : {"tries.tmp", "game.tmp"}) std::filesystem::remove(folder->PathOf(draft));
    if (!onTheirWay) {
      full.emplace();
      folder->WriteUntilTaken("tries", tooBig, {});
    }
    Frame(start + 12.5);
    EXPECT_EQ(folder->Read("tries"), "spent");
    EXPECT_EQ(folder->Read("game"), "taken out");
  }
  log.Take(LogLevel::Error);
}

// A refused change that a later change of its file overtakes on its way to the disk is not written again after it,
// which would put the older content back: here a write asked as its refusal is told makes the others go again.
TEST_F(DataFolderTest, ARefusedWriteIsNotMadeAgainBehindALaterOneOfItsFile) {
  headless::LogRecorder log;
  std::optional<FullDisk> full(std::in_place);
  folder->WriteUntilTaken("tries", std::string(2 << 20, 's'), [&](const std::optional<std::string>& failure) {
    if (!failure || !full) return;
    full.reset();
    folder->WriteUntilTaken("other", "asked as the refusal is told", {});
  });
  folder->WriteUntilTaken("game", "taken out", {});
  folder->WriteUntilTaken("tries", "spent, and the next", {});
  for (const double seconds : {10, 20, 30}) Frame(seconds);
  EXPECT_FALSE(full.has_value());
  EXPECT_TRUE(folder->Read("tries") == "spent, and the next") << "the older content came back";
  EXPECT_EQ(folder->Read("game"), "taken out");
  log.Take(LogLevel::Error);
}

// A folder removed or moved away after a refused write of a file in it takes the file along: the write is not made
// again, which would bring the folder back with what it held. A file beside it whose name begins as the folder's is
// still written again.
TEST_F(DataFolderTest, ARefusedWriteGivesWayToItsFolderRemovedOrMoved) {
  headless::LogRecorder log;
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved" : "removed");
    std::filesystem::create_directories(folder->PathOf("Kept/record.tmp"));
    std::filesystem::create_directories(folder->PathOf("Kept.json.tmp"));
    folder->WriteUntilTaken("Kept/record", "progress", {});
    folder->WriteUntilTaken("Kept.json", "beside it", {});
    Frame(10);
    if (moved) {
      folder->MoveAsync("Kept/", "Moved").Forget();
    } else {
      folder->Remove("Kept");
    }
    std::filesystem::remove(folder->PathOf("Kept.json.tmp"));
    Frame(20);
    Frame(30);
    EXPECT_FALSE(folder->Exists("Kept"));
    EXPECT_EQ(folder->Exists("Moved/record"), false);
    EXPECT_EQ(folder->Read("Kept.json"), "beside it");
    folder->Remove("Moved");
    folder->Remove("Kept.json");
  }
  log.Take(LogLevel::Error);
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

// Read as they were, such values came back wrapped round, infinite or not at all once the settings were saved again.
TEST_F(DataFolderTest, ASettingsFileWithAValueNoSettingCanHoldIsKeptAndTheOthersGoOn) {
  headless::LogRecorder log;
  for (const char* unheld : {"3000000000", "-2147483649", "1e39", "true", "[1]", "null"}) {
    const std::string text = fmt::format(R"({{"level": 7, "odd": {}}})", unheld);
    folder->Write("settings.json", text);
    StoredSettings settings(*folder);
    EXPECT_EQ(settings.GetInt("level"), 7) << unheld;
    EXPECT_FALSE(settings.HasKey("odd")) << unheld;
    EXPECT_THAT(log.Take(LogLevel::Error), ElementsAre(HasSubstr("(odd); kept as settings.json.bad"))) << unheld;
    EXPECT_EQ(folder->Read("settings.json.bad"), text) << unheld;
    settings.Save();
    folder->WaitUntilIdle();
    EXPECT_EQ(StoredSettings(*folder).GetInt("level"), 7) << unheld;
    folder->Remove("settings.json.bad");
  }
  folder->Write("settings.json", R"({"most": 2147483647, "least": -2147483648, "far": 3.4e38})");
  const StoredSettings settings(*folder);
  EXPECT_EQ(settings.GetInt("most"), 2147483647);
  EXPECT_EQ(settings.GetInt("least"), -2147483648);
  EXPECT_EQ(settings.GetFloat("far"), 3.4e38f);
  EXPECT_FALSE(folder->Exists("settings.json.bad"));
}

// Such a file stays where it is until its held values replace it, so a game that stops before then, or cannot save,
// finds it again at the next start.
TEST_F(DataFolderTest, ASettingsFileWithAValueNoSettingCanHoldStaysUntilItIsReplaced) {
  namespace fs = std::filesystem;
  const std::string text = R"({"Localization": "DE", "legacy": true})";
  headless::LogRecorder log;
  folder->Write("settings.json", text);
  auto stopped = std::make_unique<StoredSettings>(*folder);  // as though the game stopped before its first save
  EXPECT_EQ(ReadFileIfPresent(temp.Path() / "settings.json"), text);
  EXPECT_EQ(StoredSettings(*folder).GetString("Localization"), "DE");
  stopped.reset();
  EXPECT_EQ(folder->Read("settings.json"), "{\n  \"Localization\": \"DE\"\n}");

  folder->Write("settings.json", text);
  folder->WaitUntilIdle();
  fs::create_directories(temp.Path() / "settings.json.tmp" / "x");  // every save fails
  StoredSettings(*folder).SetInt("level", 7);
  EXPECT_FALSE(folder->Flush());
  Reopen();
  fs::remove_all(temp.Path() / "settings.json.tmp");
  EXPECT_EQ(StoredSettings(*folder).GetString("Localization"), "DE");
  // Every start found the same file and kept one copy of it.
  EXPECT_EQ(folder->Read("settings.json.bad"), text);
  EXPECT_FALSE(folder->Exists("settings.json.bad2"));
  EXPECT_THAT(log.Take(LogLevel::Error), Contains(HasSubstr("(legacy); kept as settings.json.bad,")).Times(4));
}

// A copy is kept beside each earlier one that differs from it, whatever was set aside before.
TEST_F(DataFolderTest, EveryDifferentSettingsFileWithAValueNoSettingCanHoldIsKept) {
  namespace fs = std::filesystem;
  fs::create_symlink("settings.json.bad", temp.Path() / "settings.json.bad");  // a link that looped, set aside
  const std::vector<std::pair<std::string, std::string>> starts = {
      {R"({"odd": true})", "settings.json.bad2"},
      {R"({"odd": true})", "settings.json.bad2"},
      {R"({"odd": null})", "settings.json.bad3"},
      {R"({"odd": true})", "settings.json.bad4"},
      {"{", "settings.json.bad5"},
  };
  headless::LogRecorder log;
  for (const auto& [text, kept] : starts) {
    folder->Write("settings.json", text);
    static_cast<void>(StoredSettings(*folder));
    EXPECT_THAT(log.Take(LogLevel::Error), ElementsAre(HasSubstr("kept as " + kept))) << text;
    EXPECT_EQ(folder->Read(kept), text);
  }
  EXPECT_FALSE(folder->Exists("settings.json.bad6"));
}

// Without room for the copy, the start stops saying so, and the file stays as it was.
TEST_F(DataFolderTest, ASettingsFileWhoseCopyCannotBeKeptStaysAsItWas) {
  const std::string text = fmt::format(R"({{"long": "{}", "legacy": true}})", std::string(2 << 20, 'x'));
  folder->Write("settings.json", text);
  folder->WaitUntilIdle();
  {
    const FullDisk full;
    EXPECT_THAT([&] { StoredSettings settings(*folder); }, ThrowsMessage<Error>(HasSubstr("settings.json.bad")));
  }
  EXPECT_EQ(folder->Read("settings.json"), text);
  EXPECT_FALSE(folder->Exists("settings.json.bad"));
}

// A small file that cannot be read is set aside whole, once, and the game goes on with a new one that can be saved.
TEST_F(DataFolderTest, ASettingsFileOrDeviceIdThatCannotBeReadIsSetAsideAndReplaced) {
  namespace fs = std::filesystem;
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> inTheWay = {
      {"Is a directory", [](const fs::path& file) { fs::create_directories(file / "inner"); }},
      {"Too many levels of symbolic links", [](const fs::path& file) { fs::create_symlink(file.filename(), file); }},
      {"No such device or address", [](const fs::path& file) { BindSocket(file); }},
      // Opening it to read would wait for a writer, and the start with it.
      {"not a regular file", [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), S_IRUSR | S_IWUSR), 0); }},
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

// Running out of descriptors says nothing against the files: the start stops with the reason, and both stay as they
// were for the next one.
TEST_F(DataFolderTest, ASettingsFileOrDeviceIdThatFailsToBeReadForAWhileIsKept) {
  VirtualDesktop desktop;
  StoredSettings(*folder).SetString("Localization", "DE");
  const std::string id = Device(desktop, *folder).UniqueId();
  Reopen();
  headless::LogRecorder log;
  {
    const NoDescriptorsLeft none;
    EXPECT_THAT([&] { StoredSettings settings(*folder); }, ThrowsMessage<Error>(HasSubstr("Too many open files")));
    EXPECT_THAT([&] { Device(desktop, *folder).UniqueId(); }, ThrowsMessage<Error>(HasSubstr("Too many open files")));
  }
  EXPECT_THAT(log.Take(LogLevel::Error), testing::IsEmpty());
  EXPECT_FALSE(folder->Exists("settings.json.bad"));
  EXPECT_FALSE(folder->Exists("device-id.bad"));

  Reopen();
  EXPECT_EQ(StoredSettings(*folder).GetString("Localization"), "DE");
  EXPECT_EQ(Device(desktop, *folder).UniqueId(), id);
}

std::atomic<bool> signalled = false;

// Whether the thread is waiting in `open`.
bool IsOpening(pid_t thread) {
  const auto call = ReadFileIfPresent(fmt::format("/proc/self/task/{}/syscall", thread));
  return call && call->starts_with(std::to_string(SYS_openat) + " ");
}

// A signal that comes while a file is being opened does not fail the read. A pipe keeps its reader in `open` until a
// writer comes, so the signal can be sent at that moment.
TEST_F(DataFolderTest, AReadThatASignalInterruptsGoesOn) {
  const std::filesystem::path pipe = temp.Path() / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), S_IRUSR | S_IWUSR), 0);
  struct sigaction interrupting{};
  struct sigaction before{};
  interrupting.sa_handler = [](int) { signalled = true; };  // without SA_RESTART, so that the open fails with EINTR
  sigaction(SIGUSR1, &interrupting, &before);

  std::atomic<pid_t> reader = 0;
  std::atomic<bool> finished = false;
  std::optional<std::string> content;
  std::string failure;
  std::thread reading([&] {
    reader = gettid();
    try {
      content = ReadFileIfPresent(pipe);
    } catch (const Error& error) {
      failure = error.what();
    }
    finished = true;
  });
  while (reader == 0 || !IsOpening(reader)) std::this_thread::yield();
  pthread_kill(reading.native_handle(), SIGUSR1);
  // The handler runs once `open` has given up or begun again; a writer that came sooner would end the wait first.
  while (!signalled || (!finished && !IsOpening(reader))) std::this_thread::yield();
  if (const int writer = finished ? -1 : open(pipe.c_str(), O_WRONLY | O_CLOEXEC); writer >= 0) {
    EXPECT_EQ(write(writer, "x", 1), 1);
    close(writer);
  }
  reading.join();
  sigaction(SIGUSR1, &before, nullptr);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(content, "x");
}

// An append that must never hold the game takes a file or a device, and refuses anything else at once: a pipe, with or
// without a reader that never reads, would hold it for good.
TEST_F(DataFolderTest, AnAppendWithoutWaitingTakesOnlyAFileOrADevice) {
  namespace fs = std::filesystem;
  const fs::path file = temp.Path() / "Debug" / "entries.txt";
  AppendWithoutWaiting(file, "one ");
  AppendWithoutWaiting(file, "two");
  EXPECT_EQ(ReadFileIfPresent(file), "one two");
  EXPECT_NO_THROW(AppendWithoutWaiting("/dev/null", "gone"));

  const fs::path pipe = temp.Path() / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), S_IRUSR | S_IWUSR), 0);
  EXPECT_THAT([&] { AppendWithoutWaiting(pipe, "x"); }, ThrowsMessage<Error>(HasSubstr("No such device or address")));
  const FileDescriptor reader(open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  EXPECT_THAT([&] { AppendWithoutWaiting(pipe, "x"); }, ThrowsMessage<Error>(HasSubstr("neither a file nor a device")));
  char got = 0;
  EXPECT_LE(read(reader.Get(), &got, 1), 0) << "nothing went into the pipe";
  EXPECT_THAT([&] { AppendWithoutWaiting(temp.Path(), "x"); }, ThrowsMessage<Error>(HasSubstr("Is a directory")));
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

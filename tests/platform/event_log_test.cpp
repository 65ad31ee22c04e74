/*
 * Tracks events and checks what reaches the log file on disk, both when writing works and when it
 * fails. Tracking starts a write or leaves the event for a later one, and running frames lets
 * held-back events follow. The tests make writes fail by putting a directory where the file
 * belongs.
 */
#include "platform/analytics/event_log.h"

#include "engine/host/data_folder.h"
#include "support/engine/engine_test.h"

namespace zembrel::platform {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::SizeIs;

using EventLogTest = test::EngineTest;

// Counts line ends, one per event. A file that cannot be read counts as empty and gives 0.
int LinesInTheFile() {
  const std::string text = Shared<DataFolder>().Read(EventLog::kFile).value_or("");
  return static_cast<int>(std::ranges::count(text, '\n'));
}

TEST_F(EventLogTest, EveryEventReachesTheFileByTheNextFrameHoweverManyComeAtOnce) {
  for (int event = 0; event < 5; ++event) Shared<EventLog>().Track("tap", {{"n", std::to_string(event)}});
  Frames(2);
  EXPECT_EQ(LinesInTheFile(), 5);
  Shared<EventLog>().Track("last");
  EXPECT_EQ(LinesInTheFile(), 6) << "with no write under way it starts at once";
  Shared<EventLog>().Track("quit");
  RestartWorld();
  EXPECT_EQ(LinesInTheFile(), 7) << "quitting waits for the write that was held back";
}

TEST_F(EventLogTest, AFileThatCannotBeWrittenIsReportedOnceAndTheEventsAreKept) {
  // The inner folder keeps the directory from being empty, so a plain remove could not clear it
  // away; the last check makes sure it survived.
  std::filesystem::create_directories(DataPath() / EventLog::kFile / "inner");
  for (int frame = 0; frame < 4; ++frame) {
    Shared<EventLog>().Track("open");
    Shared<EventLog>().Track("close");
    Frames();
  }
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("Is a directory")));
  EXPECT_THAT(TakeLog(LogLevel::Warning), ElementsAre(HasSubstr("analytics.log is not written again")));
  // Four frames with two events each, all kept in memory despite the failure.
  EXPECT_THAT(Shared<EventLog>().Events(), SizeIs(8));
  EXPECT_TRUE(std::filesystem::exists(DataPath() / EventLog::kFile / "inner"));
}

// A file that cannot be written for a while (a disk full for a moment) loses no event: the next event, or one that
// came while the failed write ran, writes them all.
TEST_F(EventLogTest, AfterAWriteThatFailsTheNextOneWritesEveryEventKept) {
  namespace fs = std::filesystem;
  fs::create_directories(DataPath() / EventLog::kFile / "inner");
  Shared<EventLog>().Track("open");
  // Lets the failing write finish before the directory goes, yet runs no frame, so the next event
  // still arrives before the failure has been dealt with.
  Shared<DataFolder>().WaitUntilIdle();
  Shared<EventLog>().Track("during the failed write");
  fs::remove_all(DataPath() / EventLog::kFile);
  Frames(2);
  EXPECT_EQ(LinesInTheFile(), 2);

  fs::remove(DataPath() / EventLog::kFile);
  fs::create_directories(DataPath() / EventLog::kFile / "inner");
  Shared<EventLog>().Track("tap");
  Frames(2);
  fs::remove_all(DataPath() / EventLog::kFile);
  Frames(2);
  EXPECT_EQ(LinesInTheFile(), 0) << "a frame with no event tries nothing";
  for (int event = 0; event < 20; ++event) {
    Shared<EventLog>().Track("tap");
    Frames();
  }
  // The file was deleted after the first 2 events, so 2 + 1 + 20 lines mean that the whole kept
  // list was written again.
  EXPECT_EQ(LinesInTheFile(), 23);
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("Is a directory"), HasSubstr("Is a directory")))
      << "once for each time the file stops being written";
  EXPECT_THAT(TakeLog(LogLevel::Warning), SizeIs(2));
}

}  // namespace
}  // namespace zembrel::platform

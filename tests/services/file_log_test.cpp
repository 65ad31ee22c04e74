/*
 * Runs three log handlers side by side to check that one static flush reaches those still open.
 */
#include "engine/host/data_folder.h"
#include "services/file_log_handler.h"
#include "support/engine/engine_test.h"

namespace zembrel::services {
namespace {

using FileLog = test::EngineTest;

TEST_F(FileLog, FlushingAllCompletesEveryOpenFileAndSkipsTheClosed) {
  FileLogHandler open(DataPath() / "open.log");
  FileLogHandler disposed(DataPath() / "disposed.log");
  {
    // Destroyed at the end of this block, so the later flush must cope with a handler that no
    // longer exists.
    const FileLogHandler gone(DataPath() / "gone.log");
  }
  LogInfo("first");
  disposed.Dispose();
  LogInfo("second");

  FileLogHandler::TryFlushAll();
  EXPECT_EQ(Shared<DataFolder>().Read("open.log"), "first\nsecond\n");
  EXPECT_EQ(Shared<DataFolder>().Read("disposed.log"), "first\n");
  EXPECT_THROW(FileLogHandler(DataPath() / "absent/x.log"), Error);
}

}  // namespace
}  // namespace zembrel::services

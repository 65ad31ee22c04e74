#include "boot/game_manager.h"

#include "engine/async/wait.h"
#include "engine/core/shared.h"
#include "services/roads/boot_startup.h"
#include "support/engine/engine_test.h"

namespace zembrel::boot {
namespace {

class BootGameManagerTest : public test::EngineTest {
 protected:
  static const roads::BootStartup& Startup() { return Shared<roads::BootStartup>(); }
  static Task<> Work(float seconds, bool fails) {
    co_await Delay(seconds);
    if (fails) throw InvalidOperation("no sign-in");
  }
};

TEST_F(BootGameManagerTest, StartupRacesItsTimer) {
  struct Case {
    float workSeconds;
    bool fails;
    float initEndsAt;  // when Init returns
    bool overtime;     // InitOvertime once Init has returned
  };
  for (const Case& c :
       {Case{5.9f, false, 5.9f, false}, Case{8, false, 6, true}, Case{1, true, 1, true}, Case{7, true, 6, true}}) {
    SCOPED_TRACE(testing::Message() << c.workSeconds << " s, fails " << c.fails);
    const Task<> init = GameManager::Init([c] { return Work(c.workSeconds, c.fails); }, [] { return "Try later"; });
    Wait(c.initEndsAt - 0.2);
    EXPECT_FALSE(init.IsDone());
    EXPECT_FALSE(Startup().InitOvertime);
    Wait(0.3);
    ASSERT_TRUE(init.IsDone());
    EXPECT_EQ(Startup().InitOvertime, c.overtime);
    // The work goes on past the timer, and ends as it ends.
    Wait(c.workSeconds - c.initEndsAt + 0.2);
    EXPECT_EQ(Startup().selfInited, !c.fails);
    EXPECT_EQ(Startup().failure, c.fails ? "Try later" : "");
    EXPECT_EQ(TakeLog(LogLevel::Error).size(), c.fails ? 1u : 0u);
  }
}

// A start-up that fails within its time ends the loading at once, as overtime, and is not run again: the loading
// screen's retry, armed or not, is never asked for.
TEST_F(BootGameManagerTest, AFailedStartUpEndsTheLoadingAtOnceAndIsNotRunAgain) {
  int attempts = 0;
  int shown = 0;
  Shared<roads::BootStartup>().taskForRetry = [&] {
    ++shown;
    return WaitUntil([] { return true; });
  };
  const Task<> init = GameManager::Init([&] { return Work(1, ++attempts > 0); }, [] { return "Try later"; });
  Wait(1.1);
  ASSERT_TRUE(init.IsDone());
  EXPECT_TRUE(Startup().InitOvertime);
  EXPECT_FALSE(Startup().selfInited);
  Wait(10);
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(TakeLog(LogLevel::Error).size(), 1u);
}

TEST_F(BootGameManagerTest, ProgressAddsEachStepsWeight) {
  const Task<> init = GameManager::Init([] { return Work(10, false); }, [] { return ""; });
  for (int i = 0; i < 5; ++i) GameManager::AddTotalInitProgress(0.06f);
  GameManager::AddTotalInitProgress(0.16f);
  EXPECT_NEAR(Startup().totalInitProgress, 0.46f, 1e-5);
  Wait(11);
}

}  // namespace
}  // namespace zembrel::boot

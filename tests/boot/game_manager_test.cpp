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
       {Case{5.9f, false, 5.9f, false}, Case{8, false, 6, true}, Case{1, true, 1, false}, Case{7, true, 6, true}}) {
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

// A start-up that fails within its time waits for the loading screen's Retry, and runs again against a new timer.
TEST_F(BootGameManagerTest, AFailedStartUpRunsAgainEachTimeRetryIsPressed) {
  int attempts = 0;
  int shown = 0;
  bool pressed = false;
  const auto retry = [&] {
    ++shown;
    return WaitUntil([&] { return std::exchange(pressed, false); });
  };
  const Task<> init =
      GameManager::Init([&] { return Work(1, ++attempts < 3); }, [&] { return fmt::format("Failed {}", attempts); });
  Wait(3);
  EXPECT_TRUE(init.IsDone());
  EXPECT_EQ(Startup().failure, "Failed 1");
  EXPECT_EQ(attempts, 1) << "nothing runs again before the loading screen can ask";
  Shared<roads::BootStartup>().taskForRetry = retry;
  Wait(10);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(attempts, 1) << "it waits for the player";
  EXPECT_FALSE(Startup().InitOvertime) << "a failure is not a start-up that takes long";
  pressed = true;
  Wait(1.5);
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(Startup().failure, "Failed 2");
  EXPECT_EQ(shown, 2);
  pressed = true;
  Wait(1.5);
  EXPECT_EQ(attempts, 3);
  EXPECT_TRUE(Startup().selfInited);
  EXPECT_EQ(Startup().failure, "");
  EXPECT_EQ(TakeLog(LogLevel::Error).size(), 2u);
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

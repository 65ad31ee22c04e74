// A level played on the service's lives, and the game killed as one of its writes goes out: the next visit has the
// level and the lives as one run that ended there would have left them.

#include <filesystem>

#include "minigames/droviq/play_fixture.h"
#include "social/game/progress.h"
#include "support/killed_at_write.h"

namespace zembrel::minigames::droviq::test {
namespace {

struct KilledAt {
  const char* what;
  const char* path;  // the kill comes as the write that names it goes out
  int passed;        // after that many others that name it
  int level, lives;  // at the next visit
};

void PrintTo(const KilledAt& c, std::ostream* out) { *out << c.what; }

class DroviqKilledInALevel : public DroviqPlay, public testing::WithParamInterface<KilledAt> {
 protected:
  void Visit() {
    ProvideTheHost(std::make_shared<social::CloudProgress>());
    Enter();
    Wait(1);
  }
  int Lives() { return Stored(social::User::Lives()); }
};

// The win is one write and the give-back of its life another, after it. A game killed between the two has won the
// level with its life still taken: the win names the stamp of that life, and the next visit gives it back, once. A
// level killed before its win keeps its life taken, and a give-back that landed is not paid again.
TEST_P(DroviqKilledInALevel, TheNextVisitHasTheLevelAndTheLivesThatItsEndLeft) {
  const KilledAt& c = GetParam();
  const std::filesystem::path folder = DataPath();
  const std::filesystem::path killed = folder.string() + "-killed";
  me.connection.reset();
  RestartWorld();
  SignIn(zembrel::test::KilledAtWrite::On(c.path, folder, killed, c.passed));
  SetStored(social::User::Lives(), 5);
  Visit();
  StartLevel(0);
  ASSERT_EQ(Lives(), 4);
  WinWithTheLevelShowing(true);
  RunUntil([&] { return Saw(GameState::Victory); }, 5);
  Wait(1);
  game = nullptr;
  bundle = {};
  ASSERT_TRUE(std::filesystem::exists(killed)) << "no write named " << c.path;
  RestartFromKilled(folder, killed);
  for (int visit = 1; visit <= 2; ++visit) {
    SCOPED_TRACE(visit);
    Visit();
    EXPECT_EQ(Stored(PlayerDB_Droviq::level()), c.level);
    EXPECT_EQ(Lives(), c.lives);
    Leave();
  }
}

INSTANTIATE_TEST_SUITE_P(AtEachWrite, DroviqKilledInALevel,
                         testing::Values(KilledAt{"TheTake", "lifeTaken", 0, 0, 4},
                                         KilledAt{"TheWin", "diff_WinStreak", 0, 1, 5},
                                         KilledAt{"TheGiveBack", "lifeTaken", 1, 1, 5}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace zembrel::minigames::droviq::test

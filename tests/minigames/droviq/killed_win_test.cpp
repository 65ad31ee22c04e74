// A level played on the service's lives, and the game killed as one of its writes goes out: the next visit has the
// level and the lives as one run that ended there would have left them.

#include <filesystem>

#include "engine/host/stored_settings.h"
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
  // Another device of the account wins while this one lies killed: the same level, so that the service refuses the win
  // that this one kept in its queue, or the next level, whose win marks its own life.
  enum { kNone, kTheSameLevel, kTheNextLevel } otherDevice = kNone;
};

void PrintTo(const KilledAt& c, std::ostream* out) { *out << c.what; }

class DroviqKilled : public DroviqPlay {
 protected:
  void Visit() {
    ProvideTheHost(std::make_shared<social::CloudProgress>());
    Enter();
    Wait(1);
  }
  int Lives() { return Stored(social::User::Lives()); }
};

class DroviqKilledInALevel : public DroviqKilled, public testing::WithParamInterface<KilledAt> {};

// The win is one write and the give-back of its life another, after it. A game killed between the two has won the
// level with its life still taken: the stamp of that life is marked as owed, and the next visit gives it back, once,
// whatever another device has won, and takes the mark down. A level killed before its win keeps its life taken, and a
// give-back that landed is not paid again.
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
  const std::string node = fmt::format("droviq/users/{}/", me.id);
  WinWithTheLevelShowing(true);
  RunUntil([&] { return Saw(GameState::Victory); }, 5);
  Wait(1);
  game = nullptr;
  bundle = {};
  ASSERT_TRUE(std::filesystem::exists(killed)) << "no write named " << c.path;
  if (c.otherDevice == KilledAt::kTheSameLevel) service->Set(node + "level", 1);
  RestartFromKilled(folder, killed);
  if (c.otherDevice == KilledAt::kTheNextLevel) {
    Seed(node + "level", 2);
    Seed(node + "lifeToGiveBack/other", 1);
  }
  for (int visit = 1; visit <= 2; ++visit) {
    SCOPED_TRACE(visit);
    Visit();
    EXPECT_EQ(Stored(PlayerDB_Droviq::level()), c.level);
    EXPECT_EQ(Lives(), c.lives);
    EXPECT_TRUE(service->Get(node + "lifeToGiveBack").IsNull());
    Leave();
  }
}

INSTANTIATE_TEST_SUITE_P(
    AtEachWrite, DroviqKilledInALevel,
    testing::Values(KilledAt{"TheTake", "lifeTaken", 0, 0, 4}, KilledAt{"TheWin", "diff_WinStreak", 0, 1, 5},
                    KilledAt{"TheGiveBack", "lifeTaken", 1, 1, 5},
                    KilledAt{"TheWinThenTheSameLevelElsewhere", "diff_WinStreak", 0, 1, 5, KilledAt::kTheSameLevel},
                    KilledAt{"TheWinThenTheNextLevelElsewhere", "diff_WinStreak", 0, 2, 5, KilledAt::kTheNextLevel}),
    [](const auto& info) { return std::string(info.param.what); });

// An earlier build marked the life owed back as the node's text, naming one stamp: the visit gives that life back once
// and takes the mark down.
TEST_F(DroviqKilled, AnEarlierBuildsMarkGivesItsLifeBackOnce) {
  SetStored(social::User::Lives(), 4);
  const std::string node = fmt::format("droviq/users/{}/", me.id);
  Seed(node + "lifeTaken/k1", 1);
  Seed(node + "lifeToGiveBack", "k1");
  Shared<StoredSettings>().SetString("PlayerData_Droviq", R"({"lifeTakeStamp": "k1"})");
  for (int visit = 1; visit <= 2; ++visit) {
    SCOPED_TRACE(visit);
    Visit();
    EXPECT_EQ(Lives(), 5);
    EXPECT_TRUE(service->Get(node + "lifeToGiveBack").IsNull());
    EXPECT_TRUE(Data().PlayerData.lifeTakeStamp.empty());
    Leave();
  }
}

}  // namespace
}  // namespace zembrel::minigames::droviq::test

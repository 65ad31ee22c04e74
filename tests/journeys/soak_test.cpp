#include <cstdlib>

#include "engine/core/install.h"
#include "engine/core/random.h"
#include "engine/host/launch_options.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/templates.h"
#include "platform/database.h"
#include "puzzle/play/play_services.h"
#include "realtime/service/service.h"
#include "services/minigames/mini_game_manager.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/leaderboards.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/backend/writers.h"
#include "support/journey/census.h"
#include "support/journey/journey_test.h"
#include "support/journey/players.h"

// Besides what these tests check, the fixture fails them on any unhandled error, and the sanitizers on anything that
// dangles or leaks. docs/driver.md has the command for a long soak.
namespace zembrel::test {
namespace {

using platform::RealtimeClient;

int Setting(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value ? std::atoi(value) : fallback;
}

// A way from the start page through some screens. A step that holds a blank is a command, and any other a button to
// tap; one that ends in "?" only if it is there.
using Visit = std::vector<std::string>;
// clang-format off
const std::map<std::string, Visit> kVisits = {
    {"Settings", {"StartPage/Settings", "Privacy", "Language", "LanguagePanel/Back", "AccountLinkButton"}},
    {"Profile", {"StartPage/Profile", "Actions/Edit", "NameBox/Rename"}},
    {"Classic", {"Classic", "autoplay 2", "GameplayPanel/Theme", "Close", "playout badly", "until ClassicOverPanel"}},
    {"Daily", {"Adventure", "Calendar", "Play", "playout badly", "until AdventureOverPanel"}},
    {"PopUps", {"Streak", "OK", "push LivesBankPanel", "Close", "push AdBreakPanel", "until AddCoinPanel"}},
    {"Games", {"MenuBar/3", "wheel GamesPage/Games -6", "WoodTrail", "WoodLevelPanel/Back", "BlueTrail"}},
    {"Boards", {"MenuBar/0", "Kinds/WeeklyTab",
                "Kinds/ClassicTab", "LocalTab", "CountryTab", "WorldTab",
                "Kinds/AdventureTab", "LocalTab", "CountryTab", "WorldTab",
                "Kinds/ClansTab", "LocalTab", "CountryTab", "WorldTab"}},
    {"Players", {"MenuBar/0", "Kinds/ClansTab", "Content/BoardClanRow[1]", "ViewClan", "Content/ClanMemberRow[0]",
                 "ViewProfile"}},
    {"SocialTabs", {"MenuBar/2", "FriendsTab", "SuggestedTab", "MineTab", "CreateTab", "JoinTab", "SearchTab", "Query",
                    "key ctrl+a", "key backspace", "Search/Find", "Query", "type Night", "Search/Find", "Search/Clear",
                    "Suggest/Show"}},
    {"Friends", {"MenuBar/2", "FriendsTab", "FindFriend", "IdField", "type demoPlayer009", "Window/Search",
                 "Window/Close", "Content/FriendRow[1]/Chat", "Write", "type Hello", "key return", "Back"}},
    {"Clan", {"MenuBar/2", "CreateTab", "Form/Name", "key ctrl+a", "type Night Shift", "Value", "key ctrl+a",
              "type 0", "Found", "Write", "type Hello", "key return", "Banner/ClanInfo", "Actions/Edit", "Browse",
              "Emblems/Choice[4]", "Save", "Actions/Leave", "Buttons/OK"}},
};
const Visit kLeaveAnyClan = {"MenuBar/2", "ChatTab?", "Banner/ClanInfo?", "Actions/Leave?", "Buttons/OK?"};
// clang-format on

class VisitingTest : public JourneyTest {
 protected:
  // Among the demonstration players, two of whom are friends and one of whom asks to be.
  void Launch(int seed) {
    Shared<Random>().Seed(seed);
    Shared<LaunchOptions>().seed = seed;
    Shared<LaunchOptions>().demo = true;
    if (server) Shared<LaunchOptions>().server = server->Url();
    StartWithoutMiniGames();

    for (const std::string other : {"demoPlayer001", "demoPlayer002"}) {
      const Json friendship = {{"chatKey", other}, {"isStillFriend", true}};
      SetAsOperator(fmt::format("friends/friendsList/{}/{}", Uid(), other), friendship);
      SetAsOperator(fmt::format("friends/friendsList/{}/{}", other, Uid()), friendship);
    }
    SetAsOperator(fmt::format("friends/friendsList/{}/demoPlayer012", Uid()), {{"isRequest", true}});
    Drive("sync");
  }

  // The host alone: a mini-game's download and its row change what a run leaves behind, and each game has journeys
  // of its own that count what it leaves.
  void StartWithoutMiniGames() {
    Shared<DataFolder>().Write(kSaveFile, kPastTheTutorial);
    Start();
    RunUntil([&] { return static_cast<bool>(The<services::MiniGameManager>()); });
    The<services::MiniGameManager>()->games.clear();
    Until("HomePanel");
  }

  void SetAsOperator(const std::string& path, const Json& value) {
    if (server) return server->Set(path, value);
    RealtimeClient().EmbeddedService()->Set(path, realtime::Value::FromJson(value.dump()));
  }

  void Pay(const Visit& visit) {
    constexpr double kTransitionSeconds = 0.7;
    for (const std::string& step : visit) {
      if (step.find(' ') != std::string::npos) {
        Drive("{}", step);
      } else if (!step.ends_with('?')) {
        Tap(step);
      } else if (const std::string button = step.substr(0, step.size() - 1); IsVisible(button)) {
        Tap(button);
      }
      Wait(kTransitionSeconds);
    }
    Drive("home");
  }

  // Until every toast, sound and time-out has run its course.
  void Settle() {
    constexpr double kSettleSeconds = 20;
    Wait(kSettleSeconds);
    Drive("sync");
  }

  // Without one, the game plays on the embedded service.
  std::optional<Server> server;
};

class Revisit : public VisitingTest, public testing::WithParamInterface<std::pair<const std::string, Visit>> {};

TEST_P(Revisit, LeavesNoMoreBehindThanTheFirstVisit) {
  Launch(1);
  Pay(GetParam().second);
  Settle();
  const Census first = Census::Take();

  Pay(GetParam().second);
  Pay(GetParam().second);
  Settle();
  EXPECT_TRUE(Census::Take().Equals(first));
}

INSTANTIATE_TEST_SUITE_P(Screens, Revisit, testing::ValuesIn(kVisits),
                         [](const auto& test) { return test.param.first; });

using Accounts = VisitingTest;

TEST_F(Accounts, ThatWereLeftAreNoLongerListenedTo) {
  const auto useAccount = [this](const std::string& name) {
    Pay({"StartPage/Settings", "AccountLinkButton", "IdentityDialog/Window/Name", "type " + name, "Window/Password",
         "type secret", "Window/Continue", "wait 3", "AccountLinkButton"});
    Pay(kVisits.at("Profile"));
    Settle();
    return Uid();
  };
  Launch(1);
  useAccount("ann");
  const std::string second = useAccount("bob");
  const Census before = Census::Take();

  ASSERT_NE(useAccount("cleo"), second);
  EXPECT_TRUE(Census::Take().Equals(before));
}

// Odd seeds play on the embedded service, even ones on a hosted server.
class Soak : public VisitingTest, public testing::WithParamInterface<int> {
 protected:
  // A board is loaded once in a run, and follows the player's own row only if that was on it then. So the ten boards
  // may differ between two runs by a handler and a query each, and nothing else may differ at all.
  static constexpr int kOwnRowsSlack = 10 * 2;
  struct LastCensus {
    Census whole;
    Census withoutBoards;
  };

  void PlayRound(int round) {
    const bool hasOutage = round % 2 == 0;
    if (hasOutage) BeginOutage(/*abruptly=*/round % 4 == 0);
    Drive("monkey 25");
    if (hasOutage) {
      Drive("home");
      Drive("autoplay 3");
      EndOutage();
    }
    if (round % 3 == 0) Drive("playout badly");
    Drive("monkey 25");
    Drive("home");
    if (round % 5 == 0) Drive("away {}", kLongBreakSeconds);
    if (server) Drive("servertime {}", Now());
  }

  // Also queues one write that must arrive exactly once.
  void BeginOutage(bool abruptly) {
    uid = Uid();
    outages = Stored("outages") + 1;
    if (!server) {
      Drive("net {}", abruptly ? "stall" : "down");
    } else {
      abruptly ? server->Kill() : server->Stop();
      // The game notices now, and not in whichever frame the news happens to arrive.
      Drive("sync");
    }
    social::SendUnawaited(social::IncAsync(social::User::GetReference("outages"), 1));
  }

  void EndOutage() {
    if (server) {
      server->Start(Now());
    } else {
      Drive("net up");
    }
    Drive("sync");
    Wait(kCatchUpSeconds);
    ASSERT_TRUE(RealtimeClient().IsConnected());
    EXPECT_EQ(Stored("outages"), outages);

    // The monkey may have signed in as someone else.
    uid = Uid();
    const shell::SaveRecord& record = puzzle::Dao();
    EXPECT_EQ(Stored("bestScore"), record.classicBestScore);
    EXPECT_EQ(Stored("totalScore"), record.totalScore);
    EXPECT_EQ(Stored("adventureLevel"), record.adventureLevel);
    EXPECT_EQ(Stored("gem"), record.gemCollectCount);
  }

  // What is alive once all that stays for the rest of a run has been made. The rows of lists are left out, since their
  // number follows the data and how far they were scrolled; `Revisit` counts them. The game cannot go on afterwards.
  LastCensus TakeLastCensus() {
    Pay(kLeaveAnyClan);
    // Only a search that finds no index on disk listens to the clans.
    std::filesystem::remove(DataPath() / "BackendDataClanSearchCache.json");
    for (const char* visit : {"Settings", "Profile", "PopUps", "Games", "Boards", "SocialTabs", "Clan"})
      Pay(kVisits.at(visit));
    ReadEveryLocalClanBoard();
    Settle();
    // A downloaded bundle's templates stay known once a game has let go of its art; only the game builds them.
    for (const std::string& name : Shared<Templates>().Names()) {
      const std::string scope(SplitQualifiedName(name).scope);
      if (scope.empty() || !std::filesystem::exists(AssetFolder() / "bundles" / scope))
        Shared<Templates>().Prototype(name);
    }
    Census::DropListRows();
    const Census whole = Census::Take();
    Find("LeaderboardsPage")->Destroy();
    Frames(2);
    return {whole, Census::Take()};
  }

 private:
  static constexpr int kLongBreakSeconds = 31 * 60 * 60;
  static constexpr double kCatchUpSeconds = 2;

  // A board that was read stays synced for the run, and the local clan board is that of whichever clan the player was
  // in when it loaded.
  void ReadEveryLocalClanBoard() {
    for (const auto& clan : Await(social::GetArrayValueAsync<social::ClanLeaderboardInfo>(social::DBCache::Clans())))
      Await(social::GetSyncedAsync(Await(social::Clan::CreateLeaderboardQuery(clan.Region(), "adventureLevel"))));
  }

  std::string Now() { return Drive("now"); }
  std::int64_t Stored(const char* key) {
    const Json value = Drive("db users/{}/{}", uid, key);
    return value.is_null() ? 0 : value.get<std::int64_t>();
  }

  std::string uid;
  std::int64_t outages = 0;
};

// The monkey changes what there is to show (a clan, friends, an account), so the counts to come back to are those of a
// new run on the same data.
TEST_P(Soak, RandomPlayThroughOutagesAlwaysFindsHomeAndLeavesNothingBehind) {
  const int seed = GetParam();
  if (seed % 2 == 0) server.emplace(std::vector<std::string>{"--demo"});
  Launch(seed);

  double secondsLeft = 60.0 * Setting("ZEMBREL_SOAK_MINUTES", 3);
  for (int round = seed; secondsLeft > 0 && !HasFailure(); ++round) {
    const auto firstFrame = Time::Frame();
    ASSERT_NO_THROW(PlayRound(round)) << "round " << round << "; what can be tapped: " << Drive("buttons");
    secondsLeft -= static_cast<double>(Time::Frame() - firstFrame) / headless::HeadlessHost::kFramesPerSecond;
  }
  RecordProperty("taps", Drive("monkey 0").dump());
  const LastCensus soaked = TakeLastCensus();

  RestartWorld();
  StartWithoutMiniGames();
  Drive("home");
  const LastCensus fresh = TakeLastCensus();
  EXPECT_TRUE(soaked.withoutBoards.Equals(fresh.withoutBoards));
  EXPECT_TRUE(soaked.whole.Equals(fresh.whole, kOwnRowsSlack));
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak, testing::Range(1, 1 + Setting("ZEMBREL_SOAK_SEEDS", 2)),
                         testing::PrintToStringParamName());

TEST_F(Soak, AnOutageThatOutlastsTheGameLosesNoWrite) {
  server.emplace();
  Launch(1);
  BeginOutage(/*abruptly=*/true);
  Drive("playout badly");
  Until("ClassicOverPanel");
  Restart("HomePanel");
  EXPECT_GT(puzzle::Dao().totalScore, 0);
  EndOutage();
}

}  // namespace
}  // namespace zembrel::test

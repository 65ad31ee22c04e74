#include "city_fixture.h"
#include "engine/host/desktop.h"
#include "minigames/pavlune/download_level.h"
#include "minigames/pavlune/mini_game_pavlune.h"
#include "minigames/pavlune/quote_helper.h"
#include "platform/database.h"

namespace zembrel::pavlune::test {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

// The level downloader on the virtual clock. Its fetches of levels that no container holds only log.
class LevelDownloadTest : public CityTest {
 protected:
  void SetUp() override {
    CityTest::SetUp();
    downloader = Object::Create("Downloader")->Add<DownloadLevel_Pavlune>();
    downloader->predownloadLevelNames = {"PavluneLevel002"};
    TakeLog(LogLevel::Info);
    TakeLog(LogLevel::Error);
  }

  static void SetReachability(NetworkReachability value) { Shared<VirtualDesktop>().reachability = value; }
  // The lines of the test hook, the checks, their outcome and the fetches since the last time of asking.
  std::vector<std::string> Said() {
    std::vector<std::string> lines;
    for (const std::string& line : TakeLog(LogLevel::Info)) {
      for (const char* mark : {"测试函数被调用", "次重连", "开始下载", "已下载", "已取消"}) {
        if (line.find(mark) != std::string::npos) {
          lines.push_back(line);
          break;
        }
      }
    }
    return lines;
  }

  // A list of 106 entries named L0 to L105, which the downloader reads through the play engine.
  void UseList() {
    std::string entries;
    for (int i = 0; i < 106; ++i) entries += fmt::format(R"(<levelEntries levelName="L{}"/>)", i);
    const Ref<Object> list = Build(fmt::format(R"(<Object><pavlune.LevelManagerData>{}</pavlune.LevelManagerData>)"
                                               R"(<pavlune.MiniGame_Pavlune _levelManagerData="."/></Object>)",
                                               entries));
    game->Init(list->Get<MiniGame_Pavlune>());
    const Ref<Pavlune_QuoteHelper> quote = Object::Create("Quote")->Add<Pavlune_QuoteHelper>();
    quote->AddService<GamePlay_Pavlune>(game);
    downloader->Init();
    Settle();
  }

  Ref<DownloadLevel_Pavlune> downloader;
};

// The locator's registration of the template's pieces names the downloader it found, as a development trace at the
// error level.
TEST_F(LevelDownloadTest, TheLocatorTracesTheDownloaderItRegisters) {
  const Ref<Object> piece =
      Build(R"(<Object name="Piece"><Object name="Fetcher"><pavlune.DownloadLevel_Pavlune/></Object>
    <pavlune.Pavlune_QuoteHelper _downloadLevelPavlune="Fetcher"/></Object>)");
  const Ref<Pavlune_QuoteHelper> quote = piece->Get<Pavlune_QuoteHelper>();
  TakeLog(LogLevel::Error);
  quote->Init();
  EXPECT_THAT(TakeLog(LogLevel::Error),
              ElementsAre(AllOf(StartsWith("Pavlune_QuoteHelper _downloadLevelPavlune: "), HasSubstr("Fetcher"))));
  EXPECT_EQ(quote->FindService<DownloadLevel_Pavlune>(), piece->Find("Fetcher")->Get<DownloadLevel_Pavlune>().Get());
}

// Each case runs the wait loop for 330 s, looking every 30 s; a check is due at the start of each look.
TEST_F(LevelDownloadTest, ItChecksEveryThirtySecondsTenTimesUntilANetworkComesOrALevelStarts) {
  struct Case {
    std::string what;
    int networkBackAfterChecks;  // 0: never
    int levelStartsAfterChecks;  // 0: never
    NetworkReachability back = NetworkReachability::ReachableViaCarrierDataNetwork;
  };
  const std::vector<Case> cases = {
      {"no network at all: ten checks, then it gives up", 0, 0},
      {"mobile data during the fourth wait: the fifth check fetches", 4, 0},
      {"a local network during the first wait: the second check fetches", 1, 0,
       NetworkReachability::ReachableViaLocalAreaNetwork},
      {"a level start during the second wait calls it off", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetReachability(NetworkReachability::NotReachable);
    CancellationSource source;
    downloader->ReTry(source).Forget();
    Frames(1);
    std::vector<std::string> expected;
    for (int check = 1; check <= 10; ++check) {
      const std::vector<std::string> said = Said();
      ASSERT_EQ(said.size(), 1u) << "at check " << check;
      EXPECT_THAT(said.front(), HasSubstr(fmt::format("第 {} 次重连", check)));
      if (check == c.networkBackAfterChecks) {
        SetReachability(c.back);
        Wait(29.9);
        EXPECT_THAT(Said(), IsEmpty()) << "the next check waits its thirty seconds";
        Wait(0.2);
        EXPECT_THAT(Said(), ElementsAre(HasSubstr("开始下载"), HasSubstr("已下载/加载： PavluneLevel002")));
        break;
      }
      if (check == c.levelStartsAfterChecks) {
        Wait(5);
        source.Cancel();
        Frames(2);
        EXPECT_THAT(Said(), ElementsAre(HasSubstr("已取消")));
        break;
      }
      Wait(30);
    }
    Wait(60);
    EXPECT_THAT(Said(), IsEmpty()) << "nothing more is checked or fetched";
    const auto errors = TakeLog(LogLevel::Error);
    const bool gaveUp = std::ranges::any_of(
        errors, [](const std::string& line) { return line.find("超出尝试重连次数") != std::string::npos; });
    EXPECT_EQ(gaveUp, c.networkBackAfterChecks == 0 && c.levelStartsAfterChecks == 0);
  }
}

// On this machine the network that matters is the link to the service.
TEST_F(LevelDownloadTest, ACutLinkToTheServiceCountsAsNoNetworkUntilItIsBack) {
  platform::RealtimeClient().GoOffline();
  downloader->ReTry(CancellationSource()).Forget();
  Wait(31);
  EXPECT_THAT(Said(), ElementsAre(HasSubstr("第 1 次重连"), HasSubstr("第 2 次重连")));
  platform::RealtimeClient().GoOnline();
  RunUntil([] { return platform::RealtimeClient().IsConnected(); });
  Wait(30);
  EXPECT_THAT(Said(), ElementsAre(HasSubstr("开始下载"), HasSubstr("已下载/加载")));
}

// The names fetched are those the level loader plays next: past the list's end it goes on from entry 100.
TEST_F(LevelDownloadTest, TheNextFiveLevelsAreFetchedAndWrapToEntry100AsPlayDoes) {
  UseList();
  SetReachability(NetworkReachability::NotReachable);
  const std::vector<std::pair<int, std::vector<std::string>>> cases = {
      {7, {"L8", "L9", "L10", "L11", "L12"}},
      {103, {"L104", "L105", "L100", "L101", "L102"}},
      {-3, {"L1", "L2", "L3", "L4", "L5"}},
  };
  for (const auto& [real, names] : cases) {
    progress->Put(social::Place::City, real);
    Await(downloader->PredownloadLevel());
    EXPECT_THAT(downloader->predownloadLevelNames, ElementsAreArray(names)) << real;
    downloader->CancelCTS();
    Frames(2);
  }
  TakeLog(LogLevel::Error);
}

// A level that starts while the place is still being read calls that pre-download off: it fetches nothing and leaves
// the one that the new start begins alone, whichever of the two reads comes back first.
TEST_F(LevelDownloadTest, APreDownloadCalledOffWhileItReadsThePlaceFetchesNothing) {
  // The player's place is answered a second after it is asked for.
  progress->placeReadDelayMs = 1000;
  UseList();
  SetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
  for (const bool restarted : {false, true}) {
    SCOPED_TRACE(restarted ? "a new pre-download begins before the first read answers" : "the start only calls it off");
    progress->places[social::Place::City] = 7;
    downloader->PredownloadLevel().Forget();
    Wait(0.5);
    downloader->CancelCTS();
    if (restarted) {
      progress->places[social::Place::City] = 20;
      Wait(0.2);
      downloader->PredownloadLevel().Forget();
    }
    Wait(2);
    std::vector<std::string> expected;
    if (restarted) {
      expected.push_back("检测到网络 开始下载后续关卡");
      for (int level = 21; level <= 25; ++level) expected.push_back(fmt::format("已下载/加载： L{}", level));
    }
    EXPECT_THAT(Said(), ElementsAreArray(expected));
    downloader->CancelCTS();
  }
  TakeLog(LogLevel::Error);
}

// Leaving the game ends the wait for a network with the downloader: nothing is checked or fetched once the player has
// gone, however soon the network comes back.
TEST_F(LevelDownloadTest, ADownloaderThatGoesWithItsVisitStopsWaitingForTheNetwork) {
  UseList();
  SetReachability(NetworkReachability::NotReachable);
  downloader->PredownloadLevel().Forget();
  Wait(1);
  EXPECT_THAT(Said(), ElementsAre(HasSubstr("第 1 次重连")));
  downloader->GetObject().Destroy();
  Frames(2);
  SetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
  Wait(400);
  for (const std::string& line : Said()) {
    EXPECT_THAT(line, testing::Not(testing::AnyOf(HasSubstr("次重连"), HasSubstr("开始下载"), HasSubstr("已下载"))));
  }
  TakeLog(LogLevel::Error);
}

// The hook that tests and tools call begins the pre-download that a level start would.
TEST_F(LevelDownloadTest, TheTestHookFetchesTheFiveLevelsAfterThePlayersOwn) {
  UseList();
  SetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
  progress->Put(social::Place::City, 7);
  TakeLog(LogLevel::Info);
  Await(downloader->TestFunction());
  Frames(2);
  const std::vector<std::string> said = Said();
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.front(), "测试函数被调用");
  std::vector<std::string> expected = {"开始下载"};
  for (int level = 8; level <= 12; ++level) expected.push_back(fmt::format("已下载/加载： L{}", level));
  ASSERT_EQ(said.size(), expected.size() + 1);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_THAT(said[i + 1], HasSubstr(expected[i]));
  TakeLog(LogLevel::Error);
}

}  // namespace
}  // namespace zembrel::pavlune::test

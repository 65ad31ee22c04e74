/*
 * Runs the downloader's retry loop while the tests cut and restore the network, and judges it by
 * its log alone. The loop checks at once and then every thirty seconds of virtual time; a check
 * logs either its number or the start of the downloads. Reading the log also empties it, so an
 * expectation covers just the time since the previous reading.
 */
#include <gmock/gmock.h>

#include "engine/host/desktop.h"
#include "minigames/pavlune/city_fixture.h"
#include "minigames/pavlune/download_level.h"
#include "platform/database.h"

namespace zembrel::pavlune {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The downloader's waits for a network, on the virtual clock. Its fetches of levels that no container holds only log.
class CityPredownload : public pavlune::test::CityTest {
 protected:
  void SetUp() override {
    CityTest::SetUp();
    downloader = Object::Create("Downloader")->Add<DownloadLevel_Pavlune>();
    downloader->predownloadLevelNames = {"PavluneLevel002"};
    // Drops what the set-up logged, so that the first reading holds only the loop's own lines.
    TakeLog(LogLevel::Info);
    TakeLog(LogLevel::Error);
  }

  static void SetReachability(NetworkReachability value) { Shared<VirtualDesktop>().reachability = value; }
  // The lines of the checks, their outcome and the fetches since the last time of asking.
  std::vector<std::string> Said() {
    std::vector<std::string> lines;
    for (const std::string& line : TakeLog(LogLevel::Info)) {
      if (line.find("次重连") != std::string::npos || line.find("开始下载") != std::string::npos ||
          line.find("已下载") != std::string::npos || line.find("已取消") != std::string::npos) {
        lines.push_back(line);
      }
    }
    return lines;
  }

  Ref<DownloadLevel_Pavlune> downloader;
};

TEST_F(CityPredownload, WithoutANetworkItChecksTenTimesThirtySecondsApartAndGivesUpThirtySecondsLater) {
  SetReachability(NetworkReachability::NotReachable);
  downloader->ReTry(CancellationSource()).Forget();
  Frames(1);
  // The first check falls at 0 s and the tenth at 270 s, so the last pass's wait ends at 300 s,
  // when the loop gives up.
  for (int check = 1; check <= 10; ++check) {
    EXPECT_THAT(Said(), ElementsAre(HasSubstr(fmt::format("第 {} 次重连", check)))) << check;
    Wait(30);
  }
  EXPECT_THAT(TakeLog(LogLevel::Error), Contains(HasSubstr("超出尝试重连次数")));
  EXPECT_THAT(Said(), IsEmpty()) << "nothing is fetched";
}

TEST_F(CityPredownload, ANetworkThatComesBackDuringTheFourthWaitStartsTheDownloadsAtTheFifthCheck) {
  SetReachability(NetworkReachability::NotReachable);
  downloader->ReTry(CancellationSource()).Forget();
  Wait(100);
  EXPECT_EQ(Said().size(), 4u);
  SetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
  // Checks at 0, 30, 60 and 90 s make four by 100 s; 21 s more passes the fifth at 120 s.
  Wait(21);
  EXPECT_THAT(Said(), ElementsAre(HasSubstr("开始下载"), HasSubstr("已下载/加载： PavluneLevel002")));
}

// On this machine the network that matters is the link to the service.
TEST_F(CityPredownload, ACutLinkToTheServiceCountsAsNoNetworkUntilItIsBack) {
  platform::RealtimeClient().GoOffline();
  downloader->ReTry(CancellationSource()).Forget();
  Wait(31);
  EXPECT_THAT(Said(), ElementsAre(HasSubstr("第 1 次重连"), HasSubstr("第 2 次重连")));
  platform::RealtimeClient().GoOnline();
  // The link may take a while to return, so the 30 s are counted from the moment it is up, which
  // makes sure that a check finds it.
  RunUntil([] { return platform::RealtimeClient().IsConnected(); });
  Wait(30);
  EXPECT_THAT(Said(), ElementsAre(HasSubstr("开始下载"), HasSubstr("已下载/加载")));
}

TEST_F(CityPredownload, ALevelStartCancelsTheWait) {
  SetReachability(NetworkReachability::NotReachable);
  Await(downloader->PredownloadLevel());
  Wait(5);
  downloader->CancelCTS();
  // Gives the cancelled task frames in which to wake and log its end.
  Frames(2);
  EXPECT_THAT(Said(), ElementsAre(HasSubstr("第 1 次重连"), HasSubstr("已取消")));
  // Two retry intervals without a line show that the loop has ended.
  Wait(60);
  EXPECT_THAT(Said(), IsEmpty());
}

}  // namespace
}  // namespace zembrel::pavlune

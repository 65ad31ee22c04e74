#include "engine/host/desktop.h"
#include "minigames/pavlune/download_level.h"
#include "support/engine/engine_test.h"

namespace zembrel::pavlune {
namespace {

using testing::Contains;
using testing::HasSubstr;

class DownloadTest : public test::EngineTest {
 protected:
  void SetNetwork(bool up) {
    Shared<VirtualDesktop>().reachability =
        up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
  }
  int Checks() {
    int checks = 0;
    for (const std::string& line : TakeLog(LogLevel::Info)) checks += line.find("次重连") != std::string::npos;
    return checks;
  }

  Ref<DownloadLevel_Pavlune> downloader = Object::Create("Downloader")->Add<DownloadLevel_Pavlune>();
};

TEST_F(DownloadTest, WithoutANetworkItChecksTenTimesThirtySecondsApartAndThenGivesUp) {
  SetNetwork(false);
  downloader->ReTry(CancellationSource()).Forget();
  Wait(1);
  EXPECT_EQ(Checks(), 1);
  Wait(20);
  EXPECT_EQ(Checks(), 0);
  Wait(400);
  EXPECT_EQ(Checks(), 9);
  EXPECT_THAT(TakeLog(LogLevel::Error), Contains(HasSubstr("超出尝试重连次数")));
  EXPECT_EQ(downloader->retryTimes, 11);
}

TEST_F(DownloadTest, TheNetworkComingBackDuringAWaitStartsTheDownloads) {
  SetNetwork(false);
  downloader->ReTry(CancellationSource()).Forget();
  Wait(100);
  EXPECT_GE(Checks(), 3);
  SetNetwork(true);
  Wait(70);
  EXPECT_THAT(TakeLog(LogLevel::Info), Contains(HasSubstr("检测到网络 开始下载后续关卡")));
  EXPECT_LT(downloader->retryTimes, 10);
}

TEST_F(DownloadTest, ALevelStartCallsTheWaitingOff) {
  SetNetwork(false);
  downloader->InitCTS();
  CancellationSource source;
  downloader->ReTry(source).Forget();
  Wait(5);
  source.Cancel();
  Wait(1);
  EXPECT_THAT(TakeLog(LogLevel::Info), Contains(HasSubstr("尝试重连网络操作已取消")));
  Wait(60);
  EXPECT_EQ(Checks(), 0);
}

}  // namespace
}  // namespace zembrel::pavlune

/*
 * Checks what a device takes from the desktop it is given: its language from the locale, and the
 * opening of links. A virtual desktop stands in for all but the last test, which runs a real
 * opener script.
 */
#include "engine/host/device.h"

#include <fstream>

#include "engine/host/data_folder.h"
#include "engine/host/system_desktop.h"
#include "os/temp_folder.h"
#include "support/scoped_environment.h"

#include <sys/stat.h>

namespace zembrel {
namespace {

class DeviceTest : public testing::Test {
 protected:
  // Declared before the data folder, which opens at its path and so must be closed before the path
  // goes.
  os::TempFolder temp;
  DataFolder folder{temp.Path()};
  VirtualDesktop desktop;
  Device device{desktop, folder};
};

TEST_F(DeviceTest, TakesItsLanguageFromTheLocale) {
  for (const auto& [locale, language] :
       {std::pair{"pt_BR.UTF-8", "pt"}, {"de@euro", "de"}, {"zh-Hans", "zh"}, {"C.UTF-8", "en"}, {"", "en"}}) {
    desktop.locale = locale;
    EXPECT_EQ(device.Language(), language);
  }
}

TEST_F(DeviceTest, OpensOnlyWebLinks) {
  for (const char* url : {"", "file:///etc/passwd", "--help", "https://", "https://a.example/ b", "http://a\n"}) {
    EXPECT_FALSE(device.OpenUrl(url)) << url;
  }
  EXPECT_TRUE(device.OpenUrl("HTTPS://a.example/?b=c"));
  EXPECT_THAT(desktop.openedLinks, testing::ElementsAre("HTTPS://a.example/?b=c"));
}

TEST_F(DeviceTest, ALinkReachesTheOpenerUntouchedByAShell) {
  SystemDesktop system(/*serviceIsLocal=*/true);
  Device real(system, folder);
  // With only the temporary folder on the path, no installed opener can be found, and the script
  // written below is the one that runs.
  const test::ScopedEnvironment path("PATH", temp.Path().c_str());
  const std::string url = "https://a.example/$(id);x='1'&y=`id`";
  EXPECT_FALSE(real.OpenUrl(url)) << "there is no opener yet";

  const std::filesystem::path pipe = temp.Path() / "opened";
  mkfifo(pipe.c_str(), S_IRUSR | S_IWUSR);
  std::ofstream(temp.Path() / "xdg-open") << "#!/bin/sh\necho \"$#:$1\" >" << pipe << "\n";
  std::filesystem::permissions(temp.Path() / "xdg-open", std::filesystem::perms::owner_all);
  ASSERT_TRUE(real.OpenUrl(url));
  std::string received;
  // Opening the pipe waits for the script to write, so no delay has to be guessed; "1:" shows that
  // the link came as a single argument.
  std::ifstream(pipe) >> received;
  EXPECT_EQ(received, "1:" + url);
}

}  // namespace
}  // namespace zembrel

#include <fstream>

#include "boot/panel_loading_pref.h"
#include "boot/starter.h"
#include "boot/utils/aot_utils.h"
#include "boot/utils/bundle_updates.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "engine/host/stored_settings.h"
#include "engine/host/web.h"
#include "services/roads/boot_bridge.h"
#include "services/roads/named_entries.h"
#include "services/roads/start_scene.h"
#include "support/engine/engine_test.h"

namespace zembrel::boot {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr auto kServer = "http://content.test/Bundles/";
constexpr auto kMustUpdate = "qyv.Zembrel-MustUpdate";

int& Entered() {
  static int entered = 0;
  return entered;
}
const bool kEntry = roads::RegisterStaticCall("MyFrame", "Entrance", "Main", [] { ++Entered(); });

// A content server inside the test: its bundles, whether it answers, and what it was asked for.
struct ContentServer {
  std::vector<BundleVersion> bundles;
  std::map<std::string, std::string> files;
  bool up = true;
  std::size_t cutShort = 0;  // bytes that a bundle's transfer loses
  std::vector<std::string> asked;

  void Install() {
    Shared<Web>().Serve(kServer, [this](WebRequest request) -> Task<WebResponse> {
      asked.push_back(request.url.substr(std::string(kServer).size()));
      if (!up) throw Offline("The content server is down");
      const std::string name = asked.back();
      if (name.empty()) co_return WebResponse{};
      if (name == BundleUpdates::kVersionsFile) co_return WebResponse{.body = VersionsJson(bundles)};
      std::string body = files.at(name);
      body.resize(body.size() - cutShort);
      co_return WebResponse{.body = body};
    });
  }
  void Offer(const std::string& name, const std::string& version, const std::string& content) {
    std::erase_if(bundles, [&](const BundleVersion& b) { return b.name == name; });
    bundles.push_back({name, version, std::ssize(content)});
    files[name] = content;
  }
};

class BootRoadTest : public test::EngineTest {
 protected:
  BootRoadTest() {
    Entered() = 0;
    Shared<roads::StartScene>() = {};
    server.Install();
  }

  // The boot scene's start objects with its loading panel, and the boot run to its entry into the frame.
  Ref<Object> StartBoot(bool streaming = true) {
    const Ref<Object> root = Build(fmt::format(R"(<Object name="Boot">
      <BootLoadingPanel name="PanelLoading"/>
      <Object name="Start">
        <AotConst/>
        <SceneDefault useStreaming="{}" useUpdate="true" donwloadUrl="{}"/>
        <Starter loadingPanel="PanelLoading"/>
      </Object></Object>)",
                                               streaming, kServer));
    Frames(2);
    return root;
  }
  std::string Info() const { return TextOf("PanelLoading/Info"); }
  int Stored() const { return Shared<StoredSettings>().GetInt(kMustUpdate, -1); }

  ContentServer server;
};

TEST_F(BootRoadTest, NoUpdateStartsAtOnceAndRecordsThatNoneWaits) {
  Shared<StoredSettings>().SetInt(kMustUpdate, 1);
  StartBoot();
  RunUntil([] { return Entered() == 1; });
  EXPECT_EQ(Stored(), 0);
  EXPECT_FALSE(Shared<roads::StartScene>().confirmDownloadUpdate);
  EXPECT_FALSE(IsVisible("PanelLoading/TipWindow"));
}

TEST_F(BootRoadTest, AWaitingUpdateIsAskedAboutAndTheAnswerKept) {
  server.Offer("levels", "2", "level data");
  StartBoot();
  RunUntil([&] { return IsVisible("PanelLoading/TipWindow"); });
  EXPECT_EQ(TextOf("Window/Tip"), "A new version of the game is ready. Download it now?");
  EXPECT_EQ(TextOf("Window/Btn-No"), "No");
  Tap("Window/Btn-No");
  RunUntil([] { return Entered() == 1; });
  EXPECT_FALSE(Shared<roads::StartScene>().confirmDownloadUpdate);
  EXPECT_EQ(Stored(), -1) << "a refusal stores nothing, so the question comes again";

  RestartWorld();
  server.Install();
  Entered() = 0;
  StartBoot();
  RunUntil([&] { return IsVisible("PanelLoading/TipWindow"); });
  Tap("Window/Btn-Yes");
  RunUntil([] { return Entered() == 1; });
  EXPECT_TRUE(Shared<roads::StartScene>().confirmDownloadUpdate);
  EXPECT_EQ(Stored(), 1);
}

TEST_F(BootRoadTest, AnAcceptedUpdateWaitsForTheServerAndIsNotAskedAgain) {
  server.Offer("levels", "2", "level data");
  server.up = false;
  Shared<StoredSettings>().SetInt(kMustUpdate, 1);
  StartBoot();
  Wait(12);
  EXPECT_EQ(Entered(), 0) << "an accepted update blocks the start while the server is down";
  EXPECT_EQ(Info(), "The server does not answer. Trying again...");
  EXPECT_GE(std::ranges::count(server.asked, ""), 3);

  server.up = true;
  RunUntil([] { return Entered() == 1; });
  EXPECT_FALSE(IsVisible("PanelLoading/TipWindow"));
  EXPECT_TRUE(Shared<roads::StartScene>().confirmDownloadUpdate);
  EXPECT_EQ(Stored(), 1) << "cleared only once the download is done";
}

TEST_F(BootRoadTest, WithoutAnAcceptedUpdateADeadServerCostsOneTry) {
  server.up = false;
  StartBoot();
  Wait(1);
  EXPECT_EQ(Info(), "The server does not answer. Trying again...");
  RunUntil([] { return Entered() == 1; });
  EXPECT_EQ(Stored(), -1);
}

TEST_F(BootRoadTest, WithoutStreamingTheServerIsNeverAsked) {
  StartBoot(false);
  RunUntil([] { return Entered() == 1; });
  EXPECT_THAT(server.asked, IsEmpty());
  EXPECT_TRUE(IsVisible("PanelLoading/Bar"));
}

TEST_F(BootRoadTest, TheDownloadKeepsFinishedBundlesAndGoesOnFromThere) {
  server.Offer("levels", "2", "level data");
  server.Offer("sounds", "5", "sound data!");
  BundleUpdates updates(kServer);
  EXPECT_EQ(Await(updates.CheckAndGetUpdateSize()), 21);

  std::vector<std::pair<std::int64_t, std::int64_t>> progress;
  server.cutShort = 1;  // every transfer stops a byte short
  EXPECT_EQ(Await(updates.DownloadTargetAssets([&](auto total, auto done) { progress.emplace_back(total, done); })),
            BundleUpdates::DownloadStatus::Failed);
  EXPECT_FALSE(Shared<DataFolder>().Exists("Bundles/levels")) << "a short transfer keeps nothing";
  EXPECT_EQ(progress.front().first, 21);
  EXPECT_EQ(progress.front().second, 0);

  server.cutShort = 0;
  server.asked.clear();
  EXPECT_EQ(Await(updates.DownloadTargetAssets({})), BundleUpdates::DownloadStatus::Success);
  EXPECT_EQ(Shared<DataFolder>().Read("Bundles/sounds"), "sound data!");
  EXPECT_EQ(Await(updates.CheckAndGetUpdateSize()), 0);

  server.Offer("sounds", "6", "new sounds");
  server.asked.clear();
  EXPECT_EQ(Await(updates.DownloadTargetAssets({})), BundleUpdates::DownloadStatus::Success);
  EXPECT_THAT(server.asked, ElementsAre("versions.json", "sounds")) << "only what changed is fetched again";
  EXPECT_THAT(BundleUpdates::LocalVersions(), testing::SizeIs(2));
}

TEST_F(BootRoadTest, ABundleListThatLeadsOutOfTheFolderIsRefused) {
  for (const std::string name : {"../gameData.json", "a/b", "..", "", "versions.json"}) {
    EXPECT_THROW(ParseVersions(fmt::format(R"({{"bundles": [{{"name": "{}", "size": 1}}]}})", name)), InvalidArgument)
        << name;
  }
  EXPECT_THROW(ParseVersions(R"({"bundles": [{"name": "x", "size": -1}]})"), InvalidArgument);
  EXPECT_THROW(ParseVersions("not json"), InvalidArgument);
  // The check counts a damaged list as no update.
  Shared<Web>().Serve(std::string(kServer) + "versions.json", [](WebRequest) {
    return FromResult(WebResponse{.body = R"({"bundles": [{"name": "../../x", "size": 5}]})"});
  });
  EXPECT_EQ(Await(BundleUpdates(kServer).CheckAndGetUpdateSize()), 0);
  TakeLog(LogLevel::Warning);
}

TEST_F(BootRoadTest, TheLogFileTakesErrorsAndOnlyInDebugEverythingElse) {
  StartBoot(false);
  RunUntil([] { return Entered() == 1; });
  LogWarning("a quiet warning");
  LogError("a loud error");
  Frames(1);
  std::ifstream file(DataPath() / Starter::kLogFile);
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  EXPECT_THAT(text, HasSubstr("[信息]a loud error\n[栈回溯]\n"));
  EXPECT_THAT(text, HasSubstr("[时间]2026-3-2 9h:0m:"));
  EXPECT_THAT(text, testing::Not(HasSubstr("a quiet warning")));
  TakeLog(LogLevel::Warning);
  TakeLog(LogLevel::Error);
}

TEST_F(BootRoadTest, TheBarCoversATenthOfTheWayEachStepAfterItsFade) {
  const Ref<Object> panel = Build(R"(<BootLoadingPanel name="PanelLoading"/>)");
  const Ref<PanelLoadingPref> loading = panel->Add<PanelLoadingPref>();
  loading->SetAndStart();
  loading->SetProgress(0.7f, true);
  Frames(PanelLoadingPref::kFadeFrames + 1);
  EXPECT_LT(loading->BarFill(), 0.1f) << "the fade puts the bar back to 0";
  loading->SetProgress(0, true);
  loading->SetProgress(0.5f, false);
  loading->EaseBar();
  EXPECT_NEAR(loading->BarFill(), 0.05f, 1e-5);
  loading->EaseBar();
  EXPECT_NEAR(loading->BarFill(), 0.095f, 1e-5);
  Wait(5);
  EXPECT_NEAR(loading->BarFill(), 0.5f, 1e-3) << "it gets there on its own, without passing it";
}

TEST_F(BootRoadTest, PartsAreFoundLevelByLevel) {
  const Ref<Object> root = Build(R"(<Object name="A">
    <Object name="B"><Object name="Target"><Object name="Deep"/></Object></Object>
    <Object name="C" active="false"><Object name="Target"/></Object>
    <Object name="Deep"/></Object>)");
  EXPECT_EQ(FindUnder(*root, "Deep")->Parent(), root) << "the shallower one wins";
  EXPECT_EQ(FindUnder(*root, "Target")->Parent()->Name(), "B");
  EXPECT_FALSE(FindUnder(*root, "A"));
  EXPECT_EQ(FindUnder(*root, "A", true), root);
}

}  // namespace
}  // namespace zembrel::boot

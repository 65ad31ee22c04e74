#include "engine/assets/assets.h"
#include "engine/async/wait.h"
#include "engine/host/data_folder.h"
#include "engine/host/files.h"
#include "engine/scene/templates.h"
#include "platform/database.h"
#include "services/assets/asset_bundle_manager.h"
#include "services/assets/asset_ref.h"
#include "services/assets/loaded_asset.h"
#include "services/minigames/bundle_download_helper.h"
#include "services/minigames/mini_game_manager.h"
#include "support/engine/engine_test.h"
#include "support/engine/published_bundle.h"

namespace zembrel::services {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// A mini-game of one object, which it loads from its bundle.
class TilesGame : public MiniGame {
 public:
  Task<> Init(Ref<MiniGameManager> manager) override {
    co_await MiniGame::Init(manager);
    const auto original = co_await boardRef.AsyncLoad<Ref<Object>>();
    if (!original) throw Error("no board");
    board = original->Clone(manager->miniGameCanvas);
  }
  Task<> ExitGame() override {
    const Task<> exit = MiniGame::ExitGame();
    board->Destroy();
    boardRef.Release();
    return exit;
  }

  AssetRef boardRef{"board"};
  Ref<Object> board;
};
ZEMBREL_COMPONENT(TilesGame);

class Bundles : public test::EngineTest {
 protected:
  using Files = std::map<std::string, std::string>;

  Bundles() {
    auto options = platform::Connection::DefaultOptions();
    options.contentDir = content.Path();
    Provide(std::make_shared<platform::Connection>(options));
    Publish("tiles",
            {{"templates/TilesBoard.xml", "<Object><Object name='Icon'/></Object>"}, {"data/level.txt", "one"}});
  }

  void Publish(const std::string& bundle, const Files& files) const {
    test::PublishBundle(content.Path(), bundle, files);
  }
  bool IsShown(std::string_view name) const { return scene->Find(name)->IsActive(); }

  os::TempFolder content;
  Ref<Object> scene = Build(R"(<Object>
    <AssetBundleManager assetNameMapSo="."/>
    <AssetNameMapSO>
      <assetInfos guid="board" assetName="Board" assetPath="tiles:templates/TilesBoard.xml" preload="true"/>
      <assetInfos guid="board" assetName="Shadowed" assetPath="nowhere"/>
      <assetInfos guid="level" assetPath="tiles:data/level.txt"/>
      <assetInfos guid="coin" assetPath="sprites/coin"/>
    </AssetNameMapSO>
    <BundleDownloadHelper/>
    <MiniGameManager mainCanvas="Main" miniGameCanvas="Mini" miniGameLoadingCanvas="Loading" games="Absent Tiles"/>
    <TilesGame name="Absent" gameTag="absent"/>
    <TilesGame name="Tiles" gameTag="tiles"/>
    <Object name="Main"/><Object name="Mini"/><Object name="Loading" active="false"/>
  </Object>)");
  Ref<MiniGameManager> host = scene->Get<MiniGameManager>();
  Ref<BundleDownloadHelper> downloader = scene->Get<BundleDownloadHelper>();
  Ref<TilesGame> tiles = scene->Find("Tiles")->Get<TilesGame>();
};

TEST_F(Bundles, AReferenceLoadsByTypeAndAFailureAnswersNothing) {
  EXPECT_EQ(AssetRef("board").AssetName(), "Board");
  EXPECT_TRUE(AssetRef("coin").Load<Sprite>());
  EXPECT_FALSE(AssetRef("coin").Load<Ref<Object>>());
  EXPECT_EQ(AssetRef("level").Load<std::string>(), "");
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("Load asset error::tiles:data/level.txt")));

  AssetRef level("level");
  const CancellationSource cancelled;
  float progress = -1;
  const auto load = level.AsyncLoad<std::string>([&](float value) { progress = value; }, cancelled.Token());
  cancelled.Cancel();
  EXPECT_EQ(Await(load), "");
  EXPECT_EQ(progress, 0);
  EXPECT_EQ(Await(level.AsyncLoad<std::string>()), "one");
}

TEST_F(Bundles, ASecondReleaseDoesNotTakeTheBundleFromAnotherReference) {
  AssetRef first("level");
  AssetRef second("level");
  Await(first.AsyncLoad<std::string>());
  Await(second.AsyncLoad<std::string>());
  first.Release();
  first.Release();
  EXPECT_TRUE(Shared<Assets>().Has("data/level.txt"));
  second.Release();
  EXPECT_FALSE(Shared<Assets>().Has("data/level.txt"));
}

TEST_F(Bundles, ASceneReplacesTheLoadedOnesUnlessItIsAdditiveOrFails) {
  const auto openScenes = [] {
    return std::ranges::count(World::Current().Root().Children(), "TilesBoard",
                              [](const auto& root) { return root->Name(); });
  };
  SceneRef board("board");
  board.Load();
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("Load scene error::tiles:templates/TilesBoard.xml")));

  Await(board.AsyncLoad());
  board.Load(true);
  Await(SceneRef("unknown").AsyncLoad());
  Frames();
  EXPECT_EQ(openScenes(), 2);
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::Contains(HasSubstr("Async load scene error::")));

  board.Load();
  Frames();
  EXPECT_EQ(openScenes(), 1);
  EXPECT_TRUE(scene);
}

TEST_F(Bundles, OnlyPreloadFillsThePreloadCache) {
  auto& manager = AssetBundleManager::Current();
  Await(manager.InitAsync());
  EXPECT_FALSE(manager.GetPreload<Ref<Object>>("board"));
  Await(manager.Preload());
  EXPECT_EQ(manager.GetPreload<Ref<Object>>("board^Icon")->Parent(), manager.GetPreload<Ref<Object>>("board"));
  EXPECT_FALSE(manager.GetPreload<Sprite>("coin"));
}

TEST_F(Bundles, RefusesAlteredFilesAndPathsThatLeaveTheCache) {
  ReplaceFile(content.Path() / "tiles/data/level.txt", "two");
  Publish("sly", {{"../../gameData.json", "{}"}});
  // A manifest far longer than any bundle needs gets no room, rather than as much as the server says it holds.
  std::filesystem::create_directories(content.Path() / "vast");
  ReplaceFile(content.Path() / "vast/manifest.json", std::string(17 << 20, ' '));
  std::vector<std::string> errors;
  const DownloadCallbacks callbacks{.downloadFailed = [&](const std::string& error) { errors.push_back(error); }};
  EXPECT_FALSE(Await(downloader->StartDownload("tiles", callbacks)));
  EXPECT_FALSE(Await(downloader->StartDownload("sly", callbacks)));
  EXPECT_FALSE(Await(downloader->StartDownload("vast", callbacks)));
  EXPECT_THAT(errors, ElementsAre(HasSubstr("does not match"), HasSubstr("outside"), HasSubstr("more than the")));
  EXPECT_FALSE(Shared<DataFolder>().Exists("gameData.json"));
  EXPECT_FALSE(Shared<platform::BundleLibrary>().IsCached("tiles"));
}

TEST_F(Bundles, OverlappingDownloadsEachReportToTheirOwnCaller) {
  std::string heard;
  const auto good = downloader->StartDownload("tiles", {.downloadComplete = [&] { heard += "tiles "; }});
  const auto bad = downloader->StartDownload("absent", {.downloadComplete = [&] { heard += "absent "; }});
  EXPECT_TRUE(Await(good));
  EXPECT_FALSE(Await(bad));
  EXPECT_EQ(heard, "tiles ");
}

TEST_F(Bundles, AGamesTextsSitBesideTheHostsWhileItIsMounted) {
  const std::string hostTexts = Shared<Assets>().ReadText("lang/localization_EN.json");
  Publish("tiles", {{"lang/tiles.localization_EN.json", R"({"title": "Tiles"})"}});
  Await(tiles->DownloadGame());
  const LoadedAsset texts = Await(LoadedAsset::LoadAsync("tiles:lang/localization_EN.json"));
  EXPECT_EQ(texts.As<std::string>(), R"({"title": "Tiles"})");
  EXPECT_EQ(Shared<Assets>().ReadText("lang/localization_EN.json"), hostTexts);
}

TEST_F(Bundles, AMiniGameIsDownloadedPlayedWithoutTheServiceAndLeft) {
  EXPECT_FALSE(Await(host->GameInit(tiles)));
  Await(WhenAll(host->Downloading(), host->Downloading()));
  EXPECT_EQ(TakeLog(LogLevel::Warning).size(), 3);
  EXPECT_FALSE(host->games[0]->IsGameDownload());
  EXPECT_EQ(tiles->DownloadProgress(), 1);

  platform::RealtimeClient().SetLinkFault(realtime::LinkFault::Down);
  EXPECT_TRUE(Await(host->GameInit(tiles)));
  EXPECT_TRUE(scene->Find("Mini/TilesBoard") && !IsShown("Main") && !IsShown("Loading"));
  const Task<> exit = tiles->ExitGame();
  Wait(0.2);
  EXPECT_TRUE(IsShown("Main") && IsShown("Loading"));
  Await(exit);
  EXPECT_FALSE(IsShown("Loading"));

  tiles->version = "1.0.1";
  EXPECT_FALSE(tiles->IsGameDownload());
}

TEST_F(Bundles, AFailedStartGivesTheScreenBackAndADamagedCacheIsFetchedAgain) {
  Await(tiles->DownloadGame());
  Shared<DataFolder>().Write("Bundles/tiles/data/level.txt", "bad");
  platform::RealtimeClient().SetLinkFault(realtime::LinkFault::Down);
  EXPECT_THROW(Await(host->GameInit(tiles)), Error);
  EXPECT_TRUE(IsShown("Main") && !IsShown("Loading"));

  platform::RealtimeClient().SetLinkFault(realtime::LinkFault::None);
  RunUntil([] { return platform::RealtimeClient().IsConnected(); });
  EXPECT_TRUE(Await(host->GameInit(tiles)));
  EXPECT_EQ(Shared<Assets>().ReadText("data/level.txt"), "one");
}

}  // namespace
}  // namespace zembrel::services

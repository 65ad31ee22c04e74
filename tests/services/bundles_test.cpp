#include <sys/mount.h>

#include "engine/assets/assets.h"
#include "engine/async/scheduler.h"
#include "engine/async/wait.h"
#include "engine/audio/mixer.h"
#include "engine/canvas/input.h"
#include "engine/core/unicode.h"
#include "engine/host/application.h"
#include "engine/host/data_folder.h"
#include "engine/host/files.h"
#include "engine/scene/templates.h"
#include "engine/view/camera.h"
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

// A mini-game of one object, which it loads from its bundle. With `meddles`, it turns everything of the host's that a
// visit may change, adds a camera with the host's tag, and fails.
class TilesGame : public MiniGame {
 public:
  HostWants Wants() const override { return {.ambient = kTilesLight, .multiTouch = true, .frameRate = kTilesRate}; }
  Task<> Init(Ref<MiniGameManager> manager) override {
    co_await MiniGame::Init(manager);
    if (meddles) {
      Shared<RenderSettings>().SetAmbient({AmbientMode::Flat, Color::FromRgb(0x102030), 0.1f});
      Shared<Input>().SetMultiTouchEnabled(false);
      Shared<Application>().targetFrameRate = 15;
      Time::SetScale(0);
      Shared<Mixer>().SetListenerVolume(0);
      World::Current().FindByTag("MainCamera")->SetActive(false);
      manager->miniGameCanvas->Add<Camera>()->GetObject().SetTag("MainCamera");
      throw Error("the board is damaged");
    }
    const auto original = co_await boardRef.AsyncLoad<Ref<Object>>();
    if (!original) throw Error("no board");
    board = original->Clone(manager->miniGameCanvas);
  }
  // How the game's way out orders its teardown and the host's part.
  enum class Leaves {
    WithTheHost,    // tears down once the host's part has started, and ends with it
    BeforeTheHost,  // tears down, starts the host's part and ends without waiting for it
    UnderTheCover,  // waits for the host's part, then tears down
  };
  Task<> LeaveGame() override {
    if (leaves == Leaves::BeforeTheHost) return TearDownBeforeTheHost();
    if (leaves == Leaves::UnderTheCover) return TearDownUnderTheCover();
    const Task<> exit = GiveScreenBack();
    TearDown();
    return exit;
  }
  Task<> TearDownBeforeTheHost() {
    TearDown();
    GiveScreenBack().Forget();
    FailIfAsked();
    co_return;
  }
  Task<> TearDownUnderTheCover() {
    co_await GiveScreenBack();
    TearDown();
    FailIfAsked();
  }
  void FailIfAsked() const {
    if (failsToLeave) throw Error("the board will not go");
  }
  void TearDown() {
    ++teardowns;
    if (board) board->Destroy();
    boardRef.Release();
  }

  static constexpr Ambient kTilesLight{AmbientMode::Flat, Color{0.2f, 0.4f, 0.6f, 1}, 0.5f};
  static constexpr int kTilesRate = 45;
  AssetRef boardRef{"board"};
  Ref<Object> board;
  bool meddles = false;
  Leaves leaves = Leaves::WithTheHost;
  bool failsToLeave = false;
  int teardowns = 0;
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
      <assetInfos guid="gone" assetPath="tiles:templates/Gone.xml" preload="true"/>
      <assetInfos guid="board" assetName="Board" assetPath="tiles:templates/TilesBoard.xml" subAssetName="Icon"
        preload="true"/>
      <assetInfos guid="board" assetName="Shadowed" assetPath="nowhere"/>
      <assetInfos guid="level" assetPath="tiles:data/level.txt"/>
      <assetInfos guid="coin" assetPath="sprites/coin"/>
    </AssetNameMapSO>
    <BundleDownloadHelper/>
    <MiniGameManager mainCanvas="Main" miniGameCanvas="Mini" miniGameLoadingCanvas="Loading" games="Absent Tiles"/>
    <TilesGame name="Absent" gameTag="absent"/>
    <TilesGame name="Tiles" gameTag="tiles"/>
    <Object name="HostCamera" tag="MainCamera"><Camera/></Object>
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

// A game that leaves while its assets still come lets go of them: the load that was under way holds nothing after it.
TEST_F(Bundles, AReleaseDuringALoadLetsGoOfWhatThatLoadBrings) {
  AssetRef level("level");
  const auto load = level.AsyncLoad<std::string>();
  ASSERT_FALSE(load.IsDone());
  level.Release();
  EXPECT_EQ(Await(load), "one");
  EXPECT_FALSE(Shared<Assets>().Has("data/level.txt"));

  // A load begun after the release is held as usual.
  Await(level.AsyncLoad<std::string>());
  EXPECT_TRUE(Shared<Assets>().Has("data/level.txt"));
  level.Release();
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

TEST_F(Bundles, ASceneThatIsNoTemplateIsLoggedAndOpensNothing) {
  const size_t roots = World::Current().Root().Children().size();
  SceneRef("coin").Load();
  Await(SceneRef("level").AsyncLoad(true));
  Frames();
  EXPECT_EQ(World::Current().Root().Children().size(), roots);
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("Load scene error::sprites/coin"),
                                                    HasSubstr("Async load scene error::tiles:data/level.txt")));
}

// A scene that finds no template is logged with the path it loaded, also where the bundle manager goes away while the
// load is under way.
TEST_F(Bundles, ASceneThatIsNoTemplateIsLoggedWhereTheManagerGoesDuringTheLoad) {
  SceneRef level("level");
  const Task<> load = level.AsyncLoad(true);
  ASSERT_FALSE(load.IsDone());
  scene->Get<AssetBundleManager>()->Destroy();
  Shared<Ref<AssetBundleManager>>() = nullptr;
  EXPECT_NO_THROW(Await(load));
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("Async load scene error::tiles:data/level.txt")));
}

// Without a bundle manager in the scene every load is a failure like any other: logged, and answered with nothing.
class BundlesWithoutAManager : public test::EngineTest {};

TEST_F(BundlesWithoutAManager, ALoadAnswersNothingAndLogs) {
  float progress = -1;
  EXPECT_EQ(AssetRef("level").Load<std::string>(), "");
  EXPECT_EQ(Await(AssetRef("level").AsyncLoad<std::string>([&](float value) { progress = value; })), "");
  EXPECT_EQ(progress, 0);
  SceneRef("board").Load();
  Await(SceneRef("board").AsyncLoad());
  EXPECT_THAT(TakeLog(LogLevel::Error),
              ElementsAre(HasSubstr("Load asset error::"), HasSubstr("Async load asset error::"),
                          HasSubstr("Load scene error::"), HasSubstr("Async load scene error::")));
}

// A row whose asset cannot be had is logged and left out, and the rows after it are preloaded all the same.
TEST_F(Bundles, OnlyPreloadFillsThePreloadCache) {
  auto& manager = AssetBundleManager::Current();
  TakeLog(LogLevel::Info);
  Await(manager.InitAsync());
  const auto said = TakeLog(LogLevel::Info);
  EXPECT_THAT(said, testing::IsSupersetOf({"Initialize: Success", "SimulationMode: false", "OfflineMode: false",
                                           "EncryptionEnabled: false", "Application.platform: Desktop"}));
  EXPECT_FALSE(manager.GetPreload<Ref<Object>>("board"));
  Await(manager.Preload());
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("Async load asset error::tiles:templates/Gone.xml")));
  EXPECT_EQ(manager.GetPreload<Ref<Object>>("board^Icon")->Parent(), manager.GetPreload<Ref<Object>>("board"));
  EXPECT_FALSE(manager.GetPreload<Sprite>("coin"));
  EXPECT_FALSE(manager.GetPreload<Ref<Object>>("gone"));
}

TEST_F(Bundles, RefusesAlteredFilesAndPathsThatLeaveTheCache) {
  ReplaceFile(content.Path() / "tiles/data/level.txt", "two");
  Publish("sly", {{"../../gameData.json", "{}"}});
  // A manifest far longer than any bundle needs gets no room, rather than as much as the server says it holds.
  std::filesystem::create_directories(content.Path() / "vast");
  ReplaceFile(content.Path() / "vast/manifest.json", std::string(17 << 20, ' '));
  // Files that could never all be on the disk at once, which would be fetched again at every try.
  Publish("nested", {{"data/levels", "a file"}, {"data/levels.txt", "and its folder"}});
  const auto manifest = content.Path() / "nested/manifest.json";
  ReplaceFile(manifest, ReplaceAll(*ReadFileIfPresent(manifest), "levels.txt", "levels/1.txt"));
  Publish("itself", {{"manifest.json", "{}"}});
  std::vector<std::string> errors;
  const DownloadCallbacks callbacks{.downloadFailed = [&](const std::string& error) { errors.push_back(error); }};
  for (const char* bundle : {"tiles", "sly", "vast", "nested", "itself"}) {
    EXPECT_FALSE(Await(downloader->StartDownload(bundle, callbacks))) << bundle;
  }
  EXPECT_THAT(errors, ElementsAre(HasSubstr("does not match"), HasSubstr("outside"), HasSubstr("more than the"),
                                  HasSubstr("data/levels is a file and the folder of data/levels/1.txt"),
                                  HasSubstr("manifest.json takes the manifest's place")));
  EXPECT_FALSE(Shared<DataFolder>().Exists("gameData.json"));
  EXPECT_FALSE(Shared<platform::BundleLibrary>().IsCached("tiles"));
}

// What an earlier version left in the cache, a file where a folder now goes or a folder where a file does, gives way
// to the new one, which would otherwise fail to download at every try.
TEST_F(Bundles, AVersionWhoseFilesStandWhereTheLastOnesFoldersWereReplacesThem) {
  std::vector<std::string> errors;
  const DownloadCallbacks callbacks{.downloadFailed = [&](const std::string& error) { errors.push_back(error); }};
  for (const Files& version : {Files{{"data/levels", "a file"}, {"data/sounds/1.wav", "a"}},
                               Files{{"data/levels/1.txt", "one"}, {"data/sounds", "b"}},
                               Files{{"data/levels", "a file again"}, {"data/sounds/1.wav", "c"}}}) {
    std::filesystem::remove_all(content.Path() / "shift");
    Publish("shift", version);
    EXPECT_TRUE(Await(downloader->StartDownload("shift", callbacks))) << version.begin()->first;
    EXPECT_TRUE(Shared<platform::BundleLibrary>().IsCached("shift")) << version.begin()->first;
  }
  // So does a file in the place of the bundle's own folder.
  std::filesystem::remove_all(DataPath() / "Bundles/shift");
  ReplaceFile(DataPath() / "Bundles/shift", "not a folder");
  EXPECT_TRUE(Await(downloader->StartDownload("shift", callbacks)));
  // A link in the bundle's folder gives way itself where what it leads to is of the wrong kind: the player's files
  // there are kept.
  const os::TempFolder mine;
  ReplaceFile(mine.Path() / "levels/photo.txt", "the player's");
  std::filesystem::remove_all(DataPath() / "Bundles/shift/data");
  std::filesystem::create_directory_symlink(mine.Path(), DataPath() / "Bundles/shift/data");
  EXPECT_TRUE(Await(downloader->StartDownload("shift", callbacks)));
  ASSERT_TRUE(std::filesystem::is_directory(mine.Path() / "levels"));
  EXPECT_EQ(ReadFileIfPresent(mine.Path() / "levels/photo.txt"), "the player's");
  EXPECT_THAT(errors, ElementsAre());
  EXPECT_EQ(Shared<DataFolder>().Read("Bundles/shift/data/levels"), "a file again");
  TakeLog(LogLevel::Warning);
}

// A bundle is only the look of a game that can be fetched again; the player's progress on the same disk is not.
TEST_F(Bundles, ADownloadLeavesTheDiskRoomForThePlayersProgress) {
  const std::filesystem::path cache = DataPath() / "Bundles";
  std::filesystem::create_directories(cache);
  if (mount("tmpfs", cache.c_str(), "tmpfs", 0, "size=24m") != 0) GTEST_SKIP() << "no right to mount a small disk";
  const std::shared_ptr<void> unmount(nullptr, [&](void*) { umount2(cache.c_str(), MNT_DETACH); });
  Publish("small", {{"data/music.wav", std::string(4 << 20, 'a')}});
  Publish("large", {{"data/music.wav", std::string(6 << 20, 'b')}, {"data/more.wav", std::string(6 << 20, 'c')}});
  std::vector<std::string> errors;
  const DownloadCallbacks callbacks{.downloadFailed = [&](const std::string& error) { errors.push_back(error); }};
  EXPECT_TRUE(Await(downloader->StartDownload("small", callbacks)));
  EXPECT_FALSE(Await(downloader->StartDownload("large", callbacks)));
  EXPECT_THAT(errors, ElementsAre(HasSubstr("too little room for the bundle large: it needs 12 MiB")));
  EXPECT_FALSE(std::filesystem::exists(cache / "large"));
  EXPECT_GE(std::filesystem::space(cache).available, 16 << 20);

  // A game's row says why.
  Publish("tiles", {{"data/music.wav", std::string(12 << 20, 'd')}});
  EXPECT_FALSE(Await(tiles->DownloadGame()));
  EXPECT_TRUE(tiles->DownloadLacksRoom());
  TakeLog(LogLevel::Warning);
}

// What a download adds to the disk is what counts: files that replace cached ones of their size need room only for the
// batch written beside the old copies. A file system that tells no size tells nothing of its room, and is let be.
TEST_F(Bundles, TheRoomKeptFreeCountsWhatADownloadAddsToTheDisk) {
  const std::filesystem::path cache = DataPath() / "Bundles";
  std::filesystem::create_directories(cache);
  const auto version = [](char letter) {
    Files files;
    for (int i = 0; i < 128; ++i) files[fmt::format("data/piece_{:03}.bin", i)] = std::string(160 << 10, letter);
    return files;
  };
  std::vector<std::string> errors;
  const DownloadCallbacks callbacks{.downloadFailed = [&](const std::string& error) { errors.push_back(error); }};
  for (const char* size : {"size=48m", "size=0"}) {
    if (mount("tmpfs", cache.c_str(), "tmpfs", 0, size) != 0) GTEST_SKIP() << "no right to mount a small disk";
    const std::shared_ptr<void> unmount(nullptr, [&](void*) { umount2(cache.c_str(), MNT_DETACH); });
    for (const char letter : {'a', 'b'}) {
      Publish("pieces", version(letter));
      EXPECT_TRUE(Await(downloader->StartDownload("pieces", callbacks))) << size << " " << letter;
      EXPECT_TRUE(Shared<DataFolder>().Read("Bundles/pieces/data/piece_127.bin") == std::string(160 << 10, letter));
    }
    if (std::filesystem::space(cache).capacity != 0) EXPECT_GE(std::filesystem::space(cache).available, 16 << 20);
  }
  EXPECT_THAT(errors, ElementsAre());
}

// The files that came before the link was cut are kept, and the progress shown goes on from them rather than
// starting again from nothing.
TEST_F(Bundles, ADownloadCutShortGoesOnFromWhatItHadFetched) {
  Files files;
  for (int i = 0; i < 160; ++i) files[fmt::format("data/piece_{:03}.bin", i)] = std::string(1000, 'a');
  Publish("pieces", files);
  std::vector<float> heard;
  const DownloadCallbacks cutting{.downloading = [&](float progress) {
    heard.push_back(progress);
    if (heard.size() == 2) platform::RealtimeClient().SetLinkFault(realtime::LinkFault::Down);
  }};
  EXPECT_FALSE(Await(downloader->StartDownload("pieces", cutting)));
  platform::RealtimeClient().SetLinkFault(realtime::LinkFault::None);
  RunUntil([] { return platform::RealtimeClient().IsConnected(); });
  const DownloadCallbacks hearing{.downloading = [&](float progress) { heard.push_back(progress); }};
  EXPECT_TRUE(Await(downloader->StartDownload("pieces", hearing)));
  EXPECT_THAT(heard, ElementsAre(0.2f, 0.4f, 0.6f, 0.8f, 1.0f));
  TakeLog(LogLevel::Warning);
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

constexpr std::pair<TilesGame::Leaves, const char*> kWaysOut[] = {
    {TilesGame::Leaves::WithTheHost, "torn down with the host's part"},
    {TilesGame::Leaves::BeforeTheHost, "torn down before the host's part"},
    {TilesGame::Leaves::UnderTheCover, "torn down under the cover"},
};

// However often Leave is tapped, a visit is left once; and a visit begun while an exit is under way waits for it, so
// neither the game's teardown nor the host's screen coming back reaches the new visit, now or later. The exit's task
// is the game's way out: one that does not wait for the host's part completes at once.
TEST_F(Bundles, AVisitIsLeftOnceAndTheNextBeginsOnlyOnceTheExitHasEnded) {
  Await(tiles->DownloadGame());
  for (const auto& [leaves, name] : kWaysOut) {
    SCOPED_TRACE(name);
    tiles->leaves = leaves;
    tiles->teardowns = 0;
    ASSERT_TRUE(Await(host->GameInit(tiles)));
    const Task<> exit = tiles->ExitGame();
    EXPECT_EQ(exit.IsDone(), leaves == TilesGame::Leaves::BeforeTheHost);
    Frames(2);
    const Task<> again = tiles->ExitGame();
    const Task<bool> entry = host->GameInit(tiles);
    Frames(2);
    EXPECT_FALSE(entry.IsDone()) << "the entry waits for the exit";
    EXPECT_TRUE(Await(entry));
    EXPECT_TRUE(exit.IsDone() && again.IsDone());
    for (const double later : {0.0, 1.0}) {
      Wait(later);
      EXPECT_EQ(tiles->teardowns, 1) << later;
      EXPECT_TRUE(tiles->board) << later;
      EXPECT_TRUE(!IsShown("Main") && !IsShown("Loading") && !IsShown("HostCamera")) << later;
    }
    Await(tiles->ExitGame());
    Wait(0.5);
    EXPECT_TRUE(IsShown("Main") && !IsShown("Loading") && IsShown("HostCamera"));
  }
}

// An exit that fails, which nobody waits for, has its error reported once, as it ends; the next visit is entered and
// left as usual.
TEST_F(Bundles, AnExitThatFailsIsReportedAsItEnds) {
  Await(tiles->DownloadGame());
  for (const auto& [leaves, name] : kWaysOut) {
    if (leaves == TilesGame::Leaves::WithTheHost) continue;  // its way out is the host's part, which does not fail
    SCOPED_TRACE(name);
    tiles->leaves = leaves;
    ASSERT_TRUE(Await(host->GameInit(tiles)));
    tiles->failsToLeave = true;
    tiles->ExitGame().Forget();
    Wait(0.5);
    EXPECT_THAT(TakeLog(LogLevel::Unhandled), ElementsAre(HasSubstr("the board will not go")));
    tiles->failsToLeave = false;
    ASSERT_TRUE(Await(host->GameInit(tiles)));
    Await(tiles->ExitGame());
    Wait(0.5);
    EXPECT_TRUE(IsShown("Main") && !IsShown("Loading"));
    EXPECT_THAT(TakeLog(LogLevel::Unhandled), testing::IsEmpty());
  }
}

// Everything that a visit takes over, as the host has it.
struct HostState {
  Ambient ambient = Shared<RenderSettings>().GetAmbient();
  bool multiTouch = Shared<Input>().IsMultiTouchEnabled();
  int frameRate = Shared<Application>().targetFrameRate;
  float timeScale = Time::Scale();
  float listenerVolume = Shared<Mixer>().ListenerVolume();
  bool cameraShown = World::Current().Root().FindDeep("HostCamera")->IsActive();
  bool operator==(const HostState&) const = default;
};

TEST_F(Bundles, AVisitHasTheHostAsTheGameWantsAndLeavesItAsItWas) {
  Await(tiles->DownloadGame());
  Shared<Input>().SetMultiTouchEnabled(false);
  Shared<Application>().targetFrameRate = 30;
  Time::SetScale(0.5f);
  const HostState before;
  ASSERT_TRUE(Await(host->GameInit(tiles)));
  EXPECT_EQ(Shared<RenderSettings>().GetAmbient(), TilesGame::kTilesLight);
  EXPECT_TRUE(Shared<Input>().IsMultiTouchEnabled());
  EXPECT_EQ(Shared<Application>().targetFrameRate, TilesGame::kTilesRate);
  Shared<Application>().targetFrameRate = 15;
  EXPECT_FALSE(IsShown("HostCamera"));
  Time::SetScale(0);
  Shared<Mixer>().SetListenerVolume(0);
  Await(tiles->ExitGame());
  EXPECT_EQ(HostState(), before);
}

// However far a start came, and whatever it did to the host on the way, its failure leaves the host as it was.
TEST_F(Bundles, AStartThatThrowsLeavesTheHostExactlyAsItWas) {
  Await(tiles->DownloadGame());
  tiles->meddles = true;
  const HostState before;
  EXPECT_THROW(Await(host->GameInit(tiles)), Error);
  EXPECT_EQ(HostState(), before);
  EXPECT_TRUE(IsShown("HostCamera") && IsShown("Main") && !IsShown("Loading"));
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

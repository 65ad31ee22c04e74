#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "boot/code_images.h"
#include "boot/panel_loading.h"
#include "boot/panel_loading_pref.h"
#include "boot/scene_default.h"
#include "boot/starter.h"
#include "boot/utils/aot_utils.h"
#include "boot/utils/boot_resources.h"
#include "boot/utils/boot_texts.h"
#include "boot/utils/bundle_updates.h"
#include "engine/assets/assets.h"
#include "engine/core/install.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "engine/host/stored_settings.h"
#include "engine/host/web.h"
#include "platform/bundles/bundle_library.h"
#include "platform/database.h"
#include "realtime/service/content.h"
#include "services/roads/boot_bridge.h"
#include "services/roads/boot_startup.h"
#include "services/roads/named_entries.h"
#include "services/roads/start_scene.h"
#include "services/text/arabic_reverser.h"
#include "support/engine/engine_test.h"
#include "support/engine/published_bundle.h"
#include "support/scoped_static_call.h"

namespace zembrel::boot {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::Gt;
using testing::HasSubstr;
using testing::Lt;

constexpr auto kMustUpdate = "qyv.Zembrel-MustUpdate";

int& Entered() {
  static int entered = 0;
  return entered;
}
int& Finished() {
  static int finished = 0;
  return finished;
}
const bool kEntry = roads::RegisterStaticCall("MyFrame", "Entrance", "Main", [] { ++Entered(); });
const bool kFinished = roads::RegisterStaticCall("MyFrame", "Entrance", "WhenLoadingFinished", [] { ++Finished(); });
int& RecordsRead() {
  static int read = 0;
  return read;
}
const bool kRecords = roads::RegisterStaticCall("MyGame", "AttrGameGlobal", "TryInit", [] { ++RecordsRead(); });

class BootRoadTest : public test::EngineTest {
 protected:
  BootRoadTest() {
    Entered() = 0;
    Shared<roads::StartScene>() = {};
    ServeContent();
  }

  // The game's own service, with a content folder of the test's.
  void ServeContent() {
    auto options = platform::Connection::DefaultOptions();
    options.contentDir = content.Path();
    Provide(std::make_shared<platform::Connection>(options));
  }
  void Offer(const std::map<std::string, std::string>& files) const {
    test::PublishBundle(content.Path(), BundleUpdates::kBundle, files);
  }
  static void SetServerUp(bool up) {
    platform::RealtimeClient().SetLinkFault(up ? realtime::LinkFault::None : realtime::LinkFault::Down);
  }

  // The boot scene's start objects with its loading panel; the boot runs up to its entry into the frame.
  Ref<Object> StartBoot(bool streaming = true) {
    const Ref<Object> root = Build(fmt::format(R"(<Object name="Boot">
      <boot.PanelLoading name="PanelLoading"/>
      <Object name="Start">
        <boot.AotConst/>
        <boot.SceneDefault useStreaming="{}" useUpdate="true"/>
        <boot.Starter loadingPanel="PanelLoading"/>
      </Object></Object>)",
                                               streaming));
    Frames(2);
    return root;
  }
  std::string Info() const { return TextOf("PanelLoading/Info"); }
  static int Stored() { return Shared<StoredSettings>().GetInt(kMustUpdate, -1); }

  // The update's files over HTTP as the content server answers them, noting each GET's range; with `cutting` the
  // first GET of each file breaks off after half of what it asked for.
  void WatchTheUpdatesFiles() {
    Shared<Web>().Serve(std::string(platform::kEmbeddedContentUrl) + BundleUpdates::kBundle + "/",
                        [this](WebRequest request) { return AnswerForAFile(std::move(request)); });
  }
  Task<WebResponse> AnswerForAFile(WebRequest request) {
    const std::string name = request.url.substr(std::string_view(platform::kEmbeddedContentUrl).size());
    std::ifstream stream(content.Path() / name, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(stream)), {});
    const bool head = request.method == WebRequest::Method::Head;
    const realtime::ContentReply reply = realtime::AnswerContentRequest(head, request.headers["Range"], file);
    if (!head) gets.push_back(request.headers["Range"]);
    if (!head && cutting && cut.insert(name).second) {
      request.onBody(reply.status, std::string_view(reply.body).substr(0, reply.body.size() / 2));
      throw Offline("The link broke off");
    }
    co_return WebResponse{.status = reply.status,
                          .body = reply.body,
                          .headers = {{"Content-Length", std::to_string(reply.contentLength)}}};
  }
  static std::optional<std::string> Kept(const std::string& name) { return Shared<DataFolder>().Read(name); }

  os::TempFolder content;
  bool cutting = false;
  std::set<std::string> cut;
  std::vector<std::string> gets;
};

// Bytes that differ along the file, so that a part put in the wrong place shows.
const std::string kLevels = [] {
  std::string bytes(3000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}();
constexpr auto kPart = "Downloads/zembrel-update/data/levels.bin";
constexpr auto kCached = "Bundles/zembrel-update/data/levels.bin";

TEST_F(BootRoadTest, NoUpdateStartsAtOnceAndRecordsThatNoneWaits) {
  Shared<StoredSettings>().SetInt(kMustUpdate, 1);
  StartBoot();
  RunUntil([] { return Entered() == 1; });
  EXPECT_EQ(Stored(), 0);
  EXPECT_FALSE(Shared<roads::StartScene>().confirmDownloadUpdate);
  EXPECT_FALSE(IsVisible("PanelLoading/TipWindow"));
}

TEST_F(BootRoadTest, AWaitingUpdateIsAskedAboutAndTheAnswerKept) {
  Offer({{"data/levels.json", "level data"}});
  StartBoot();
  RunUntil([&] { return IsVisible("PanelLoading/TipWindow"); });
  EXPECT_EQ(TextOf("Window/Tip"), "A new version of the game is ready. Download it now?");
  EXPECT_EQ(TextOf("Window/Btn-No"), "No");
  Tap("Window/Btn-No");
  RunUntil([] { return Entered() == 1; });
  EXPECT_FALSE(Shared<roads::StartScene>().confirmDownloadUpdate);
  EXPECT_EQ(Stored(), -1) << "a refusal stores nothing, so the question comes again";

  RestartWorld();
  ServeContent();
  Entered() = 0;
  StartBoot();
  RunUntil([&] { return IsVisible("PanelLoading/TipWindow"); });
  Tap("Window/Btn-Yes");
  RunUntil([] { return Entered() == 1; });
  EXPECT_TRUE(Shared<roads::StartScene>().confirmDownloadUpdate);
  EXPECT_EQ(Stored(), 1);
}

// As the game's own dialogs do, the question offers Yes where reading begins.
TEST_F(BootRoadTest, InARightToLeftLanguageTheQuestionsYesIsAtTheRight) {
  Offer({{"data/levels.json", "level data"}});
  for (const char* language : {"English", "Arabic", "English"}) {
    SCOPED_TRACE(language);
    RestartWorld();
    ServeContent();
    Shared<StoredSettings>().SetString("qyv.Zembrel-LangType", language);
    StartBoot();
    RunUntil([&] { return IsVisible("PanelLoading/TipWindow"); });
    const bool yesAtRight = Find("Window/Btn-Yes")->WorldPosition().x > Find("Window/Btn-No")->WorldPosition().x;
    EXPECT_EQ(yesAtRight, std::string_view(language) == "Arabic");
  }
}

TEST_F(BootRoadTest, AnAcceptedUpdateWaitsForTheServerAndIsNotAskedAgain) {
  Offer({{"data/levels.json", "level data"}});
  SetServerUp(false);
  Shared<StoredSettings>().SetInt(kMustUpdate, 1);
  StartBoot();
  Wait(10);
  EXPECT_EQ(Entered(), 0) << "an accepted update holds the start while the server is down, for a while";
  EXPECT_EQ(Info(), "The server does not answer.");

  SetServerUp(true);
  RunUntil([] { return Entered() == 1; });
  EXPECT_FALSE(IsVisible("PanelLoading/TipWindow"));
  EXPECT_TRUE(Shared<roads::StartScene>().confirmDownloadUpdate);
  EXPECT_EQ(Stored(), 1) << "cleared only once the download is done";
}

TEST_F(BootRoadTest, AnAcceptedUpdateWhoseServerStaysDownGivesWayAndIsTriedAgainNextStart) {
  Offer({{"data/levels.json", "level data"}});
  SetServerUp(false);
  Shared<StoredSettings>().SetInt(kMustUpdate, 1);
  StartBoot();
  RunUntil([] { return Entered() == 1; }, 300);
  EXPECT_FALSE(Shared<roads::StartScene>().confirmDownloadUpdate) << "not for this start";
  EXPECT_EQ(Stored(), 1) << "still accepted, for the next start";
  TakeLog(LogLevel::Warning);
}

TEST_F(BootRoadTest, WithoutAnAcceptedUpdateADeadServerCostsOneTry) {
  SetServerUp(false);
  StartBoot();
  Wait(1);
  // No second try follows, so the line promises none.
  EXPECT_EQ(Info(), "The server does not answer.");
  RunUntil([] { return Entered() == 1; });
  EXPECT_EQ(Stored(), -1);
}

TEST_F(BootRoadTest, WithoutStreamingTheServerIsNeverAsked) {
  Offer({{"data/levels.json", "level data"}});
  Shared<StoredSettings>().SetInt(kMustUpdate, 1);
  StartBoot(false);
  RunUntil([] { return Entered() == 1; });
  EXPECT_EQ(Stored(), 1);
  EXPECT_FALSE(Shared<roads::StartScene>().confirmDownloadUpdate);
  EXPECT_TRUE(IsVisible("PanelLoading/Bar"));
}

TEST_F(BootRoadTest, TheDownloadReportsItsBytesAndLeavesNothingWaiting) {
  Offer({{"data/levels.json", "level data"}, {"data/sounds.json", "sound data!"}, {"data/none.txt", ""}});
  const BundleUpdates updates;
  EXPECT_EQ(Await(updates.CheckAndGetUpdateSize()), 21);
  std::vector<std::pair<std::int64_t, std::int64_t>> progress;
  EXPECT_EQ(Await(updates.DownloadingTargetAssets([&](auto total, auto done) { progress.emplace_back(total, done); })),
            BundleUpdates::DownloadStatus::Success);
  EXPECT_EQ(progress.front().first, 21);
  EXPECT_EQ(progress.front().second, 0);
  EXPECT_EQ(progress.back().second, 21);
  EXPECT_TRUE(Shared<platform::BundleLibrary>().IsCached(BundleUpdates::kBundle)) << "an empty file comes too";
  EXPECT_EQ(Await(updates.CheckAndGetUpdateSize()), 0);

  SetServerUp(false);
  Offer({{"data/levels.json", "new levels"}, {"data/sounds.json", "sound data!"}});
  EXPECT_EQ(Await(updates.DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Failed);
  EXPECT_EQ(Await(updates.CheckAndGetUpdateSize()), 0) << "an unreachable service offers nothing";
  SetServerUp(true);
  EXPECT_EQ(Await(updates.CheckAndGetUpdateSize()), 10) << "only the changed file";
  TakeLog(LogLevel::Warning);
}

// The update's files are named in the URL escaped, so that a space, "?", "#" or "%" in a name, or a letter beyond
// ASCII, asks for that file.
TEST_F(BootRoadTest, AnUpdatesFilesOfAnyNameComeIn) {
  const std::map<std::string, std::string> files = {{"data/level 2.json", "a space"},
                                                    {"data/a?b#c.json", "a query"},
                                                    {"data/50%.json", "a per cent"},
                                                    {"data/全优化.json", "beyond ASCII"}};
  Offer(files);
  EXPECT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
  for (const auto& [name, bytes] : files) EXPECT_EQ(Kept("Bundles/zembrel-update/" + name), bytes) << name;
}

// The bytes are told as they come, piece by piece, so that the bar moves while a large file comes; the piece that a
// stopped download kept counts as come. A whole copy kept but damaged, fetched again from its start, never takes the
// bar back, nor past the whole.
TEST_F(BootRoadTest, TheDownloadTellsTheBytesOfALargeFileAsTheyCome) {
  std::string file(1'000'000, '\0');
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 7 % 251);
  Offer({{"data/levels.bin", file}});
  const auto piece = static_cast<std::int64_t>(realtime::kContentPieceBytes);
  const std::string damaged = std::string(file.size(), 'x');
  for (const std::string& kept : {std::string(), file.substr(0, static_cast<std::size_t>(piece)), damaged}) {
    SCOPED_TRACE(kept.empty() ? "nothing kept" : kept == damaged ? "a damaged copy kept" : "a piece kept");
    Shared<DataFolder>().Remove("Bundles/zembrel-update");
    if (!kept.empty()) Await(Shared<DataFolder>().WriteAsync(kPart, kept));
    std::vector<std::int64_t> told;
    EXPECT_EQ(Await(BundleUpdates().DownloadingTargetAssets([&](std::int64_t total, std::int64_t downloaded) {
                EXPECT_EQ(total, 1'000'000);
                told.push_back(downloaded);
              })),
              BundleUpdates::DownloadStatus::Success);
    EXPECT_TRUE(std::ranges::is_sorted(told));
    EXPECT_THAT(told, Contains(AllOf(Gt(0), Lt(1'000'000)))) << "while the file comes";
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told.back(), 1'000'000);
    EXPECT_GE(told[1], piece) << "the first piece, come or kept";
  }
  TakeLog(LogLevel::Warning);
}

TEST_F(BootRoadTest, AnUpdateCutMidwayKeepsWhatCameAndGoesOnFromThere) {
  Offer({{"data/levels.bin", kLevels}});
  WatchTheUpdatesFiles();
  cutting = true;
  const BundleUpdates updates;
  EXPECT_EQ(Await(updates.DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Failed);
  EXPECT_EQ(Kept(kPart), kLevels.substr(0, 1500)) << "half came, and is kept in the data folder";
  EXPECT_FALSE(Kept(kCached)) << "a part is not the file";
  EXPECT_FALSE(Shared<platform::BundleLibrary>().IsCached(BundleUpdates::kBundle));

  EXPECT_EQ(Await(updates.DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
  EXPECT_THAT(gets, ElementsAre("bytes=0-3000", "bytes=1436-3000")) << "the last bytes kept are asked again";
  EXPECT_EQ(Kept(kCached), kLevels);
  EXPECT_TRUE(Shared<platform::BundleLibrary>().IsCached(BundleUpdates::kBundle));
  EXPECT_FALSE(Shared<DataFolder>().Exists("Downloads/zembrel-update")) << "the parts go once the update is in";
  TakeLog(LogLevel::Warning);
}

// The manifest goes into place last. A game stopped just before it did has every file of the update, beside no
// manifest or an earlier version's: the next check, finding nothing to fetch, puts the manifest in, and the update is
// in, rather than left out for good while the service offers nothing more.
TEST_F(BootRoadTest, AnUpdateStoppedBeforeItsManifestCameIsInAtTheNextCheck) {
  constexpr auto kManifest = "Bundles/zembrel-update/manifest.json";
  Offer({{"data/levels.bin", "earlier levels"}});
  ASSERT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
  const std::optional<std::string> earlier = Kept(kManifest);
  Offer({{"data/levels.bin", kLevels}, {"data/none.txt", ""}});
  struct Case {
    const char* name;
    std::optional<std::string> manifest;
    bool emptyFileIn;
  };
  for (const Case& c : {Case{"no manifest", {}, true}, Case{"an earlier manifest", earlier, true},
                        Case{"an earlier manifest and not yet the empty file", earlier, false}}) {
    SCOPED_TRACE(c.name);
    Shared<DataFolder>().Remove("Bundles/zembrel-update");
    ASSERT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
    Await(Shared<DataFolder>().WriteAsync(kPart, "a part left behind"));
    if (c.manifest) {
      Await(Shared<DataFolder>().WriteAsync(kManifest, *c.manifest));
    } else {
      Shared<DataFolder>().Remove(kManifest);
    }
    if (!c.emptyFileIn) Shared<DataFolder>().Remove("Bundles/zembrel-update/data/none.txt");
    ASSERT_FALSE(Shared<platform::BundleLibrary>().IsCached(BundleUpdates::kBundle));

    EXPECT_EQ(Await(BundleUpdates().CheckAndGetUpdateSize()), 0) << "nothing to fetch, nor to ask about";
    EXPECT_TRUE(Shared<platform::BundleLibrary>().IsCached(BundleUpdates::kBundle));
    EXPECT_EQ(Kept(kCached), kLevels);
    EXPECT_FALSE(Shared<DataFolder>().Exists("Downloads/zembrel-update"));
  }
  TakeLog(LogLevel::Warning);
}

// An earlier update, cut short or in, left folders where this one's files go: they give way to them.
TEST_F(BootRoadTest, AnUpdateWhoseFilesStandWhereAnEarlierOnesFoldersWereComesIn) {
  for (const auto& earlier : {std::string(kPart) + "/1.bin", std::string(kCached) + "/1.bin"}) {
    Await(Shared<DataFolder>().WriteAsync(earlier, "of an earlier update"));
  }
  Offer({{"data/levels.bin", kLevels}});
  EXPECT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
  EXPECT_EQ(Kept(kCached), kLevels);
  EXPECT_TRUE(Shared<platform::BundleLibrary>().IsCached(BundleUpdates::kBundle));
  TakeLog(LogLevel::Warning);
}

// What stands where the parts' or the cache's folder goes and can never be one (a file, a link that loops) is set
// aside, beside what was set aside before, and the update comes in. A link that leads nowhere, as to a cache on a disk
// that is away, stays as the player made it, and the try fails.
TEST_F(BootRoadTest, WhatIsNoFolderInThePlaceOfTheUpdatesFoldersIsSetAside) {
  namespace fs = std::filesystem;
  Offer({{"data/levels.bin", kLevels}});
  enum class Kind { File, Loop, LinkToNowhere };
  for (const std::string folder : {"Downloads", "Bundles"}) {
    for (const Kind kind : {Kind::File, Kind::Loop, Kind::LinkToNowhere}) {
      SCOPED_TRACE(fmt::format("{} as kind {}", folder, static_cast<int>(kind)));
      for (const std::string& name :
           {std::string("Bundles"), std::string("Downloads"), folder + ".bad", folder + ".bad2"}) {
        Shared<DataFolder>().Remove(name);
      }
      Shared<DataFolder>().WaitUntilIdle();
      const fs::path at = DataPath() / folder;
      if (kind == Kind::File) {
        Await(Shared<DataFolder>().WriteAsync(folder + ".bad", "set aside before"));
        Await(Shared<DataFolder>().WriteAsync(folder, "the player's own"));
      } else {
        fs::create_symlink(kind == Kind::Loop ? at : DataPath() / "elsewhere", at);
      }
      const auto status = Await(BundleUpdates().DownloadingTargetAssets({}));
      if (kind == Kind::LinkToNowhere) {
        EXPECT_EQ(status, BundleUpdates::DownloadStatus::Failed);
        EXPECT_EQ(fs::read_symlink(at), DataPath() / "elsewhere");
        EXPECT_FALSE(fs::exists(fs::symlink_status(DataPath() / (folder + ".bad"))));
        EXPECT_THAT(TakeLog(LogLevel::Warning), Contains(HasSubstr("the link is left as it is")));
        continue;
      }
      EXPECT_EQ(status, BundleUpdates::DownloadStatus::Success);
      EXPECT_EQ(Kept(kCached), kLevels);
      if (kind == Kind::File) {
        EXPECT_EQ(Kept(folder + ".bad"), "set aside before");
        EXPECT_EQ(Kept(folder + ".bad2"), "the player's own");
      } else {
        EXPECT_EQ(fs::read_symlink(DataPath() / (folder + ".bad")), at);
      }
      EXPECT_THAT(TakeLog(LogLevel::Warning), Contains(HasSubstr("stood where a folder goes")));
    }
  }
}

// The game's own service hands a file over in pieces, each kept as it comes: a link cut after the first piece leaves
// that piece in the data folder, and the next try asks for the rest only, with the piece's last bytes, which must come
// back as they are kept: a kept part that was damaged meanwhile is fetched again from its start, as a whole.
TEST_F(BootRoadTest, OnTheGamesOwnServiceAFileCutMidwayGoesOnFromItsLastPiece) {
  std::string file(1'000'000, '\0');
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 7 % 251);
  Offer({{"data/levels.bin", file}});
  Shared<Web>().Serve(std::string(platform::kEmbeddedContentUrl) + BundleUpdates::kBundle + "/",
                      [this](WebRequest request) {
                        if (request.method == WebRequest::Method::Get) gets.push_back(request.headers["Range"]);
                        if (gets.size() == 1 && request.onBody) {
                          request.onBody = [keep = request.onBody](int status, std::string_view piece) {
                            keep(status, piece);
                            SetServerUp(false);
                          };
                        }
                        return platform::AnswerEmbeddedContent(std::move(request));
                      });
  const auto piece = static_cast<std::size_t>(realtime::kContentPieceBytes);
  struct Case {
    bool damaged;
    std::vector<std::string> gets;
  };
  for (const Case& c : {Case{false, {"bytes=0-1000000", "bytes=393152-1000000"}},
                        Case{true, {"bytes=0-1000000", "bytes=393152-1000000", ""}}}) {
    Shared<DataFolder>().Remove("Bundles/zembrel-update");
    gets.clear();
    EXPECT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Failed);
    ASSERT_EQ(Kept(kPart), file.substr(0, piece)) << "the first piece is kept; damaged " << c.damaged;
    SetServerUp(true);
    if (c.damaged) Await(Shared<DataFolder>().WriteAsync(kPart, std::string(piece, 'x')));
    EXPECT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
    EXPECT_EQ(gets, c.gets) << c.damaged;
    EXPECT_EQ(Kept(kCached), file) << c.damaged;
  }
  TakeLog(LogLevel::Warning);
}

// On a disk near its end, a stopped update goes on with the room for what is still to come: the part it keeps is on
// the disk already, and the whole file beside the room kept free would not fit. A part already whole (a kill before it
// was moved into place) adds nothing, and a part longer than its file (the file shrank on the server since) is thrown
// away before the room is judged, so that its bytes count as free.
TEST_F(BootRoadTest, AStoppedUpdateGoesOnWithRoomForTheRestOnly) {
  std::string file(12 << 20, '\0');
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 7 % 251);
  struct Case {
    const char* what;
    const char* disk;
    std::string part;
    std::uintmax_t free;
  };
  for (const Case& c : {Case{"a part of 10 MiB", "size=64m", file.substr(0, 10 << 20), 20 << 20},
                        Case{"a whole part", "size=64m", file, 10 << 20},
                        Case{"a part longer than its file", "size=96m", std::string(40 << 20, 'p'), 20 << 20}}) {
    SCOPED_TRACE(c.what);
    Offer({{"data/levels.bin", file}});
    bool mounted = false;
    RestartWorld([&] { mounted = mount("tmpfs", DataPath().c_str(), "tmpfs", 0, c.disk) == 0; });
    if (!mounted) GTEST_SKIP() << "no right to mount a small disk";
    const std::shared_ptr<void> unmount(nullptr, [&](void*) { umount2(DataPath().c_str(), MNT_DETACH); });
    ServeContent();
    Await(Shared<DataFolder>().WriteAsync(kPart, c.part));
    const std::uintmax_t ballast = std::filesystem::space(DataPath()).available - c.free;
    Await(Shared<DataFolder>().WriteAsync("ballast", std::string(ballast, 'x')));

    EXPECT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
    EXPECT_TRUE(Kept(kCached) == file);
    // The room kept free stays free, and a download that adds nothing takes no more than its manifest.
    EXPECT_GE(std::filesystem::space(DataPath()).available, std::min<std::uintmax_t>(c.free - (1 << 20), 16 << 20));
    TakeLog(LogLevel::Warning);
  }
}

// An update that would leave the disk too full says so, rather than fail as a broken link does: nothing is written,
// and the part that came before stays for the try after the player has made room.
TEST_F(BootRoadTest, AnUpdateThatDoesNotFitSaysSoAndKeepsWhatCame) {
  std::string file(12 << 20, '\0');
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 7 % 251);
  Offer({{"data/levels.bin", file}});
  bool mounted = false;
  RestartWorld([&] { mounted = mount("tmpfs", DataPath().c_str(), "tmpfs", 0, "size=64m") == 0; });
  if (!mounted) GTEST_SKIP() << "no right to mount a small disk";
  const std::shared_ptr<void> unmount(nullptr, [&](void*) { umount2(DataPath().c_str(), MNT_DETACH); });
  ServeContent();
  const std::string part = file.substr(0, 4 << 20);
  Await(Shared<DataFolder>().WriteAsync(kPart, part));
  const std::uintmax_t ballast = std::filesystem::space(DataPath()).available - (20 << 20);
  Await(Shared<DataFolder>().WriteAsync("ballast", std::string(ballast, 'x')));

  EXPECT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::NoRoom);
  EXPECT_TRUE(Kept(kPart) == part);
  EXPECT_FALSE(Kept(kCached));
  EXPECT_THAT(TakeLog(LogLevel::Warning), Contains(HasSubstr("too little room")));

  Shared<DataFolder>().Remove("ballast");
  EXPECT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
  EXPECT_TRUE(Kept(kCached) == file);
  TakeLog(LogLevel::Warning);
}

// A part is trusted only once it is whole and matches the manifest.
TEST_F(BootRoadTest, ADamagedPartIsThrownAwayAndTheFileFetchedAgain) {
  Offer({{"data/levels.bin", kLevels}});
  WatchTheUpdatesFiles();
  struct Case {
    std::string part;
    std::vector<std::string> gets;
  };
  for (const Case& c : {Case{std::string(1500, 'x'), {"bytes=1436-3000", ""}},
                        Case{std::string(4000, 'y'), {"bytes=0-3000"}},  // longer than the file
                        Case{kLevels, {}}}) {
    Shared<DataFolder>().Remove("Bundles/zembrel-update");
    Await(Shared<DataFolder>().WriteAsync(kPart, c.part));
    gets.clear();
    EXPECT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
    EXPECT_EQ(gets, c.gets) << c.part.size();
    EXPECT_EQ(Kept(kCached), kLevels) << c.part.size();
  }
  TakeLog(LogLevel::Warning);
}

// The parts' folder is the game's own: a link put in it, on the way to a part, is no way for the part's bytes, nor for
// the removal of a part too long, and what it leads to is left as it was.
TEST_F(BootRoadTest, ALinkInsideThePartsFolderIsNotFollowed) {
  Offer({{"data/levels.bin", kLevels}});
  const os::TempFolder mine;
  const std::string theirs(4000, 'p');  // longer than the file, as a part that must go would be
  std::ofstream(mine.Path() / "levels.bin") << theirs;
  std::filesystem::create_directories(DataPath() / "Downloads/zembrel-update");
  std::filesystem::create_directory_symlink(mine.Path(), DataPath() / "Downloads/zembrel-update/data");
  EXPECT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
  EXPECT_EQ(Kept(kCached), kLevels);
  std::ifstream stream(mine.Path() / "levels.bin", std::ios::binary);
  EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(stream)), {}) == theirs);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mine.Path()), {}), 1) << "nothing else came there";
  TakeLog(LogLevel::Warning);
}

// A manifest that lists a file twice, alike, is one file: it is fetched once, not twice at once into one part. Listed
// again with another size or hash, it is refused with the whole update, and nothing of it comes.
TEST_F(BootRoadTest, AFileListedTwiceComesInOnceWhenAlikeAndIsRefusedOtherwise) {
  Offer({{"data/levels.bin", kLevels}, {"data/sounds.json", "sound data!"}});
  const auto manifest = content.Path() / BundleUpdates::kBundle / "manifest.json";
  const auto once = nlohmann::json::parse(std::ifstream(manifest));
  const auto listTwice = [&](const std::string& field, const nlohmann::json& value) {
    auto listed = once;
    listed["files"].push_back(once["files"][0]);
    if (!field.empty()) listed["files"].back()[field] = value;
    std::ofstream(manifest) << listed.dump();
  };
  for (const auto& [field, value] :
       {std::pair<std::string, nlohmann::json>{"size", 1}, {"sha256", std::string(64, '0')}}) {
    SCOPED_TRACE(field);
    listTwice(field, value);
    EXPECT_EQ(Await(BundleUpdates().CheckAndGetUpdateSize()), 0);
    EXPECT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Failed);
    EXPECT_THAT(TakeLog(LogLevel::Warning), Contains(HasSubstr("listed twice, with other contents")));
    EXPECT_FALSE(Kept(kCached));
  }
  listTwice("", {});
  WatchTheUpdatesFiles();
  EXPECT_EQ(Await(BundleUpdates().CheckAndGetUpdateSize()), 3011);
  EXPECT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
  EXPECT_EQ(gets.size(), 2u);
  EXPECT_EQ(Kept(kCached), kLevels);
  EXPECT_TRUE(Shared<platform::BundleLibrary>().IsCached(BundleUpdates::kBundle));
  TakeLog(LogLevel::Warning);
}

TEST_F(BootRoadTest, AnUpdateNamingAFileOutsideItsFolderTouchesNothing) {
  std::filesystem::create_directories(content.Path() / BundleUpdates::kBundle);
  std::ofstream(content.Path() / BundleUpdates::kBundle / "manifest.json")
      << R"({"version": "2", "files": [{"path": "../../../escape.bin", "size": 3, "sha256": "00"}]})";
  EXPECT_EQ(Await(BundleUpdates().CheckAndGetUpdateSize()), 0);
  EXPECT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Failed);
  Shared<DataFolder>().WaitUntilIdle();
  EXPECT_FALSE(std::filesystem::exists(DataPath().parent_path() / "escape.bin"));
  EXPECT_FALSE(std::filesystem::exists(DataPath() / "Downloads"));
  TakeLog(LogLevel::Warning);
}

// Sizes that wrap round when they are added up would make a vast update look small and let it past the room kept free
// on the disk: such a manifest is damaged, and nothing of it comes, not even its files of a sound size.
TEST_F(BootRoadTest, AnUpdateWhoseSizesCannotBeAddedUpTouchesNothing) {
  Offer({{"data/levels.bin", kLevels}});
  const auto manifest = content.Path() / BundleUpdates::kBundle / "manifest.json";
  const auto sound = nlohmann::json::parse(std::ifstream(manifest));
  for (const std::uint64_t vast : {std::numeric_limits<std::uint64_t>::max() - 2000, std::uint64_t{1} << 63}) {
    SCOPED_TRACE(vast);
    auto listed = sound;
    listed["files"].push_back({{"path", "data/vast.bin"}, {"size", vast}, {"sha256", std::string(64, '0')}});
    std::ofstream(manifest) << listed.dump();
    EXPECT_EQ(Await(BundleUpdates().CheckAndGetUpdateSize()), 0);
    EXPECT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Failed);
    EXPECT_THAT(TakeLog(LogLevel::Warning), Contains(HasSubstr("its files are too large")));
    Shared<DataFolder>().WaitUntilIdle();
    EXPECT_FALSE(Kept(kCached));
    EXPECT_FALSE(Kept(kPart));
  }
}

TEST_F(BootRoadTest, AnUpdatesBootTextsComeBeforeTheBuiltInOnesKeyByKey) {
  Shared<StoredSettings>().SetString("qyv.Zembrel-LangType", "Chinese");
  Offer({{"Assets/GameRes/AOT/AotI18N.json",
          R"({"Chinese": {"yes": "好的", "no": ""}, "English": {"no": "Not now", "net_timeout": "Offline"}})"}});
  const BundleUpdates updates;
  ASSERT_EQ(Await(updates.DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
  Build(R"(<Object name="Start"><boot.AotConst/></Object>)");

  Shared<roads::StartScene>().useStreaming = false;
  EXPECT_EQ(GetTextBy("no"), "否") << "without streaming only the built-in texts count";
  RestartWorld();
  ServeContent();
  Build(R"(<Object name="Start"><boot.AotConst/></Object>)");
  Shared<roads::StartScene>().useStreaming = true;
  EXPECT_EQ(GetTextBy("yes"), "好的");
  EXPECT_EQ(GetTextBy("no"), "Not now") << "an empty text falls back to the default language";
  EXPECT_EQ(GetTextBy("check_connect"), "正在连接服务器...");
  EXPECT_EQ(GetTextBy("unknown"), "unknown");
}

// With streaming, an update may bring the boot's constants: the boot then enters the frame by the names they give,
// and the members they leave out keep the start scene's values.
TEST_F(BootRoadTest, AnUpdatesConstantsNameTheEntryIntoTheFrame) {
  int enteredElsewhere = 0;
  const test::ScopedStaticCall elsewhere{"MyFrameNext", "Entrance", "Main", [&] { ++enteredElsewhere; }};
  Offer({{"Assets/GameRes/AOT/AotConstConfig.json", R"({"EntranceAssemblyName": "MyFrameNext"})"}});
  ASSERT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
  StartBoot();
  RunUntil([&] { return enteredElsewhere == 1; });
  EXPECT_EQ(Entered(), 0);
  EXPECT_EQ(AotConst::Its()->aotConst.EntranceMethodName, "Main");
  EXPECT_EQ(AotConst::Its()->aotConst.GameId, "qyv.Zembrel");
}

// An update that names an entry which this build does not have would hold every start on the boot's panel, and with
// it the download of an update that mends it, which the frame makes: the start scene's entry serves instead, and the
// update's other constants stand.
TEST_F(BootRoadTest, AnUpdatesEntryThatThisBuildLacksGivesWayToTheStartScenes) {
  for (const char* entry : {R"("EntranceAssemblyName": "MyFrameNext")", R"("EntranceMethodName": "Begin")"}) {
    RestartWorld();
    Entered() = 0;
    Shared<roads::StartScene>() = {};
    ServeContent();
    Offer({{"Assets/GameRes/AOT/AotConstConfig.json",
            fmt::format(R"({{"GameId": "next.Game", "EntranceMethodNameForLoadingFinished": "WhenLoaded", {}}})",
                        entry)}});
    ASSERT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
    StartBoot();
    RunUntil([&] { return Entered() == 1; });
    const AotConstClass& constants = AotConst::Its()->aotConst;
    EXPECT_EQ(constants.EntranceAssemblyName, "MyFrame") << entry;
    EXPECT_EQ(constants.EntranceMethodName, "Main") << entry;
    EXPECT_EQ(constants.EntranceMethodNameForLoadingFinished, "WhenLoadingFinished") << entry;
    EXPECT_EQ(constants.GameId, "next.Game") << entry;
    EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("MyFrame"))) << entry;
  }
}

// So does a name for the loading's end that this build lacks, which would leave the loading with no first screen.
TEST_F(BootRoadTest, AnUpdatesLoadingEndThatThisBuildLacksGivesWayToTheStartScenes) {
  Offer({{"Assets/GameRes/AOT/AotConstConfig.json", R"({"EntranceMethodNameForLoadingFinished": "WhenLoaded"})"}});
  ASSERT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
  Finished() = 0;
  const Ref<Object> boot = StartBoot();
  RunUntil([&] { return Entered() == 1; });
  boot->Find("PanelLoading")->Get<PanelLoadingPref>()->EndAndExit();
  EXPECT_EQ(Finished(), 1);
  EXPECT_EQ(AotConst::Its()->aotConst.EntranceMethodNameForLoadingFinished, "WhenLoadingFinished");
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("WhenLoaded")));
}

// Constants that put the boot's texts outside the data folder leave the built-in texts, and the update check, by which
// a later update would mend them, still runs.
TEST_F(BootRoadTest, AnUpdatesTextsPathOutsideTheDataFolderLeavesTheBuiltInTexts) {
  Offer({{"Assets/GameRes/AOT/AotConstConfig.json", R"({"AotI18nLoadPath": "../../../outside.json"})"}});
  ASSERT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
  StartBoot();
  RunUntil([] { return Entered() == 1; });
  EXPECT_EQ(Stored(), 0) << "the update check ran to its end";
  EXPECT_EQ(GetTextBy("yes"), "Yes");
  EXPECT_THAT(TakeLog(LogLevel::Warning), testing::Not(Contains(HasSubstr("跳过了AOT加载和更新部分"))));
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("outside.json")));
}

// The folders and the address prefix by platform, from the folders the engine gave; the game records them once, as
// the Linux player it is.
TEST_F(BootRoadTest, TheBootsFoldersAndFileAddressesFollowThePlatformTheyWereRecordedOn) {
  const Ref<AotConst> aot = Build(R"(<Object name="Start"><boot.AotConst/></Object>)")->Get<AotConst>();
  const std::string data = Shared<DataFolder>().Path().generic_string();
  ASSERT_EQ(AotConst::Its(), aot);
  EXPECT_EQ(aot->GetCurrPlatform(), RuntimePlatform::LinuxPlayer);
  EXPECT_EQ(aot->GetPersistentDirPath(), data + "/");
  EXPECT_EQ(aot->GetBundleDownloadDataPath(), data + "/Bundles");
  EXPECT_EQ(aot->GetReadOnlyStreamingDirPath(), AssetFolder().generic_string() + "/") << "what the build ships";
  EXPECT_EQ(aot->GetFileUrlPrefix(), "");
  EXPECT_EQ(aot->GetSaveKeyForMustUpdate(), "qyv.Zembrel-MustUpdate");

  struct Case {
    RuntimePlatform platform;
    bool inEditor;
    const char* persistent;
    const char* streaming;
    const char* prefix;
  };
  for (const Case& c : {
           Case{RuntimePlatform::Android, false, "/p/", "/s/", "jar:file://"},
           Case{RuntimePlatform::IPhonePlayer, false, "/p/", "/s/", "file://"},
           Case{RuntimePlatform::OSXPlayer, false, "/d/StreamingAssets/", "/d/StreamingAssets/", ""},
           Case{RuntimePlatform::WindowsPlayer, false, "/d/StreamingAssets/", "/d/StreamingAssets/", "file://"},
           Case{RuntimePlatform::WindowsEditor, true, "/d/StreamingAssets/", "/d/StreamingAssets/", "file://"},
           Case{RuntimePlatform::OSXEditor, true, "/d/StreamingAssets/", "/d/StreamingAssets/", ""},
       }) {
    aot->platform = c.platform;
    aot->inEditor = c.inEditor;
    aot->dataPath = "/d";
    aot->persistentDataPath = "/p";
    aot->streamingAssetsPath = "/s";
    // Recorded once: a later read keeps what was taken.
    ASSERT_EQ(AotConst::Its()->GetCurrPlatform(), c.platform);
    EXPECT_EQ(aot->GetPersistentDirPath(), c.persistent) << static_cast<int>(c.platform);
    EXPECT_EQ(aot->GetReadOnlyStreamingDirPath(), c.streaming) << static_cast<int>(c.platform);
    EXPECT_EQ(aot->GetBundleDownloadDataPath(), std::string(c.persistent) + "Bundles") << static_cast<int>(c.platform);
    EXPECT_EQ(aot->GetFileUrlPrefix(), c.prefix) << static_cast<int>(c.platform);
  }
}

TEST_F(BootRoadTest, TheConstantsAreReadOnlyFromARecordOfTextsAndNeverWithoutTheBundle) {
  const AotConstClass scene{.GameId = "scene.Game"};
  struct Case {
    const char* text;
    std::optional<std::string> gameId;  // none: no record
  };
  for (const Case& c : {Case{R"({"GameId": "next.Game"})", "next.Game"},
                        Case{R"({"AppAotVersion": "2.0"})", "scene.Game"}, Case{R"({"GameId": 7})", std::nullopt},
                        Case{R"(["GameId"])", std::nullopt}, Case{R"({"GameId": )", std::nullopt}}) {
    const std::optional<AotConstClass> read = AotConstFromJson(c.text, scene);
    EXPECT_EQ(read ? std::optional(read->GameId) : std::nullopt, c.gameId) << c.text;
  }
  EXPECT_FALSE(UpdateHoldsAotConst({}));
  EXPECT_FALSE(GetAotConstFromAB());
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("读取AOT常量配置文件失败")));
}

TEST_F(BootRoadTest, ADamagedTextCopyLeavesTheBuiltInTexts) {
  Offer({{"Assets/GameRes/AOT/AotI18N.json", R"({"English": {"yes": )"}});
  ASSERT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
  Build(R"(<Object name="Start"><boot.AotConst/></Object>)");
  Shared<roads::StartScene>().useStreaming = true;
  EXPECT_EQ(GetTextBy("yes"), "Yes");
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("cannot be read")));
}

// An update's text that cannot be put in display order (a tag never closed) is passed over with its log line, as one
// that is not a text: the built-in one serves, and the boot still asks about the waiting update. The loading screen
// gets the boot's texts as written across the bridge, for it puts its lines in display order whole.
TEST_F(BootRoadTest, AnUpdatesDamagedRightToLeftTextGivesWayToTheBuiltInOne) {
  const auto arabic = nlohmann::json::parse(Shared<Assets>().ReadText("data/boot/AotI18N.json")).at("Arabic");
  const auto builtIn = [&arabic](const char* key) { return arabic.at(key).get<std::string>(); };
  const std::string texts = R"({"Arabic": {"yes": "<b>نعم", "check_connect": "<b>جار الاتصال"}})";
  Offer({{"Assets/GameRes/AOT/AotI18N.json", texts}});
  ASSERT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
  Offer({{"Assets/GameRes/AOT/AotI18N.json", texts}, {"data/levels.json", "level data"}});
  Shared<StoredSettings>().SetString("qyv.Zembrel-LangType", "Arabic");
  StartBoot();
  RunUntil([&] { return IsVisible("PanelLoading/TipWindow") || Entered() == 1; });
  EXPECT_TRUE(IsVisible("PanelLoading/TipWindow")) << "the update step went on past the damaged text";
  const services::OrvikArabicReverser& reverser = Shared<services::OrvikArabicReverser>();
  EXPECT_EQ(TextOf("Window/Btn-Yes"), reverser.Reverse(builtIn("yes")));
  EXPECT_EQ(GetTextBy("check_connect"), reverser.Reverse(builtIn("check_connect")));
  EXPECT_EQ(TextAsWritten("yes"), builtIn("yes"));
  const roads::BootBridge& bridge = Shared<roads::BootBridge>();
  ASSERT_TRUE(bridge.bootText);
  EXPECT_EQ(bridge.bootText("yes"), builtIn("yes"));
  EXPECT_NE(bridge.bootText("yes"), reverser.Reverse(builtIn("yes"))) << "the loading screen would reverse it again";
  EXPECT_THAT(TakeLog(LogLevel::Error), Contains(HasSubstr("The boot text check_connect is not a text")));
  TakeLog(LogLevel::Warning);
}

// The text of a code image's bytes.
std::string BytesAsText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A code image comes from the update when streaming is on and the update has one; else, with a warning, from the
// build's own images by the name of their file, the hot-update ones first; a listed image whose file is missing is
// logged and passed over; a name that none bears reads nothing.
TEST_F(BootRoadTest, ACodeImageComesFromTheUpdateOrElseFromTheBuildsOwnImagesByName) {
  Offer({{"Assets/GameRes/Assembly/MyFrame.txt", "the update's frame"}});
  ASSERT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
  const os::TempFolder images;
  for (const auto& [path, bytes] : {std::pair{"codes/hot/Board.txt", "the hot-update board"},
                                    std::pair{"codes/meta/Board.txt", "the build's board"},
                                    std::pair{"codes/meta/Piece.txt", "the build's piece"}}) {
    std::filesystem::create_directories((images.Path() / path).parent_path());
    std::ofstream(images.Path() / path) << bytes;
  }
  Shared<Assets>().Mount(images.Path());
  Build(R"(<Object name="Start"><boot.SceneDefault
    hotUpdateAssemblies="frame/FrameConf.json codes/hot/Board.txt codes/gone/Piece.txt"
    metaAssemblies="data/boot/AotI18N.json frame/FrameConf.json codes/meta/Board.txt codes/meta/Piece.txt
                    codes/gone/Lost.txt"/></Object>)");
  const std::string frameConf = Shared<Assets>().ReadText("frame/FrameConf.json");
  const std::string bootTexts = Shared<Assets>().ReadText("data/boot/AotI18N.json");
  struct Case {
    bool streaming;
    const char* name;
    std::string bytes;
    bool warns;
    std::size_t missing = 0;  // listed images passed over
  };
  for (const Case& c : {Case{true, "MyFrame", "the update's frame", false}, Case{false, "MyFrame", "", true},
                        Case{true, "FrameConf", frameConf, true}, Case{true, "I18N", bootTexts, true},
                        Case{false, "Nothing", "", true}, Case{true, "Board", "the hot-update board", true},
                        Case{false, "Piece", "the build's piece", true, 1}, Case{false, "Lost", "", true, 1}}) {
    Shared<roads::StartScene>().useStreaming = c.streaming;
    std::vector<std::uint8_t> read;
    EXPECT_NO_THROW(read = ReadAssembly(c.name)) << c.name;
    EXPECT_EQ(BytesAsText(read), c.bytes) << c.name << " " << c.streaming;
    EXPECT_EQ(TakeLog(LogLevel::Warning).size(), c.warns ? 1u : 0u) << c.name << " " << c.streaming;
    EXPECT_EQ(TakeLog(LogLevel::Error).size(), c.missing) << c.name;
  }
}

// Where an update keeps its code images is what the start scene's boot constants say, which an update's own
// constants may have replaced; without that record, the built-in place.
TEST_F(BootRoadTest, ACodeImageIsSoughtWhereTheStartScenesConstantsSay) {
  Offer({{"Assets/GameRes/Assembly/MyFrame.txt", "the built-in place's frame"},
         {"Other/MyFrame.bytes", "the other place's frame"}});
  ASSERT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
  Shared<roads::StartScene>().useStreaming = true;
  EXPECT_EQ(BytesAsText(ReadAssembly("MyFrame")), "the built-in place's frame");
  Build(R"(<Object name="Start"><boot.AotConst/></Object>)");
  AotConst::Its()->aotConst.AssemblyLoadPathPrefix = "Other/";
  AotConst::Its()->aotConst.AssemblyNameSuffix = ".bytes";
  EXPECT_EQ(BytesAsText(ReadAssembly("MyFrame")), "the other place's frame");
  EXPECT_THAT(TakeLog(LogLevel::Warning), testing::IsEmpty());
}

// The boot's own texts ship in each language of the frame's list, every key that English has, and a right-to-left
// one is shown in display order.
TEST_F(BootRoadTest, TheBootsTextsShipInEveryLanguageOfTheGame) {
  const auto texts = nlohmann::json::parse(Shared<Assets>().ReadText("data/boot/AotI18N.json"));
  const auto conf = nlohmann::json::parse(Shared<Assets>().ReadText("frame/FrameConf.json"));
  for (const std::string language : conf.at("I18N").at("standardTypes")) {
    for (const auto& [key, english] : texts.at("English").items()) {
      EXPECT_TRUE(texts.contains(language) && texts[language].value(key, "") != "") << language << " " << key;
    }
  }
  Build(R"(<Object name="Start"><boot.AotConst/></Object>)");
  Shared<StoredSettings>().SetString("qyv.Zembrel-LangType", "German");
  EXPECT_EQ(GetTextBy("retry"), "Erneut versuchen");
  Shared<StoredSettings>().SetString("qyv.Zembrel-LangType", "Arabic");
  EXPECT_EQ(GetTextBy("yes"), Shared<services::OrvikArabicReverser>().Reverse("نعم"));
}

TEST(BootTextPaths, ValuesAreReadByTheirDottedPath) {
  const nlohmann::json doc = nlohmann::json::parse(R"({"a": {"b": "x", "n": 3, "f": true, "z": null, "o": {}}})");
  EXPECT_EQ(EX_GetStringValByPath(&doc, "a.b", "-"), "x");
  EXPECT_EQ(EX_GetStringValByPath(&doc, "a.n", "-"), "3");
  EXPECT_EQ(EX_GetStringValByPath(&doc, "a.f", "-"), "true");
  EXPECT_EQ(EX_GetStringValByPath(&doc, "a.z", "-"), "-");
  EXPECT_EQ(EX_GetStringValByPath(&doc, "a.b.c", "-"), "-");
  EXPECT_EQ(EX_GetStringValByPath(&doc, "q", "-"), "-");
  EXPECT_EQ(EX_GetStringValByPath(nullptr, "a.b", "-"), "-");
  EXPECT_THROW(EX_GetStringValByPath(&doc, "a.o", "-"), InvalidArgument);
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

// The start scene names the objects of the frame's test start, which the boot hands the frame before it enters.
TEST_F(BootRoadTest, ATestStartsObjectsAreTheStartScenesOwn) {
  Build(R"(<Object name="Boot">
      <Object name="Start">
        <boot.AotConst/>
        <boot.SceneDefault useTest="true" thingsNeedInit="Early" activeWhenLoadOver="Later Last"/>
        <boot.Starter/>
        <Object name="Early"/><Object name="Later"/><Object name="Last"/>
      </Object></Object>)");
  const int entered = Entered();
  Frames(2);
  EXPECT_EQ(Entered(), entered + 1);
  const roads::StartScene& scene = Shared<roads::StartScene>();
  const auto names = [](const std::vector<Ref<Object>>& objects) {
    std::vector<std::string> found;
    for (const Ref<Object>& object : objects) found.push_back(object ? object->Name() : "-");
    return found;
  };
  EXPECT_THAT(names(scene.thingsNeedInit), ElementsAre("Early"));
  EXPECT_THAT(names(scene.activeWhenLoadOver), ElementsAre("Later", "Last"));
}

// The bundles say what they fetch only when the scene asks for their log while debugging.
TEST_F(BootRoadTest, TheBundlesLogTheirFilesOnlyWithTheirLogAndDebugging) {
  Offer({{"data/levels.json", "level data"}});
  for (const auto [debug, bundleLog] : {std::pair{true, true}, {true, false}, {false, true}, {false, false}}) {
    SCOPED_TRACE(fmt::format("debug {}, bundle log {}", debug, bundleLog));
    Build(fmt::format(R"(<Object name="Boot">
      <Object name="Start">
        <boot.AotConst/>
        <boot.SceneDefault useDebug="{}" useBundleLog="{}" useTest="true"/>
        <boot.Starter/>
      </Object></Object>)",
                      debug, bundleLog));
    Frames(2);
    EXPECT_EQ(Shared<platform::BundleLibrary>().Logging(), debug && bundleLog);
    Shared<DataFolder>().Remove("Bundles/zembrel-update");
    EXPECT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
    const auto came = Contains(HasSubstr("data/levels.json came"));
    if (debug && bundleLog) {
      EXPECT_THAT(TakeLog(LogLevel::Info), came);
    } else {
      EXPECT_THAT(TakeLog(LogLevel::Info), testing::Not(came));
    }
    RestartWorld();
    ServeContent();
  }
}

// The log file takes what the boot says from its first step on: an update's constants that it cannot follow too.
TEST_F(BootRoadTest, TheLogFileHoldsWhatTheBootSaysOfTheUpdatesConstants) {
  Offer({{"Assets/GameRes/AOT/AotConstConfig.json", R"({"EntranceAssemblyName": "MyFrameNext"})"}});
  ASSERT_EQ(Await(BundleUpdates().DownloadingTargetAssets({})), BundleUpdates::DownloadStatus::Success);
  StartBoot();
  RunUntil([] { return Entered() == 1; });
  std::ifstream file(DataPath() / Starter::kLogFile);
  EXPECT_THAT(std::string(std::istreambuf_iterator<char>(file), {}),
              HasSubstr("[信息]更新的入口 MyFrameNext.Entrance.Main"));
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("MyFrameNext")));
}

// A pipe in the log file's place would hold the game at its first entry, waiting for a reader; it is set aside, and
// the entries go to a file of their own.
TEST_F(BootRoadTest, ThingsOtherThanAFileInTheLogsPlaceAreSetAside) {
  const std::filesystem::path log = DataPath() / Starter::kLogFile;
  std::filesystem::create_directories(log.parent_path());
  ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
  // A reader that never reads, so that a writer that waits on the pipe is not held for good here.
  const int reader = open(log.c_str(), O_RDONLY | O_NONBLOCK);
  StartBoot(false);
  RunUntil([] { return Entered() == 1; });
  LogError("an error worth keeping");
  close(reader);
  ASSERT_TRUE(std::filesystem::is_regular_file(log));
  std::ifstream file(log);
  EXPECT_THAT(std::string(std::istreambuf_iterator<char>(file), {}), HasSubstr("[信息]an error worth keeping\n"));
  EXPECT_EQ(std::filesystem::status(log.string() + ".bad").type(), std::filesystem::file_type::fifo);
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::Contains(HasSubstr("Log.txt.bad")));
}

// What may stand in the log's way at the start, and the name it is kept by: none where it stays.
struct InTheLogsWay {
  const char* name;
  std::function<void(const std::filesystem::path& log)> put;
  const char* keptAs;
};

void PrintTo(const InTheLogsWay& way, std::ostream* out) { *out << way.name; }

class TheLogsPlace : public BootRoadTest, public testing::WithParamInterface<InTheLogsWay> {};

// What can take no entry, in the log file's place or in its folder's, is set aside, and the new file's first entry says
// so. A device takes entries and stays, and so does what cannot be looked at for a reason that says nothing against it.
TEST_P(TheLogsPlace, HoldsTheLogOrIsSetAsideSayingSo) {
  const std::filesystem::path log = DataPath() / Starter::kLogFile;
  std::filesystem::create_directories(log.parent_path());
  GetParam().put(log);
  StartBoot(false);
  RunUntil([] { return Entered() == 1; });
  LogError("an error worth keeping");
  const std::vector<std::string> errors = TakeLog(LogLevel::Error);
  if (!GetParam().keptAs) {
    EXPECT_TRUE(std::filesystem::is_symlink(log));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(log.string() + ".bad")));
    EXPECT_THAT(errors, ElementsAre(HasSubstr("an error worth keeping")));
    return;
  }
  const std::string notice = fmt::format("kept as {}, and the log goes on in a new file", GetParam().keptAs);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(DataPath() / GetParam().keptAs)));
  ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(log)));
  std::ifstream file(log);
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  EXPECT_THAT(text, HasSubstr(notice));
  EXPECT_THAT(text, HasSubstr("[信息]an error worth keeping\n"));
  EXPECT_THAT(errors, ElementsAre(HasSubstr(notice), HasSubstr("an error worth keeping")));
}

INSTANTIATE_TEST_SUITE_P(
    AtTheStart, TheLogsPlace,
    testing::Values(
        InTheLogsWay{"AFolder", [](const auto& log) { std::filesystem::create_directories(log / "inner"); },
                     "Debug/Log.txt.bad"},
        InTheLogsWay{"ASocket", [](const auto& log) { ASSERT_EQ(mknod(log.c_str(), S_IFSOCK | 0600, 0), 0); },
                     "Debug/Log.txt.bad"},
        InTheLogsWay{"ALinkThatLoops", [](const auto& log) { std::filesystem::create_symlink("Log.txt", log); },
                     "Debug/Log.txt.bad"},
        // Entries through it would be lost: there is no folder to make its file in.
        InTheLogsWay{"ALinkThatLeadsNowhere",
                     [](const auto& log) { std::filesystem::create_symlink("gone/Log.txt", log); },
                     "Debug/Log.txt.bad"},
        InTheLogsWay{"AFileInTheFoldersPlace",
                     [](const auto& log) {
                       std::filesystem::remove(log.parent_path());
                       std::ofstream(log.parent_path()) << "a file";
                     },
                     "Debug.bad"},
        // The log switched off, or sent to a terminal to be watched.
        InTheLogsWay{"ALinkToADevice", [](const auto& log) { std::filesystem::create_symlink("/dev/null", log); },
                     nullptr},
        // A link that cannot be looked up for another reason than a loop, here a name too long, as the data folder
        // judges it: the failure says nothing against the file.
        InTheLogsWay{"ALinkThatCannotBeLookedUp",
                     [](const auto& log) { std::filesystem::create_symlink("/" + std::string(300, 'n'), log); },
                     nullptr}),
    [](const testing::TestParamInfo<InTheLogsWay>& info) { return std::string(info.param.name); });

TEST_F(BootRoadTest, TheBarCoversATenthOfTheWayEachStepAfterItsFade) {
  const Ref<Object> panel = Build(R"(<boot.PanelLoading name="PanelLoading"/>)");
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

class OlderLoadingTest : public test::EngineTest {
 protected:
  OlderLoadingTest() {
    Finished() = 0;
    RecordsRead() = 0;
    Shared<roads::StartScene>() = {.useSelfOnly = false};
    Shared<roads::BootStartup>() = {};
    screen->SetAndStart();
  }

  Ref<Object> panel = Build(R"(<boot.PanelLoading name="PanelLoading"/>)");
  Ref<PanelLoading> screen = panel->Add<PanelLoading>();
};

TEST_F(OlderLoadingTest, TheBrandStaysTwoSecondsThenTheBarFollowsTheStartUpToItsEnd) {
  Wait(0.5);
  screen->EndAndExit();
  Shared<roads::BootStartup>().totalInitProgress = 0.5f;
  Wait(1.4);
  EXPECT_TRUE(IsVisible("ParentBrand"));
  Wait(0.2);
  EXPECT_FALSE(IsVisible("ParentBrand"));
  EXPECT_TRUE(IsVisible("ParentLoading"));
  Wait(3);
  EXPECT_NEAR(screen->BarFill(), 0.5f, 0.01f);
  EXPECT_EQ(TextOf("Txt-LoadingProgress"), "49%");
  EXPECT_TRUE(PanelLoading::Showing());

  EXPECT_EQ(Finished(), 0) << "the first screen waits for start-up";
  Shared<roads::BootStartup>().selfInited = true;
  RunUntil([] { return !PanelLoading::Showing(); });
  EXPECT_EQ(Finished(), 1);
  EXPECT_EQ(screen->BarFill(), 1) << "it ends full, never past it";
  EXPECT_FALSE(panel->IsActive());
}

// A device clock set back while the brand shows (as when the device takes the network's time) keeps it no longer than
// its two seconds; set ahead, it ends the brand at once.
TEST_F(OlderLoadingTest, AClockMovedDuringTheBrandKeepsItAtMostTwoSeconds) {
  for (const auto moved : {-std::chrono::hours(1), std::chrono::hours(1)}) {
    screen->SetAndStart();
    VirtualClock& clock = Shared<VirtualClock>();
    clock.SetNow(clock.Now() + moved);
    screen->EndAndExit();
    Wait(2.1);
    EXPECT_FALSE(IsVisible("ParentBrand")) << moved.count();
    EXPECT_TRUE(IsVisible("ParentLoading")) << moved.count();
  }
}

TEST_F(OlderLoadingTest, AnOvertimeStartUpGivesWayToAStartScreenAndTheFirstScreenWaitsForItsClose) {
  screen->EndAndExit();
  Wait(3);
  EXPECT_EQ(RecordsRead(), 0);
  Shared<roads::BootStartup>().InitOvertime = true;
  Frames(2);
  EXPECT_FALSE(PanelLoading::Showing()) << "the loading gives way";
  EXPECT_TRUE(Shared<roads::BootLoading>().startScreenStandAlone);
  EXPECT_EQ(RecordsRead(), 1) << "the start screen plays on the player's own records";

  Shared<roads::BootStartup>().selfInited = true;
  Wait(1);
  EXPECT_EQ(Finished(), 0) << "the home does not cover the start screen";
  Shared<roads::BootLoading>().startScreenStandAlone = false;
  Frames(2);
  EXPECT_EQ(Finished(), 1);
  EXPECT_FALSE(PanelLoading::Showing());
  TakeLog(LogLevel::Warning);
}

TEST_F(OlderLoadingTest, TheBarOverTheHomeFillsByStepsOfItsOwn) {
  screen->EndAndExit();
  Shared<roads::BootStartup>().selfInited = true;
  RunUntil([] { return !PanelLoading::Showing(); });
  for (const double seconds : {2.2, 3.2}) {
    const double from = Time::UnscaledSeconds();
    Shared<roads::BootLoading>().waitHomePanelLoading(static_cast<float>(seconds));
    EXPECT_TRUE(PanelLoading::Showing());
    EXPECT_TRUE(IsVisible("ParentLoading"));
    RunUntil([] { return !PanelLoading::Showing(); });
    EXPECT_NEAR(Time::UnscaledSeconds() - from, seconds, 0.04) << "0.02 s a step, summed in single precision";
    EXPECT_FALSE(panel->IsActive());
  }
}

TEST_F(OlderLoadingTest, TheRetryTaskShowsTheNetworkErrorUntilRetryIsPressedAndArmsItselfAgain) {
  EXPECT_FALSE(Shared<roads::BootStartup>().taskForRetry);
  screen->EndAndExit();
  Wait(2.1);
  ASSERT_TRUE(Shared<roads::BootStartup>().taskForRetry) << "armed with the bar";
  EXPECT_FALSE(IsVisible("Window-NetError")) << "nothing runs until it is awaited";
  for (int round = 0; round < 2; ++round) {
    const Task<> retry = Shared<roads::BootStartup>().taskForRetry();
    Wait(0.5);
    EXPECT_TRUE(IsVisible("Window-NetError")) << round;
    EXPECT_TRUE(panel->Find("NetErrorBg")) << "a dimmed background takes the taps below";
    EXPECT_FALSE(retry.IsDone());
    Tap("Window-NetError/Btn-Retry");
    Frames(2);
    EXPECT_TRUE(retry.IsDone()) << round;
    EXPECT_FALSE(IsVisible("Window-NetError"));
    EXPECT_FALSE(panel->Find("NetErrorBg"));
  }
}

TEST_F(OlderLoadingTest, AloneTheOlderBuildOpensItsFirstScreenAtOnce) {
  Shared<roads::StartScene>().useSelfOnly = true;
  screen->EndAndExit();
  Frames(1);
  EXPECT_EQ(Finished(), 1);
  EXPECT_FALSE(PanelLoading::Showing());
}

TEST(SceneDefaultTest, UpdatesComeFromTheContentFolderOfTheServiceThatTheGamePlaysOn) {
  EXPECT_EQ(SceneDefault().donwloadUrl, platform::kEmbeddedContentUrl);
  for (const auto& [server, content] :
       std::map<std::string, std::string>{{"ws://127.0.0.1:7878", "http://127.0.0.1:7878/Bundles/"},
                                          {"wss://play.example:443/", "https://play.example:443/Bundles/"}}) {
    EXPECT_EQ(platform::ContentUrlOf(server), content);
  }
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

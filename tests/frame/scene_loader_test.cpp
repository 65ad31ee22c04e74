#include "frame/scene_loader.h"

#include <cmath>

#include "engine/host/stored_settings.h"
#include "engine/scene/templates.h"
#include "frame/cross_invocation.h"
#include "frame/entrance.h"
#include "frame/frame_const.h"
#include "frame/global.h"
#include "frame/i18n.h"
#include "frame/res_loader.h"
#include "frame/ui_frame.h"
#include "services/roads/boot_bridge.h"
#include "services/roads/named_entries.h"
#include "services/roads/start_scene.h"
#include "services/text/arabic_reverser.h"
#include "support/engine/engine_test.h"
#include "support/scoped_static_call.h"

namespace zembrel::frame {
namespace {

using testing::AnyOf;
using testing::Each;
using testing::ElementsAre;

// Writes down what the loading drives it to show.
class RecordingPanel : public roads::IPanelLoading {
 public:
  static inline bool ready = true;
  std::vector<std::string> infos;
  std::vector<std::string> loadingInfos;
  std::vector<float> progress;
  bool ended = false;

  void ShowInfo(const std::string& info) override { infos.push_back(info); }
  void ShowLoadingInfo(const std::string& show) override { loadingInfos.push_back(show); }
  void SetProgress(float progressRate, bool) override { progress.push_back(progressRate); }
  Task<bool> Loading() override { return FromResult(ready); }
  void EndAndExit() override {
    ended = true;
    Entrance::WhenLoadingFinished();
  }
};
class OlderPanel : public RecordingPanel {};
class BootPanel : public RecordingPanel {};

// Writes down the order in which the frame's walks reach it.
class Step : public BehaviourSingleton<Step> {
 public:
  static inline std::vector<std::string> order;
  void SetSingletonInstance() { order.push_back("register " + GetObject().Name()); }
  static void Describe(Fields<Step>& f) {
    f.Base<BehaviourSingleton<Step>>().Method("SetSingletonInstance", &Step::SetSingletonInstance);
  }

 protected:
  void Init() override { order.push_back("init " + GetObject().Name()); }
};
ZEMBREL_COMPONENT(Step);

class StartGroup : public UiGroup {
 protected:
  void Refresh() override {}
};
ZEMBREL_COMPONENT(StartGroup);
ZEMBREL_COMPONENT(RecordingPanel);

const bool kAdders = roads::RegisterComponentAdder("MyGame", "PanelLoading",
                                                   [](Object& o) { return Ref<Component>(o.Add<OlderPanel>()); }) &&
                     roads::RegisterComponentAdder("ZembrelAssembly", "PanelLoadingPref",
                                                   [](Object& o) { return Ref<Component>(o.Add<BootPanel>()); });

class Loading : public test::EngineTest {
 protected:
  Loading() {
    RecordingPanel::ready = true;
    Step::order.clear();
    scene.useSelfOnly = false;
    pushed.clear();
  }
  Ref<RecordingPanel> Panel() const { return SceneLoader::Its().LoadingPanel().As<RecordingPanel>(); }
  // The shipped text of a key in the player's language.
  static std::string T(const char* key) { return I18N::GetTextBy(key, {}).value(); }
  // The frame's loading in Arabic through an update whose first download fails, half done, and whose second succeeds;
  // the boot's retry text is `retryText` as written, the other boot texts their keys.
  void LoadInArabicThroughOneFailedDownload(std::string retryText) {
    Shared<StoredSettings>().SetString(scene.langTypeKey, "Arabic");
    scene.useStreaming = true;
    scene.useUpdate = true;
    scene.confirmDownloadUpdate = true;
    scene.donwloadUrl = "http://content.test";
    boot.checkDownloadConnect = [] { return FromResult(true); };
    boot.downloadingTargetAssets = [downloads = 0](roads::BootBridge::Progress progress) mutable {
      progress(2048, 1024);
      return FromResult(++downloads > 1 ? roads::BootBridge::DownloadStatus::Success
                                        : roads::BootBridge::DownloadStatus::Failed);
    };
    boot.bootText = [retryText = std::move(retryText)](const std::string& key) {
      return key == "download_error_will_retry" ? retryText : key;
    };
    Entrance::Main();
    Wait(SceneLoader::kRetrySeconds + 2);
  }

  // A confirmed update; the boot's texts are their keys after "boot:", and `cleared` notes that it is accepted no more.
  void ConfirmUpdate(bool& cleared) {
    scene.useStreaming = true;
    scene.useUpdate = true;
    scene.confirmDownloadUpdate = true;
    scene.donwloadUrl = "http://content.test";
    boot.clearMustUpdate = [&cleared] { cleared = true; };
    boot.bootText = [](const std::string& key) { return "boot:" + key; };
  }
  // The same on a server that answers, each of whose downloads ends with `status`; `downloads` counts them.
  void ConfirmUpdate(roads::BootBridge::DownloadStatus status, int& downloads, bool& cleared) {
    ConfirmUpdate(cleared);
    boot.checkDownloadConnect = [] { return FromResult(true); };
    boot.downloadingTargetAssets = [status, &downloads](roads::BootBridge::Progress) {
      ++downloads;
      return FromResult(status);
    };
  }

  roads::StartScene& scene = Shared<roads::StartScene>();
  roads::BootBridge& boot = Shared<roads::BootBridge>();
  static inline std::vector<std::string> pushed;
  // What the game registers whenever the frame asks it to.
  test::ScopedStaticCall game{
      "MyGame", "GameUtils", "RegCrossToFrame", [] {
        Global::Its().ToPool(FrameConst::GlobalKey::PushUi_UseNotSelf,
                             CrossInvocation::PushUi([](const std::string& name, bool) { pushed.push_back(name); }));
      }};
};

TEST_F(Loading, ATreeRegistersThenInitialisesChildrenFirstAndTheLastChildFirst) {
  const Ref<Object> root = Build(R"(<Image name="Root"><Step/>
      <Image name="A"><Step/><Image name="A1"><Step/></Image></Image>
      <Image name="B"><Step/><Image name="B1"><Step/></Image></Image></Image>)");
  root->SetActive(false);
  Step::order.clear();
  SceneLoader::SetSingletonOrRegIntoPool(*root);
  SceneLoader::InitSelfAndChildren(*root);
  EXPECT_THAT(Step::order, ElementsAre("register B1", "register B", "register A1", "register A", "register Root",
                                       "init B1", "init B", "init A1", "init A", "init Root"));
}

TEST_F(Loading, TheLoadingScreenIsTheOlderBuildsUnlessTheBootsIsAskedFor) {
  struct Case {
    bool usePanelLoadingPref;
    bool older;
  };
  for (const Case& c : {Case{false, true}, Case{true, false}}) {
    scene.usePanelLoadingPref = c.usePanelLoadingPref;
    pushed.clear();
    Entrance::Main();
    Frames(3);
    EXPECT_EQ(static_cast<bool>(Panel().As<OlderPanel>()), c.older);
    EXPECT_TRUE(Panel()->ended);
    EXPECT_TRUE(Global::Its().loadOver);
    EXPECT_THAT(pushed, ElementsAre("HomePanel"));
  }
  int activings = 0;
  World::Current().Root().Search(Inactive::Include,
                                 [&](const Object& o) { return (activings += o.Name() == "Activing"), false; });
  EXPECT_EQ(activings, 1);
}

// A scene restart would break the loading of the bundles, so asking for one only warns: the loaded game stays as it is
// and nothing loads again.
TEST_F(Loading, ARestartOfTheSceneOnlyWarnsAndLoadsNothingAgain) {
  Entrance::Main();
  Frames(3);
  ASSERT_TRUE(Global::Its().loadOver);
  const Ref<RecordingPanel> panel = Panel();
  pushed.clear();
  TakeLog(LogLevel::Warning);
  SceneLoader::ReloadScene();
  Frames(3);
  EXPECT_THAT(TakeLog(LogLevel::Warning), ElementsAre("重新加载场景会破坏资源包的加载，请手动模拟重启"));
  EXPECT_TRUE(Global::Its().loadOver);
  EXPECT_EQ(Panel(), panel);
  EXPECT_THAT(pushed, testing::IsEmpty());
}

TEST_F(Loading, TheOlderBuildAloneEndsItsLoadingOnItsOwnStartScreen) {
  Shared<Templates>().AddText("PanelStart", "<Image><StartGroup/></Image>");
  TypesPathsNames::Use(TypesPathsNames::FromJson(
      R"({"typeList": [{"type": "UiGroup", "relaPaths": ["ui"], "referNames": ["0/PanelStart.xml"]}]})"));
  scene.useSelfOnly = true;
  Entrance::Main();
  Frames(3);
  EXPECT_TRUE(Panel()->ended);
  ASSERT_FALSE(UiFrame::UiStack().empty());
  EXPECT_EQ(UiFrame::UiStack().back()->Name(), "PanelStart");
  EXPECT_TRUE(pushed.empty());  // nothing went to the current build's panel stack
}

TEST_F(Loading, AScreenThatReportsFailureNeverEnds) {
  RecordingPanel::ready = false;
  Entrance::Main();
  Wait(3);
  EXPECT_FALSE(Panel()->ended);
  EXPECT_FALSE(Global::Its().loadOver);
  EXPECT_THAT(Panel()->infos, testing::Contains("The game could not load all its parts. Please restart it."));
  EXPECT_TRUE(pushed.empty());
}

TEST_F(Loading, AConfirmedUpdateIsRetriedEveryTwoSecondsUntilItsDownloadSucceeds) {
  scene.useStreaming = true;
  scene.useUpdate = true;
  scene.donwloadUrl = "http://content.test";
  int connects = 0;
  int downloads = 0;
  bool cleared = false;
  boot.checkDownloadConnect = [&] { return FromResult(++connects > 2); };
  boot.downloadingTargetAssets = [&](roads::BootBridge::Progress progress) {
    progress(0, 0);
    progress(2048, 1024);
    return FromResult(++downloads > 1 ? roads::BootBridge::DownloadStatus::Success
                                      : roads::BootBridge::DownloadStatus::Failed);
  };
  boot.clearMustUpdate = [&] { cleared = true; };

  Entrance::Main();  // not confirmed: no download
  Frames(3);
  EXPECT_EQ(connects, 0);
  EXPECT_TRUE(Panel()->ended);

  scene.confirmDownloadUpdate = true;
  Entrance::Main();
  Wait(1);
  EXPECT_THAT(Panel()->infos,
              ElementsAre("", "Checking for updates...", "The server does not answer. Trying again..."));
  Wait(6.5);
  EXPECT_TRUE(cleared);
  EXPECT_TRUE(Panel()->ended);
  EXPECT_THAT(Panel()->infos, ElementsAre("", T("check_update"), T("net_timeout"), T("check_update"), T("net_timeout"),
                                          T("check_update"), T("download_assets_for_update"),
                                          "download_error_will_retry : http://content.test", T("check_update"),
                                          T("download_assets_for_update"), T("update_finish")));
  EXPECT_THAT(Panel()->progress, Each(testing::Truly([](float p) { return std::isfinite(p); })));
  EXPECT_THAT(Panel()->progress, testing::Contains(0.5f));
}

// A try after a failed one asks only for what is still missing: 60 of 100 bytes came in, 30 in whole files, and it goes
// on from a kept part of the other 30, which it tells only after its start. The bar and the sizes go on from where the
// first try left them, in bytes of the first try's whole.
TEST_F(Loading, ATryAfterAFailedOneGoesOnFromWhereTheBarAndTheSizesWere) {
  int downloads = 0;
  bool cleared = false;
  ConfirmUpdate(cleared);
  boot.checkDownloadConnect = [] { return FromResult(true); };
  boot.downloadingTargetAssets = [&downloads](roads::BootBridge::Progress progress) {
    using Status = roads::BootBridge::DownloadStatus;
    if (++downloads == 1) {
      for (const std::int64_t done : {0, 30, 60}) progress(100, done);
      return FromResult(Status::Failed);
    }
    for (const std::int64_t done : {0, 30, 50, 70}) progress(70, done);
    return FromResult(Status::Success);
  };
  Entrance::Main();
  Wait(SceneLoader::kRetrySeconds + SceneLoader::kFinishedSeconds + 1);
  ASSERT_EQ(downloads, 2);
  EXPECT_TRUE(Panel()->ended);
  const auto share = [](float done) { return done / 100; };
  EXPECT_THAT(Panel()->progress, ElementsAre(0, share(0), share(30), share(60), share(60), share(60), share(80), 1));
  const auto sizes = [](const char* done) { return fmt::format("{} : {} / 100.00B", T("current_download"), done); };
  EXPECT_THAT(std::vector(Panel()->loadingInfos.end() - 3, Panel()->loadingInfos.end()),
              ElementsAre(sizes("60.00B"), sizes("80.00B"), sizes("100.00B")));
  TakeLog(LogLevel::Warning);
}

// A line that joins a text to a size or an address is put in display order whole, so that in Arabic the words stay at
// the right and what follows them at the left.
TEST_F(Loading, InArabicTheDownloadsLinesReadFromTheRight) {
  LoadInArabicThroughOneFailedDownload("تعذر التنزيل");
  ASSERT_TRUE(Panel()->ended);
  const services::OrvikArabicReverser& reverser = Shared<services::OrvikArabicReverser>();
  EXPECT_THAT(Panel()->loadingInfos, testing::Contains(reverser.Reverse("تم التنزيل : 1.00KB / 2.00KB")));
  EXPECT_THAT(Panel()->infos, testing::Contains(reverser.Reverse("تعذر التنزيل : http://content.test")));
  EXPECT_NE(reverser.Reverse("تم التنزيل : 1.00KB / 2.00KB"), reverser.Reverse("تم التنزيل") + " : 1.00KB / 2.00KB");
}

// A boot text that cannot be put in display order (a tag never closed) is shown as written, and the loading goes on.
TEST_F(Loading, ABootTextThatCannotBeReversedIsShownAsWrittenAndTheLoadingEnds) {
  LoadInArabicThroughOneFailedDownload("<b>تعذر التنزيل");
  EXPECT_TRUE(Panel()->ended);
  EXPECT_THAT(Panel()->infos, testing::Contains("<b>تعذر التنزيل : http://content.test"));
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(testing::HasSubstr("cannot be put in display order")));
}

// An update with a damaged file on the server fails each time: the game starts without it, and offers it again.
TEST_F(Loading, AnUpdateThatKeepsFailingGivesWayAndIsOfferedAgainAtTheNextStart) {
  int downloads = 0;
  bool cleared = false;
  ConfirmUpdate(roads::BootBridge::DownloadStatus::Failed, downloads, cleared);
  Entrance::Main();
  Wait(2 * SceneLoader::kRetrySeconds + SceneLoader::kGiveUpSeconds + 1);
  EXPECT_EQ(downloads, SceneLoader::kUpdateAttempts);
  EXPECT_TRUE(cleared) << "so that the next start asks again rather than wait on it";
  EXPECT_TRUE(Panel()->ended);
  EXPECT_EQ(Panel()->infos.back(), "boot:update_failed_start_anyway");
  TakeLog(LogLevel::Warning);
}

// A disk too full for the update stays so however often the download is tried: the player is told at once to make
// room, the game starts, and the next start offers the update again.
TEST_F(Loading, AnUpdateThatDoesNotFitOnTheDiskSaysSoAtOnceAndIsOfferedAgainAtTheNextStart) {
  int downloads = 0;
  bool cleared = false;
  ConfirmUpdate(roads::BootBridge::DownloadStatus::NoRoom, downloads, cleared);
  Entrance::Main();
  Wait(SceneLoader::kGiveUpSeconds + 1);
  EXPECT_EQ(downloads, 1);
  EXPECT_TRUE(cleared);
  EXPECT_TRUE(Panel()->ended);
  EXPECT_THAT(Panel()->infos, testing::Contains("boot:update_no_room"));
  EXPECT_THAT(Panel()->infos, testing::Not(testing::Contains(testing::HasSubstr("download_error_will_retry"))));
  TakeLog(LogLevel::Warning);
}

// A content server that never answers cannot keep the game shut: it starts without the update, which stays accepted.
TEST_F(Loading, AnUpdateWhoseServerNeverAnswersGivesWayAndStaysAccepted) {
  int connects = 0;
  bool cleared = false;
  ConfirmUpdate(cleared);
  boot.checkDownloadConnect = [&] { return FromResult(++connects < 0); };
  boot.downloadingTargetAssets = [](roads::BootBridge::Progress) {
    ADD_FAILURE() << "nothing is downloaded from a server that does not answer";
    return FromResult(roads::BootBridge::DownloadStatus::Failed);
  };
  Entrance::Main();
  Wait(SceneLoader::kUnansweredChecks * (SceneLoader::kRetrySeconds + 0.1) + SceneLoader::kGiveUpSeconds + 1);
  EXPECT_EQ(connects, SceneLoader::kUnansweredChecks);
  EXPECT_TRUE(Panel()->ended);
  EXPECT_EQ(Panel()->infos.back(), "boot:update_failed_start_anyway");
  EXPECT_FALSE(cleared) << "the next start tries again";
  TakeLog(LogLevel::Warning);
}

TEST_F(Loading, TheTestStartSwitchesItsObjectsOnOnePerFrameAndIsOverAfterTheLast) {
  const Ref<Object> first = Object::Create("First");
  const Ref<Object> second = Object::Create("Second");
  const Ref<Object> prepared = Build(R"(<Image name="Prepared"><Step/></Image>)");
  prepared->SetActive(false);
  Step::order.clear();
  scene.useTest = true;
  scene.activeWhenLoadOver = {first, second};
  scene.thingsNeedInit = {prepared};
  Entrance::Main();
  EXPECT_THAT(Step::order, ElementsAre("register Prepared", "init Prepared"));
  EXPECT_FALSE(first->IsActive());
  EXPECT_FALSE(second->IsActive());
  Frames(1);
  EXPECT_TRUE(first->IsActive());
  EXPECT_FALSE(second->IsActive());
  EXPECT_FALSE(Global::Its().loadOver);
  Frames(1);
  EXPECT_TRUE(second->IsActive());
  EXPECT_TRUE(Global::Its().loadOver);
}

}  // namespace
}  // namespace zembrel::frame

/*
 * Runs the ad, analytics and attribution services against the in-house ad platform and checks what
 * a player, the log and the event file would get. Tests steer that platform through one shared set
 * of conditions, such as a failed load, a refused reward or a given revenue, and then let frames
 * or seconds pass, since loading and showing move on with time. An ad has to be loaded before a
 * show can succeed, and after a full-screen show a couple of frames bring the next one. Results
 * are read from the awaited answer, from the view found in the world, from the log and from the
 * recorded events.
 */
#include "engine/canvas/button.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/hit_test.h"
#include "engine/core/finally.h"
#include "engine/host/data_folder.h"
#include "engine/host/desktop.h"
#include "engine/host/device.h"
#include "engine/host/launch_options.h"
#include "engine/render/viewport.h"
#include "platform/ads/house_ad_view.h"
#include "platform/ads/house_ads.h"
#include "platform/analytics/analytics.h"
#include "platform/analytics/attribution.h"
#include "platform/analytics/event_log.h"
#include "platform/audio_session.h"
#include "services/ads/mediation_ad_sdk.h"
#include "services/ads/mediation_ads.h"
#include "services/ads/native_ads.h"
#include "services/analytics_manager.h"
#include "support/engine/engine_test.h"

namespace zembrel::services {
namespace {

using platform::AdFormat;
using platform::HouseAds;
using platform::HouseAdView;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::SizeIs;

// Holds what the ad tests share: the conditions of the house ads, the view now on screen, and a
// way to load an ad. The conditions belong to the shared HouseAds, so a change reaches the ads a
// test has already made.
class Ads : public test::EngineTest {
 protected:
  static HouseAds::Conditions& Conditions() { return Shared<HouseAds>().conditions; }
  // Looks the view up anew at each call. The result is null while no ad is in the world, so a test
  // may follow it to the slot only where an ad must be showing.
  static Ref<HouseAdView> ShownAd() { return World::Current().FindComponent<HouseAdView>(); }
  // Starts the load without waiting for its result and lets two frames pass for it to finish. It
  // does not check that the ad is ready, which lets tests with failing loads use it too.
  void Load(IAd& ad) {
    ad.InitAsync().Forget();
    Frames(2);
  }
};

// With an interval of 30, a show asked for about 29 seconds after the load answers false at once.
// Two more seconds pass the 30, and the same ad then shows.
TEST_F(Ads, AnInterstitialKeepsItsIntervalAndSuspendsTheGameWhileItShows) {
  MediationInterstitialAd ad("unit", 30);
  Load(ad);
  Wait(29);
  EXPECT_FALSE(Await(ad.ShowAsync()));
  Wait(2);

  // Taken just before the show and compared after it: 1.5 seconds of waiting and the rest of the
  // ad must add nothing to the game's time.
  const double gameTime = Time::Seconds();
  const Task<bool> show = ad.ShowAsync();
  Wait(1.5);
  EXPECT_FALSE(show.IsDone());
  // The ad's view lies on top at this point, so a touch there lands on the ad and not on the game
  // below.
  EXPECT_TRUE(HitTest({540, 960})->IsInside(ShownAd()->GetObject()));
  EXPECT_TRUE(Await(show));
  EXPECT_EQ(Time::Seconds(), gameTime);
  EXPECT_FALSE(ShownAd());

  // The interval starts over with the show: 29 seconds later the ad is still held back, and at 31
  // it is ready again.
  Wait(29);
  EXPECT_FALSE(ad.IsReady());
  Wait(2);
  EXPECT_TRUE(ad.IsReady());
}

// Goes through the three outcomes of a show. An earned reward gives complete, then closed, and
// true; a refused one gives closed alone and false; a failed display gives neither event and
// false.
TEST_F(Ads, ARewardedAdAnswersWhetherTheRewardWasEarned) {
  MediationRewardAd ad("unit");
  std::string events;
  const Subscription completed = ad.OnComplete().Subscribe([&] { events += "complete "; });
  const Subscription closed = ad.OnClosed().Subscribe([&] { events += "closed "; });
  // Clears the events of the show before, then gives two frames for the next ad to load, so that a
  // false answer comes from the condition being tested and not from a missing ad.
  const auto show = [&] {
    events.clear();
    Frames(2);
    return Await(ad.ShowAsync());
  };
  Load(ad);
  // Being offline does not matter by itself: the shows below succeed until needsNetwork is set at
  // the end, and then the loaded ad stops being ready.
  Shared<VirtualDesktop>().reachability = NetworkReachability::NotReachable;

  EXPECT_TRUE(show());
  EXPECT_EQ(events, "complete closed ");
  Conditions().grantReward = false;
  EXPECT_FALSE(show());
  EXPECT_EQ(events, "closed ");
  Conditions().failDisplays = true;
  EXPECT_FALSE(show());
  EXPECT_EQ(events, "");
  // After a failed display the ad loads again on its own, although failDisplays is still set, as
  // that condition concerns showing and not loading.
  Frames(2);
  EXPECT_TRUE(ad.IsReady());
  Conditions().needsNetwork = true;
  EXPECT_FALSE(ad.IsReady());
}

TEST_F(Ads, ARewardReportedWhenNoRewardedAdShowsCountsForNoLaterShow) {
  MediationRewardAd ad("unit");
  // Counts completions over the whole test, so a reward credited at the moment of the stray event
  // would be noticed as well as one credited to the later show.
  int completed = 0;
  const Subscription completion = ad.OnComplete().Subscribe([&] { ++completed; });
  Load(ad);
  Conditions().grantReward = false;
  EXPECT_FALSE(Await(ad.ShowAsync()));
  // Late after that ad closed, or for another unit of the same kind.
  platform::AdMediation().Events(AdFormat::Rewarded).receivedReward.Emit();
  // Lets the next ad load, so the second show really takes place. As grantReward is still false, a
  // true answer could come only from the stray reward kept from before.
  Frames(2);
  EXPECT_FALSE(Await(ad.ShowAsync()));
  EXPECT_EQ(completed, 0);
}

// Notes each call, and whether the show it follows has answered by then.
class SessionLog final : public platform::IAudioSession {
 public:
  void SetActive(bool active) override { calls.push_back(fmt::format("active {} {}", active, Answered())); }
  void SetCategoryToPlayback() override { calls.push_back(fmt::format("playback {}", Answered())); }
  // Evaluated at the moment of each call, so the logged word tells whether the code awaiting the
  // show could already have gone on.
  std::string Answered() const { return show && show->IsDone() ? "answered" : "waiting"; }

  std::vector<std::string> calls;
  // Borrowed from the test, not owned. While it is null, calls are logged as waiting.
  const Task<bool>* show = nullptr;
};

// Both kinds of full-screen ad must make the session active and then set it to playback, in that
// order and while the show is still unanswered. Code that goes on after the show can then play
// sound at once.
TEST_F(Ads, AClosedFullScreenAdGivesTheSoundBackBeforeItAnswers) {
  const auto session = std::make_shared<SessionLog>();
  Provide<platform::IAudioSession>(session);
  // With an interval of 0 the interstitial may show twice in a row, as the loop needs.
  MediationInterstitialAd interstitial("unit", 0);
  MediationRewardAd rewarded("unit");
  for (IAd* ad : std::initializer_list<IAd*>{&interstitial, &rewarded}) {
    SCOPED_TRACE(ad == &interstitial ? "interstitial" : "rewarded");
    session->calls.clear();
    Conditions().failDisplays = false;
    Load(*ad);
    const Task<bool> show = ad->ShowAsync();
    // Set once the task exists and before it is awaited, since the ad closes during the wait and
    // the calls to be judged come then.
    session->show = &show;
    EXPECT_TRUE(Await(show));
    EXPECT_THAT(session->calls, ElementsAre("active true waiting", "playback waiting"));

    session->calls.clear();
    Conditions().failDisplays = true;
    // Loads the next ad first, so that the false below stems from the failed display. An ad that
    // never showed took no sound, and the session gets no call.
    Frames(2);
    EXPECT_FALSE(Await(ad->ShowAsync()));
    EXPECT_THAT(session->calls, SizeIs(0));
  }
}

// Notes the whole seconds between failures. The first comes at about 0, then the waits double from
// 1 to 64 and stay there. The waits up to the ninth failure add up to 1+2+4+8+16+32+64+64 = 191,
// and the next would come at 255, so 195 seconds see exactly nine.
TEST_F(Ads, FailedLoadsBackOffUntilOneSucceeds) {
  std::vector<int> gaps;
  double last = 0;
  const Subscription failures = Shared<HouseAds>().Events(AdFormat::Rewarded).loadFailed.Subscribe([&] {
    // The exchange hands back the time of the previous failure and stores the present one in the
    // same step; the cast drops the fraction that frames add to each wait.
    gaps.push_back(static_cast<int>(Time::Seconds() - std::exchange(last, Time::Seconds())));
  });
  Conditions().failLoads = true;
  MediationRewardAd ad("unit");
  Load(ad);
  Wait(195);
  EXPECT_THAT(gaps, ElementsAre(0, 1, 2, 4, 8, 16, 32, 64, 64));

  Conditions().failLoads = false;
  // The last failure was at about 191, so the next try is due at about 255, some 60 seconds from
  // now; 70 leave room for it.
  RunUntil([&] { return ad.IsReady(); }, 70);
  Conditions().failLoads = true;
  // Showing uses up the loaded ad and the load after it fails. A gap of 1 for the retry that
  // follows proves that the success had set the wait back from 64.
  Await(ad.ShowAsync());
  Wait(1.5);
  EXPECT_EQ(gaps.back(), 1);
}

// Only identifiers of the form that devices report are kept; each other is named in a warning, and a later list
// takes the place of the earlier one.
TEST_F(Ads, TestDevicesAreKeptOnlyInTheAdvertisingIdentifiersForm) {
  const struct {
    const char* id;
    bool kept;
  } kIds[] = {
      {"3f2b8c1e-7a4d-4e59-9b06-c2d8e1f4a7b3", true},   {"3F2B8C1E-7A4D-4E59-9B06-C2D8E1F4A7B3", true},
      {"3f2b8c1e-7a4d-4e59-9b06-c2d8e1f4a7b", false},    // 35 characters
      {"3f2b8c1e-7a4d-4e59-9b06-c2d8e1f4a7b3a", false},  // 37
      {"3f2b8c1e7-a4d-4e59-9b06-c2d8e1f4a7b3", false},   // a hyphen out of place
      {"3f2b8c1e-7a4d-4e59-9b06-c2d8e1f4a7bg", false},   // not hexadecimal
      {" 3f2b8c1e-7a4d-4e59-9b06-c2d8e1f4a7b", false},  {"3f2b8c1e+7a4d+4e59+9b06+c2d8e1f4a7b3", false},
      {"------------------------------------", false},  {"", false},
  };
  std::vector<std::string> ids;
  std::vector<std::string> kept;
  std::vector<testing::Matcher<std::string>> warnings;
  // Builds the list to send and both expectations from one table. A kept identifier must come back
  // as it was typed, in upper case too, and each refused one adds a warning in the order of the
  // list.
  for (const auto& [id, keep] : kIds) {
    ids.push_back(id);
    if (keep) kept.push_back(id);
    if (!keep) warnings.push_back(HasSubstr(fmt::format("test device \"{}\" is not an advertising identifier", id)));
  }
  HouseAds& house = Shared<HouseAds>();
  house.SetTestDevices(ids);
  // The debugger's report is where the kept list can be read, as one line of the log.
  house.ShowMediationDebugger();
  EXPECT_THAT(TakeLog(LogLevel::Warning), testing::ElementsAreArray(warnings));
  EXPECT_THAT(TakeLog(LogLevel::Info), Contains(fmt::format("House ads: test devices {}", fmt::join(kept, ", "))));

  house.SetTestDevices({});
  house.ShowMediationDebugger();
  EXPECT_THAT(TakeLog(LogLevel::Info), Contains("House ads: test devices none"));
}

// With verbose logging on, each step of each ad is one line with its format and unit; off, the ads log nothing.
TEST_F(Ads, VerboseLoggingTellsEachStepOfEachAd) {
  // Plays one fixed script of loads, shows and failures and returns what it logged. Taking the log
  // also empties it, so the second run sees none of the first run's lines.
  const auto play = [&](bool verbose) {
    HouseAds& house = Shared<HouseAds>();
    house.SetVerboseLogging(verbose);
    // Replaces the conditions as a whole, since the first run ends with failLoads set and the
    // second needs its loads to succeed.
    Conditions() = {.revenue = 0.5};
    MediationInterstitialAd interstitial("inter-unit", 0);
    MediationRewardAd rewarded("reward-unit");
    MediationBannerAd banner("banner-unit", BannerPosition::BottomCenter);
    Load(interstitial);
    Load(rewarded);
    Load(banner);
    Await(interstitial.ShowAsync());
    Frames(2);
    Await(rewarded.ShowAsync());
    Frames(2);
    Conditions().failDisplays = true;
    Await(interstitial.ShowAsync());
    Conditions().failDisplays = false;
    // Set before the two frames in which the interstitial loads again after its failed display, so
    // that this load fails. The rewarded ad was loaded earlier and stays ready, hence the report
    // of false and true.
    Conditions().failLoads = true;
    Frames(2);
    Await(banner.ShowAsync());
    banner.Hide();
    // Its three lines are logged with verbose logging off as well, which is why they alone are
    // expected from the second run.
    house.ShowMediationDebugger();
    interstitial.Destroy();
    banner.Destroy();
    return TakeLog(LogLevel::Info);
  };
  EXPECT_THAT(
      play(true),
      ElementsAre("House ads: loading interstitial inter-unit", "House ads: interstitial inter-unit ready",
                  "House ads: loading rewarded ad reward-unit", "House ads: rewarded ad reward-unit ready",
                  "House ads: showing interstitial inter-unit", "House ads: interstitial inter-unit paid 0.5 dollars",
                  "House ads: interstitial inter-unit closed", "House ads: loading interstitial inter-unit",
                  "House ads: interstitial inter-unit ready", "House ads: showing rewarded ad reward-unit",
                  "House ads: rewarded ad reward-unit paid 0.5 dollars", "House ads: rewarded ad reward-unit rewarded",
                  "House ads: rewarded ad reward-unit closed", "House ads: loading rewarded ad reward-unit",
                  "House ads: rewarded ad reward-unit ready", "House ads: interstitial inter-unit failed to display",
                  "House ads: loading interstitial inter-unit", "House ads: interstitial inter-unit failed to load",
                  "House ads: showing banner banner-unit", "House ads: banner banner-unit paid 0.5 dollars",
                  "House ads: banner banner-unit closed", "House ads: interstitial ready false, rewarded ready true",
                  "House ads: test devices none", "House ads: verbose logging on"));
  EXPECT_THAT(play(false), ElementsAre("House ads: interstitial ready false, rewarded ready true",
                                       "House ads: test devices none", "House ads: verbose logging off"));
}

// The registry makes and loads an interstitial of its own before anything starts the mediation; a developer's run
// logs that first load too, and a release's logs nothing.
TEST_F(Ads, ADevelopersRunLogsTheFirstLoadOfAnAdMadeBeforeTheMediationStarts) {
  // Sets both the developer flag and verbose logging for each run, because the shared objects
  // outlive it and the release run comes second.
  const auto firstLoads = [&](bool dev) {
    Shared<LaunchOptions>().dev = dev;
    Shared<HouseAds>().SetVerboseLogging(false);
    const Ref<Object> sdk = Build("<MediationAdSdk interstitialAdUnitId='inter' rewardedAdUnitId='reward'/>");
    const std::shared_ptr<IInterstitialAd> interstitial = sdk->Get<MediationAdSdk>()->CreateInterstitialAd();
    const std::shared_ptr<IRewardAd> rewarded = sdk->Get<MediationAdSdk>()->CreateRewardAd();
    Load(*interstitial);
    Load(*rewarded);
    std::vector<std::string> lines = TakeLog(LogLevel::Info);
    sdk->DestroyNow();
    return lines;
  };
  // Other lines may appear in a developer's run, so only these two are required; the release run
  // must log none whatever.
  EXPECT_THAT(firstLoads(true), testing::IsSupersetOf({"House ads: loading interstitial inter",
                                                       "House ads: loading rewarded ad reward"}));
  EXPECT_THAT(firstLoads(false), testing::IsEmpty());
}

TEST_F(Ads, TheBannerStepsAsideFromAControl) {
  const auto screen = Build(R"(<Canvas><Image name="Play" anchor="bottom" pos="0 200"><Button/></Image></Canvas>)");
  MediationBannerAd banner("unit", BannerPosition::BottomCenter);
  // Before its load a banner refuses to show.
  EXPECT_FALSE(Await(banner.ShowAsync()));
  Load(banner);
  EXPECT_TRUE(Await(banner.ShowAsync()));
  const auto visibility = ShownAd()->slot->Get<CanvasGroup>();
  // The y axis grows upwards from the bottom edge, so a top edge equal to the banner's own height
  // means that it rests on the bottom of the screen.
  EXPECT_NEAR(ScreenRect(*ShownAd()->slot).Max().y, banner.Height(), 0.1);
  EXPECT_EQ(visibility->Alpha(), 1);

  // Moving the control down from 200 to 100 brings it into the banner's way. The banner fades to
  // nothing within 0.3 seconds but stays in the world until it is destroyed.
  screen->Find("Play")->SetAnchoredPosition({0, 100});
  Wait(0.3);
  EXPECT_EQ(visibility->Alpha(), 0);
  banner.Destroy();
  EXPECT_FALSE(ShownAd());
  EXPECT_FALSE(Await(banner.ShowAsync()));
  EXPECT_FALSE(ShownAd());
}

// On a screen of another shape than the reference's, as a phone's, each anchor and a corner still place the banner
// against the screen's own edges.
TEST_F(Ads, TheBannerKeepsToTheScreensEdgesWhateverItsShape) {
  // The screen's shape outlasts the test, so it is put back however the test ends.
  const Finally referenceAgain([] { SetScreenShape(kScreenWidth, kScreenHeight); });
  SetScreenShape(1080, 2340);
  MediationBannerAd banner("unit", BannerPosition::TopCenter);
  Load(banner);
  Await(banner.ShowAsync());
  // The first shape comes again at the end, so the banner must also find its way back from the
  // others.
  for (const Vec2& window : {Vec2(1080, 2340), kScreenSize, Vec2(1440, 1920), Vec2(1080, 2340)}) {
    SCOPED_TRACE(fmt::format("{}x{}", window.x, window.y));
    SetScreenShape(window.x, window.y);
    Frames();
    const Rect screen = ScreenRect(ShownAd()->GetObject());
    // Measures the slot anew at each call, since each change of position moves it.
    const auto area = [&] { return ScreenRect(*ShownAd()->slot); };
    // At the top since the banner first showed, or since before the screen took this shape.
    EXPECT_NEAR(area().Max().y, screen.Max().y, 0.1);
    EXPECT_NEAR(area().Center().x, screen.Center().x, 0.1);
    banner.UpdatePosition(BannerPosition::Centered);
    EXPECT_NEAR(area().Center().y, screen.Center().y, 0.1);
    banner.UpdatePosition(BannerPosition::BottomRight);
    EXPECT_NEAR(area().min.y, screen.min.y, 0.1);
    EXPECT_NEAR(area().Max().x, screen.Max().x, 0.1);
    // The pair 0, 0 stands for the top left corner: the banner touches the upper and the left
    // edge.
    banner.UpdatePosition(0, 0);
    EXPECT_NEAR(area().Max().y, screen.Max().y, 0.1);
    EXPECT_NEAR(area().min.x, screen.min.x, 0.1);
    // Returns to the top before the next shape, so that the first checks of the next round see the
    // new shape move the banner without a new call for a position.
    banner.UpdatePosition(BannerPosition::TopCenter);
  }
}

// Giving the place holder its Glimmad shows nothing yet; the ad appears after Glimmad is
// initialised and the place is shown. Destroying the place holder takes the ad away with it.
TEST_F(Ads, ANativeAdLiesOnItsPlaceHolderUntilThatGoes) {
  const auto screen = Build(R"(<Canvas><Glimmad/>
    <NativeAdPlaceHolder name="Place" anchor="bottom" pos="0 10" size="1000 300"/></Canvas>)");
  const auto place = screen->GetInChildren<NativeAdPlaceHolder>();
  place->Init(screen->Get<Glimmad>());
  EXPECT_FALSE(ShownAd());

  screen->Get<Glimmad>()->Init();
  place->Show();
  // A box 1000 wide in the middle of a width of 1080 leaves 40 on each side, and the 10 is the
  // place's height above the bottom.
  EXPECT_EQ(ShownAd()->slot->OffsetMin(), Vec2(40, 10));
  EXPECT_EQ(ShownAd()->slot->Size(), Vec2(1000, 300));
  place->GetObject().DestroyNow();
  EXPECT_FALSE(ShownAd());
}

// Revenue of a single show is in dollars and is recorded per thousand: 0.0025 becomes 2.5. The
// callback's text already holds that figure before the @ and the ad's id after it, so 1.8 stays
// 1.8. Text without an @, or with a number that is not finite or not readable, records nothing.
TEST_F(Ads, RevenueReachesTheLocalLog) {
  const auto analytics = Build("<AnalyticsManager/>")->Get<AnalyticsManager>();
  Conditions().revenue = 0.0025;
  MediationInterstitialAd ad("unit", 0);
  Load(ad);
  Await(ad.ShowAsync());
  for (const char* message : {"1.8@unitA", "1.8", "abc@unitA", "nan@unitA", "inf@unitA", ""})
    analytics->OnNativeAdRevenueCallback(message);

  std::vector<std::string> impressions;
  for (auto event : Shared<platform::EventLog>().Events()) {
    auto& said = event.properties;
    impressions.push_back(said["adType"] + " " + said["adId"] + " " + said["eCPM"]);
  }
  EXPECT_THAT(impressions, ElementsAre("3 unit 2.5", "8 unitA 1.8"));
  // The refused messages together leave one error in the log, not one each.
  EXPECT_EQ(TakeLog(LogLevel::Error).size(), 1);
  EXPECT_THAT(*Shared<DataFolder>().Read(platform::EventLog::kFile), testing::HasSubstr("unitA"));
}

TEST_F(Ads, AnalyticsSayTheyAreWrittenOnlyOnceTheyAre) {
  const auto analytics = Build("<AnalyticsManager/>")->Get<AnalyticsManager>();
  const std::filesystem::path file = DataPath() / platform::EventLog::kFile;
  // A directory with something in it stands where the file belongs, so writing has to fail. This
  // must log one error and no word of success.
  std::filesystem::create_directories(file / "inner");
  analytics->ReportNow();
  Frames(2);
  EXPECT_THAT(TakeLog(LogLevel::Info), Not(Contains("Analytics events written")));
  EXPECT_THAT(TakeLog(LogLevel::Error), SizeIs(1));
  // With the way clear, the next report succeeds, which shows that the failure did not stop later
  // ones.
  std::filesystem::remove_all(file);
  analytics->ReportNow();
  Frames(2);
  EXPECT_THAT(TakeLog(LogLevel::Info), Contains("Analytics events written"));
}

TEST_F(Ads, AnImpressionCarriesTheScenesKeyOnceAnalyticsStartAndNeitherTheFileNorTheLogHoldsIt) {
  const auto analytics =
      Build(R"(<AnalyticsManager appAndroidKey="key-a" appIOSKey="key-i"/>)")->Get<AnalyticsManager>();
  const platform::Analytics& sdk = Shared<platform::Analytics>();
  // Reported before the start on purpose: the impression is still recorded and later found in the
  // file, though it carries no key.
  analytics->OnNativeAdRevenueCallback("1.8@unitA");
  EXPECT_EQ(sdk.LastImpression()->adAppId, "") << "no key is in use before the start";
  analytics->InitSDK();
  Conditions().revenue = 0.0025;
  MediationInterstitialAd ad("unit", 0);
  Load(ad);
  Await(ad.ShowAsync());

  const platform::AdImpression& impression = *sdk.LastImpression();
  // The scene gives a key for each platform, and the one for Android is taken here.
  EXPECT_EQ(impression.adAppId, "key-a");
  EXPECT_EQ(impression.adId, "unit");
  EXPECT_EQ(impression.adType, 3);
  EXPECT_EQ(impression.eCPM, 2.5);
  EXPECT_EQ(impression.currency, "USD");
  EXPECT_TRUE(impression.rendered);
  // Gives the events time to reach the file before it is read.
  Frames(2);
  const std::string file = *Shared<DataFolder>().Read(platform::EventLog::kFile);
  EXPECT_THAT(file, HasSubstr("analytics_start"));
  EXPECT_THAT(file, HasSubstr("unitA"));
  // The part common to both keys is searched for, so neither of them may turn up, here or at any
  // of the log's levels below.
  EXPECT_THAT(file, Not(HasSubstr("key-")));
  for (const LogLevel level : {LogLevel::Debug, LogLevel::Info, LogLevel::Warning, LogLevel::Error}) {
    EXPECT_THAT(TakeLog(level), Not(Contains(HasSubstr("key-"))));
  }
}

TEST_F(Ads, AnalyticsStartWithTheScenesFlagsAndLogWhatTheyAnswer) {
  // One scene's markup with the attribution result to simulate and the settings and log lines
  // expected from it. The second scene leaves out the flags and so fixes the defaults: no debug
  // mode, no remote config and a wait of 120.
  struct Case {
    const char* manager;
    int attributionError;
    bool debug;
    int wait;
    bool remoteConfig;
    std::vector<std::string> info;
    std::vector<std::string> errors;
  };
  const std::string started = "Analytics started, distinct id " + Shared<Device>().UniqueId();
  const Case cases[] = {
      {R"(<AnalyticsManager appAndroidKey="key-a" debugMode="true" useRcConfig="true"
                            attAuthorizationWaitingInterval="30"/>)",
       0,
       true,
       30,
       true,
       {"Analytics debug mode is on", started, "Attribution: {\"status\": \"organic\"}"},
       {}},
      {R"(<AnalyticsManager appAndroidKey="key-b"/>)",
       7,
       false,
       120,
       false,
       {started},
       {"Attribution failed with the code 7"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.manager);
    platform::Analytics& sdk = Shared<platform::Analytics>();
    sdk.conditions.attributionError = test.attributionError;
    Build(test.manager)->Get<AnalyticsManager>()->InitSDK();
    // Debug mode is on in the first scene alone, so it also tells which key to expect.
    const std::string key = test.debug ? "key-a" : "key-b";
    EXPECT_EQ(sdk.PreInitKey(), key);
    EXPECT_EQ(sdk.AppKey(), key);
    EXPECT_EQ(sdk.Config().debugModel, test.debug);
    EXPECT_TRUE(sdk.Config().logging);
    EXPECT_EQ(sdk.Config().privacy, platform::AnalyticsPrivacy{});
    EXPECT_EQ(sdk.Config().authorizationWaitSeconds, test.wait);
    EXPECT_EQ(sdk.RemoteConfig().has_value(), test.remoteConfig);
    if (sdk.RemoteConfig()) {
      EXPECT_TRUE(sdk.RemoteConfig()->enabled);
      EXPECT_EQ(sdk.RemoteConfig()->merge, platform::RemoteConfigMerge::Default);
      EXPECT_THAT(sdk.RemoteConfig()->customProperties, testing::IsEmpty());
    }
    // The lists are compared whole and in order, so an extra line fails the test. Code 0 logs the
    // attribution's answer, and 7 logs an error in its place.
    EXPECT_EQ(TakeLog(LogLevel::Info), test.info);
    EXPECT_EQ(TakeLog(LogLevel::Error), test.errors);
  }
}

TEST_F(Ads, AttributionConnectsUnderTheScenesKeyAtStartAndOnEveryReturn) {
  const auto manager = Build(R"(<AttributionManager androidAppKey="key-a" iosAppKey="key-i"/>)");
  // Counts the connects in the event log, from the start of the test on.
  const auto connects = [] {
    return std::ranges::count(Shared<platform::EventLog>().Events(), "attribution_connect",
                              &platform::EventLog::Event::name);
  };
  const platform::Attribution& attribution = platform::Attribution::Instance("key-a");
  manager->Get<AttributionManager>()->Init();
  EXPECT_TRUE(attribution.IsOptedIn());
  EXPECT_EQ(connects(), 0) << "the store and the connect wait a frame";
  Frames();
  EXPECT_EQ(attribution.Store(), platform::AppStore::Platform);
  EXPECT_EQ(connects(), 1);

  // Going to the background connects nothing; only the return adds a connect, from 1 to 2.
  GetHost().SetPaused(true);
  Frames(2);
  EXPECT_EQ(connects(), 1);
  GetHost().SetPaused(false);
  Frames(2);
  EXPECT_EQ(connects(), 2);
  // Instances are told apart by key, and the other platform's is left untouched.
  EXPECT_FALSE(platform::Attribution::Instance("key-i").IsOptedIn());
}

}  // namespace
}  // namespace zembrel::services

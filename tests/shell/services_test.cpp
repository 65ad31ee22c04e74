/*
 * Runs the shell's services against a live test engine: service lookup, ads, panel templates,
 * random names, picture readers and the Arabic text fixer. A test builds a small scene from markup
 * or a template, or calls a reader directly, and then checks return values, the scene or the
 * captured log. Await, Frames and Wait drive the engine forward, so work spread over frames or
 * seconds finishes inside the test. The ad tests share an order: provide the config, build the
 * manager, call Init, then request ads. Settings reached through Shared, such as the house ads'
 * conditions or the launch options, steer the services from outside.
 */
#include "engine/canvas/camera.h"
#include "engine/canvas/text.h"
#include "engine/core/shared.h"
#include "engine/host/files.h"
#include "engine/host/launch_options.h"
#include "engine/scene/templates.h"
#include "platform/ads/house_ad_view.h"
#include "platform/ads/house_ads.h"
#include "services/roads/start_scene.h"
#include "shell/ads/ad_manager.h"
#include "shell/art/map_reader_manager.h"
#include "shell/art/pixel_texture_manager.h"
#include "shell/panel_factories.h"
#include "shell/random_name.h"
#include "shell/save/game_config_dao.h"
#include "support/engine/engine_test.h"
#include "ui/ui_panel.h"

namespace zembrel::shell {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using Shell = test::EngineTest;

TEST_F(Shell, TheRegistryFindsAServiceByItsExactTypeForAsLongAsItLives) {
  const auto ads = Build("<MediationAdSdk/>");
  Provide(ads->Get<services::IAdFactory>());
  EXPECT_EQ(FindShared<services::IAdFactory>(), ads->GetPtr<services::IAdFactory>());
  // No frame runs between this and the next lookup, so the service must leave the registry during
  // the destruction itself.
  ads->DestroyNow();
  EXPECT_FALSE(FindShared<services::IAdFactory>());
  EXPECT_EQ(FindShared<AdManager>(), nullptr);
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::IsEmpty());  // an optional lookup is silent
  try {
    // Unlike the optional lookup above, this one throws, and the message must carry the full type
    // name. The failure on the next line is reached only if nothing was thrown.
    Provided<AdManager>();
    ADD_FAILURE() << "a required lookup of a missing service went through";
  } catch (const InvalidOperation& error) {
    EXPECT_THAT(error.what(), HasSubstr("zembrel::shell::AdManager"));
  }
}

TEST_F(Shell, InterstitialsShowOnTheFirstRequestAndThenOnEveryNth) {
  Provide(GameConfigDao::Load(""));
  const auto ads = Build("<Object><MediationAdSdk/><AdManager mediationAdSdk='.'/></Object>")->Get<AdManager>();
  ads->Init();
  // Fixes the interval at 3 whatever the loaded config holds: requests 1 and 4 show, while 2, 3
  // and 5 are held back.
  Provided<GameConfigDao>().interADInterval = 3;
  const auto request = [&](int count, bool ignoreInterval = false) {
    std::string shown;
    for (int i = 0; i < count; ++i) {
      Frames(2);
      shown += Await(ads->ShowInterstitialAd(ignoreInterval)) ? '#' : '.';
    }
    return shown;
  };
  EXPECT_EQ(request(5), "#..#.");
  EXPECT_EQ(request(1, true), "#");
  Shared<platform::HouseAds>().conditions.ready = false;
  EXPECT_EQ(request(2), "..");
  Shared<platform::HouseAds>().conditions.ready = true;
  // The result fits an interval restarted by the forced show, with the two unready requests not
  // counted. Had they counted, the first of these three would already have been due.
  EXPECT_EQ(request(3), "..#");
  EXPECT_TRUE(Await(ads->ShowRewardAd())) << "no interval holds a rewarded ad back";
}

// The shipped settings name the team's test phone, which every start registers. A release's start logs no step of an
// ad; a developer's (`--dev`, or a start scene with `useDebug`) logs each one and opens the debugger, which lists the
// phone.
TEST_F(Shell, TheShippedAdSettingsRegisterTheTestPhoneAndLogAdsOnlyInADevelopersRun) {
  constexpr const char* kTestPhone = "House ads: test devices 3f2b8c1e-7a4d-4e59-9b06-c2d8e1f4a7b3";
  Provide(GameConfigDao::Load(""));
  const auto start = [&](bool useDebug, bool dev) {
    // Both switches are set before the services are created, and the services are destroyed before
    // returning, so each start begins with its own manager under its own settings.
    Shared<roads::StartScene>().useDebug = useDebug;
    Shared<LaunchOptions>().dev = dev;
    const Ref<Object> services = Instantiate("GameServices");
    const Ref<AdManager> ads = services->GetInChildren<AdManager>();
    ads->Init();
    Frames(2);
    // Ignoring the interval makes the ad show in every start, so a missing log line can't be put
    // down to an ad that was held back.
    EXPECT_TRUE(Await(ads->ShowInterstitialAd(true)));
    std::vector<std::string> lines = TakeLog(LogLevel::Info);
    services->DestroyNow();
    return lines;
  };
  const auto adLines = testing::Contains("House ads: showing interstitial house-interstitial");
  const std::vector<std::string> release = start(false, false);
  EXPECT_THAT(release, testing::Not(adLines));
  EXPECT_THAT(release, testing::Not(testing::Contains(testing::StartsWith("House ads: test devices"))));
  // The release's start logged no test devices, so opening the debugger by hand is what reveals
  // that the phone was registered all the same.
  Shared<platform::HouseAds>().ShowMediationDebugger();
  EXPECT_THAT(TakeLog(LogLevel::Info), testing::IsSupersetOf({kTestPhone, "House ads: verbose logging off"}));

  // Each pair turns on just one switch, which proves that either is enough alone.
  for (const auto& [useDebug, dev] : {std::pair(true, false), std::pair(false, true)}) {
    const std::vector<std::string> developer = start(useDebug, dev);
    EXPECT_THAT(developer, adLines) << useDebug << dev;
    EXPECT_THAT(developer, testing::IsSupersetOf({kTestPhone, "House ads: verbose logging on"})) << useDebug << dev;
  }
  EXPECT_THAT(TakeLog(LogLevel::Warning), testing::IsEmpty());
}

// The callers give a place on a phone's keypad; anything else centres the banner. One that shows is only moved.
TEST_F(Shell, TheBannerGoesWhereTheKeypadSaysAndShowsOnlyOnce) {
  Provide(GameConfigDao::Load(""));
  const auto ads = Build("<Object><MediationAdSdk/><AdManager mediationAdSdk='.'/></Object>")->Get<AdManager>();
  ads->Init();
  Frames(2);
  ASSERT_TRUE(ads->CanShowBannerAd());
  // Narrower than the screen, so that its place across shows.
  Shared<platform::HouseAds>().SetBannerWidth("", 300);
  // Looked up afresh on every call, since hiding and showing can change which view exists, if any.
  const auto shown = [] { return World::Current().FindComponent<platform::HouseAdView>(); };
  // Where the banner lies across and up the screen: 0 at the left or bottom, 1 in the middle, 2 at the right or top.
  const auto place = [&] {
    const Rect screen = ScreenRect(shown()->GetObject());
    const Rect area = ScreenRect(*shown()->slot);
    // Compares one axis of the banner with the same axis of the screen. Edges are tried first, so
    // a banner as wide as the screen would always give 0. The middle compares sums of edges, which
    // doubles an offset of the centre, hence the doubled tolerance: on a screen from 0 to 1000, a
    // banner from 350 to 650 sums to 1000 and gives 1. The -1 matches no row of the table.
    const auto side = [](float least, float most, float from, float to) {
      if (std::abs(from - least) < 0.1f) return 0;
      if (std::abs(to - most) < 0.1f) return 2;
      return std::abs((from + to) - (least + most)) < 0.2f ? 1 : -1;
    };
    return std::pair(side(screen.min.x, screen.Max().x, area.min.x, area.Max().x),
                     side(screen.min.y, screen.Max().y, area.min.y, area.Max().y));
  };
  // For 1 to 9 the place is (pos - 1) % 3 across and 2 - (pos - 1) / 3 up: 6 gives 2 and 1, the
  // right edge at middle height. The last three rows lie just outside the keypad or well off it
  // and fall back to the centre.
  const struct {
    int pos;
    std::pair<int, int> place;
  } kPlaces[] = {{1, {0, 2}}, {2, {1, 2}}, {3, {2, 2}}, {4, {0, 1}}, {5, {1, 1}},  {6, {2, 1}},
                 {7, {0, 0}}, {8, {1, 0}}, {9, {2, 0}}, {0, {1, 1}}, {10, {1, 1}}, {-1, {1, 1}}};
  for (const auto& [pos, expected] : kPlaces) {
    Await(ads->ShowBannerAd(pos));
    ASSERT_TRUE(shown()) << pos;
    EXPECT_EQ(place(), expected) << pos;
  }

  // Hidden by other means, the banner still counts as showing: a later call only moves it.
  Shared<platform::HouseAds>().HideBanner("");
  Await(ads->ShowBannerAd(kBannerBottomCenter));
  EXPECT_FALSE(shown());
  // Hiding through the manager ends its count of the banner as showing, so the next call brings it
  // up again.
  ads->HideBannerAd();
  Await(ads->ShowBannerAd(kBannerBottomCenter));
  ASSERT_TRUE(shown());
  EXPECT_EQ(place(), std::pair(1, 0));
}

TEST_F(Shell, AFactoryMakesOnlyItsOwnPanelsAndDestroysThemLate) {
  Shared<Templates>().AddText("Tiles_Menu", "<UIPanel/>");
  Shared<Templates>().AddText("Tiles_Picture", "<Object/>");
  const auto factory = Build("<TemplatePanelFactory prefix='Tiles_'/>")->Get<TemplatePanelFactory>();
  // This template exists under the prefix but holds no panel; the next name has no template added
  // under the prefix. Both come back empty.
  EXPECT_FALSE(Await(factory->CreatePanelAsync("Picture")));
  EXPECT_FALSE(Await(factory->CreatePanelAsync("LanguagePanel")));

  const auto panel = Await(factory->CreatePanelAsync("Menu"));
  EXPECT_EQ(panel->GetObject().Name(), "Menu");
  factory->RecyclePanel(panel);
  // The two waits bracket the delay: at 1.9 seconds the recycled panel is inactive but still
  // there, and at 2.1 it is gone.
  Wait(1.9);
  EXPECT_FALSE(panel->GetObject().IsActive());
  Wait(0.2);
  EXPECT_FALSE(panel);
}

TEST_F(Shell, RandomNamesHaveTheAskedShape) {
  RandomName::Init(R"({"boys": ["Tom"], "girls": ["Mina"], "last": ["Oak"]})");
  RandomName names;
  EXPECT_EQ(names.Generate(Sex::Female), "Mina Oak");
  // With one name in each list the draws are certain. The number asks for middle names, drawn here
  // from the boys' list too; the flag in the next call shortens them to initials.
  EXPECT_EQ(names.Generate(Sex::Male, 1), "Tom Tom Oak");
  EXPECT_THAT(names.Generate(Sex::Male, 2, true), testing::MatchesRegex(R"(Tom [A-Z]\. [A-Z]\. Oak)"));
}

// The driver passes its --seed on, so that players driven with seeds of their own are told apart, and a run repeats.
TEST_F(Shell, ARunsSeedChoosesItsRandomNames) {
  RandomName::Init(R"({"boys": [], "girls": ["Ada", "Bea", "Cleo", "Dora", "Eva", "Fay"], "last": ["Oak"]})");
  const auto namesWith = [](std::int64_t seed) {
    Shared<LaunchOptions>().seed = seed;
    // A new generator is made after the seed is set, so no earlier draws carry over. With a single
    // last name, only the first names can tell two seeds apart.
    return RandomName().RandomNames(4, 0, Sex::Female);
  };
  const std::vector<std::string> first = namesWith(2);
  EXPECT_EQ(namesWith(2), first);
  EXPECT_NE(namesWith(3), first);
}

TEST_F(Shell, PicturesBecomeTilesByColourFrequencyAndBoardsByColumn) {
  const os::TempFolder tiles;
  ReplaceFile(tiles.Path() / "sprites.json", R"({"pages": [{"file": "page.png", "width": 1, "height": 1}], "sprites": {
    "#0a0000": {"page": 0, "rect": [0, 0, 1, 1], "ppu": 1},
    "#0b0000": {"page": 0, "rect": [0, 0, 1, 1], "ppu": 1},
    "#0c0000": {"page": 0, "rect": [0, 0, 1, 1], "ppu": 1}}})");
  Shared<Assets>().Mount(tiles.Path());
  const Rgba8 a{10, 0, 0, 255}, b{11, 0, 0, 1}, c{12, 0, 0, 255}, none{1, 2, 3, 0};
  Bitmap picture(4, 2);
  // Rows run from the top, so the first pixel is at (0, 1). Alpha 1 still counts as a pixel; alpha
  // 0 is left out, leaving six of eight.
  picture.pixels = {b, none, a, a, /* bottom row */ c, b, a, none};
  std::vector<Vec2Int> positions;
  for (const PixelTile& tile : PixelTextureManager::AnalyzePixelColors(picture).tiles)
    positions.push_back(tile.position);
  // The commonest colour comes first: three of a, two of b, one of c. Within a colour the bottom
  // row leads, as b shows with (1, 0) before (0, 1).
  EXPECT_EQ(positions, (std::vector<Vec2Int>{{2, 0}, {2, 1}, {3, 1}, {1, 0}, {0, 1}, {0, 0}}));

  const auto board = MapReaderManager::ReadRandomTexture2D(picture).board;
  ASSERT_EQ(board.size(), 6);
  // The board goes up each column in turn, so (0, 1) follows (0, 0); going by rows would put (1,
  // 0) here. The colour is lower-case hex without '#' or alpha, 11 becoming 0b.
  EXPECT_EQ(board[1].pos, (puzzle::Cell{0, 1}));
  EXPECT_EQ(board[1].color, "0b0000");
}

TEST_F(Shell, TheArabicFixerJoinsAndTurnsItsLabelsOnce) {
  const auto labels = Build(R"(<Canvas><ArabicTextFixer textList="Arabic Latin"/>
    <Text name="Arabic" text="با"/><Text name="Latin" text="Level 12"/></Canvas>)");
  // Many frames pass so that a repeated fix would show: turning the label again would undo its
  // order.
  Frames(20);
  // Final alef comes before initial beh: the letters take their joined forms and are stored in
  // reverse, for drawing from left to right.
  EXPECT_EQ(labels->Find("Arabic")->Get<Text>()->GetText(), "\uFE8E\uFE91");
  EXPECT_EQ(labels->Find("Latin")->Get<Text>()->GetText(), "Level 12");
}

}  // namespace
}  // namespace zembrel::shell

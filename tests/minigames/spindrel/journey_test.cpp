// The tower-drop game played from the host's page of mini-games, through real taps and drags and real physics.
#include <sanitizer/allocator_interface.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <tuple>

#include "drive/tower.h"
#include "engine/assets/assets.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/mixer.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/image.h"
#include "engine/canvas/input.h"
#include "engine/canvas/slider.h"
#include "engine/canvas/text.h"
#include "engine/canvas/toggle.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "engine/core/unicode.h"
#include "engine/host/application.h"
#include "engine/host/data_folder.h"
#include "engine/host/launch_options.h"
#include "engine/host/stored_settings.h"
#include "engine/mesh/material.h"
#include "engine/mesh/mesh_renderer.h"
#include "engine/mesh/mesh_scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/text/font_library.h"
#include "engine/scene/templates.h"
#include "engine/view/camera.h"
#include "minigames/spindrel/audio_service.h"
#include "minigames/spindrel/ball.h"
#include "minigames/spindrel/color_theme.h"
#include "minigames/spindrel/floors.h"
#include "minigames/spindrel/game_mgr.h"
#include "minigames/spindrel/game_play.h"
#include "minigames/spindrel/mini_game_spindrel.h"
#include "minigames/spindrel/panels.h"
#include "minigames/spindrel/player_model.h"
#include "minigames/spindrel/rotators.h"
#include "minigames/spindrel/start_up.h"
#include "minigames/spindrel/visit_services.h"
#include "os/temp_folder.h"
#include "platform/ads/house_ads.h"
#include "platform/database.h"
#include "services/localization/localization.h"
#include "services/minigames/mini_game_manager.h"
#include "services/text/right_to_left.h"
#include "shell/ads/ad_manager.h"
#include "social/backend/progress.h"
#include "social/backend/values.h"
#include "support/engine/published_bundle.h"
#include "support/fake_progress.h"
#include "support/journey/census.h"
#include "support/journey/screens_test.h"

namespace zembrel::spindrel {
namespace {

using testing::Contains;
using testing::HasSubstr;

using drive::kBallAngle;
// The first level whose floors have danger sectors from the start.
constexpr int kDangerousLevel = 12;
// What the allocator may round differently from one visit to the next.
constexpr size_t kByteSlack = 256 << 10;

// The game from the host's page, for a signed-in player on the real engine, physics and service. The two levels are
// kept in memory (`progress`): a test here is about the game, not about what reaches the service.
class Spindrel : public test::ScreensTest {
 protected:
  // Launches as the host does, and puts the levels in memory in place of the service's once it has started. A restart
  // leaves them on the service.
  void Launch() {
    ScreensTest::Launch();
    if (progress) Provide<social::IProgress>(progress);
  }
  void Enter() {
    // With ZEMBREL_SHOTS, pictures in another language: SPINDREL_LOCALE=ar_EG.UTF-8.
    if (const char* locale = std::getenv("SPINDREL_LOCALE")) Shared<VirtualDesktop>().locale = locale;
    Launch();
    if (window.x > 0) Drive("window {} {}", window.x, window.y);
    Until("HomePanel");
    Await(The<services::MiniGameManager>()->Downloading());
    Tap("MenuBar/3");
    EnterFromPage();
  }
  // From the host's page of mini-games, where leaving the game returns to.
  void EnterFromPage() {
    RunUntil([&] {
      return IsVisible("MiniGames/spindrel/Info") &&
             TextOf("MiniGames/spindrel/Info") == services::Tr("gamesLevel", expectedLevel);
    });
    Tap("MiniGames/spindrel");
    Until("Spindrel_UIPanel");
    RunUntil([] { return PlayerModel::Instance()->DateLoaded(); });
    Frames(2);
  }
  void Leave() {
    Tap("Main/Back");
    RunUntil([&] { return IsVisible("MiniGames/spindrel"); });
    Wait(0.5);
  }

  Ref<MiniGame_Spindrel> Game() const { return The<MiniGame_Spindrel>(); }
  // The game play, whichever way the game was started.
  static Ref<Object> GamePlay() {
    if (const Ref<GameMgr> alone = World::Current().FindComponent<GameMgr>()) return alone->GamePlayObject();
    return World::Current().FindComponent<MiniGame_Spindrel>(Inactive::Include)->GamePlayObject();
  }
  std::shared_ptr<PlayerModel> Model() const { return PlayerModel::Instance(); }
  Ref<AbstractBaseGamePlay> Mode() const {
    for (const auto& mode : GamePlay()->GetAll<AbstractBaseGamePlay>()) {
      if (mode->IsEnabled()) return mode;
    }
    return nullptr;
  }

  // Turns the tower so that this angle of the next floor stands under the ball.
  void Aim(float floorAngle) {
    const Ref<Floor> top = Mode()->TopFloor();
    const float yaw = YawDegrees(top->GetObject().WorldRotationQuat());
    const Ref<Object> group = Mode()->FloorGroup();
    group->SetLocalRotation(group->LocalRotation() + Vec3(0, kBallAngle - floorAngle - yaw, 0));
  }
  // The middle of the widest gap of the floor, in its own turn.
  static std::optional<float> GapOf(const Floor& floor) { return drive::WidestGap(floor); }
  static std::optional<float> DangerOf(const Floor& floor) { return drive::StillDanger(floor); }
  // Lets the ball through the next floor.
  void FallThrough() {
    const int passed = Mode()->CrossFloorCnt();
    RunUntil([&] {
      if (const Ref<Floor> top = Mode()->TopFloor(); top && GapOf(*top)) Aim(*GapOf(*top));
      return Mode()->CrossFloorCnt() > passed;
    });
  }
  // Steers through every gap to the end of the level; gives the most score pop-ups seen at once on the way.
  int WinLevel() {
    int most = 0;
    RunUntil([&] {
      if (const Ref<Floor> top = Mode()->TopFloor(); top && Mode()->IsPlaying() && GapOf(*top)) Aim(*GapOf(*top));
      most = std::max(most, ScorePopups());
      return IsVisible("NextLevel");
    });
    return most;
  }
  // Bounces once on the floor below, then turns a danger sector under the ball.
  void LandOnDanger() {
    RunUntil([&] { return Mode()->ComboCnt() == 0 && Mode()->GetBall()->Body()->Velocity().y > 1; });
    while (!DangerOf(*Mode()->TopFloor())) {
      FallThrough();
      RunUntil([&] { return Mode()->ComboCnt() == 0 && Mode()->GetBall()->Body()->Velocity().y > 1; });
    }
    Aim(*DangerOf(*Mode()->TopFloor()));
  }
  // Enters a level with danger sectors and falls on one while an interstitial is ready, so that Revive is offered.
  void FallWithAnAdReady() {
    SetAdReady(true);
    Enter();
    Model()->curLevel.Set(kDangerousLevel);
    Tap("Level");
    LandOnDanger();
    RunUntil([&] { return IsVisible("Relive"); });
  }
  // The middle of a safe sector that stays where it is, for the ball to bounce on.
  static std::optional<float> SafeOf(const Floor& floor) {
    for (const auto& sector : floor.GetObject().GetAllInChildren<Sector>()) {
      const Object& object = sector->GetObject();
      if (object.Tag() == kSafeSectorTag && !object.Get<Rotator>()) return (sector->From() + sector->To()) / 2;
    }
    return std::nullopt;
  }
  static Ref<Camera> GameCamera() {
    for (const Ref<Camera>& each : GamePlay()->GetAllInChildren<Camera>()) {
      if (each->GetObject().Name() == "GameCamera") return each;
    }
    return nullptr;
  }
  // The square about the ball's disc on the screen.
  Rect BallOnScreen(const Camera& camera) const {
    const Object& ball = Mode()->GetBall()->GetObject();
    const float radius = ball.Get<SphereCollider>()->Radius();
    const Vec2 centre(camera.WorldToScreenPoint(ball.WorldPosition()));
    const Vec2 top(camera.WorldToScreenPoint(ball.WorldPosition() + Vec3(0, radius, 0)));
    const float onScreen = glm::length(top - centre);
    return {centre - onScreen, Vec2(2 * onScreen)};
  }
  // The floors' score pop-ups on the screen, and where they stand.
  static std::vector<std::pair<Ref<Text>, Rect>> PopupsOnScreen() {
    std::vector<std::pair<Ref<Text>, Rect>> popups;
    for (const Ref<Text>& text : GamePlay()->GetAllInChildren<Text>()) {
      const Ref<Object> parent = text->GetObject().Parent();
      if (parent && parent->Name() == "Scores") popups.emplace_back(text, ScreenRect(text->GetObject()));
    }
    return popups;
  }
  // The floors' score pop-ups still on the screen.
  int ScorePopups() const {
    return static_cast<int>(std::ranges::count_if(GamePlay()->GetAllInChildren<Text>(), [](const auto& text) {
      const Ref<Object> parent = text->GetObject().Parent();
      return parent && parent->Name() == "Scores";
    }));
  }
  // Puts this in the place of one of the downloaded bundle's files, its manifest listing it so, as a service that sent
  // it would have.
  static void ReplaceInBundle(const std::string& path, const std::string& content) {
    Shared<DataFolder>().Write("Bundles/spindrel/" + path, content);
    drive::Json manifest = drive::Json::parse(*Shared<DataFolder>().Read("Bundles/spindrel/manifest.json"));
    for (drive::Json& file : manifest["files"]) {
      if (file["path"] != path) continue;
      file["size"] = content.size();
      file["sha256"] = test::Sha256Hex(content);
    }
    Shared<DataFolder>().Write("Bundles/spindrel/manifest.json", manifest.dump());
  }
  // The level's progress bar, from 0 to 1.
  float Progress() const { return Find("Top/Progress")->Get<Slider>()->Value(); }
  static void SetAdReady(bool ready) { Shared<platform::HouseAds>().conditions.ready = ready; }
  // Counts the interstitials that have run, from now on.
  void CountInterstitials() {
    interstitials = 0;
    auto& ads = Provided<services::IInterstitialAd>();
    interstitialWatch = ads.OnClosed().Subscribe([this] { ++interstitials; });
  }
  // Runs the level until the ball stands on the destination, before the camera has settled.
  void ReachDestination() {
    RunUntil([&] {
      if (const Ref<Floor> top = Mode()->TopFloor(); top && Mode()->IsPlaying() && GapOf(*top)) Aim(*GapOf(*top));
      return !Mode()->IsPlaying();
    });
  }

  int interstitials = 0;
  Subscription interstitialWatch;

  int expectedLevel = 1;
  Vec2Int window{0};  // the reference shape unless set
  // Null where the levels are on the service.
  std::shared_ptr<test::FakeProgress> progress = std::make_shared<test::FakeProgress>();
};

// The levels on the service, for a test of what reaches it, of what it gives back and when.
class SpindrelServed : public Spindrel {
 protected:
  SpindrelServed() { progress = nullptr; }

  // A first visit with the link down, so that none of the values has been read before: the progress waits.
  void EnterFirstVisitOffline() {
    SetAdReady(false);
    Launch();
    Until("HomePanel");
    Await(The<services::MiniGameManager>()->Downloading());
    Tap("MenuBar/3");
    Drive("net down");
    Tap("MiniGames/spindrel");
    Until("Spindrel_UIPanel");
    Wait(1);
  }
};

struct TowerWindow {
  Vec2Int size;
  float fieldOfView;
};

class SpindrelWindow : public Spindrel, public testing::WithParamInterface<TowerWindow> {};

// The game camera widens only where the window is taller than 16:9, and the ball stays in the middle of what it sees.
TEST_P(SpindrelWindow, TheTowerCameraSeesTheWindowsOwnShape) {
  window = GetParam().size;
  Enter();
  Tap("Level");
  RunUntil([&] { return Mode() && Mode()->IsPlaying(); });
  Look(fmt::format("spindrel-{}x{}", window.x, window.y));
  const Ref<Camera> camera = GameCamera();
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->FieldOfView(), GetParam().fieldOfView);
  const Vec2 screen = ScreenSize();
  EXPECT_NEAR(screen.x / screen.y, static_cast<float>(window.x) / window.y, 1e-3f);
  EXPECT_NEAR(BallOnScreen(*camera).Center().x, screen.x / 2, 2);
}

// A finger may turn the tower anywhere on the window, also in the margins at the sides of a wide one.
TEST_P(SpindrelWindow, ADragFromTheWindowsEdgeTurnsTheTower) {
  window = GetParam().size;
  Enter();
  Tap("Level");
  RunUntil([&] { return Mode() && Mode()->IsPlaying(); });
  const Vec2 screen = ScreenSize();
  for (const float x : {40.f, screen.x - 240}) {
    const float before = YawDegrees(Mode()->FloorGroup()->WorldRotationQuat());
    Input& input = Shared<Input>();
    Vec2 at(x, screen.y / 2);
    input.PointerMove(kMouse, at);
    input.PointerDown(kMouse, at);
    Frames(2);
    for (int step = 0; step < 5; ++step) {
      at.x += 40;
      input.PointerMove(kMouse, at);
      Frames(1);
    }
    input.PointerUp(kMouse, at);
    Frames(2);
    const float after = YawDegrees(Mode()->FloorGroup()->WorldRotationQuat());
    EXPECT_GT(std::abs(std::remainder(after - before, 360.f)), 20) << "from x " << x << " of " << screen.x;
  }
}

// A floor's score pops up from the ball on any window: the interface stands in the middle of a wide one, and a tall one
// puts the ball higher on the screen than the reference does.
TEST_P(SpindrelWindow, AFloorsScorePopsUpJustAboveTheBall) {
  window = GetParam().size;
  SetAdReady(false);
  Enter();
  Tap("Level");
  RunUntil([&] { return Mode() && Mode()->IsPlaying(); });
  const Ref<Camera> camera = GameCamera();
  ASSERT_TRUE(camera);
  FallThrough();
  Frames(1);
  const auto popups = PopupsOnScreen();
  ASSERT_EQ(popups.size(), 1U);
  const Rect popup = popups.front().second;
  const Rect ball = BallOnScreen(*camera);
  EXPECT_NEAR(popup.Center().x, ball.Center().x, ball.Width() / 2);
  EXPECT_GE(popup.min.y, ball.Max().y);
  EXPECT_LT(popup.min.y, ball.Max().y + popup.Height());
}

INSTANTIATE_TEST_SUITE_P(Shapes, SpindrelWindow,
                         testing::Values(TowerWindow{{1080, 1920}, 52}, TowerWindow{{1080, 2340}, 70},
                                         TowerWindow{{1440, 1920}, 52}, TowerWindow{{1920, 1080}, 52}),
                         [](const auto& info) { return fmt::format("{}x{}", info.param.size.x, info.param.size.y); });

// A window given another shape in a run, as a desktop player may, fits the tower's camera again, both ways.
TEST_F(Spindrel, AWindowReshapedInARunFitsTheTowerCameraAgain) {
  Enter();
  Tap("Level");
  RunUntil([&] { return Mode() && Mode()->IsPlaying(); });
  const Ref<Camera> camera = GameCamera();
  ASSERT_TRUE(camera);
  for (const TowerWindow& shape : {TowerWindow{{1080, 2340}, 70}, TowerWindow{{1920, 1080}, 52},
                                   TowerWindow{{1080, 2340}, 70}, TowerWindow{{1080, 1920}, 52}}) {
    Drive("window {} {}", shape.size.x, shape.size.y);
    Frames(2);
    EXPECT_EQ(camera->FieldOfView(), shape.fieldOfView) << shape.size.x << "x" << shape.size.y;
    EXPECT_NEAR(BallOnScreen(*camera).Center().x, ScreenSize().x / 2, 2);
  }
  Look("spindrel-reshaped");
}

TEST_F(SpindrelServed, ANewPlayerStartsAtLevelOneWithThreeLockedModesAndSixStoredValues) {
  Enter();
  // Each value that the player has not stored yet is said, with the default it starts from.
  EXPECT_THAT(TakeLog(LogLevel::Info),
              testing::IsSupersetOf({"GetData: curLevel 1", "GetData: curTurboLevel 1", "GetData: levelModeBestScore 0",
                                     "GetData: endlessModeBestScore 0", "GetData: turboEndlessModeBestScore 0",
                                     "GetData: numberOfCheckoutInterfaces 0",
                                     "ServiceLocator.audioService: SimpleAudioService"}));
  Look("spindrel-menu");
  EXPECT_EQ(TextOf("Level/Label"), "LEVEL 1");
  EXPECT_EQ(TextOf("Turbo/Text"), "TURBO 1");
  // The four modes' labels are written alike beside the fixed texts of the first two.
  EXPECT_EQ(TextOf("Endless/Text"), "ENDLESS");
  EXPECT_EQ(TextOf("TurboEndless/Text"), "TURBO ENDLESS");
  for (const char* mode : {"Endless", "Turbo", "TurboEndless"}) EXPECT_TRUE(IsVisible(fmt::format("{}/lock", mode)));
  for (const char* key : {"curLevel", "curTurboLevel", "levelModeBestScore", "endlessModeBestScore",
                          "turboEndlessModeBestScore", "numberOfCheckoutInterfaces"}) {
    EXPECT_TRUE(Drive("db spindrel/users/{}/{}", Uid(), key).is_number()) << key;
  }

  Tap("Endless");
  Wait(0.3);
  EXPECT_THAT(TextOf("Notice/Text"), HasSubstr("3"));
  EXPECT_TRUE(IsVisible("Notice/Text")) << "on the screen, not above it";
  EXPECT_TRUE(IsVisible("Main"));
  EXPECT_FALSE(Mode());
}

// The notice of a locked mode rises and fades out below the title, never over its line, and is gone in the end.
TEST_F(Spindrel, ALockedModesNoticeRisesAndFadesOutBelowTheTitle) {
  Enter();
  const Ref<Object> title = Find("Main/Title");
  const float line = LocalToScreen(*title).Bounds(title->Get<Text>()->Layout().bounds).min.y;
  Tap("Turbo");
  const Ref<Object> notice = Find("Main/Notice");
  const Ref<CanvasGroup> fade = notice->Get<CanvasGroup>();
  ASSERT_TRUE(fade);
  float highest = 0;
  for (int step = 0; step < 150; ++step) {
    if (fade->Alpha() > 0) highest = std::max(highest, ScreenRect(*notice).Max().y);
    Wait(0.02);
  }
  EXPECT_GT(highest, 0);
  EXPECT_LE(highest, line) << "the notice covers the title";
  EXPECT_EQ(fade->Alpha(), 0);
}

struct MenuLanguage {
  const char* locale;
  // The buttons' labels as the player reads them; a label of a language written from the right is drawn turned round.
  const char* level;
  const char* turbo;
  bool fromTheRight;
};

class SpindrelLanguage : public Spindrel, public testing::WithParamInterface<MenuLanguage> {};

// Screen units between the menu's open sound card and the line of the title under it.
constexpr float kClearOfTheTitle = 40;

// The menu's numbered modes are named in the player's language, and the sound switch stands beside its label, not over
// it, on the side where a line ends, its card well clear of the title.
TEST_P(SpindrelLanguage, TheMenuNamesTheModesInThePlayersLanguageAndItsSwitchLeavesItsLabelClear) {
  Shared<VirtualDesktop>().locale = GetParam().locale;
  Enter();
  const auto drawn = [](const char* text) { return GetParam().fromTheRight ? services::ToRTLString(text) : text; };
  EXPECT_EQ(TextOf("Level/Label"), drawn(GetParam().level));
  EXPECT_EQ(TextOf("Turbo/Text"), drawn(GetParam().turbo));
  Tap("Gear");
  Wait(0.3);
  Look(fmt::format("spindrel-sound-{}", GetParam().locale));
  const Rect label = ScreenRect(*Find("Settings/Label"));
  const Rect toggle = ScreenRect(*Find("Settings/Mute"));
  if (GetParam().fromTheRight) {
    EXPECT_GE(label.min.x, toggle.Max().x);
  } else {
    EXPECT_LE(label.Max().x, toggle.min.x);
  }
  EXPECT_EQ(Find("Settings/Mute")->LocalScale().x < 0, GetParam().fromTheRight) << "on lies where a line ends";
  // The open card keeps clear of the title below it.
  const Ref<Object> title = Find("Main/Title");
  const Rect line = LocalToScreen(*title).Bounds(title->Get<Text>()->Layout().bounds);
  EXPECT_GE(ScreenRect(*Find("Settings")).min.y - line.Max().y, kClearOfTheTitle);
  EXPECT_EQ(Drive("cut"), drive::Json::array());
}

// The level's bar runs from the current level to the next the way a line runs, and fills that way.
TEST_P(SpindrelLanguage, TheLevelBarRunsAndFillsTheWayALineRuns) {
  SetAdReady(false);
  Shared<VirtualDesktop>().locale = GetParam().locale;
  Enter();
  Tap("Level");
  RunUntil([&] { return Mode() && Mode()->IsPlaying(); });
  FallThrough();
  FallThrough();
  ASSERT_GT(Progress(), 0);
  Look(fmt::format("spindrel-bar-{}", GetParam().locale));
  const Rect current = ScreenRect(*Find("Top/Current"));
  const Rect next = ScreenRect(*Find("Top/Next"));
  const Rect track = ScreenRect(*Find("Top/Progress"));
  const Rect fill = ScreenRect(*Find("Top/Progress/Fill"));
  EXPECT_EQ(current.min.x > next.min.x, GetParam().fromTheRight);
  // The fill starts at the end of the track beside the current level.
  const float fromCurrentEnd = GetParam().fromTheRight ? track.Max().x - fill.Max().x : fill.min.x - track.min.x;
  EXPECT_LT(fromCurrentEnd, 12) << "fill " << fill.min.x << " to " << fill.Max().x;
  EXPECT_LT(fill.Width(), track.Width() - 20);
}

// The rate pop-up's stars stand and fill the way a line runs, as the host's own rating does: a tap on the second
// fills the two at the line's start.
TEST_P(SpindrelLanguage, TheRateStarsFillTheWayALineRuns) {
  SetAdReady(false);
  Shared<VirtualDesktop>().locale = GetParam().locale;
  Enter();
  Model()->curLevel.Set(3);
  Tap("Level");
  WinLevel();
  UntilVisible("Rate/Card");
  Drive("tap Stars/Star2");
  Look(fmt::format("spindrel-rate-{}", GetParam().locale));
  std::vector<Ref<Object>> stars;
  for (int star = 1; star <= 5; ++star) stars.push_back(Find(fmt::format("Stars/Star{}", star)));
  for (size_t i = 0; i + 1 < stars.size(); ++i) {
    EXPECT_EQ(ScreenRect(*stars[i]).min.x > ScreenRect(*stars[i + 1]).min.x, GetParam().fromTheRight) << i;
  }
  const auto sprite = [&](size_t i) { return stars[i]->Get<Image>()->GetSprite(); };
  EXPECT_EQ(sprite(0), sprite(1));
  EXPECT_NE(sprite(1), sprite(2));
  EXPECT_EQ(sprite(2), sprite(4));
}

INSTANTIATE_TEST_SUITE_P(Languages, SpindrelLanguage,
                         testing::Values(MenuLanguage{"de_DE.UTF-8", "LEVEL 1", "TURBO 1", false},
                                         MenuLanguage{"ru_RU.UTF-8", "УРОВЕНЬ 1", "ТУРБО 1", false},
                                         MenuLanguage{"ar_EG.UTF-8", "المستوى 1", "توربو 1", true}),
                         [](const auto& info) { return std::string(info.param.locale).substr(0, 2); });

TEST_F(SpindrelServed, WinningLevelsUnlocksEndlessAndTheLevelShowsOnTheHostsPage) {
  SetAdReady(false);
  Enter();
  Tap("Level");
  for (int level = 1; level <= 2; ++level) {
    FallThrough();
    EXPECT_GT(ScorePopups(), 0);
    if (level == 1) Look("spindrel-run");
    WinLevel();
    EXPECT_EQ(Model()->curLevel.Get(), level + 1);
    EXPECT_EQ(ScorePopups(), 0);
    if (level == 1) Look("spindrel-won");
    Tap("NextLevel");
    EXPECT_EQ(Progress(), 0) << "the bar of level " << level + 1 << " starts with the last level's";
  }
  Tap("BackHome");
  UntilVisible("Main");
  Frames(2);
  EXPECT_FALSE(IsVisible("Endless/lock"));
  EXPECT_TRUE(IsVisible("Turbo/lock"));
  Leave();
  EXPECT_EQ(Drive("db spindrel/users/{}/curLevel", Uid()), 3);
  expectedLevel = 3;
  EnterFromPage();
  EXPECT_EQ(TextOf("Level/Label"), "LEVEL 3");
}

// The pop-ups' letters are made as the level is built, with the first of the pop-ups that wait for the scores, so the
// frame that passes the first floor makes none: making them there, with the font first read, cost that frame more
// than a frame's time.
TEST_F(Spindrel, AScorePopupMakesNoLettersInPlay) {
  Enter();
  Tap("Level");
  // The template, and copies of it once the level is built.
  const auto bonuses = [] {
    std::vector<Ref<Text>> found;
    for (const Ref<Text>& text : GamePlay()->GetAllInChildren<Text>(Inactive::Include)) {
      if (text->GetObject().Name() == "Bonus") found.push_back(text);
    }
    return found;
  };
  RunUntil([&] { return bonuses().size() > 1; });
  const Ref<Text> bonus = bonuses().back();
  const size_t before = Shared<FontLibrary>().Atlas().Count();
  bonus->SetText("+9876543210");
  bonus->GetObject().SetActive(true);
  Frames(1);
  BuildFrame();
  EXPECT_EQ(Shared<FontLibrary>().Atlas().Count(), before);
  bonus->GetObject().SetActive(false);
}

// A level fallen through without a bounce passes floor after floor, each popping its score up while the last ones rise.
TEST_F(Spindrel, ScorePopupsFromFloorsInQuickSuccessionNeitherCoverOneAnotherNorTheBall) {
  SetAdReady(false);
  Enter();
  Model()->curLevel.Set(6);
  Tap("Level");
  const Ref<Camera> camera = GameCamera();
  ASSERT_TRUE(camera);
  size_t most = 0;
  std::set<std::string> shown;
  RunUntil([&] {
    if (const Ref<Floor> top = Mode()->TopFloor(); top && Mode()->IsPlaying() && GapOf(*top)) Aim(*GapOf(*top));
    const auto popups = PopupsOnScreen();
    const Rect disc = BallOnScreen(*camera);
    for (size_t i = 0; i < popups.size(); ++i) {
      const std::string& text = popups[i].first->GetText();
      shown.insert(text);
      EXPECT_FALSE(popups[i].second.Overlaps(disc)) << text << " over the ball";
      for (size_t j = i + 1; j < popups.size(); ++j) {
        EXPECT_FALSE(popups[i].second.Overlaps(popups[j].second)) << text << " over " << popups[j].first->GetText();
      }
    }
    most = std::max(most, popups.size());
    return IsVisible("NextLevel") || HasFailure();
  });
  // Level 6 scores 6 x 1, 3, 6, 10 ... along a combo.
  EXPECT_THAT(shown, testing::IsSupersetOf({"+6", "+18", "+36", "+60"}));
  EXPECT_GE(most, 5U);
}

// Once the ball lands, the camera that followed it down settles while the ball bounces back up the screen, faster than
// a pop-up rises. The pop-ups still rising then, alone after one floor or among the scores of four before a power hit's
// rebound, stay above the ball and never come down.
TEST_F(Spindrel, ScorePopupsRiseAboveTheBallThroughTheBounceThatFollows) {
  struct Case {
    const char* name;
    int level;
    // Whether the ball falls through floors until it smashes a danger floor and rebounds, or lands after one.
    bool smash;
  };
  const Case cases[] = {{"a bounce", 1, false}, {"a power hit", kDangerousLevel, true}};
  SetAdReady(false);
  Enter();
  const Ref<Camera> camera = GameCamera();
  ASSERT_TRUE(camera);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model()->curLevel.Set(c.level);
    Tap("Level");
    do {
      FallThrough();
    } while (c.smash && !(Mode()->CanPowerHit() && DangerOf(*Mode()->TopFloor())));
    const Ref<Floor> landing = Mode()->TopFloor();
    ASSERT_GT(ScorePopups(), 0);
    // The least a pop-up stood above the top of the ball, the most one came down from a frame to the next, and how
    // often one covered another.
    float leastAbove = std::numeric_limits<float>::max();
    float mostSunk = 0;
    int covered = 0;
    std::map<const Text*, float> lastBottom;
    bool bounced = false;
    bool smashed = false;
    RunUntil([&] {
      if (const Ref<Floor> top = Mode()->TopFloor(); top && Mode()->IsPlaying()) {
        const auto aim = Mode()->CanPowerHit() ? DangerOf(*top) : SafeOf(*top);
        if (aim) Aim(*aim);
      }
      bounced = bounced || Mode()->GetBall()->Body()->Velocity().y > 1;
      smashed = smashed || landing->IsBroken();
      const Rect ball = BallOnScreen(*camera);
      const auto popups = PopupsOnScreen();
      std::map<const Text*, float> bottoms;
      for (size_t i = 0; i < popups.size(); ++i) {
        const auto& [text, rect] = popups[i];
        leastAbove = std::min(leastAbove, rect.min.y - ball.Max().y);
        const auto last = lastBottom.find(text.Get());
        if (last != lastBottom.end()) mostSunk = std::max(mostSunk, last->second - rect.min.y);
        bottoms[text.Get()] = rect.min.y;
        for (size_t j = i + 1; j < popups.size(); ++j) covered += rect.Overlaps(popups[j].second) ? 1 : 0;
      }
      lastBottom = std::move(bottoms);
      return lastBottom.empty();
    });
    EXPECT_GE(leastAbove, 0) << "a pop-up came below the top of the ball";
    EXPECT_LE(mostSunk, 0.5f) << "a pop-up sank";
    EXPECT_EQ(covered, 0);
    EXPECT_TRUE(bounced);
    EXPECT_EQ(smashed, c.smash);
    Tap("BackHome");
    UntilVisible("Main");
  }
}

// Home is tapped while the score of the floor just passed is still rising: with the ball in play, or dead on a danger
// floor while the death sound holds the result back. The pop-up goes with the run, and the next run shows only its own.
TEST_F(Spindrel, GoingHomeWhileAScoreRisesLeavesNoPopupOverTheMenuOrInTheNextRun) {
  SetAdReady(false);
  Enter();
  for (const bool dead : {false, true}) {
    SCOPED_TRACE(dead ? "during the death sound" : "in play");
    const int level = dead ? kDangerousLevel : 1;
    Model()->curLevel.Set(level);
    Tap("Level");
    FallThrough();
    if (dead) {
      const std::optional<float> danger = DangerOf(*Mode()->TopFloor());
      ASSERT_TRUE(danger);
      Aim(*danger);
      RunUntil([&] { return !Mode()->IsPlaying(); });
    }
    ASSERT_GT(ScorePopups(), 0) << "none still rising as Home is tapped";
    Tap("BackHome");
    EXPECT_EQ(ScorePopups(), 0) << "over the menu";
    UntilVisible("Main");
    if (!dead) Look("spindrel-home-after-score");
    Tap("Level");
    EXPECT_EQ(ScorePopups(), 0) << "as the next run starts";
    FallThrough();
    std::vector<std::string> texts;
    for (const auto& [text, rect] : PopupsOnScreen()) texts.push_back(text->GetText());
    EXPECT_THAT(texts, testing::ElementsAre("+" + std::to_string(level)));
    Tap("BackHome");
    UntilVisible("Main");
  }
}

TEST_F(SpindrelServed, BeforeTheProgressHasComeAModeWaitsUnderTheOverlayAndLeavingWritesNothing) {
  SetAdReady(false);
  Enter();
  Model()->curLevel.Set(kDangerousLevel);
  Leave();
  Drive("sync");
  // The service holds its answers: the menu has only the defaults.
  Drive("net stall");
  Tap("MiniGames/spindrel");
  Until("Spindrel_UIPanel");
  Wait(1);
  ASSERT_FALSE(Model()->DateLoaded());
  EXPECT_EQ(TextOf("Level/Label"), "LEVEL 1");
  EXPECT_EQ(TextOf("Turbo/Text"), "TURBO 1");
  Tap("Level");
  EXPECT_TRUE(IsVisible("Loading"));
  EXPECT_FALSE(IsVisible("Loading/Offline"));
  EXPECT_FALSE(Mode());
  Drive("net up");
  RunUntil([&] { return static_cast<bool>(Mode()); });
  EXPECT_FALSE(IsVisible("Loading"));
  EXPECT_EQ(dynamic_cast<const LevelGamePlay&>(*Mode()).CurLevelId(), kDangerousLevel);
  Tap("BackHome");
  UntilVisible("Main");
  Leave();

  // Leaving before the values have come writes none of the defaults over them.
  Drive("net stall");
  Tap("MiniGames/spindrel");
  Until("Spindrel_UIPanel");
  Wait(1);
  ASSERT_FALSE(Model()->DateLoaded());
  Leave();
  Drive("net up");
  Drive("sync");
  EXPECT_EQ(Drive("db spindrel/users/{}/curLevel", Uid()), kDangerousLevel);
}

// With the link down, a mode pressed before the progress has come says why it waits, for as long as the link is down,
// and starts once it is back. (A service that is only slow to answer shows the spinner alone, as below.)
TEST_F(SpindrelServed, AModeWaitingForTheProgressSaysSoWhileTheServiceCannotBeReached) {
  EnterFirstVisitOffline();
  ASSERT_FALSE(Model()->DateLoaded());
  Tap("Level");
  Frames(2);
  EXPECT_TRUE(IsVisible("Loading/Spinner"));
  EXPECT_TRUE(IsVisible("Loading/Offline"));
  EXPECT_EQ(TextOf("Loading/Offline"), services::Tr("dailyLoadFailed"));
  Look("spindrel-offline");
  Wait(10);
  EXPECT_TRUE(IsVisible("Loading/Offline"));
  // The reads are made again once the service is back, and the mode pressed starts.
  Drive("net up");
  RunUntil([&] { return static_cast<bool>(Mode()); });
  EXPECT_FALSE(IsVisible("Loading"));
  EXPECT_TRUE(Model()->DateLoaded());
}

// A visit that ends while its progress waits for the link ends that wait: once the link is back, nothing is read or
// written for it, so what another device has stored meanwhile stands.
TEST_F(SpindrelServed, AVisitLeftWhileItsProgressWaitsForTheLinkWritesNothingOnceTheLinkIsBack) {
  EnterFirstVisitOffline();
  std::weak_ptr<PlayerModel> waiting = Model();
  ASSERT_FALSE(waiting.lock()->DateLoaded());
  Leave();
  ASSERT_FALSE(VisitServices::Existing());
  EXPECT_TRUE(waiting.expired()) << "the ended visit's model is still held";
  // A value this build reads as no number, so that a write-back of what was read would show.
  const std::string player = fmt::format("spindrel/users/{}/", Uid());
  AsAnotherDevice({{player + PlayerModel::kLevelModeBestScore, "many"}, {player + PlayerModel::kCurLevel, 7}});
  Drive("net up");
  Drive("sync");
  Wait(1);
  EXPECT_EQ(Drive("db {}{}", player, PlayerModel::kLevelModeBestScore), drive::Json("many"));
  EXPECT_EQ(Drive("db {}{}", player, PlayerModel::kCurLevel), 7);
  for (const char* key : {PlayerModel::kCurTurboLevel, PlayerModel::kEndlessModeBestScore,
                          PlayerModel::kTurboEndlessModeBestScore, PlayerModel::kNumberOfCheckoutInterfaces}) {
    EXPECT_TRUE(Drive("db {}{}", player, key).is_null()) << key;
  }
}

// A visit begun offline plays from this device's copy, which may be behind another device's: neither the load, nor a
// best that is lower than the other device's, nor leaving lowers what the service holds. A higher best still counts.
TEST_F(SpindrelServed, AVisitBegunOfflineOnAnOlderCopyLowersNoneOfAnotherDevicesBestsOrLevels) {
  SetAdReady(false);
  Enter();
  Model()->curLevel.Set(4);
  Model()->curTurboLevel.Set(3);
  Model()->levelModeBestScore.Set(100);
  Model()->endlessModeBestScore.Set(100);
  Model()->turboEndlessModeBestScore.Set(100);
  Leave();
  Drive("sync");
  Drive("net down");
  const std::string player = fmt::format("spindrel/users/{}/", Uid());
  const std::map<std::string, int> other = {{PlayerModel::kCurLevel, 9},
                                            {PlayerModel::kCurTurboLevel, 8},
                                            {PlayerModel::kLevelModeBestScore, 500},
                                            {PlayerModel::kEndlessModeBestScore, 500},
                                            {PlayerModel::kTurboEndlessModeBestScore, 500}};
  for (const auto& [key, value] : other) AsAnotherDevice({{player + key, value}});
  // This device's copy answers at once.
  Tap("MiniGames/spindrel");
  Until("Spindrel_UIPanel");
  RunUntil([&] { return Model()->DateLoaded(); });
  EXPECT_EQ(Model()->levelModeBestScore.Get(), 100);
  // A new best here that is still below the other device's, and one above it.
  Model()->levelModeBestScore.Set(200);
  Model()->endlessModeBestScore.Set(700);
  Leave();
  Drive("net up");
  Drive("sync");
  Wait(1);
  std::map<std::string, int> expected = other;
  expected[PlayerModel::kEndlessModeBestScore] = 700;
  for (const auto& [key, value] : expected) EXPECT_EQ(Drive("db {}{}", player, key), value) << key;
}

// A number that no int holds, as a damaged or foreign write leaves it, reads as 0; the win is stored all the same,
// where a raise alone would have kept that number above it.
TEST_F(SpindrelServed, AStoredLevelThatIsNoNumberBelowOneOrPastAnIntsRangeIsPlayedAsLevelOneAndItsWinIsStored) {
  SetAdReady(false);
  Launch();
  Until("HomePanel");
  Await(The<services::MiniGameManager>()->Downloading());
  // The games page reads the level as the host starts.
  for (const realtime::Value& stored : {realtime::Value("first"), realtime::Value(0), realtime::Value(1e12),
                                        realtime::Value(std::int64_t{5'000'000'000})}) {
    SCOPED_TRACE(stored.ToJson());
    Await(platform::SetValueAsync(PlayerModel::Node(PlayerModel::kCurLevel), stored));
    Restart();
    Until("HomePanel");
    Await(The<services::MiniGameManager>()->Downloading());
    Tap("MenuBar/3");
    EnterFromPage();
    EXPECT_EQ(TextOf("Level/Label"), "LEVEL 1");
    Tap("Level");
    EXPECT_EQ(dynamic_cast<const LevelGamePlay&>(*Mode()).CurLevelId(), 1);
    WinLevel();
    EXPECT_EQ(Model()->curLevel.Get(), 2);
    Tap("Game/Back");
    UntilVisible("Main");
    Leave();
    Drive("sync");
    EXPECT_EQ(Drive("db spindrel/users/{}/curLevel", Uid()), 2);
  }
}

// A best score stored as a number that no int holds reads as 0, and is taken down so: raised, it would stay above
// every score to come, and the player's bests would never be kept. The take is of the number read, which the service
// refuses once another device has stored a best there again, so a device that read the damaged number late undoes
// nothing.
TEST_F(SpindrelServed, ABestStoredPastAnIntsRangeIsTakenDownAsReadAndKeepsTheNextBestHereAndOnAnotherDevice) {
  SetAdReady(false);
  Launch();
  Until("HomePanel");
  Await(The<services::MiniGameManager>()->Downloading());
  const std::map<std::string, realtime::Value> damaged = {
      {PlayerModel::kLevelModeBestScore, realtime::Value(1e12)},
      {PlayerModel::kEndlessModeBestScore, realtime::Value(std::int64_t{5'000'000'000})},
      {PlayerModel::kTurboEndlessModeBestScore, realtime::Value(-1e12)}};
  for (const auto& [key, stored] : damaged) Await(platform::SetValueAsync(PlayerModel::Node(key), stored));
  Tap("MenuBar/3");
  EnterFromPage();
  Drive("sync");
  for (const auto& [key, stored] : damaged) EXPECT_EQ(Drive("db spindrel/users/{}/{}", Uid(), key), 0) << key;
  Model()->curLevel.Set(kDangerousLevel);
  Tap("Level");
  FallThrough();
  LandOnDanger();
  UntilVisible("Restart");
  const int score = Game()->Panel()->GamePanel->Score();
  ASSERT_GT(score, 0);
  Drive("sync");
  EXPECT_EQ(Drive("db spindrel/users/{}/{}", Uid(), PlayerModel::kLevelModeBestScore), score);
  Tap("Game/Back");
  UntilVisible("Main");
  Leave();

  // This device's copy holds a damaged best as the link goes; another device takes it down and scores 48 meanwhile.
  const std::string endless = fmt::format("spindrel/users/{}/{}", Uid(), PlayerModel::kEndlessModeBestScore);
  Await(platform::SetValueAsync(PlayerModel::Node(PlayerModel::kEndlessModeBestScore), realtime::Value(1e12)));
  Drive("net down");
  AsAnotherDevice({{endless, 48}});
  Tap("MiniGames/spindrel");
  Until("Spindrel_UIPanel");
  RunUntil([&] { return Model()->DateLoaded(); });
  EXPECT_EQ(Model()->endlessModeBestScore.Get(), 0);
  Leave();
  Drive("net up");
  Drive("sync");
  Wait(1);
  EXPECT_EQ(Drive("db {}", endless), 48);
}

// A device keeps the bundle that it fetched for the game's version, so a bundle of an earlier build, whose labels name
// no pattern, still shows the level that the player plays.
TEST_F(SpindrelServed, ABundleFetchedByAnEarlierBuildStillShowsTheLevels) {
  Launch();
  Until("HomePanel");
  Await(The<services::MiniGameManager>()->Downloading());
  Await(platform::SetValueAsync(PlayerModel::Node(PlayerModel::kCurLevel), realtime::Value(7)));
  // The menu as an earlier build baked it, in a bundle whose manifest lists it so.
  const std::string panel = "templates/Spindrel_UIPanel.xml";
  const std::string earlier = *Shared<DataFolder>().Read("Bundles/spindrel/" + panel);
  ReplaceInBundle(
      panel, ReplaceAll(ReplaceAll(earlier, "@spindrelLevelButton", "LEVEL 1"), "@spindrelTurboButton", "TURBO 1"));
  Restart();
  Until("HomePanel");
  Await(The<services::MiniGameManager>()->Downloading());
  Tap("MenuBar/3");
  expectedLevel = 7;
  EnterFromPage();
  EXPECT_EQ(TextOf("Level/Label"), "LEVEL 7");
  EXPECT_EQ(TextOf("Turbo/Text"), "TURBO 1");
}

// The game's texts come with its download. A file of a language that is no JSON, no table of texts, or holds something
// other than a text costs the game those texts, not its start: they show in English.
TEST_F(SpindrelServed, ADamagedFileOfTextsShowsThoseTextsInEnglishAndTheGameStarts) {
  Shared<VirtualDesktop>().locale = "fr_FR.UTF-8";
  Launch();
  Until("HomePanel");
  Await(The<services::MiniGameManager>()->Downloading());
  const std::string french = "lang/spindrel.localization_FR.json";
  for (const auto& [content, level, endless] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {R"({"spindrelLevelButton": "NIVEAU {0}", "spindrelEndless": "INFINI")", "LEVEL 1", "ENDLESS"},
           {R"(["NIVEAU {0}", "INFINI"])", "LEVEL 1", "ENDLESS"},
           {R"({"spindrelLevelButton": 5, "spindrelEndless": "INFINI"})", "LEVEL 1", "INFINI"},
           {R"({"spindrelLevelButton": {"FR": "NIVEAU {0}"}, "spindrelEndless": null})", "LEVEL 1", "ENDLESS"},
       }) {
    SCOPED_TRACE(content);
    ReplaceInBundle(french, content);
    Restart();
    Until("HomePanel");
    Await(The<services::MiniGameManager>()->Downloading());
    Tap("MenuBar/3");
    EnterFromPage();
    EXPECT_EQ(TextOf("Level/Label"), level);
    EXPECT_EQ(TextOf("Endless/Text"), endless);
    EXPECT_THAT(TakeLog(LogLevel::Warning), Contains(HasSubstr("spindrel:lang/localization_FR.json")));
    Tap("Level");
    RunUntil([&] { return Mode() && Mode()->IsPlaying(); });
    Tap("BackHome");
    UntilVisible("Main");
    Leave();
  }
}

// A change of language during a visit merges the game's texts again from the same files, with English beneath.
TEST_F(SpindrelServed, ALanguageChosenDuringAVisitWhoseFileOfTextsIsDamagedShowsItsTextsInEnglish) {
  Launch();
  Until("HomePanel");
  Await(The<services::MiniGameManager>()->Downloading());
  ReplaceInBundle("lang/spindrel.localization_FR.json", R"({"spindrelLevelButton": 5, "spindrelEndless": "INFINI"})");
  Restart();
  Until("HomePanel");
  Await(The<services::MiniGameManager>()->Downloading());
  Tap("MenuBar/3");
  EnterFromPage();
  services::Localization::Instance().SetLanguage("FR");
  Wait(0.5);
  EXPECT_EQ(TextOf("Level/Label"), "LEVEL 1");
  EXPECT_EQ(TextOf("Endless/Text"), "INFINI");
  EXPECT_THAT(TakeLog(LogLevel::Warning), Contains(HasSubstr("spindrel:lang/localization_FR.json")));
  Tap("Level");
  RunUntil([&] { return Mode() && Mode()->IsPlaying(); });
}

// The descriptor reads and writes any value of the player's; a reset of the model stores the defaults where the game
// keeps scores and counts, while the levels, which only rise, stay as they were.
TEST_F(SpindrelServed, TheDescriptorReadsAndWritesThePlayersValuesAndAResetStoresTheDefaults) {
  Enter();
  Await(Game()->SaveData("visits", 57));
  EXPECT_EQ(Drive("db spindrel/users/{}/visits", Uid()), 57);
  EXPECT_EQ(Await(Game()->GetData("visits")), 57);
  EXPECT_EQ(Await(Game()->GetData("neverWritten")), 0);
  Await(platform::SetValueAsync(PlayerModel::Node("spoilt"), "many"));
  EXPECT_EQ(Await(Game()->GetData("spoilt")), 0);
  PlayerModel::AddData("visits", 57, 3);
  PlayerModel::AddData("most", std::numeric_limits<int>::max() - 1, 5);
  PlayerModel::AddData("least", std::numeric_limits<int>::min(), -1);
  Drive("sync");
  EXPECT_EQ(Drive("db spindrel/users/{}/visits", Uid()), 60);
  EXPECT_EQ(Drive("db spindrel/users/{}/most", Uid()), std::numeric_limits<int>::max());
  EXPECT_EQ(Drive("db spindrel/users/{}/least", Uid()), std::numeric_limits<int>::min());

  Model()->curLevel.Set(6);
  Model()->levelModeBestScore.Set(40);
  Model()->endlessModeBestScore.Set(20);
  Model()->turboEndlessModeBestScore.Set(30);
  Model()->numberOfCheckoutInterfaces.Set(2);
  Drive("sync");
  Model()->Reset();
  Drive("sync");
  for (const auto& [key, stored] : std::vector<std::pair<std::string, int>>{{"curLevel", 6},
                                                                            {"curTurboLevel", 1},
                                                                            {"levelModeBestScore", 0},
                                                                            {"endlessModeBestScore", 0},
                                                                            {"turboEndlessModeBestScore", 0},
                                                                            {"numberOfCheckoutInterfaces", 0}}) {
    EXPECT_EQ(Drive("db spindrel/users/{}/{}", Uid(), key), stored) << key;
  }
}

TEST_F(Spindrel, FourFloorsInARowSmashTheDangerFloorTheyLandOn) {
  Enter();
  Model()->curLevel.Set(kDangerousLevel);
  Tap("Level");
  int fallen = 0;
  while (fallen < 4 || !DangerOf(*Mode()->TopFloor())) {
    FallThrough();
    ++fallen;
  }
  EXPECT_TRUE(Mode()->CanPowerHit());
  Aim(*DangerOf(*Mode()->TopFloor()));
  const Ref<Floor> smashed = Mode()->TopFloor();
  RunUntil([&] { return smashed->IsBroken(); });
  EXPECT_TRUE(Mode()->IsPlaying());
  EXPECT_EQ(Mode()->ComboCnt(), -1);
}

// A power hit smashes a safe floor as it smashes a danger one. The ball falls back through where that floor stood: the
// pass counts towards the level and brings the combo back to 0, but it scores nothing and pops nothing up.
TEST_F(Spindrel, APowerHitSmashesASafeFloorTooAndPassingWhereItStoodScoresNothing) {
  Enter();
  Model()->curLevel.Set(kDangerousLevel);
  Tap("Level");
  for (int fallen = 0; fallen < 4 || !SafeOf(*Mode()->TopFloor()); ++fallen) FallThrough();
  ASSERT_TRUE(Mode()->CanPowerHit());
  Aim(*SafeOf(*Mode()->TopFloor()));
  const Ref<Floor> smashed = Mode()->TopFloor();
  RunUntil([&] { return smashed->IsBroken(); });
  EXPECT_EQ(Mode()->ComboCnt(), -1);
  const Ref<Floor> next = Mode()->TopFloor();
  ASSERT_TRUE(next && next != smashed);
  int scores = 0;
  const Subscription scored = Mode()->ScoreEv().Subscribe([&](const ScoreEvent&) { ++scores; });
  const int score = Game()->Panel()->GamePanel->Score();
  const int passed = Mode()->CrossFloorCnt();
  RunUntil([&] { return Mode()->CrossFloorCnt() > passed; });
  EXPECT_EQ(Mode()->CrossFloorCnt(), passed + 1);
  EXPECT_EQ(Mode()->ComboCnt(), 0);
  EXPECT_EQ(scores, 0);
  EXPECT_EQ(Game()->Panel()->GamePanel->Score(), score);
  // The line has come down to the next floor, which the ball has yet to pass.
  EXPECT_EQ(Mode()->TopFloor(), next);
  EXPECT_FALSE(next->IsBroken());
  EXPECT_FLOAT_EQ(Mode()->CrossJudgePosY(), next->GetObject().WorldPosition().y);
  EXPECT_TRUE(Mode()->IsPlaying());
}

// Each run is drawn in one colour set of the theme: the pole, the ball, and every safe and every danger sector of the
// tower as it is built and as it grows. The turbo modes show their danger in plain red, whatever the set says.
TEST_F(Spindrel, ARunIsDrawnInOneColourSetAndTheTurboModesShowTheirDangerInRed) {
  SetAdReady(false);
  Enter();
  Model()->curLevel.Set(kDangerousLevel);
  const std::vector<ColorGroup>& theme = GamePlay()->Get<ColorTheme>()->items;
  const auto shown = [](const Object& object) {
    MaterialPropertyBlock block;
    object.Get<MeshRenderer>()->GetPropertyBlock(block);
    return block.FindColor(kColorProperty);
  };
  const struct {
    const char* button;
    bool turbo;
    bool dangerous;  // from its first floors: the endless list opens on easy levels
  } modes[] = {{"Level", false, true}, {"Endless", false, false}, {"Turbo", true, true}, {"TurboEndless", true, true}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.button);
    Tap(mode.button);
    Frames(2);
    for (int passes = 0; passes < 2; ++passes) {
      const auto set = std::ranges::find(theme, Mode()->CurColorGroup().name, &ColorGroup::name);
      ASSERT_NE(set, theme.end());
      EXPECT_EQ(shown(*Find("Pole")), set->cylinder);
      EXPECT_EQ(shown(*Mode()->GetBall()->GetObject().Find("Mesh")), set->ball);
      const Color danger = mode.turbo ? kTurboDangerColor : set->dangerSector;
      int dangers = 0;
      for (const Ref<Floor>& floor : Mode()->FloorGroup()->GetAllInChildren<Floor>()) {
        for (const Ref<Sector>& sector : floor->GetObject().GetAllInChildren<Sector>()) {
          const Object& piece = sector->GetObject();
          const bool isDanger = piece.Tag() == kDangerSectorTag;
          dangers += isDanger ? 1 : 0;
          EXPECT_EQ(shown(piece), isDanger ? danger : set->safeSector)
              << floor->GetObject().Name() << "/" << piece.Name();
        }
      }
      if (mode.dangerous) EXPECT_GT(dangers, 0);
      // The floors loaded below the tower as the ball falls are drawn alike.
      FallThrough();
      FallThrough();
      Frames(2);
    }
    Tap("BackHome");
    UntilVisible("Main");
  }
}

// A colour set's backdrop picture and effect are shown with it: the effect is made once, where its template stands on
// the backdrop, and every other effect is put away. A set without them leaves the ones shown as they are, and leaving
// the run puts the effect away until a set brings it back.
TEST_F(Spindrel, AColourSetsBackdropAndEffectShowWithItAndASetWithoutThemLeavesThemAsTheyAre) {
  SetAdReady(false);
  Enter();
  ColorTheme& theme = *GamePlay()->Get<ColorTheme>();
  const ColorGroup plain = theme.items.front();
  ColorGroup dressed = plain;
  dressed.name = "Dressed";
  dressed.background = Find("Main/Gear")->Get<Image>()->GetSprite();
  // The template stands away from the world's origin, under a parent of its own.
  const Ref<Object> holder = Object::Create("Templates", GamePlay());
  holder->SetWorldPosition(Vec3(5, 7, 0));
  const Ref<Object> glow = Object::Create("Glow", holder);
  glow->SetActive(false);
  glow->SetLocalPosition(Vec3(30, -40, 0));
  dressed.particle = glow;
  const Ref<Object> effects = Find("Backdrop/Effects");
  const Ref<Object> stray = Object::Create("Stray", effects);
  const Ref<Image> sky = Find("Backdrop/Sky")->Get<Image>();
  ASSERT_NE(sky->GetSprite(), dressed.background);
  const auto clones = [&] {
    std::vector<Ref<Object>> found;
    for (const Ref<Object>& child : effects->Children()) {
      if (child->Name() == "Glow_clone") found.push_back(child);
    }
    return found;
  };

  theme.items = {dressed};
  Tap("Level");
  Frames(2);
  EXPECT_EQ(sky->GetSprite(), dressed.background);
  ASSERT_EQ(clones().size(), 1u);
  const Ref<Object> clone = clones().front();
  EXPECT_TRUE(clone->IsActive());
  EXPECT_FALSE(stray->IsActive());
  EXPECT_LT(glm::distance(clone->WorldPosition(), sky->GetObject().LocalToWorld(glow->WorldPosition())), 1e-3f);

  theme.items = {plain};
  WinLevel();
  Tap("NextLevel");
  Frames(2);
  ASSERT_EQ(Mode()->CurColorGroup().name, plain.name);
  EXPECT_EQ(sky->GetSprite(), dressed.background);
  EXPECT_TRUE(clone->IsActive());

  Tap("BackHome");
  UntilVisible("Main");
  EXPECT_FALSE(clone->IsActive());
  theme.items = {dressed};
  Tap("Level");
  Frames(2);
  EXPECT_EQ(clones(), std::vector{clone});
  EXPECT_TRUE(clone->IsActive());
  EXPECT_FALSE(stray->IsActive());
}

// The automatic player turns the tower only with a finger dragged across the screen, as the game lets it.
TEST_F(Spindrel, TheAutomaticPlayerSteersALevelToItsEndAndCarelesslyIntoDanger) {
  SetAdReady(false);
  Enter();
  Tap("Level");
  const drive::Json run = Drive("autosteer 60");
  EXPECT_FALSE(run["playing"]);
  EXPECT_EQ(run["floors"], dynamic_cast<const LevelGamePlay&>(*Mode()).MaxFloorNum() + 1);
  RunUntil([&] { return IsVisible("NextLevel"); });
  EXPECT_EQ(Model()->curLevel.Get(), 2);
  EXPECT_EQ(Await(progress->Read(social::Level::Spindrel)), 2);

  Tap("Game/Back");
  UntilVisible("Main");
  Model()->curLevel.Set(kDangerousLevel);
  Tap("Level");
  EXPECT_FALSE(Drive("autosteer 60 careless")["playing"]);
  RunUntil([&] { return IsVisible("Restart"); });
  EXPECT_FALSE(IsVisible("NextLevel"));
  EXPECT_EQ(Model()->curLevel.Get(), kDangerousLevel);
}

// The menu that a run goes home to stands on the tower's first floor, whole, as the menu of a new visit does, and the
// next run starts from it.
TEST_F(Spindrel, TheMenuAfterARunShowsTheTowersFirstFloorAsOnEntry) {
  SetAdReady(false);
  Enter();
  const Object& first = GamePlay()->GetAll<AbstractBaseGamePlay>().front()->TopFloorOrigin()->GetObject();
  ASSERT_TRUE(first.IsActiveInHierarchy());
  const Vec3 place = first.WorldPosition();
  const size_t pieces = first.Children().size();
  const struct {
    const char* name;
    int level;
    std::string_view result;  // shown before Home; none in play
    const char* home;
  } runs[] = {
      {"won", 1, "NextLevel", "Game/Back"},
      {"fallen", kDangerousLevel, "Restart", "Game/Back"},
      {"in play", 1, "", "BackHome"},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    Model()->curLevel.Set(run.level);
    Tap("Level");
    FallThrough();
    if (run.result == "NextLevel") WinLevel();
    if (run.result == "Restart") {
      LandOnDanger();
      RunUntil([&] { return IsVisible("Restart"); });
    }
    Tap(run.home);
    UntilVisible("Main");
    Frames(2);
    EXPECT_TRUE(first.IsActiveInHierarchy());
    EXPECT_EQ(first.WorldPosition(), place);
    EXPECT_EQ(first.Children().size(), pieces);
  }
  Tap("Level");
  FallThrough();
  EXPECT_EQ(Mode()->CrossFloorCnt(), 1);
}

TEST_F(Spindrel, ADeathWithAnAdReadyRevivesOneFloorHigherAndWithoutOneOnlyRestarts) {
  FallWithAnAdReady();
  EXPECT_EQ(ScorePopups(), 0);
  const int score = Game()->Panel()->GamePanel->Score();
  const float died = Mode()->TopFloor()->GetObject().WorldPosition().y;
  const int passed = Mode()->CrossFloorCnt();
  Look("spindrel-failed");
  TakeSounds();
  Tap("Relive");
  EXPECT_THAT(TakeSounds(), testing::ElementsAre("SpindrelReviveClick")) << "the revive button has a sound of its own";
  RunUntil([&] { return Mode()->IsPlaying(); }, 10);
  EXPECT_FLOAT_EQ(Mode()->TopFloor()->GetObject().WorldPosition().y, died + Mode()->FloorGap());
  EXPECT_EQ(Mode()->CrossFloorCnt(), passed - 1);
  EXPECT_EQ(Game()->Panel()->GamePanel->Score(), score);

  SetAdReady(false);
  LandOnDanger();
  RunUntil([&] { return IsVisible("Restart"); });
  EXPECT_FALSE(IsVisible("Relive"));
  Look("spindrel-restart");
  ASSERT_GT(Progress(), 0);
  TakeSounds();
  Tap("Restart");
  EXPECT_THAT(TakeSounds(), testing::ElementsAre("SpindrelClick"));
  EXPECT_EQ(Progress(), 0);
  RunUntil([&] { return Mode()->IsPlaying(); });
  EXPECT_EQ(Game()->Panel()->GamePanel->Score(), 0);
}

// However long the menu stays up, a run lets the ball fall from its start in the scene, and a Replay after a death
// starts it there again. Left on the menu, it falls to the first floor, where no new contact would bounce it.
TEST_F(Spindrel, TheBallStartsEachRunFromTheSamePlaceHoweverLongTheMenuWasUp) {
  SetAdReady(false);
  Enter();
  Model()->curLevel.Set(kDangerousLevel);
  const Object& ball = *GamePlay()->FindDeep("Ball");
  const float start = ball.Get<Ball>()->StartPosition().y;
  Wait(3);
  // A unit is a third of a floor's height.
  ASSERT_LT(ball.WorldPosition().y, start - 1) << "the ball has not fallen on the menu";
  Tap("Level");
  EXPECT_GT(ball.WorldPosition().y, start - 1);
  LandOnDanger();
  RunUntil([&] { return IsVisible("Restart"); });
  Tap("Restart");
  EXPECT_EQ(ball.WorldPosition().y, start);
  RunUntil([&] { return Mode()->GetBall()->Body()->Velocity().y > 1; });
}

// An ad ready at the fall may be gone by the tap on Revive (the link lost, or the result's own interstitial took it):
// the button goes, rather than stay there doing nothing, and Restart is there at once.
TEST_F(Spindrel, ARevivePressedWhenItsAdCanNoLongerBeShownLeavesOnlyRestart) {
  FallWithAnAdReady();
  ASSERT_FALSE(IsVisible("Restart")) << "the restart button fades in later";
  SetAdReady(false);
  Tap("Relive");
  Frames(2);
  EXPECT_FALSE(IsVisible("Relive"));
  EXPECT_TRUE(IsVisible("Restart"));
  EXPECT_FALSE(Mode()->IsPlaying());
  Look("spindrel-revive-gone");
  Wait(3);
  EXPECT_TRUE(IsVisible("Restart")) << "the fade-in that was due shows it still";
  Tap("Restart");
  RunUntil([&] { return Mode()->IsPlaying(); });
}

// A fall's result says that the run is over, above its buttons, as a win's says that the level is done. The headline
// goes with the result however the run goes on: revived, restarted, or left for the menu and a run that is won.
TEST_F(Spindrel, AFallsResultSaysTheRunIsOverUntilTheRunGoesOn) {
  FallWithAnAdReady();
  EXPECT_TRUE(IsVisible("Game/Failed"));
  EXPECT_EQ(TextOf("Game/Failed"), "Game over!");
  Tap("Relive");
  RunUntil([&] { return Mode()->IsPlaying(); }, 10);
  EXPECT_FALSE(IsVisible("Game/Failed")) << "revived";

  SetAdReady(false);
  LandOnDanger();
  RunUntil([&] { return IsVisible("Restart"); });
  EXPECT_TRUE(IsVisible("Game/Failed"));
  Tap("Restart");
  EXPECT_FALSE(IsVisible("Game/Failed")) << "restarted";
  RunUntil([&] { return Mode()->IsPlaying(); });

  LandOnDanger();
  RunUntil([&] { return IsVisible("Restart"); });
  Tap("Game/Back");
  UntilVisible("Main");
  Model()->curLevel.Set(1);
  Tap("Level");
  ReachDestination();
  RunUntil([&] { return IsVisible("NextLevel"); });
  EXPECT_FALSE(IsVisible("Game/Failed")) << "won after going home";
}

// A revived ball comes back a frame after its ad has closed. Home tapped in that frame keeps the run off: a drag on
// the menu leaves the tower still, and the next run starts from it as it stands.
TEST_F(Spindrel, HomeTappedAsARevivedBallComesBackLeavesTheTowerStillBehindTheMenu) {
  FallWithAnAdReady();
  Tap("Relive");
  RunUntil([&] { return IsVisible("BackHome"); });
  // A finger down and up within that one frame.
  const Vec2 home = headless::TapPoint(*Find("BackHome"));
  Input& input = Shared<Input>();
  input.PointerMove(kMouse, home);
  input.PointerDown(kMouse, home);
  input.PointerUp(kMouse, home);
  UntilVisible("Main");
  Frames(2);
  EXPECT_EQ(Mode(), nullptr);
  const Ref<Object> group = GamePlay()->GetAll<AbstractBaseGamePlay>().front()->FloorGroup();
  // Beside the menu's buttons.
  const Vec2 side(40, ScreenSize().y / 2);
  headless::Drag(GetHost(), side, side + Vec2(200, 0));
  EXPECT_NEAR(YawDegrees(group->WorldRotationQuat()), 0, 0.01) << "the tower turned behind the menu";
  Tap("Level");
  FallThrough();
  EXPECT_EQ(Mode()->CrossFloorCnt(), 1);
}

TEST_F(Spindrel, EveryFourthResultTriesAnInterstitialAlsoAcrossLeavingAndComingBack) {
  Enter();
  CountInterstitials();
  Model()->curLevel.Set(kDangerousLevel);
  Tap("Level");
  for (int result = 1; result <= 3; ++result) {
    LandOnDanger();
    UntilVisible("Restart");
    if (result == 2) {
      Tap("Game/Back");
      UntilVisible("Main");
      Leave();
      expectedLevel = kDangerousLevel;
      EnterFromPage();
      Tap("Level");
    } else {
      Tap("Restart");
    }
  }
  EXPECT_EQ(Model()->numberOfCheckoutInterfaces.Get(), 3);
  EXPECT_EQ(interstitials, 0);
  LandOnDanger();
  UntilVisible("Restart");
  EXPECT_TRUE(Await(Game()->Panel()->GamePanel->LastAdAttempt()));
  EXPECT_EQ(interstitials, 1);
  EXPECT_EQ(Model()->numberOfCheckoutInterfaces.Get(), 0);

  // Without an ad ready the count starts again all the same.
  SetAdReady(false);
  for (int result = 1; result <= 4; ++result) {
    Tap("Restart");
    LandOnDanger();
    UntilVisible("Restart");
  }
  EXPECT_FALSE(Await(Game()->Panel()->GamePanel->LastAdAttempt()));
  EXPECT_EQ(Model()->numberOfCheckoutInterfaces.Get(), 0);
  EXPECT_EQ(interstitials, 1);
}

// The fourth result's count is set back as its interstitial begins, not once it closes: a game killed while the ad
// shows would otherwise try another at the very next result.
TEST_F(Spindrel, TheResultCountIsStoredBackAtZeroWhileItsInterstitialShows) {
  Enter();
  CountInterstitials();
  Model()->numberOfCheckoutInterfaces.Set(3);
  Model()->curLevel.Set(kDangerousLevel);
  Tap("Level");
  LandOnDanger();
  RunUntil([&] { return !Game()->Panel()->GamePanel->LastAdAttempt().IsDone(); });
  Drive("sync");
  EXPECT_EQ(Drive("db spindrel/users/{}/{}", Uid(), PlayerModel::kNumberOfCheckoutInterfaces), 0);
  EXPECT_EQ(interstitials, 0) << "the ad is still on the screen";
  EXPECT_TRUE(Await(Game()->Panel()->GamePanel->LastAdAttempt()));
  EXPECT_EQ(interstitials, 1);
  EXPECT_EQ(Model()->numberOfCheckoutInterfaces.Get(), 0);
}

// A count of results is never stored below 0: one that is, as from a damaged record, counts from 0 and is stored so,
// where it would hold the interstitials back for as many results as it is below 0.
TEST_F(SpindrelServed, AResultCountStoredBelowZeroCountsFromZero) {
  SetAdReady(false);
  Launch();
  Until("HomePanel");
  Await(The<services::MiniGameManager>()->Downloading());
  Await(platform::SetValueAsync(PlayerModel::Node(PlayerModel::kNumberOfCheckoutInterfaces), -1'000'000'000));
  Tap("MenuBar/3");
  EnterFromPage();
  EXPECT_EQ(Model()->numberOfCheckoutInterfaces.Get(), 0);
  Drive("sync");
  EXPECT_EQ(Drive("db spindrel/users/{}/{}", Uid(), PlayerModel::kNumberOfCheckoutInterfaces), 0);
}

// The developer's keys in a run: A raises the level by one, S puts it back to 1 (the level stored stays, as levels only
// rise) and Space writes the model to the log.
TEST_F(Spindrel, TheDevelopersKeysRaiseOrResetTheLevelAndLogTheModel) {
  Shared<LaunchOptions>().dev = true;
  Enter();
  Tap("Level");
  RunUntil([&] { return Mode() && Mode()->IsPlaying(); });
  const int level = Model()->curLevel.Get();
  PressKey("a");
  EXPECT_EQ(Model()->curLevel.Get(), level + 1);
  PressKey("s");
  EXPECT_EQ(Model()->curLevel.Get(), 1);
  EXPECT_EQ(Await(progress->Read(social::Level::Spindrel)), level + 1);
  TakeLog(LogLevel::Info);
  PressKey("space");
  EXPECT_THAT(TakeLog(LogLevel::Info), testing::IsSupersetOf({"curLevel: 1", "numberOfCheckoutInterfaces: 0"}));
}

// Restarts counted up to the strategy's three raise the flag for an interstitial; its close clears the flag and lets
// the run go on, and a close without the flag leaves the run as it is.
TEST_F(Spindrel, AnInterstitialClosedAfterTheStrategysRestartsLetsTheRunGoOn) {
  Enter();
  Tap("Level");
  GamePanelController& panel = *Game()->Panel()->GamePanel;
  RunUntil([&] { return panel.CurGamePlay() && panel.CurGamePlay()->IsPlaying(); });
  for (int restart = 1; restart <= 3; ++restart) {
    EXPECT_FALSE(panel.IsRePlayToShowAd()) << restart;
    panel.RestartCurGamePlay();
    Frames(2);
  }
  EXPECT_TRUE(panel.IsRePlayToShowAd());
  panel.CurGamePlay()->Pause();
  panel.OnRestartInterstitialClosed();
  EXPECT_FALSE(panel.IsRePlayToShowAd());
  EXPECT_TRUE(panel.CurGamePlay()->IsPlaying());

  panel.CurGamePlay()->Pause();
  panel.OnRestartInterstitialClosed();
  EXPECT_FALSE(panel.CurGamePlay()->IsPlaying());
}

TEST_F(Spindrel, GoingHomeDuringTheDeathSoundOrTheWinningCameraBringsNoResultOrAdOverTheMenu) {
  Enter();
  CountInterstitials();
  // The next result would bring an interstitial.
  Model()->numberOfCheckoutInterfaces.Set(3);
  Model()->curLevel.Set(kDangerousLevel);
  Tap("Level");
  LandOnDanger();
  RunUntil([&] { return !Mode()->IsPlaying(); });
  Tap("BackHome");
  UntilVisible("Main");
  Model()->curLevel.Set(1);
  Tap("Level");
  ReachDestination();
  Tap("BackHome");
  UntilVisible("Main");
  Wait(3);
  for (const char* result : {"Restart", "Relive", "NextLevel", "ResultScore", "Rate/Card"}) {
    EXPECT_FALSE(IsVisible(result)) << result;
  }
  EXPECT_EQ(Model()->curLevel.Get(), 2) << "the level won is kept, though its result never showed";
  EXPECT_EQ(Model()->numberOfCheckoutInterfaces.Get(), 3);
  EXPECT_EQ(interstitials, 0);
}

// How a level run ends: on a danger sector, with the death sound to play, or on the destination, with the camera to
// settle.
struct RunEnding {
  const char* name;
  bool won;
  const char* result;
  friend void PrintTo(const RunEnding& ending, std::ostream* out) { *out << ending.name; }
};

class SpindrelEnding : public SpindrelServed, public testing::WithParamInterface<RunEnding> {};

// A run's best, and the level a win raises, are on the service as soon as the ball has hit what ends it, before the
// result shows: a game killed while the death sound plays or the camera settles keeps them.
TEST_P(SpindrelEnding, ARunsBestAndLevelAreStoredAsTheBallEndsItBeforeItsResultShows) {
  SetAdReady(false);
  Enter();
  const int level = GetParam().won ? 1 : kDangerousLevel;
  Model()->curLevel.Set(level);
  Tap("Level");
  FallThrough();
  if (GetParam().won) {
    ReachDestination();
  } else {
    LandOnDanger();
    RunUntil([&] { return !Mode()->IsPlaying(); });
  }
  const int score = Game()->Panel()->GamePanel->Score();
  ASSERT_GT(score, 0);
  Drive("sync");
  EXPECT_EQ(Drive("db spindrel/users/{}/levelModeBestScore", Uid()), score);
  const int next = GetParam().won ? level + 1 : level;
  EXPECT_EQ(Drive("db spindrel/users/{}/curLevel", Uid()), next);
  EXPECT_FALSE(IsVisible("ResultScore")) << "the result is not yet on the screen";
  EXPECT_FALSE(IsVisible(GetParam().result));
  UntilVisible(GetParam().result);
  EXPECT_EQ(TextOf("Best"), services::Tr("spindrelBest", score));
  EXPECT_EQ(Model()->curLevel.Get(), next) << "the win is counted once";
}

INSTANTIATE_TEST_SUITE_P(Endings, SpindrelEnding,
                         testing::Values(RunEnding{"Danger", false, "Restart"},
                                         RunEnding{"Destination", true, "NextLevel"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each state of this device's copy of the progress is one that its disk held at a write, and that a kill there leaves
// for the next start: the level that a win raises never stands without the run's best, nor the best without the level.
TEST_F(SpindrelServed, AWinsLevelAndBestAreStoredInOneWrite) {
  SetAdReady(false);
  Enter();
  Model()->curLevel.Set(1);
  Model()->levelModeBestScore.Set(0);
  Tap("Level");
  FallThrough();
  std::vector<std::pair<int, int>> states;
  const realtime::Listener watch = PlayerModel::Node(PlayerModel::kCurLevel).Parent().OnValue([&](const auto& node) {
    states.emplace_back(social::ToInt(node.Child(PlayerModel::kCurLevel)),
                        social::ToInt(node.Child(PlayerModel::kLevelModeBestScore)));
  });
  ReachDestination();
  const int score = Game()->Panel()->GamePanel->Score();
  ASSERT_GT(score, 0);
  UntilVisible("NextLevel");
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), std::pair(2, score));
  for (const auto& [level, best] : states) {
    EXPECT_EQ(level == 2, best == score) << "a kill here keeps level " << level << " with the best " << best;
  }
}

// A kill at the write of the fourth result, with the interstitial not yet begun, would bring that ad again at the very
// next result: the count goes from the third straight back to 0.
TEST_F(SpindrelServed, TheResultThatBringsAnInterstitialStoresItsCountAtZeroInOneWrite) {
  SetAdReady(false);
  Enter();
  Model()->numberOfCheckoutInterfaces.Set(GamePanelController::kResultsPerInterstitial - 1);
  Model()->curLevel.Set(kDangerousLevel);
  Tap("Level");
  std::vector<int> counts;
  const realtime::Listener watch =
      PlayerModel::Node(PlayerModel::kNumberOfCheckoutInterfaces).OnValue([&](const auto& node) {
        counts.push_back(social::ToInt(node));
      });
  LandOnDanger();
  UntilVisible("Restart");
  Drive("sync");
  EXPECT_THAT(counts, testing::ElementsAre(GamePanelController::kResultsPerInterstitial - 1, 0));
}

TEST_F(Spindrel, EndlessAndTurboEndlessKeepTheirOwnBestScores) {
  SetAdReady(false);
  Enter();
  Model()->curLevel.Set(8);
  Leave();
  expectedLevel = 8;
  EnterFromPage();
  // The second run scores more than the first, so that it would show wherever it was written.
  int endless = 0;
  int turboEndless = 0;
  for (const auto& [button, run] : {std::pair{"Endless", &endless}, std::pair{"TurboEndless", &turboEndless}}) {
    Tap(button);
    while (Game()->Panel()->GamePanel->Score() <= endless) FallThrough();
    LandOnDanger();
    UntilVisible("Restart");
    *run = Game()->Panel()->GamePanel->Score();
    Tap("Game/Back");
    UntilVisible("Main");
  }
  EXPECT_GT(turboEndless, endless);
  EXPECT_EQ(Model()->endlessModeBestScore.Get(), endless);
  EXPECT_EQ(Model()->turboEndlessModeBestScore.Get(), turboEndless);
  EXPECT_EQ(Model()->levelModeBestScore.Get(), 0);
  Leave();
  EXPECT_EQ(Drive("db spindrel/users/{}/endlessModeBestScore", Uid()), endless);
  EXPECT_EQ(Drive("db spindrel/users/{}/turboEndlessModeBestScore", Uid()), turboEndless);
  EXPECT_TRUE(Drive("db spindrel/users/{}/turboLevelModeBestScore", Uid()).is_null())
      << "the turbo level keeps no score, and no other mode's is copied under its name";
}

// The level and endless modes both load their floors from the level table. Endless starts on the first level of its
// list however a level run has gone before it: left halfway, or won.
TEST_F(Spindrel, EndlessStartsOnItsFirstListedLevelAfterALevelRun) {
  SetAdReady(false);
  Enter();
  Model()->curLevel.Set(kDangerousLevel);
  // The endless list opens with a level of easy floors of the first tier only.
  const auto easyTower = [&] {
    std::vector<std::string> floors;
    for (const Ref<Floor>& floor : Mode()->FloorGroup()->GetAllInChildren<Floor>()) {
      if (floor != Mode()->TopFloorOrigin()) floors.push_back(floor->GetObject().Name());
    }
    EXPECT_EQ(floors.size(), 6u);
    return std::ranges::all_of(floors, [](const std::string& name) {
      return name.starts_with("SpindrelFloorE1") || name.starts_with("SpindrelFloorE2") ||
             name.starts_with("SpindrelFloorE3");
    });
  };
  const auto home = [&] {
    Tap("BackHome");
    UntilVisible("Main");
  };
  Tap("Endless");
  Frames(2);
  EXPECT_TRUE(easyTower()) << "first entry";
  home();
  for (const bool won : {false, true}) {
    Tap("Level");
    Frames(2);
    if (won) {
      Model()->curLevel.Set(1);
      home();
      Tap("Level");
      WinLevel();
      Tap("Game/Back");
    } else {
      FallThrough();
      Tap("BackHome");
    }
    UntilVisible("Main");
    Model()->curLevel.Set(kDangerousLevel);
    Tap("Endless");
    Frames(2);
    EXPECT_TRUE(easyTower()) << (won ? "after a level won" : "after a level left halfway");
    home();
  }
}

// A seed builds the endless towers it always has, in their colours: the first run's, and the one after going home and
// coming back.
TEST_F(Spindrel, ASeedBuildsTheSameEndlessTowersAsEver) {
  Enter();
  Model()->curLevel.Set(kDangerousLevel);
  const auto tower = [&] {
    const Color ball = Mode()->CurColorGroup().ball;
    std::vector<std::string> floors{fmt::format("ball {:.2f} {:.2f} {:.2f}", ball.r, ball.g, ball.b)};
    for (const Ref<Floor>& floor : Mode()->FloorGroup()->GetAllInChildren<Floor>()) {
      if (floor != Mode()->TopFloorOrigin()) {
        const long yaw = std::lround(YawDegrees(floor->GetObject().WorldRotationQuat()));
        floors.push_back(fmt::format("{} {}", floor->GetObject().Name(), (yaw % 360 + 360) % 360));
      }
    }
    return floors;
  };
  Shared<Random>().Seed(11);
  Tap("Endless");
  Frames(2);
  std::vector<std::vector<std::string>> towers{tower()};
  Tap("BackHome");
  UntilVisible("Main");
  Tap("Endless");
  Frames(2);
  towers.push_back(tower());
  EXPECT_THAT(towers,
              testing::ElementsAre(
                  testing::ElementsAre("ball 0.37 0.89 1.00", "SpindrelFloorE3_clone 325", "SpindrelFloorE3_clone 90",
                                       "SpindrelFloorE1_clone 170", "SpindrelFloorE1_clone 350",
                                       "SpindrelFloorE3_clone 135", "SpindrelFloorE2_clone 90"),
                  testing::ElementsAre("ball 0.61 0.36 0.90", "SpindrelFloorE3_clone 170", "SpindrelFloorE1_clone 0",
                                       "SpindrelFloorE3_clone 305", "SpindrelFloorE1_clone 260",
                                       "SpindrelFloorE3_clone 180", "SpindrelFloorE2_clone 325")));
}

// A mode whose endless list or level table is refused is not entered, as the level mode is not with a refused table:
// the error is reported, the player is told on the menu's notice bar in their language, and the menu stays, with no
// ball falling past no tower and the player's progress as it was. Once the file is whole, it plays.
TEST_F(Spindrel, AModeWithARefusedListOrTableLeavesThePlayerOnTheMenu) {
  Enter();
  Model()->curLevel.Set(kDangerousLevel);
  Frames(2);
  const std::string levelShown = TextOf("Level/Label");
  for (const auto& [file, buttons] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"data/spindrel_endless.json", {"Endless"}},
           {"data/spindrel_levels.json", {"Level", "Endless"}},
       }) {
    const os::TempFolder outside;
    std::filesystem::create_directories(outside.Path() / "data");
    std::ofstream(outside.Path() / file) << "[1,";
    Shared<Assets>().Mount(outside.Path());
    for (const std::string& button : buttons) {
      Tap(button);
      Frames(30);
      EXPECT_TRUE(IsVisible("Main")) << file << " " << button;
      EXPECT_FALSE(Mode()) << file << " " << button;
      EXPECT_EQ(TextOf("Notice/Text"), services::Tr("spindrelModeDamaged")) << file << " " << button;
      EXPECT_TRUE(IsVisible("Notice/Text")) << file << " " << button;
      EXPECT_THAT(TakeLog(LogLevel::Error), Contains(HasSubstr("damaged"))) << file << " " << button;
      EXPECT_EQ(Model()->curLevel.Get(), kDangerousLevel);
      EXPECT_EQ(TextOf("Level/Label"), levelShown) << file << " " << button;
      Wait(3);
    }
    Shared<Assets>().Unmount(outside.Path());
  }
  Tap("Endless");
  RunUntil([&] { return Mode() && Mode()->IsPlaying(); });
  EXPECT_FALSE(IsVisible("Main"));
  EXPECT_EQ(Mode()->FloorGroup()->GetAllInChildren<Floor>().size(), 7u);
}

// Only a start opens the visit's registry. Before the first visit and after leaving, the game's lookups find nothing
// and make nothing, and leave no registry of their own behind.
TEST_F(Spindrel, OutsideAVisitTheGamesLookupsFindAndMakeNothing) {
  Launch();
  Until("HomePanel");
  const auto expectNoVisit = [] {
    EXPECT_EQ(Service<IAudioService>(), nullptr);
    EXPECT_EQ(MadeService<FloorPools>(), nullptr);
    EXPECT_NE(PlayerModel::Instance(), PlayerModel::Instance()) << "outside a visit the model is the caller's own";
    EXPECT_FALSE(VisitServices::Existing());
    EXPECT_FALSE(World::Current().FindComponent<VisitServices>(Inactive::Include));
  };
  {
    SCOPED_TRACE("before the first visit");
    expectNoVisit();
  }
  Await(The<services::MiniGameManager>()->Downloading());
  Tap("MenuBar/3");
  EnterFromPage();
  ASSERT_TRUE(VisitServices::Existing());
  EXPECT_NE(Service<IAudioService>(), nullptr);
  EXPECT_EQ(MadeService<FloorPools>(), MadeService<FloorPools>());
  EXPECT_EQ(PlayerModel::Instance(), PlayerModel::Instance());
  Leave();
  SCOPED_TRACE("after leaving");
  expectNoVisit();
}

TEST_F(SpindrelServed, TheTurboLevelIsWonOnItsOwnLevelWithoutAScoreAndTheLevelModeStaysWhereItWas) {
  SetAdReady(false);
  Enter();
  Model()->curLevel.Set(5);
  Leave();
  expectedLevel = 5;
  EnterFromPage();
  ASSERT_FALSE(IsVisible("Turbo/lock"));
  Tap("Turbo");
  Frames(2);
  EXPECT_EQ(TextOf("Top/Current/Text"), "1");
  EXPECT_EQ(TextOf("Top/Next/Text"), "2");
  EXPECT_TRUE(IsVisible("Top/Progress"));
  EXPECT_FALSE(IsVisible("Game/Score")) << "the turbo level keeps no score";
  EXPECT_EQ(WinLevel(), 0) << "nor do its floors pop one up";
  EXPECT_EQ(Model()->curTurboLevel.Get(), 2);
  EXPECT_EQ(Model()->curLevel.Get(), 5);
  EXPECT_EQ(Model()->levelModeBestScore.Get(), 0);
  Tap("NextLevel");
  Frames(2);
  EXPECT_EQ(TextOf("Top/Current/Text"), "2");
  Tap("BackHome");
  UntilVisible("Main");
  Frames(2);
  EXPECT_EQ(TextOf("Turbo/Text"), "TURBO 2");
  EXPECT_EQ(TextOf("Level/Label"), "LEVEL 5");
  Leave();
  EXPECT_EQ(Drive("db spindrel/users/{}/curTurboLevel", Uid()), 2);
  EXPECT_EQ(Drive("db spindrel/users/{}/curLevel", Uid()), 5);
}

// A damaged record may hold a level or a count at the very end of an int's range, which the model takes as it stands:
// a win, the next level's number, a turbo level's floor scores and the count of results stop there, where they
// overflowed.
TEST_F(Spindrel, LevelsScoresAndTheResultCountStoredAtTheIntRangesEndGoNoFurther) {
  constexpr int kMost = std::numeric_limits<int>::max();
  SetAdReady(false);
  Enter();
  Model()->curLevel.Set(5);
  Model()->curTurboLevel.Set(kMost);
  Model()->numberOfCheckoutInterfaces.Set(kMost);
  Tap("Turbo");
  Frames(2);
  EXPECT_EQ(TextOf("Top/Current/Text"), std::to_string(kMost));
  EXPECT_EQ(TextOf("Top/Next/Text"), std::to_string(kMost));
  WinLevel();
  EXPECT_EQ(Model()->curTurboLevel.Get(), kMost);
  EXPECT_EQ(Model()->numberOfCheckoutInterfaces.Get(), 0) << "the result at the count's end tries its interstitial";
  Tap("NextLevel");
  Frames(2);
  EXPECT_EQ(dynamic_cast<const TurboLevelGamePlay&>(*Mode()).CurLevelId(), kMost);
  Tap("BackHome");
  UntilVisible("Main");

  Model()->curLevel.Set(kMost);
  Tap("Level");
  Frames(2);
  EXPECT_EQ(TextOf("Top/Next/Text"), std::to_string(kMost));
  WinLevel();
  EXPECT_EQ(Model()->curLevel.Get(), kMost);
  EXPECT_GT(Game()->Panel()->GamePanel->Score(), 0);
}

TEST_F(Spindrel, ADragAcrossTheScreenTurnsTheTowerOnlyWhileTheBallIsInPlay) {
  SetAdReady(false);
  Enter();
  const auto yaw = [&] { return YawDegrees(Mode()->FloorGroup()->WorldRotationQuat()); };
  // The turn from one yaw to another, the short way round.
  const auto turn = [](float from, float to) { return std::remainder(to - from, 360.f); };
  Tap("Level");
  Frames(2);
  const float before = yaw();
  Drive("drag DragArea 200 0");
  EXPECT_GT(std::abs(turn(before, yaw())), 20) << "a drag to the side turns the tower";
  Drive("drag DragArea -200 0");
  EXPECT_NEAR(turn(before, yaw()), 0, 1) << "and a drag back turns it back";

  ReachDestination();
  const float won = yaw();
  Drive("drag DragArea 200 0");
  EXPECT_NEAR(turn(won, yaw()), 0, 0.01) << "once the run has ended the tower stays";
}

TEST_F(Spindrel, FiveStarsAtTheRateLevelOpenTheStorePageAndFourDoNot) {
  SetAdReady(false);
  Enter();
  const std::vector<std::string>& opened = Shared<VirtualDesktop>().openedLinks;
  Model()->curLevel.Set(3);
  Tap("Level");
  // 0: Submit with no star tapped, after a five-star submit, rates nothing: the stars the player sees are empty.
  for (const int stars : {5, 0, 4}) {
    WinLevel();
    UntilVisible("Rate/Card");
    if (stars == 5) Look("spindrel-rate");
    // The stars answer through their row, as a player's finger does.
    if (stars > 0) Drive("tap Stars/Star{}", stars);
    Tap("Submit");
    EXPECT_FALSE(IsVisible("Rate/Card"));
    Wait(0.3);
    // The game has no store page: five stars say so, as the host's rating does, and fewer say nothing.
    EXPECT_EQ(IsVisible("PromptToast"), stars == 5) << stars;
    Wait(2);
    Tap("NextLevel");
    // The pop-up comes again at the same level; it starts with no stars.
    Model()->curLevel.Set(3);
  }
  EXPECT_THAT(opened, testing::IsEmpty());
}

TEST_F(Spindrel, MutedStaysMutedAndLeavingGivesTheHostItsSoundCameraAndScreenBack) {
  Enter();
  Tap("Gear");
  Wait(0.3);
  ASSERT_TRUE(IsVisible("Settings"));
  Tap("Settings/Mute");
  EXPECT_EQ(Shared<Mixer>().ListenerVolume(), 0);
  EXPECT_EQ(Shared<StoredSettings>().GetInt(MainPanelController::SOUND_STATE_KEY), 0);
  Leave();
  EXPECT_EQ(Shared<Mixer>().ListenerVolume(), 1);
  Frames(2);
  EXPECT_TRUE(World::Current().FindByTag("MainCamera")->IsActiveInHierarchy());
  EXPECT_FALSE(World::Current().FindComponent<AbstractBaseGamePlay>(Inactive::Include));
  EXPECT_FALSE(World::Current().FindComponent<Floor>(Inactive::Include));
  EnterFromPage();
  Tap("Gear");
  Wait(0.3);
  EXPECT_TRUE(Find("Settings/Mute")->Get<Toggle>()->IsOn());
  EXPECT_EQ(Shared<Mixer>().ListenerVolume(), 0);
}

// The back key on the menu leaves the game as its back arrow does, once the open sound card has closed by it, and a
// locked mode's notice is no bar to it. In a run and on its result it gives nothing up; the rate pop-up there closes.
TEST_F(Spindrel, TheBackKeyLeavesFromTheMenuOnceItsSoundCardHasClosedAndGivesNoRunUp) {
  SetAdReady(false);
  Enter();
  Model()->curLevel.Set(3);  // the win makes it the rate level, still below the turbo's
  Tap("Level");
  Wait(0.3);
  Drive("key escape");
  Wait(0.5);
  ASSERT_TRUE(Mode()) << "the run is left";
  EXPECT_TRUE(Mode()->IsPlaying());
  WinLevel();
  UntilVisible("Rate/Card");
  Drive("key escape");
  Wait(0.3);
  EXPECT_FALSE(IsVisible("Rate/Card"));
  Drive("key escape");
  Wait(0.5);
  EXPECT_TRUE(IsVisible("NextLevel")) << "the result is left";
  Tap("Game/Back");
  UntilVisible("Main");

  Tap("Gear");
  Wait(0.3);
  ASSERT_TRUE(IsVisible("Settings"));
  Drive("key escape");
  Wait(0.3);
  EXPECT_FALSE(IsVisible("Settings"));
  ASSERT_TRUE(IsVisible("Main")) << "the card's key left the game";
  Tap("Turbo");
  Wait(0.3);
  Drive("key escape");
  RunUntil([&] { return IsVisible("MiniGames/spindrel"); });
  EXPECT_FALSE(World::Current().FindComponent<AbstractBaseGamePlay>(Inactive::Include));
  EXPECT_TRUE(World::Current().FindByTag("MainCamera")->IsActiveInHierarchy());
}

// Under the overlay that waits for the progress, the back key leaves as the overlay's back arrow does.
TEST_F(SpindrelServed, TheBackKeyLeavesFromTheOverlayThatWaitsForTheProgress) {
  EnterFirstVisitOffline();
  Tap("Level");
  Frames(2);
  ASSERT_TRUE(IsVisible("Loading"));
  Drive("key escape");
  RunUntil([&] { return IsVisible("MiniGames/spindrel"); });
  EXPECT_FALSE(VisitServices::Existing());
}

TEST_F(Spindrel, TheSpeakerInARunClosesTheTowersEarUntilTappedAgainAndTheHostHearsOnceLeft) {
  Enter();
  EXPECT_TRUE(Shared<Mixer>().Hears());
  Tap("Level");
  Wait(0.3);
  const Ref<AudioListener> ear = GameCamera()->Get<AudioListener>();
  ASSERT_TRUE(ear);
  EXPECT_TRUE(IsVisible("Speaker/On"));
  Tap("Speaker");
  EXPECT_FALSE(ear->IsEnabled());
  EXPECT_FALSE(Shared<Mixer>().Hears());
  EXPECT_TRUE(IsVisible("Speaker/Off"));
  // The menu's mute is a switch of its own, and the speaker stays off through the next run.
  Tap("BackHome");
  UntilVisible("Main");
  EXPECT_EQ(Shared<Mixer>().ListenerVolume(), 1);
  Tap("Level");
  Wait(0.3);
  EXPECT_FALSE(Shared<Mixer>().Hears());
  Tap("Speaker");
  EXPECT_TRUE(Shared<Mixer>().Hears());
  Tap("Speaker");
  Tap("BackHome");
  UntilVisible("Main");
  Leave();
  EXPECT_TRUE(Shared<Mixer>().Hears());
}

// In a run a broken floor's flying pieces meet nothing: neither the ball, nor whole floors, nor one another. The host
// gets the layers back as it had them, whatever they were, down to a row that names a layer whose own row does not
// name it back.
TEST_F(Spindrel, ARunsFlyingPiecesMeetNothingAndLeavingGivesTheHostItsLayersBack) {
  const std::vector<std::pair<int, int>> pairs = FlyingPieceLayerPairs();
  ASSERT_EQ(pairs.size(), 3U);
  Launch();
  Until("HomePanel");
  Await(The<services::MiniGameManager>()->Downloading());
  std::vector<bool> host;
  for (size_t i = 0; i < pairs.size(); ++i) {
    host.push_back(i % 2 == 0);
    Shared<PhysicsWorld>().SetLayersCollide(pairs[i].first, pairs[i].second, host.back());
  }
  PhysicsSettings oneWay = Shared<PhysicsWorld>().Settings();
  oneWay.layersMet[kDefaultLayer] &= ~(1 << kBallLayer);
  Shared<PhysicsWorld>().SetSettings(oneWay);
  Tap("MenuBar/3");
  EnterFromPage();
  Tap("Level");
  Wait(0.3);
  for (const auto& [a, b] : pairs) EXPECT_FALSE(Shared<PhysicsWorld>().LayersCollide(a, b)) << a << " " << b;
  Tap("BackHome");
  UntilVisible("Main");
  Leave();
  for (size_t i = 0; i < pairs.size(); ++i) {
    EXPECT_EQ(Shared<PhysicsWorld>().LayersCollide(pairs[i].first, pairs[i].second), host[i]) << i;
  }
  EXPECT_EQ(Shared<PhysicsWorld>().Settings().layersMet, oneWay.layersMet);
}

// Leaving gives the host its own frame rate back. A start that fails late, its tower built, its panel up, its sound
// and frame rate set, takes all of it down again and leaves the host as it found it; the next start enters.
TEST_F(Spindrel, LeavingOrAStartThatThrowsMidwayGivesBackTheFrameRateAndLeavesNothing) {
  constexpr int kHostRate = 30;
  Launch();
  Until("HomePanel");
  Await(The<services::MiniGameManager>()->Downloading());
  Shared<Application>().targetFrameRate = kHostRate;
  Tap("MenuBar/3");
  EnterFromPage();
  EXPECT_EQ(Shared<Application>().targetFrameRate, kTargetFrameRate);
  Leave();
  EXPECT_EQ(Shared<Application>().targetFrameRate, kHostRate);

  // The panel comes up without its menu, which the start then fails to hand the tower.
  Wait(1);
  const Ref<Spindrel_UIPanel> broken = Shared<Templates>().Prototype(kPanelName, "spindrel")->Get<Spindrel_UIPanel>();
  const Ref<MainPanelController> menu = broken->MainPanel;
  broken->MainPanel = nullptr;
  const auto failToStart = [&] {
    Tap("MiniGames/spindrel");
    RunUntil([&] { return IsVisible("MiniGames/spindrel") && !IsVisible("MiniGameLoading"); });
    Wait(3);
    EXPECT_THAT(TakeLog(LogLevel::Error), Contains(HasSubstr("could not start")));
    EXPECT_FALSE(World::Current().FindComponent<AbstractBaseGamePlay>());
    EXPECT_FALSE(World::Current().FindComponent<Spindrel_UIPanel>());
    EXPECT_FALSE(VisitServices::Existing()) << "the visit's sound, floor pools and progress stay behind";
    EXPECT_EQ(Shared<Application>().targetFrameRate, kHostRate);
  };
  failToStart();
  // The first failure leaves what the host keeps from any start: the tower's prototype and its own toast.
  const test::Census afterOne = test::Census::Take();
  failToStart();
  EXPECT_TRUE(test::Census::Take().Equals(afterOne));

  broken->MainPanel = menu;
  EnterFromPage();
  Leave();
}

TEST_F(SpindrelServed, TenVisitsLeaveNoMoreBehindThanTheFirst) {
  SetAdReady(false);
  Enter();
  Leave();
  Restart();
  Until("HomePanel");
  Tap("MenuBar/3");
  Wait(3);
  const auto visit = [&] {
    EnterFromPage();
    Tap("Level");
    FallThrough();
    Tap("BackHome");
    UntilVisible("Main");
    Leave();
  };
  // The first visit registers the game's templates and the engine's physics world, which stay for the run.
  visit();
  Wait(3);
  const test::Census afterFirst = test::Census::Take();
  const size_t bytes = __sanitizer_get_current_allocated_bytes();
  for (int more = 2; more <= 10; ++more) visit();
  Wait(3);
  EXPECT_TRUE(test::Census::Take().Equals(afterFirst));
  EXPECT_FALSE(VisitServices::Existing());
  EXPECT_EQ(RunningMeshSources(), 0);
  // A game left behind would keep its tower, meshes, pools and panel.
  const size_t after = __sanitizer_get_current_allocated_bytes();
  EXPECT_LE(after, bytes + kByteSlack) << (static_cast<double>(after) - static_cast<double>(bytes)) / 1024
                                       << " KiB more";
}

// `--scene spindrel`: the game as a scene of its own, brought up by its own start-up component and not by the host,
// which reads the levels as it starts.
class SpindrelAlone : public SpindrelServed {
 protected:
  SpindrelAlone() { Shared<LaunchOptions>().scene = "spindrel"; }
};

// Its start-up takes the frame rate and the light as the host would, and gives them back as it goes, with what the
// flying pieces meet.
TEST_F(SpindrelAlone, StartsWithoutTheHostClicksAndKeepsTheLevelsWonUntilTheNextStart) {
  constexpr int kSceneRate = 30;
  Shared<Application>().targetFrameRate = kSceneRate;
  const Ambient sceneAmbient = Shared<RenderSettings>().GetAmbient();
  const std::array<int, 32> sceneLayers = Shared<PhysicsWorld>().Settings().layersMet;
  Start("Spindrel_UIPanel");
  RunUntil([] { return PlayerModel::Instance()->DateLoaded(); });
  Frames(2);
  EXPECT_EQ(Shared<Application>().targetFrameRate, kTargetFrameRate);
  EXPECT_EQ(Shared<RenderSettings>().GetAmbient(), kTowerAmbient);
  EXPECT_EQ(TextOf("Level/Label"), "LEVEL 1");
  EXPECT_EQ(TextOf("Hint"), "Drag to turn the tower");
  EXPECT_FALSE(World::Current().FindComponent<MiniGame_Spindrel>(Inactive::Include));
  Look("spindrel-alone");
  TakeSounds();
  Tap("Gear");
  EXPECT_THAT(TakeSounds(), Contains("SpindrelClick"));
  Tap("Gear");
  // With no descriptor to leave through, the way out stays where it is.
  Tap("Main/Back");
  EXPECT_THAT(TakeLog(LogLevel::Error), Contains(HasSubstr("Spindrel_UIPanel not found")));
  EXPECT_TRUE(IsVisible("Main"));

  Tap("Level");
  WinLevel();
  EXPECT_EQ(Model()->curLevel.Get(), 2);
  World::Current().FindComponent<GameMgr>()->GetObject().Destroy();
  Frames(1);
  EXPECT_EQ(Shared<Application>().targetFrameRate, kSceneRate);
  EXPECT_EQ(Shared<RenderSettings>().GetAmbient(), sceneAmbient);
  EXPECT_EQ(Shared<PhysicsWorld>().Settings().layersMet, sceneLayers);
  EXPECT_FALSE(VisitServices::Existing());
  Restart("Spindrel_UIPanel");
  RunUntil([] { return PlayerModel::Instance()->DateLoaded(); });
  Frames(2);
  EXPECT_EQ(TextOf("Level/Label"), "LEVEL 2");
}

// The camera and the pole follow the ball from the height they are given, once; a landing settles them only while they
// follow, and says so when they have settled. The scene's start-up has nothing to ready for ads.
TEST_F(SpindrelAlone, TheCameraFollowsFromTheHeightGivenAndSettlesOnlyWhileItFollows) {
  Start("Spindrel_UIPanel");
  RunUntil([] { return PlayerModel::Instance()->DateLoaded(); });
  Frames(2);
  World::Current().FindComponent<GameMgr>()->AdInit();
  EXPECT_TRUE(IsVisible("Main"));
  Tap("Level");
  RunUntil([&] { return Mode() && Mode()->IsPlaying(); });
  Frames(3);
  const Ref<AbstractBaseGamePlay> mode = Mode();
  mode->Pause();
  ASSERT_FALSE(mode->IsFollowing());
  const Ref<Object> camera = &GameCamera()->GetObject();
  const auto height = [&] { return camera->WorldPosition().y; };
  const float ball = mode->GetBall()->GetObject().WorldPosition().y;
  int settled = 0;
  const auto settle = [&] { ++settled; };

  const float start = height();
  mode->SyncCameraPos(ball - 5, settle);
  Wait(0.5);
  EXPECT_FLOAT_EQ(height(), start);
  EXPECT_EQ(settled, 0);

  // A second start while following keeps the height of the first.
  mode->StartCameraFlollow(ball - 2);
  mode->StartCameraFlollow(ball - 10);
  EXPECT_TRUE(mode->IsFollowing());
  Frames(2);
  EXPECT_NEAR(height(), start + 2, 1e-4);

  mode->SyncCameraPos(ball, settle);
  EXPECT_FALSE(mode->IsFollowing());
  Wait(0.5);
  EXPECT_EQ(settled, 1);
  const float onBall = height();
  mode->StartCameraFlollow(ball);
  mode->SyncCameraPos(ball - 3, settle);
  Wait(0.5);
  EXPECT_EQ(settled, 2);
  EXPECT_NEAR(height(), onBall - 3, 1e-4);
}

}  // namespace
}  // namespace zembrel::spindrel

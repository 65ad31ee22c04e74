/*
 * Builds canvases from XML and checks where their parts stand on the screen, what a pointer hits
 * and what is drawn. Positions are in canvas units on a screen of 1080 by 1920 that grows with the
 * window's shape, with 78 units to the world unit. The tests compare converted coordinates, hit
 * names, drawn vertices or pixels. Destroy and camera changes are followed by Frames where the
 * next check depends on them.
 */
#include "engine/canvas/canvas.h"

#include "engine/canvas/canvas_group.h"
#include "engine/canvas/draw_order.h"
#include "engine/canvas/hit_test.h"
#include "engine/canvas/image.h"
#include "engine/canvas/particle_system.h"
#include "engine/canvas/text.h"
#include "engine/core/random.h"
#include "engine/render/offscreen_context.h"
#include "engine/render/renderer.h"
#include "engine/view/pass.h"
#include "support/engine/engine_test.h"

namespace zembrel {
namespace {

using CanvasTest = test::EngineTest;

// The point is given relative to the middle of the reference screen; an empty name means that
// nothing was hit.
std::string HitAt(Vec2 fromMiddle) {
  const Object* hit = HitTest(kScreenSize / 2.0f + fromMiddle);
  return hit ? hit->Name() : "";
}

TEST_F(CanvasTest, TheScreenStandsBeforeTheCameraAt78UnitsToTheWorldUnit) {
  const Ref<Object> corner = Build(R"(<Canvas><Image name="Corner" anchor="top-right"/></Canvas>)")->Child(0);
  // With no camera the canvas stands around the origin, and half of 1080 units is 540.
  EXPECT_NEAR(corner->WorldPosition().x, 540 / 78.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(ScreenPosition(*corner), kScreenSize), 0, 0.01f);

  Build(R"(<Camera pos="-5 0"/>)");  // not the main camera, and not the canvas's
  const Ref<Object> camera = Build(R"(<Camera pos="1 0" tag="MainCamera"/>)");
  // The main camera stands one unit to the right, so the corner moves 78 canvas units left, to
  // 1002. For the same reason screen x 1000 lies at -2 in the corner's own space.
  EXPECT_NEAR(WorldToScreen(corner->WorldPosition()).x, 1080 - 78, 0.01f);
  EXPECT_NEAR(ScreenToWorld(kScreenSize / 2.0f).x, 1, 1e-4f);
  EXPECT_NEAR(ScreenToLocal(*corner, {1000, 1900}).x, -2, 0.01f);
  EXPECT_EQ(HitAt({400, 900}), "Corner");
  camera->Destroy();
  Frames();
  // Without the camera the corner is back at 1080. The point at x 940 was 62 units from it before
  // and is now 140 away, outside the image.
  EXPECT_EQ(HitAt({400, 900}), "");
}

void ExpectNear(const Rect& actual, const Rect& expected, const std::string& what) {
  EXPECT_NEAR(glm::distance(actual.min, expected.min), 0, 0.1f) << what;
  EXPECT_NEAR(glm::distance(actual.size, expected.size), 0, 0.1f) << what;
}

// A window of any shape shows no bars: what lies behind the interface fills it, and the interface keeps its reference
// width and scale in the middle, with the whole height, so that what is anchored to an edge of the screen reaches it.
TEST_F(CanvasTest, TheScreenTakesTheWindowsShapeAndTheInterfaceKeepsItsReferenceWidth) {
  struct Shape {
    Vec2Int window;
    Vec2 screen;  // in canvas units
  };
  // The window is scaled so that at least 1080 by 1920 fits, and the spare side grows. 600 by 1300
  // scales by 1.8 to a height of 2340; 900 by 1200 scales by 1.6 to a width of 1440. The first
  // shape comes again at the end to show that the screen shrinks back.
  const Shape shapes[] = {{{540, 960}, {1080, 1920}},
                          {{600, 1300}, {1080, 2340}},
                          {{900, 1200}, {1440, 1920}},
                          {{1600, 900}, {1920 * 16 / 9.0f, 1920}},
                          {{540, 960}, {1080, 1920}}};
  const Ref<Object> sky = Build(R"(<Canvas fillScreen="true"><Image name="Sky" anchor="fill"/></Canvas>)");
  const Ref<Object> panel = Build(R"(<Canvas>
    <Image name="Shade" color="#00ff00" anchor="fill" inset="-10 0 -10 0"><FillScreen/></Image>
    <Image name="Corner" anchor="top-right" pivot="1 1" size="100 100"/></Canvas>)");
  Build(R"(<Camera tag="MainCamera"/>)");
  // The context must exist before the renderer and outlive it, which the order of these locals
  // ensures.
  const OffscreenContext context;
  Renderer renderer;
  for (const auto& [window, screen] : shapes) {
    const std::string shape = fmt::format("{} by {}", window.x, window.y);
    SetScreenShape(static_cast<float>(window.x), static_cast<float>(window.y));
    Frames();
    EXPECT_NEAR(glm::distance(ScreenSize(), screen), 0, 0.1f) << shape;
    // Half the extra width. At a screen width of 1440 it is 180, so Corner begins at 180 + 980 =
    // 1160 and stays with the interface, while Shade reaches 10 units past both sides.
    const float margin = (screen.x - kScreenWidth) / 2;
    ExpectNear(ScreenRect(*sky->Find("Sky")), {{0, 0}, screen}, shape);
    ExpectNear(ScreenRect(*panel->Find("Shade")), {{-10, 0}, screen + Vec2(20, 0)}, shape);
    ExpectNear(ScreenRect(*panel->Find("Corner")), {{margin + kScreenWidth - 100, screen.y - 100}, {100, 100}}, shape);
    EXPECT_EQ(HitAt(ScreenRect(*panel->Find("Corner")).Center() - kScreenSize / 2.0f), "Corner") << shape;
    // Still 78 canvas units to the world unit.
    EXPECT_NEAR(ScreenToWorld(screen / 2.0f + Vec2(78, 0)).x, 1, 1e-3f) << shape;
    Bitmap picture = renderer.Capture(BuildFrame(), window.x, window.y);
    // These two pixels lie on the diagonal that Corner does not cover, so bars at any side would
    // show in one of them.
    for (const Vec2Int& pixel : {Vec2Int(0, 0), Vec2Int(window.x - 1, window.y - 1)}) {
      EXPECT_EQ(picture.At(pixel.x, pixel.y), (Rgba8{0, 255, 0, 255})) << shape;
    }
  }
}

TEST_F(CanvasTest, ACanvasInCameraSpaceFillsItsCameraAtThePlaneDistanceAndFollowsIt) {
  const char* cameras[] = {
      R"(<Camera tag="MainCamera" z="-10" orthographicSize="5"/>)",
      R"(<Camera tag="MainCamera" pos="3 20" rotation="80 10 0" orthographic="false" fieldOfView="40"/>)",
      R"(<Camera tag="MainCamera" orthographic="false" viewport="0.25 0 0.5 0.5"/>)",
  };
  for (const char* xml : cameras) {
    const Ref<Camera> camera = Build(xml)->Get<Camera>();
    const Ref<Object> canvas = Build(R"(<Canvas renderMode="camera" planeDistance="7">
      <Image name="Corner" anchor="top-right" size="0 0"/></Canvas>)");
    // Checks two things: that the canvas's corner falls on the corner of the camera's own part of
    // the screen, and that its depth is the plane distance.
    const auto expectCornerAt = [&](float distance) {
      const Vec3 corner = camera->WorldToScreenPoint(canvas->Find("Corner")->WorldPosition());
      const Rect area = camera->GetView().ScreenArea();
      EXPECT_NEAR(glm::distance(Vec2(corner), area.Max()), 0, 0.05f) << xml;
      EXPECT_NEAR(corner.z, distance, 1e-3f) << xml;
    };
    Frames();
    expectCornerAt(7);
    camera->GetObject().SetLocalPosition(camera->GetObject().LocalPosition() + Vec3(2, -1, 4));
    Frames();
    expectCornerAt(7);
    // Checked without running a frame: a new plane distance counts at once.
    canvas->Get<Canvas>()->SetPlaneDistance(3);
    expectCornerAt(3);
    canvas->Destroy();
    camera->GetObject().Destroy();
  }
}

// Under a perspective camera each graphic is drawn where its own corners fall on the screen, nested canvases and
// turned, scaled parts included.
TEST_F(CanvasTest, AGraphicBeforeAPerspectiveCameraIsDrawnWhereItsPointsFallOnTheScreen) {
  Build(R"(<Camera tag="MainCamera" pos="3 20" rotation="80 10 0" orthographic="false" fieldOfView="40"/>)");
  const Ref<Object> other = Build(R"(<Camera z="-30" orthographic="false" depth="2"/>)");
  const Ref<Object> canvas = Build(R"(<Canvas renderMode="camera" planeDistance="7">
      <Image name="Corner" anchor="top-right" size="40 20"/>
      <Object name="Turn" rotation="0 0 30" scale="2 1 1" pos="-100 50">
        <Image name="Turned" size="30 30" rotation="20 10 0"/>
        <Canvas name="Own" overrideSorting="true" sortingOrder="3"><Image name="Inner" pos="10 -300" size="50 10"/></Canvas>
      </Object></Canvas>)");
  Frames();
  const std::span<const DrawOrder::Entry> entries = Shared<DrawOrder>().Entries();
  ASSERT_EQ(entries.size(), 3u);
  for (const DrawOrder::Entry& entry : entries) {
    const Object& object = entry.graphic->GetObject();
    const Affine expected = Canvas::LocalToScreen(object);
    // Three points that are not on one line determine an affine map, so agreement here means
    // agreement everywhere.
    for (const Vec2& point : {Vec2(0), Vec2(25, 0), Vec2(0, -12)}) {
      EXPECT_NEAR(glm::distance(entry.toScreen(point), expected(point)), 0, 1e-3f) << object.Name();
    }
  }
  canvas->Destroy();
  other->Destroy();
}

TEST_F(CanvasTest, APointerHitsTheTopmostTargetThatItCanSee) {
  // The point is 30 units right of the middle. The turned bar passes 21 units from it, more than
  // its half height of 10, though an upright box around the bar would contain it. A transparent
  // image is still hit. A sorting layer outranks any order within another layer, so "Cover" beats
  // order 99.
  const std::pair<std::string, std::string> cases[] = {
      {R"(<Image name="Later" color="#00000000"/>)", "Later"},
      {R"(<Text name="Label" text="x"/><Image name="Off" raycastTarget="false"/>)", "Base"},
      {R"(<Image name="Hidden" active="false"/><Image name="Flat" scale="0"/>)", "Base"},
      {R"(<Image name="Near" pos="90 0" hitPadding="20"/>)", "Near"},
      {R"(<Image name="Turned" size="400 20" rotation="45"/>)", "Base"},
      {R"(<CanvasGroup name="G" blocksRaycasts="false"><Image name="Ghost"/></CanvasGroup>)", "Base"},
      {R"(<ClipMask name="M" size="20 20"><Image name="Cut"/></ClipMask>)", "Base"},
      {R"(<Image name="Under"><Canvas overrideSorting="true" sortingOrder="-1"/></Image>)", "Base"},
      {R"(<Image name="Cover"><Canvas overrideSorting="true" sortingLayer="Cover"/></Image>
          <Image name="High"><Canvas overrideSorting="true" sortingOrder="99"/></Image>)",
       "Cover"},
  };
  for (const auto& [objects, expected] : cases) {
    const Ref<Object> canvas = Build(R"(<Canvas><Image name="Base"/>)" + objects + "</Canvas>");
    EXPECT_EQ(HitAt({30, 0}), expected) << objects;
    canvas->Destroy();
    // No frame has run since Destroy, so a canvas about to go must stop being hit at once.
    EXPECT_EQ(HitAt({30, 0}), "");
  }
}

TEST_F(CanvasTest, GroupsMultiplyAndWhatCannotBeSeenIsNotDrawn) {
  const Ref<Object> canvas = Build(R"(<Canvas>
    <CanvasGroup alpha="0.5" interactable="false"/>
    <CanvasGroup name="Inner" alpha="0.5"><Image name="Faint"/></CanvasGroup>
    <Image name="Away" pos="700 0"/>
    <ClipMask name="Mask"><Image name="Outside" pos="200 0"/></ClipMask>
    <CanvasGroup name="Gone" alpha="0"><Text name="Label" text="x"/></CanvasGroup>
  </Canvas>)");
  // An image outside any canvas is not drawn and must not add a quad.
  Build("<Image/>");
  ASSERT_EQ(BuildFrame().QuadCount(), 1);
  // The groups multiply to 0.25, and 255 * 0.25 rounds to 64. The colour channels are scaled along
  // with the alpha, so white gives 64 in all four.
  EXPECT_EQ(BuildFrame().Vertices()[0].color, (Rgba8{64, 64, 64, 64}));
  // The inner group does not forbid interaction itself; the group on the canvas above it does.
  EXPECT_FALSE(CanvasGroup::AllowsInteraction(*canvas->Find("Inner/Faint")));
}

TEST_F(CanvasTest, AFrameIsBuiltAgainAfterEveryVisibleChangeAndOnlyThen) {
  // The idle particle system has nothing to show, so it must not cause a new frame by itself.
  const Ref<Object> canvas = Build(R"(<Canvas><CanvasGroup/>
    <Image name="Image" sprite="red"/><Text name="Text" text="1"/><ParticleSystem name="Idle"/></Canvas>)");
  const Ref<Image> image = canvas->GetInChildren<Image>();
  const Ref<Text> text = canvas->GetInChildren<Text>();
  const std::function<void()> changes[] = {
      [&] { image->SetSprite("blue"); },
      [&] { image->SetFillAmount(0.5f); },
      [&] { image->SetAlpha(0.5f); },
      [&] { image->GetObject().SetSize({50, 50}); },
      [&] { image->GetObject().GetOrAdd<VertexGradient>()->SetEnabled(true); },
      [&] { text->SetText("2"); },
      [&] { text->SetEffects({.outline = 3}); },
      [&] { canvas->Get<CanvasGroup>()->SetAlpha(0.5f); },
  };
  for (const auto& change : changes) {
    const uint64_t before = BuildFrame().Serial();
    change();
    Frames();
    const uint64_t after = BuildFrame().Serial();
    EXPECT_NE(after, before);
    // The same change a second time leaves things as they are, so the serial must stay. Each entry
    // in the list therefore has to set a fixed value, not step one on.
    change();
    Frames();
    EXPECT_EQ(BuildFrame().Serial(), after);
  }
}

TEST_F(CanvasTest, AMissingSpriteOrFontIsReported) {
  EXPECT_THROW(Build(R"(<Text font="no_such"/>)"), DataError);
  EXPECT_THROW(Build(R"(<Image sprite="no_such"/>)"), DataError);
  // While data is being built a bad name throws, but here the running game goes on and the fault
  // is logged with the sprite's name.
  Build("<Image/>")->Get<Image>()->SetSprite("no_such");
  EXPECT_THAT(TakeLog(LogLevel::Unhandled), testing::ElementsAre(testing::HasSubstr("no_such")));
}

TEST_F(CanvasTest, OnlyATemplatesKeyFollowsTheLanguage) {
  // The label is inactive and still has to follow a change of language.
  const Ref<Text> label = Build(R"(<Text text="@ok" active="false"/>)")->Get<Text>();
  const Ref<Text> typed = Instantiate(label);
  // Text set by code is taken literally: the 6 characters are laid out as they are, with no lookup
  // of the key and no markup.
  typed->SetText("@ok<b>");
  const float keyWidth = label->PreferredWidth();

  Shared<TextLanguage>().Set("DE", [](const std::string&) { return "In Ordnung"; });
  EXPECT_EQ(label->GetText(), "In Ordnung");
  EXPECT_GT(label->PreferredWidth(), keyWidth);
  // Ten units too few force a break at the space, which gives two lines. A width of 0 means no
  // limit and gives one.
  EXPECT_FLOAT_EQ(label->PreferredHeight(label->PreferredWidth() - 10), 2 * label->PreferredHeight(0));
  EXPECT_EQ(typed->Layout().lines.back().end, 6);
}

TEST_F(CanvasTest, ParticlesRunTheirCourseWithoutTouchingTheGamesGenerator) {
  // A copy of the shared generator. If both give the same bits at the end, no particle has drawn
  // from the shared one.
  Random untouched = Shared<Random>();
  const Ref<Object> canvas = Build(R"(<Canvas>
    <ParticleSystem name="Burst" burst="5" rate="10" duration="1" lifetime="2" playOnEnable="false" whenDone="destroy"
                    worldSpace="true" startSize="10">
      <ParticleSystem name="Loop" burst="3" duration="0.5" loop="true" lifetime="9" maxParticles="7"/>
    </ParticleSystem>
  </Canvas>)");
  const Ref<ParticleSystem> burst = canvas->GetInChildren<ParticleSystem>();
  burst->Play();
  // Set after Play but before a frame has run, so the burst is still to be born and comes out red.
  burst->SetStartColor(Color::FromRgb(0xff0000));
  Frames();
  burst->GetObject().SetAnchoredPosition({200, 0});
  Frames();
  EXPECT_EQ(BuildFrame().Vertices()[0].color, (Rgba8{255, 0, 0, 255}));
  // Particles in world space stay behind when their system moves by 200: the left edge is still at
  // 540 - 5.
  EXPECT_NEAR(BuildFrame().Vertices()[0].position.x, 535, 0.1f);

  Wait(1.5);
  // 5 from the burst and 10 during its one second, with none yet older than 2 s. The inner system
  // would have made 9 by now and is held at its limit of 7.
  EXPECT_EQ(burst->ParticleCount(), 15);
  EXPECT_EQ(canvas->Find("Burst/Loop")->Get<ParticleSystem>()->ParticleCount(), 7);
  Wait(1.6);
  // The last particle, born at 1 s, dies at 3 s. The outer system then destroys itself without
  // waiting for the endless one inside it.
  EXPECT_FALSE(burst);
  EXPECT_EQ(Shared<Random>().NextBits(), untouched.NextBits());
}

}  // namespace
}  // namespace zembrel

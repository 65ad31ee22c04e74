#include "engine/render/renderer.h"

#include <epoxy/gl.h>
#include <fmt/format.h>

#include "engine/assets/texture.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/mesh/material.h"
#include "engine/mesh/mesh_renderer.h"
#include "engine/mesh/shapes.h"
#include "engine/render/offscreen_context.h"
#include "engine/render/texture_cache.h"
#include "engine/render/viewport.h"
#include "engine/view/pass.h"
#include "os/temp_folder.h"
#include "support/engine/color_framebuffer.h"
#include "support/engine/engine_test.h"

namespace zembrel {
namespace {

// A quarter of the screen's size, with a bar of 15 pixels on either side.
constexpr int kWidth = 300;
constexpr int kHeight = 480;

class RendererTest : public test::EngineTest, public testing::WithParamInterface<Renderer::Strategy> {
 protected:
  void Capture() { picture = renderer.Capture(BuildFrame(), kWidth, kHeight); }

  // `point` is counted from the middle of the screen.
  void ExpectColor(Vec2 point, uint32_t rgb) {
    const Vec2Int pixel(Viewport(kWidth, kHeight).ToWindow(point + kScreenSize / 2.0f));
    const Rgba8 seen = picture.At(pixel.x, pixel.y);
    const Rgba8 wanted = ToRgba8(Color::FromRgb(rgb));
    EXPECT_LE(std::abs(seen.r - wanted.r) + std::abs(seen.g - wanted.g) + std::abs(seen.b - wanted.b), 6)
        << Color::FromBytes(seen.r, seen.g, seen.b).ToHex() << " at " << point.x << ", " << point.y;
  }

  // The pixels in which the window's picture differs from the list drawn whole. Leaves the window bound.
  int DifferingFromWhole(const test::ColorFramebuffer& window, const DrawList& list) {
    Bitmap kept(kWidth, kHeight);
    window.Bind();
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, kept.pixels.data());
    picture = renderer.Capture(list, kWidth, kHeight);
    int differing = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgba8 drawn = kept.At(x, kHeight - 1 - y);
        const Rgba8 whole = picture.At(x, y);
        differing += drawn.r != whole.r || drawn.g != whole.g || drawn.b != whole.b;
      }
    }
    return differing;
  }

  // The pixels in which the next frame drawn whole differs from the same frame drawn run by run in its order, each
  // quad that reaches the changed area (the whole screen) as it comes.
  int DifferingRunByRun() {
    Frames();
    const DrawList& frame = BuildFrame();
    const test::ColorFramebuffer window(kWidth, kHeight);
    renderer.DrawChanged(frame, kWidth, kHeight, std::array{Rect({0, 0}, kScreenSize)}, true);
    // The same size again: drawn run by run.
    renderer.DrawChanged(frame, kWidth, kHeight, std::array{Rect({0, 0}, kScreenSize)}, true);
    return DifferingFromWhole(window, frame);
  }

  // A page in a file of its own, whose texels are white and black in turn.
  std::shared_ptr<Texture> StripedPage(const std::string& file, int side) {
    Bitmap stripes(side, side);
    for (int t = 0; t < side * side; ++t) stripes.pixels[t] = t % 2 == 0 ? kOpaqueWhite : Rgba8{0, 0, 0, 255};
    SavePng(stripes, DataPath() / file);
    return std::make_shared<Texture>(DataPath() / file, side, side);
  }

  // A canvas in a perspective camera's space, whose passes have a matrix: its quads' corners are points of the world.
  Ref<Object> CanvasInAPerspectiveCamerasSpace() {
    Build(R"(<Camera tag="MainCamera" orthographic="false" fieldOfView="40"/>)");
    return Build(R"(<Canvas renderMode="camera" planeDistance="6"/>)");
  }

  OffscreenContext context;
  Renderer renderer{GetParam()};
  Bitmap picture;
};

TEST_P(RendererTest, BlendsClipsAndLetterboxes) {
  Build(R"(<Canvas>
    <Image name="Beyond" size="3000 3000" color="#800000"/>
    <Image name="Half" pos="-300 600" color="#0000ff 0.5"/>
    <Image name="Glow" pos="300 600" color="#0000ff 0.5" additive="true"/>
    <ClipMask name="Window" pos="0 -600" size="200 200"><Image name="Cut" size="600 600" color="#00ff00"/></ClipMask>
    <Image name="Over" pos="50 -600" size="100 100" color="#0000ff 0.5"/>
  </Canvas>)");
  Capture();
  ExpectColor({-300, 600}, 0x400080);
  ExpectColor({300, 600}, 0x800080);
  ExpectColor({90, -690}, 0x00ff00);
  ExpectColor({50, -600}, 0x008080);
  ExpectColor({110, -600}, 0x800000);
  ExpectColor({0, -490}, 0x800000);
  ExpectColor({-550, 0}, 0x0f0826);
}

TEST_P(RendererTest, EachCameraClearsAndDrawsItsOwnViewportAndTestsDepthWhenAsked) {
  Build(R"(<Camera tag="MainCamera" z="-10" background="#203040"/>)");
  const Ref<Camera> inset =
      Build(R"(<Camera depth="1" z="-10" viewport="0.5 0.5 0.5 0.5" background="#ffffff" depthTest="true"/>)")
          ->Get<Camera>();
  // The box stands before the canvas, which is drawn after it: only the depth test keeps the box in front.
  const Ref<Object> box = Build(R"(<Object name="Box" pos="-1.3 0" z="-1"/>)");
  const Ref<MeshRenderer> renderer = box->Add<MeshRenderer>();
  renderer->SetMesh(std::make_shared<const TriangleMesh>(shapes::RoundedBox(Vec3(3.8f), 0)));
  renderer->SetSharedMaterial(std::make_shared<Material>(Surface::Unlit));
  renderer->SetColor(Color::FromRgb(0xff0000));
  const Ref<Object> world = Build(R"(<Canvas><Image name="Far" size="300 300" color="#0000ff" z="50"/></Canvas>)");
  const Ref<Object> inside = Build(R"(<Canvas><Image name="Fill" size="2000 2000" color="#00ff00"/></Canvas>)");
  inside->Get<Canvas>()->SetCamera(inset);
  inside->SetLocalPosition(Vec3(0, 0, 100));
  world->Get<Canvas>()->SetCamera(inset);
  Capture();
  ExpectColor({-300, -600}, 0x203040);
  ExpectColor({480, 900}, 0x00ff00);
  // The inset camera shows the world at half size, centred in the top right quarter.
  ExpectColor({270 - 30, 480}, 0xff0000);
  ExpectColor({270 + 50, 480}, 0x0000ff);

  inset->SetDepthTest(false);
  Capture();
  ExpectColor({270 - 30, 480}, 0x0000ff);
}

// Readying draws every way that play draws into a picture of its own, where no pixel is: whenever it comes, each frame
// is drawn as by a renderer that never readied, and none of its own draws is counted or kept.
TEST_P(RendererTest, ReadyingLeavesEveryPixelAndCountAsARendererThatNeverReadied) {
  Build(R"(<Camera tag="MainCamera" z="-10" orthographic="false" fieldOfView="60" depthTest="true"
                   background="#203040"/>)");
  const Ref<Object> box =
      Build(R"(<Object name="Box" pos="-1 1.5"><MeshRenderer surface="lit" color="#ff4020"/></Object>)");
  box->Get<MeshRenderer>()->SetMesh(std::make_shared<const TriangleMesh>(shapes::RoundedBox(Vec3(1.6f), 0.3f)));
  box->Add<Outline>()->SetWidth(3);
  const Ref<Object> veil = Build(R"(<Object name="Veil" pos="0.5 1" z="-1">
    <MeshRenderer surface="transparent" twoSided="true" color="#40c0ff 0.5"/>
  </Object>)");
  veil->Get<MeshRenderer>()->SetMesh(std::make_shared<const TriangleMesh>(shapes::RoundedBox(Vec3(2.5f, 1, 0.1f), 0)));
  const Ref<Object> card = Build(R"(<Canvas renderMode="camera" planeDistance="11">
    <Image name="Stripes" pos="-200 -500" size="300 300"/>
    <Image name="Patch" pos="200 -500" size="200 200" color="#20c040"/>
    <Text name="Count" pos="0 -800" text="12" fontSize="90" size="300 150" color="#ffd23f"/>
  </Canvas>)");
  card->Find("Stripes")->Get<Image>()->SetSprite(Sprite("stripes", StripedPage("stripes.png", 64), {0, 0, 64, 64}));
  Frames();
  const DrawList& list = BuildFrame();

  const test::ColorFramebuffer window(kWidth, kHeight);
  // A capture, then two frames drawn in place into the window as its host draws them, a whole one and one of a small
  // change, each read back. The window is first cleared to a colour that no frame draws, so that nothing of another
  // renderer's frames stands in for what this one leaves out. A renderer readied before the whole frame shows what
  // readying leaves switched on, such as the scissor; one readied between the two frames, what it leaves drawn, which
  // only the small change would show.
  enum class Readied { Never, BeforeWholeFrame, BetweenFrames };
  const auto draw = [&](Renderer& drawing, Readied readied) {
    std::vector<Bitmap> frames{drawing.Capture(list, kWidth, kHeight)};
    window.Bind();
    glDisable(GL_SCISSOR_TEST);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const auto drawInPlace = [&](Rect changed) {
      drawing.DrawChanged(list, kWidth, kHeight, std::array{changed}, true);
      Bitmap kept(kWidth, kHeight);
      glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, kept.pixels.data());
      frames.push_back(std::move(kept));
    };
    if (readied == Readied::BeforeWholeFrame) drawing.Ready();
    drawInPlace(Rect({0, 0}, kScreenSize));
    if (readied == Readied::BetweenFrames) {
      const int buffered = drawing.BufferedMeshes();
      drawing.Ready();
      EXPECT_EQ(drawing.BufferedMeshes(), buffered) << "readying lets go of no mesh's buffers";
    }
    drawInPlace(Rect({500, 1500}, {100, 100}));
    return std::pair(frames, drawing.MeshTrianglesSent());
  };
  Renderer never(GetParam(), Renderer::Readying::WhenAsked);
  const auto [neverFrames, neverSent] = draw(never, Readied::Never);
  ASSERT_GT(neverSent, 0u);
  EXPECT_EQ(renderer.MeshTrianglesSent(), 0u);
  EXPECT_EQ(renderer.BufferedMeshes(), 0);
  Renderer beforeWhole(GetParam(), Renderer::Readying::WhenAsked);
  Renderer between(GetParam(), Renderer::Readying::WhenAsked);
  for (auto& [what, drawing, readied] :
       {std::tuple("readied when made", &renderer, Readied::Never),
        std::tuple("readied before its first frame in place", &beforeWhole, Readied::BeforeWholeFrame),
        std::tuple("readied between its frames in place", &between, Readied::BetweenFrames)}) {
    const auto [frames, sent] = draw(*drawing, readied);
    EXPECT_EQ(sent, neverSent) << what;
    for (size_t frame = 0; frame < frames.size(); ++frame) {
      EXPECT_TRUE(frames[frame].pixels == neverFrames[frame].pixels) << what << ", frame " << frame;
    }
  }
}

// The renderer keeps its capture's picture for the next capture of that size, which starts from black as a new picture
// would: a camera that clears nothing shows nothing of the capture before. The size has no bars, which would be
// cleared.
TEST_P(RendererTest, ACaptureShowsNothingOfTheOneBefore) {
  const Ref<Object> camera = Build(R"(<Camera tag="MainCamera" z="-10" background="#203040"/>)");
  const Ref<Object> canvas = Build(R"(<Canvas><Image name="Mark" pos="-300 600" color="#ff0000"/></Canvas>)");
  const auto blackPixels = [&] {
    const Bitmap captured = renderer.Capture(BuildFrame(), kWidth - 30, kHeight);
    return std::ranges::count_if(captured.pixels, [](Rgba8 pixel) { return pixel.r + pixel.g + pixel.b == 0; });
  };
  EXPECT_EQ(blackPixels(), 0);
  canvas->Destroy();
  camera->Get<Camera>()->SetClear(ClearFlags::Nothing);
  EXPECT_EQ(blackPixels(), (kWidth - 30) * kHeight);
}

// Each program keeps the uniforms that it was last given: frame after frame, with a camera that turns and passes with
// and without a matrix in turn, every pass draws with its own, as a new renderer draws them.
TEST_P(RendererTest, PassesDrawWithTheirOwnMatrixFrameAfterFrameAsANewRendererDraws) {
  const Ref<Object> camera = Build(R"(<Camera tag="MainCamera" orthographic="false" fieldOfView="40"/>)");
  Build(R"(<Canvas renderMode="camera" planeDistance="6">
    <Image name="Card" size="700 500" color="#ffd23f"/>
    <Text name="Title" text="Zembrel" fontSize="150" size="800 260" color="#3a2466"/>
  </Canvas>)");
  Build(R"(<Canvas><Image name="Mark" pos="-300 600" size="200 200" color="#ff0000"/></Canvas>)");
  for (const float turn : {0.0f, 25.0f, -40.0f}) {
    camera->SetLocalRotation(Vec3(turn, turn / 2, 0));
    Capture();
    const Bitmap fresh = Renderer(GetParam()).Capture(BuildFrame(), kWidth, kHeight);
    EXPECT_TRUE(std::ranges::equal(picture.pixels, fresh.pixels)) << turn;
  }
}

// Images and letters in one plane take their order from the canvas, never from the depth buffer: under a camera that
// tests depth they look as under one that does not.
TEST_P(RendererTest, ACanvasInCameraSpaceLooksTheSameWhetherItsCameraTestsDepthOrNot) {
  const Ref<Camera> camera = Build(R"(<Camera tag="MainCamera" orthographic="false" fieldOfView="40"
                                              depthTest="true" rotation="25 15 0"/>)")
                                 ->Get<Camera>();
  Build(R"(<Canvas renderMode="camera" planeDistance="6">
    <Image name="Card" size="960 700" color="#fff7ee"/>
    <Image name="Well" pos="0 120" size="800 260" color="#1d1145"/>
    <Text name="Title" pos="0 120" text="Zembrel" fontSize="150" size="800 260" color="#ffd23f" outline="12"
          outlineColor="#3a2466" shadow="0 -8"/>
    <Text name="Line" pos="0 -180" text="WWWWWWWW" fontSize="110" size="900 200" color="#3a2466"/>
  </Canvas>)");
  Capture();
  const Bitmap tested = picture;
  camera->SetDepthTest(false);
  Capture();
  int differing = 0;
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    const Rgba8 a = tested.pixels[i];
    const Rgba8 b = picture.pixels[i];
    differing += a.r != b.r || a.g != b.g || a.b != b.b;
  }
  EXPECT_EQ(differing, 0);
}

TEST_P(RendererTest, DrawingOnlyWhatChangedLooksAsDrawingItAllAfterEachChange) {
  const Ref<Object> canvas = Build(R"(<Canvas>
    <Image name="Back" size="3000 3000" color="#402060"/>
    <Text name="Row" text="Zembrel Zembrel Zembrel Zembrel" fontSize="70" pos="0 -600" size="1060 120"/>
    <Image name="Splash" sprite="splash" pos="0 -200" size="790 320"/>
    <Image name="Panel" sprite="panel_small" pos="-250 250" size="300 160" color="#ffd040"/>
    <Image name="Tiles" sprite="panel_small" type="tiled" pos="300 250" size="230 170"/>
    <Image name="Moving" sprite="red" size="200 200"/>
    <ClipMask name="Window" pos="0 500" size="300 300"><Text name="Label" text="Zembrel" fontSize="80"/></ClipMask>
    <Image name="Fading" pos="-300 -400" size="250 250" color="#00ff80"/>
  </Canvas>)");
  // The window's picture, kept from one frame to the next.
  const test::ColorFramebuffer window(kWidth, kHeight);
  const auto splash = [&] { return canvas->Find("Splash"); };

  const std::pair<const char*, std::function<void()>> changes[] = {
      {"a square moved", [&] { canvas->Find("Moving")->SetAnchoredPosition({230, -170}); }},
      // A picture with clear parts, moved a little, and a square that covers a few letters of a long line.
      {"a picture moved a little", [&] { splash()->SetAnchoredPosition({7, -193}); }},
      {"a square over letters", [&] { canvas->Find("Moving")->SetAnchoredPosition({-380, -560}); }},
      {"a picture drawn smaller", [&] { splash()->SetLocalScale(0.37f); }},
      {"a picture drawn larger", [&] { splash()->SetLocalScale(1.6f); }},
      {"a picture mirrored", [&] { splash()->SetLocalScale(Vec3(-1, 1, 1)); }},
      {"a picture upside down", [&] { splash()->SetLocalRotation(180); }},
      {"a picture turned", [&] { splash()->SetLocalRotation(17); }},
      {"a picture tinted and faded", [&] { splash()->Get<Image>()->SetColor(Color(1, 0.5f, 0.2f, 0.4f)); }},
      {"a sliced picture grown and moved", [&] { canvas->Find("Panel")->SetSize({420, 230}); }},
      {"a tiled picture moved", [&] { canvas->Find("Tiles")->SetAnchoredPosition({283, 271}); }},
      {"a picture half filled", [&] { canvas->Find("Panel")->Get<Image>()->SetFillAmount(0.4f); }},
      {"a square faded", [&] { canvas->Find("Fading")->Get<Image>()->SetAlpha(0.3f); }},
      {"letters moved under a clip", [&] { canvas->Find("Window/Label")->SetAnchoredPosition({90, 40}); }},
      {"a square drawn last", [&] { canvas->Find("Moving")->SetAsLastSibling(); }},
      {"a square gone", [&] { canvas->Find("Fading")->SetActive(false); }},
      {"a square added", [&] { Build(R"(<Image name="New" pos="350 700" size="90 90"/>)", canvas); }},
  };
  std::optional<DrawList> shown;
  for (const auto& [what, change] : changes) {
    change();
    Frames();
    const DrawList& frame = BuildFrame();
    ScreenChanges changed{{Rect({0, 0}, kScreenSize)}, {}};
    if (shown) changed = CompareFrames(*shown, frame, 0);
    renderer.DrawChanged(frame, kWidth, kHeight, changed.areas, false);
    shown = frame;
    EXPECT_EQ(DifferingFromWhole(window, *shown), 0) << what;
  }
}

// In a still scene of meshes, a change draws again only around what changed, and the picture stays as if drawn whole.
TEST_P(RendererTest, MeshesThatChangedAreDrawnAgainOnlyWhereTheyWereAndAre) {
  const Ref<Camera> camera =
      Build(R"(<Camera tag="MainCamera" z="-10" orthographic="false" fieldOfView="60" depthTest="true"
                       background="#203040"/>)")
          ->Get<Camera>();
  const auto box = [&](const char* name, Vec3 at, uint32_t rgb) {
    const Ref<Object> object = Build(fmt::format(R"(<Object name="{}"/>)", name));
    object->SetLocalPosition(at);
    const Ref<MeshRenderer> look = object->Add<MeshRenderer>();
    look->SetMesh(std::make_shared<const TriangleMesh>(shapes::RoundedBox(Vec3(1.2f), 0.2f)));
    look->SetSharedMaterial(std::make_shared<Material>(Surface::Lit));
    look->SetColor(Color::FromRgb(rgb));
    return object;
  };
  const Ref<Object> left = box("Left", {-1.5f, 2, 0}, 0xff4020);
  const Ref<Object> right = box("Right", {1.5f, 2, 0}, 0x20c040);
  const Ref<Object> low = box("Low", {0, -2.5f, 1}, 0xe0e040);
  low->Add<Outline>()->SetWidth(4);
  // A shape that shrinks in place, as a trail does.
  const auto ribbon = std::make_shared<TriangleMesh>(shapes::RoundedBox(Vec3(3.5f, 0.6f, 0.4f), 0.1f));
  const Ref<Object> strip = box("Strip", {-1, -0.5f, 0}, 0x8040c0);
  strip->Get<MeshRenderer>()->SetMesh(ribbon);
  // A card before the camera, as a level's panel stands, which cuts through the low box: the depth test hides its part
  // behind the box.
  const Ref<Object> card = Build(R"(<Canvas renderMode="camera" planeDistance="11">
    <Image name="Badge" pos="-200 -560" size="300 200" color="#f0f0f0"/>
    <Text name="Count" pos="250 700" text="12" fontSize="90" size="300 150" color="#ffd23f"/>
  </Canvas>)");
  const test::ColorFramebuffer window(kWidth, kHeight);
  const float pixel = kScreenSize.y / static_cast<float>(Viewport(kWidth, kHeight).Area().height);

  struct Change {
    const char* what;
    std::function<void()> make;
    bool inPart;  // drawn again in less than the whole screen
  };
  const Change changes[] = {
      {"a box moved", [&] { left->SetLocalPosition({-1.2f, 1.6f, 0}); }, true},
      {"a box turned", [&] { right->SetLocalRotation(Vec3(20, 35, 0)); }, true},
      {"a box moved nearer, over another", [&] { left->SetLocalPosition({0.2f, 1.8f, -2}); }, true},
      {"a box recoloured", [&] { right->Get<MeshRenderer>()->SetColor(Color::FromRgb(0x4060ff)); }, true},
      {"an outlined box moved", [&] { low->SetLocalPosition({0.6f, -2.2f, 1}); }, true},
      {"a shape shrunk in place",
       [&] {
         const TriangleMesh shorter = shapes::RoundedBox(Vec3(1.5f, 0.4f, 0.4f), 0.1f);
         ribbon->vertices = shorter.vertices;
         ribbon->indices = shorter.indices;
         ribbon->Changed();
         World::Touch();
       },
       true},
      {"a card's picture moved over a box", [&] { card->Find("Badge")->SetAnchoredPosition({-60, -520}); }, true},
      {"a card's count changed", [&] { card->Find("Count")->Get<Text>()->SetText("13"); }, true},
      {"a box hidden", [&] { right->SetActive(false); }, true},
      {"a box shown again", [&] { right->SetActive(true); }, true},
      {"the camera moved", [&] { camera->GetObject().SetLocalPosition({0.5f, 0, -10}); }, false},
  };
  Frames();
  const Rect whole({0, 0}, kScreenSize);
  renderer.DrawChanged(BuildFrame(), kWidth, kHeight, std::span(&whole, 1), false);
  std::optional<DrawList> shown = BuildFrame();
  for (const Change& change : changes) {
    change.make();
    Frames();
    const DrawList& frame = BuildFrame();
    const ScreenChanges changed = CompareFrames(*shown, frame, 0, pixel);
    renderer.DrawChanged(frame, kWidth, kHeight, changed.areas, false);
    shown = frame;
    EXPECT_EQ(DifferingFromWhole(window, *shown), 0) << change.what;
    float drawn = 0;
    for (const Rect& area : changed.areas) drawn += area.size.x * area.size.y;
    EXPECT_EQ(drawn < 0.5f * kScreenSize.x * kScreenSize.y, change.inPart) << change.what << ": " << drawn;
  }
}

TEST_P(RendererTest, APictureWithClearPartsDrawnAgainOnlyWherePartsMovedLooksAsDrawnWhole) {
  // Two dots in opposite corners of a clear picture, over a checkerboard of many squares drawn in one call.
  const os::TempFolder folder;
  Bitmap dots(64, 32);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      dots.At(x, y) = {255, 40, 40, 255};
      dots.At(56 + x, 24 + y) = {40, 255, 40, 255};
    }
  }
  SavePng(dots, folder / "dots.png");
  const auto texture = std::make_shared<Texture>(folder / "dots.png", 64, 32);
  Mesh board;
  for (int row = 0; row < 24; ++row) {
    for (int column = 0; column < 12; ++column) {
      Quad& square = board.emplace_back(Quad::FromRect({{column * 90.0f, row * 80.0f}, {90, 80}}));
      square.SetColor(ToRgba8(Color::FromRgb((row + column) % 2 ? 0x302050 : 0x504070)));
    }
  }
  const auto frameAt = [&](Vec2 at) {
    DrawList list;
    list.Clear(Color::FromRgb(0x102030));
    list.SetThing(1);
    list.Add(board, Affine());
    list.SetThing(2);
    list.Add(Mesh{Quad::FromRect({{0, 0}, {640, 320}}, texture.get(), {0, 0}, {1, 1})}, Affine{.origin = at});
    return list;
  };

  const test::ColorFramebuffer window(kWidth, kHeight);
  DrawList shown = frameAt({100, 700});
  renderer.DrawChanged(shown, kWidth, kHeight, std::array{Rect({0, 0}, kScreenSize)}, true);
  for (const Vec2& at : {Vec2(131, 700), Vec2(131, 746), Vec2(97, 713)}) {
    DrawList next = frameAt(at);
    const ScreenChanges changed = CompareFrames(shown, next, 0);
    EXPECT_EQ(changed.areas.size(), 2u);
    renderer.DrawChanged(next, kWidth, kHeight, changed.areas, true);
    shown = std::move(next);
  }
  EXPECT_EQ(DifferingFromWhole(window, shown), 0);
}

// A changed area is drawn as if the whole frame were: where a square twinkles from one place to another over a block of
// opaque cells, the square's old place shows what lies beneath it, whatever lies beside, over or beneath the cells.
TEST_P(RendererTest, AChangedAreaOverOpaqueCellsLooksAsDrawnWhole) {
  enum class Veil { None, BeneathTheCells, OverThem };  // a translucent quad over part of the cells
  struct Case {
    const char* what;
    Vec2 from, to;  // the square's lower left corner before and after, over cells of 100 units (25 pixels)
    float cellAlpha = 1;
    Veil veil = Veil::None;
    std::optional<Rect> cellClip;
    bool effect = false;  // the square is a picture whose hues are turned
  };
  const Case cases[] = {
      {"within one cell", {130, 130}, {430, 430}},
      {"across the corner of four cells", {185, 285}, {585, 185}},
      {"half beside the cells", {85, 300}, {430, 430}},
      {"over cells that are not quite opaque", {130, 130}, {430, 430}, 0.9f},
      {"under a veil drawn before the cells", {130, 130}, {430, 430}, 1, Veil::BeneathTheCells},
      {"under a veil drawn over the cells", {130, 130}, {430, 430}, 1, Veil::OverThem},
      {"across the edge of the cells' clip", {400, 130}, {230, 430}, 1, Veil::None, Rect({0, 0}, {415, 1920})},
      {"with an effect", {130, 130}, {430, 430}, 1, Veil::None, std::nullopt, true},
  };
  Mesh cells;
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 6; ++column) {
      Quad& cell = cells.emplace_back(Quad::FromRect({{100 + column * 100.0f, 100 + row * 100.0f}, {100, 100}}));
      cell.SetColor(ToRgba8(Color::FromRgb((row + column) % 2 ? 0x302050 : 0x504070)));
    }
  }
  Mesh square{Quad::FromRect({{0, 0}, {30, 30}})};
  square[0].SetColor({230, 40, 40, 255});
  Mesh veil{Quad::FromRect({{50, 50}, {350, 350}})};
  veil[0].SetColor({40, 200, 90, 128});
  const os::TempFolder folder;
  Bitmap red(8, 8);
  std::ranges::fill(red.pixels, Rgba8{230, 40, 40, 255});
  SavePng(red, folder / "red.png");
  const auto redPage = std::make_shared<Texture>(folder / "red.png", 8, 8);
  const Mesh picture{Quad::FromRect({{0, 0}, {30, 30}}, redPage.get(), {0, 0}, {1, 1})};
  const test::ColorFramebuffer window(kWidth, kHeight);
  for (const Case& each : cases) {
    const auto frameAt = [&](Vec2 at) {
      DrawList list;
      list.Clear(Color::FromRgb(0x102030));
      list.SetThing(1);
      if (each.veil == Veil::BeneathTheCells) list.Add(veil, Affine());
      list.SetThing(2);
      if (each.cellClip) list.SetClip(*each.cellClip);
      list.Add(cells, Affine(), Color(1, 1, 1, each.cellAlpha));
      list.SetClip(Rect({0, 0}, kScreenSize));
      list.SetThing(3);
      if (each.veil == Veil::OverThem) list.Add(veil, Affine());
      list.SetThing(4);
      if (each.effect) list.SetEffect({.hue = 120});
      list.Add(each.effect ? picture : square, Affine{.origin = at});
      list.SetEffect({});
      return list;
    };
    const DrawList shown = frameAt(each.from);
    renderer.DrawChanged(shown, kWidth, kHeight, std::array{Rect({0, 0}, kScreenSize)}, true);
    const DrawList next = frameAt(each.to);
    const ScreenChanges changed = CompareFrames(shown, next, 0);
    ASSERT_EQ(changed.areas.size(), 2u) << each.what;
    renderer.DrawChanged(next, kWidth, kHeight, changed.areas, true);
    EXPECT_EQ(DifferingFromWhole(window, next), 0) << each.what;
  }
}

TEST_P(RendererTest, DrawsMoreTexturesThanABatchHoldsTheRightWayUp) {
  const Ref<Object> canvas = Build("<Canvas/>");
  // The second round's textures replace the first's, perhaps at the same addresses.
  for (const uint8_t blue : {0, 255}) {
    canvas->DestroyChildren();
    Frames();
    for (uint8_t i = 0; i < 10; ++i) {
      Bitmap bitmap(1, 2);
      bitmap.At(0, 0) = {static_cast<uint8_t>(i * 20), 0, blue, 255};
      bitmap.At(0, 1) = kOpaqueWhite;
      const Ref<Object> object = Object::Create("Tile", canvas);
      object->SetAnchoredPosition({i * 100 - 450, 0});
      object->Add<Image>()->SetSprite(Sprite::FromBitmap("tile", bitmap));
    }
    Capture();
    EXPECT_EQ(BuildFrame().Batches().size(), 2u);
    for (int i = 0; i < 10; ++i) ExpectColor({i * 100 - 450, 40}, i * 20 << 16 | blue);
  }
}

TEST_P(RendererTest, PicturesNotDrawnLatelyMakeRoomInSoftwareAndComeBackWhenShownAgain) {
  constexpr int kSide = 1024;
  constexpr int kPictures = 5;
  const Ref<Object> canvas = Build("<Canvas/>");
  std::vector<Ref<Object>> tiles;
  for (int i = 0; i < kPictures; ++i) {
    Bitmap bitmap(kSide, kSide);
    std::ranges::fill(bitmap.pixels, Rgba8{static_cast<uint8_t>(i * 20), 0, 255, 255});
    tiles.push_back(Object::Create("Tile", canvas));
    tiles.back()->SetAnchoredPosition({i * 100 - 450, 0});
    tiles.back()->Add<Image>()->SetSprite(Sprite::FromBitmap("tile", std::move(bitmap)));
  }
  Capture();
  for (int i = 0; i < kPictures; ++i) ExpectColor({i * 100 - 450, 0}, i * 20 << 16 | 255);
  const size_t bytesOfAll = renderer.TextureBytes();

  for (int shown = 0; shown < kPictures; ++shown) {
    for (int i = 0; i < kPictures; ++i) tiles[i]->SetActive(i == shown);
    Capture();
    ExpectColor({shown * 100 - 450, 0}, shown * 20 << 16 | 255);
    EXPECT_EQ(renderer.TextureBytes() < bytesOfAll, GetParam() == Renderer::Strategy::SimpleShaders);
  }
}

TEST_P(RendererTest, ThePictureDrawnLeastLatelyMakesRoomFirst) {
  // With their mipmaps, three of the large fill a software renderer's budget to a byte, and a small one is half.
  const Ref<Object> canvas = Build("<Canvas/>");
  const auto tileOf = [&](int height) {
    const Ref<Object> tile = Object::Create("Tile", canvas);
    tile->Add<Image>()->SetSprite(Sprite::FromBitmap("tile", Bitmap(1024, height)));
    tile->SetActive(false);
    return tile;
  };
  const Ref<Object> a = tileOf(1024);
  const Ref<Object> small = tileOf(512);
  const Ref<Object> c = tileOf(1024);
  const Ref<Object> d = tileOf(1024);
  const auto show = [&](const Ref<Object>& shown) {
    for (const Ref<Object>& tile : {a, small, c, d}) tile->SetActive(tile == shown);
    Capture();
    return renderer.TextureBytes();
  };
  show(a);
  const size_t large = renderer.TextureBytes();
  show(small);
  show(c);
  show(a);
  const size_t withD = show(d);
  const bool software = GetParam() == Renderer::Strategy::SimpleShaders;
  EXPECT_EQ(withD, software ? 3 * large : 3 * large + large / 2) << "the small one, drawn before c and a, made room";
}

TEST_P(RendererTest, APageFirstDrawnSmallIsSharpWhenItGrows) {
  constexpr int kSide = 16;
  Bitmap stripes(kSide, kSide);
  for (int i = 0; i < kSide * kSide; ++i) stripes.pixels[i] = i % 2 == 0 ? kOpaqueWhite : Rgba8{0, 0, 0, 255};
  SavePng(stripes, DataPath() / "stripes.png");
  const Ref<Object> tile = Object::Create("Tile", Build("<Canvas/>"));
  const auto page = std::make_shared<Texture>(DataPath() / "stripes.png", kSide, kSide);
  tile->Add<Image>()->SetSprite(Sprite("stripes", page, {0, 0, kSide, kSide}));

  tile->SetSizeDelta(Vec2(kSide));
  Capture();
  ExpectColor({0, 0}, 0x808080);
  const size_t bytesWhenSmall = renderer.TextureBytes();

  // Eleven pixels to a texel, so that one of them lies on the texel's middle.
  tile->SetSizeDelta(Vec2(kSide * 44));
  Capture();
  ExpectColor({22, 0}, 0xffffff);
  ExpectColor({66, 0}, 0x000000);
  EXPECT_EQ(renderer.TextureBytes() > bytesWhenSmall, GetParam() == Renderer::Strategy::SimpleShaders);
}

// A picture that shrinks away or pops in passes through nothing: it colours no pixel then, so it asks no more of its
// page's copy than the shrunk pictures beside it, and the page is not copied again whole; nor when every picture of
// the page is flat for a moment, as a card turning over is. The canvas is in a perspective camera's space, whose passes
// keep pictures of no size.
TEST_P(RendererTest, APictureScaledToNothingLeavesItsPageCopiedAtHalfSize) {
  constexpr int kSide = 16;
  const Ref<Object> canvas = CanvasInAPerspectiveCamerasSpace();
  const struct {
    const char* shrunk;
    bool parent;
    bool all;
  } cases[] = {{"the picture scaled to nothing", false, false},
               {"the object above it scaled to nothing", true, false},
               {"every picture, flattened", true, true}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto page = StripedPage(fmt::format("stripes{}.png", i), kSide);
    const Ref<Object> group = Object::Create("Group", canvas);
    for (const float x : {-200.0f, 200.0f}) {
      const Ref<Object> tile = Object::Create("Tile", x < 0 && !cases[i].all ? canvas : group);
      tile->SetAnchoredPosition({x, 0});
      tile->SetSizeDelta(Vec2(kSide));  // four texels to a pixel
      tile->Add<Image>()->SetSprite(Sprite("stripes", page, {0, 0, kSide, kSide}));
    }
    Capture();
    const size_t bytesWhenShrunk = renderer.TextureBytes();

    (cases[i].parent ? group : group->Child(0))->SetLocalScale(cases[i].all ? Vec3(1, 0, 1) : Vec3(0));
    Capture();
    if (!cases[i].all) ExpectColor({-200, 0}, 0x808080);
    EXPECT_EQ(renderer.TextureBytes(), bytesWhenShrunk) << cases[i].shrunk;
    canvas->DestroyChildren();
  }
}

// In a perspective camera's space a picture's corners are points of the world. Its page is halved where the picture is
// shown, in the framebuffer's pixels, at half its size or less, and kept whole where it is shown near its own size or
// reaches behind the eye, where how large it is shown is not known.
TEST_P(RendererTest, APictureInAPerspectiveCamerasSpaceHasItsPageHalvedOnlyWhereItIsShownSmall) {
  constexpr int kSide = 16;
  const Ref<Object> canvas = CanvasInAPerspectiveCamerasSpace();
  const struct {
    const char* shown;
    Vec2 size;  // four canvas units to a pixel
    float turnAboutY;
    bool halved;
  } cases[] = {
      {"at its own size", Vec2(kSide * 4), 0, false},
      {"at a third of its size", Vec2(kSide * 4 / 3.0f), 0, true},
      {"at a quarter of its size", Vec2(kSide), 0, true},
      {"reaching behind the eye", Vec2(8000, kSide), 80, false},
  };
  const bool software = GetParam() == Renderer::Strategy::SimpleShaders;
  const auto bytesOf = [](int side) { return static_cast<size_t>(side * side * 4) * 4 / 3; };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const size_t before = renderer.TextureBytes();
    const Ref<Object> tile = Object::Create("Tile", canvas);
    tile->SetSizeDelta(cases[i].size);
    tile->SetLocalRotation(Vec3(0, cases[i].turnAboutY, 0));
    tile->Add<Image>()->SetSprite(
        Sprite("stripes", StripedPage(fmt::format("shown{}.png", i), kSide), {0, 0, kSide, kSide}));
    Capture();
    EXPECT_EQ(renderer.TextureBytes() - before, bytesOf(software && cases[i].halved ? kSide / 2 : kSide))
        << cases[i].shown;
    tile->SetActive(false);
  }
}

TEST_P(RendererTest, PagesFirstDrawnTogetherEachShowTheirOwnFileAndAreNotHeldAfterTheFrame) {
  const Ref<Object> canvas = Build("<Canvas/>");
  const auto fileOf = [&](int i) { return DataPath() / fmt::format("page{}.png", i); };
  const auto write = [&](int i, uint8_t red) {
    Bitmap pixels(4, 4);
    std::ranges::fill(pixels.pixels, Rgba8{red, static_cast<uint8_t>(i * 60), 255, 255});
    SavePng(pixels, fileOf(i));
  };
  std::vector<std::shared_ptr<Texture>> pages;
  std::vector<Ref<Object>> tiles;
  for (int i = 0; i < 4; ++i) {  // the third has no file
    if (i != 2) write(i, 0);
    pages.push_back(std::make_shared<Texture>(fileOf(i), 4, 4));
    tiles.push_back(Object::Create("Tile", canvas));
    tiles.back()->SetAnchoredPosition({i * 200 - 300, 0});
    tiles.back()->SetSizeDelta(Vec2(100));
    tiles.back()->Add<Image>()->SetSprite(Sprite("tile", pages.back(), {0, 0, 4, 4}));
  }
  Capture();
  for (int i : {0, 1, 3}) ExpectColor({i * 200 - 300, 0}, i * 60 << 8 | 0xff);
  ExpectColor({100, 0}, 0x2a1a5e);  // blank, over the background
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre(testing::HasSubstr("page2.png")));

  write(0, 200);
  EXPECT_EQ(pages[0]->ReadPixels().At(0, 0).r, 200) << "what was read for the frame is not held after it";
}

// Each read holds its page's pixels until the page is copied: a screen of many new pages reads a few at a time.
TEST_P(RendererTest, ManyPagesFirstDrawnTogetherAreReadAFewAtATimeAndEachShowsItsOwnFile) {
  const Ref<Object> canvas = Build("<Canvas/>");
  const int reads = TextureCache::ReadsAtOnce();
  const int count = 2 * reads + 1;
  const float step = kScreenSize.x / static_cast<float>(count);
  const auto colorOf = [](int i) {
    return Rgba8{static_cast<uint8_t>(i * 7), static_cast<uint8_t>(250 - i * 7), 90, 255};
  };
  const auto middleOf = [&](int i) { return Vec2((i + 0.5f) * step - kScreenSize.x / 2, 0); };
  std::vector<std::shared_ptr<Texture>> pages;
  for (int i = 0; i < count; ++i) {
    Bitmap pixels(4, 4);
    std::ranges::fill(pixels.pixels, colorOf(i));
    SavePng(pixels, DataPath() / fmt::format("page{}.png", i));
    pages.push_back(std::make_shared<Texture>(DataPath() / fmt::format("page{}.png", i), 4, 4));
    const Ref<Object> tile = Object::Create("Tile", canvas);
    tile->SetAnchoredPosition(middleOf(i));
    tile->SetSizeDelta(Vec2(step * 0.6f));
    tile->Add<Image>()->SetSprite(Sprite("tile", pages.back(), {0, 0, 4, 4}));
  }
  Texture::TakeMostReadsAhead();
  Capture();
  EXPECT_EQ(Texture::TakeMostReadsAhead(), reads);
  for (int i = 0; i < count; ++i) {
    const Rgba8 color = colorOf(i);
    ExpectColor(middleOf(i), color.r << 16 | color.g << 8 | color.b);
  }
}

// A read ahead serves the copy still to be made: once a renderer holds the page whole, its pixels would be held twice.
TEST_P(RendererTest, APageReadAheadIsLetGoOnceCopiedWholeAndReadAgainOnlyOnceTheCopyHasGone) {
  constexpr int kSide = 64;
  const std::filesystem::path file = DataPath() / "page.png";
  const auto paint = [&](uint8_t red) {
    Bitmap pixels(kSide, kSide);
    std::ranges::fill(pixels.pixels, Rgba8{red, 0, 0, 255});
    SavePng(pixels, file);
  };
  const auto page = std::make_shared<Texture>(file, kSide, kSide);
  const auto red = [&] { return page->ReadPixels().At(0, 0).r; };
  const auto heldReads = [] {
    Texture::TakeMostReadsAhead();
    return Texture::TakeMostReadsAhead();
  };
  const Ref<Image> tile = Object::Create("Tile", Build("<Canvas/>"))->Add<Image>();
  tile->SetSprite(Sprite("page", page, {0, 0, kSide, kSide}));
  paint(1);
  std::shared_ptr<const void> held = page->ReadAhead();
  EXPECT_EQ(red(), 1);

  const bool halves = GetParam() == Renderer::Strategy::SimpleShaders;
  {
    Renderer copying(GetParam());
    // A small tile first: where the page is copied at half size, the read waits for the whole copy.
    tile->GetObject().SetSizeDelta(Vec2(100));
    picture = copying.Capture(BuildFrame(), kWidth, kHeight);
    paint(2);
    EXPECT_EQ(red(), halves ? 1 : 2);
    EXPECT_EQ(heldReads(), halves ? 1 : 0);

    tile->GetObject().SetSizeDelta(Vec2(600));
    picture = copying.Capture(BuildFrame(), kWidth, kHeight);
    EXPECT_EQ(red(), 2) << "the whole copy lets go of the read";
    EXPECT_EQ(heldReads(), 0);

    paint(3);
    held = page->ReadAhead();
    EXPECT_EQ(heldReads(), 0) << "nothing is read while the copy is held";
    EXPECT_EQ(red(), 3);
  }
  held = page->ReadAhead();
  EXPECT_EQ(heldReads(), 1) << "with the copy gone, a read ahead reads";
  EXPECT_EQ(red(), 3);
  paint(4);
  EXPECT_EQ(red(), 3);
}

TEST_P(RendererTest, PartsOfAHeldPageFoundAfterItsWholeCopyComeFromItsReadAndNotTheFile) {
  const std::filesystem::path file = DataPath() / "parts.png";
  Bitmap opaque(64, 32);
  std::ranges::fill(opaque.pixels, Rgba8{255, 255, 255, 255});
  SavePng(opaque, file);
  const auto texture = std::make_shared<Texture>(file, 64, 32);
  const std::shared_ptr<const void> held = texture->ReadAhead();
  const auto frameAt = [&](Vec2 at) {
    DrawList list;
    list.Clear(Color::FromRgb(0x102030));
    list.SetThing(2);
    list.Add(Mesh{Quad::FromRect({{0, 0}, {640, 320}}, texture.get(), {0, 0}, {1, 1})}, Affine{.origin = at});
    return list;
  };
  const DrawList shown = frameAt({100, 700});
  picture = renderer.Capture(shown, kWidth, kHeight);  // copies the page whole, which lets go of its read
  // Repainted clear: parts found from the file now would show nowhere.
  SavePng(Bitmap(64, 32), file);
  const ScreenChanges changed = CompareFrames(shown, frameAt({131, 700}), 0);
  float area = 0;
  for (const Rect& each : changed.areas) area += each.size.x * each.size.y;
  EXPECT_GT(area, 640.0f * 320) << "the page's parts were found by reading its file again";
}

TEST_P(RendererTest, LettersStandOnTheirOutlineAndShadowAlsoWhenAddedLater) {
  const Ref<Text> label = Build(R"(<Canvas>
    <Text name="Label" text="o" fontSize="600" size="0 0" color="#ffff00" outline="60" outlineColor="#ff0000"
          shadow="0 -200" shadowColor="#0000ff"/>
  </Canvas>)")
                              ->GetInChildren<Text>();
  Capture();
  label->SetText("I");
  Capture();
  ExpectColor({0, 200}, 0xffff00);
  ExpectColor({0, 250}, 0xff0000);
  ExpectColor({0, 300}, 0x2a1a5e);
  ExpectColor({0, -350}, 0x0000ff);
}

TEST_P(RendererTest, AnImageTurnsItsHuesAndDrawsAnOutlineOverItsMarginAndOnlyWhileItHasTheEffect) {
  // Sixteen texels of 20 units: a red square of eight in the middle, in a clear margin.
  Bitmap bitmap(16, 16);
  for (int y = 4; y < 12; ++y) {
    for (int x = 4; x < 12; ++x) bitmap.At(x, y) = {255, 0, 0, 255};
  }
  const Ref<Object> canvas = Build("<Canvas/>");
  const Ref<Image> image = Object::Create("Badge", canvas)->Add<Image>();
  image->SetSprite(Sprite::FromBitmap("badge", bitmap));
  image->GetObject().SetSizeDelta(Vec2(320));
  // A plain image drawn after it is drawn without the effect.
  const Ref<Object> plainImage = Object::Create("Plain", canvas);
  plainImage->Add<Image>()->SetColor(Color::FromRgb(0xffff00));
  plainImage->SetAnchoredPosition({0, 600});

  Capture();
  const DrawList plain = BuildFrame();
  ExpectColor({0, 0}, 0xff0000);
  ExpectColor({100, 0}, 0x2a1a5e);

  image->SetEffect({.hue = 120, .outlineWidth = 2, .outlineColor = Color::FromRgb(0x0000ff)});
  Capture();
  EXPECT_TRUE(ChangedArea(plain, BuildFrame()).has_value());
  ExpectColor({0, 0}, 0x00ff00);
  ExpectColor({-60, 60}, 0x00ff00);
  ExpectColor({100, 0}, 0x0000ff);
  ExpectColor({0, -100}, 0x0000ff);
  ExpectColor({150, 0}, 0x2a1a5e);
  ExpectColor({0, 600}, 0xffff00);

  // Value scales the brightness; no outline leaves the margin clear.
  image->SetEffect({.value = 0.5f});
  Capture();
  ExpectColor({0, 0}, 0x800000);
  ExpectColor({100, 0}, 0x2a1a5e);

  image->SetEffect({});
  Capture();
  EXPECT_FALSE(ChangedArea(plain, BuildFrame()).has_value());
}

// Pictures of one page may be drawn in one call, but one that lies over another page's picture stays over it.
TEST_P(RendererTest, APictureStaysOverThePictureOfAnotherPageBeneathItWhileThoseApartShareACall) {
  const Ref<Object> canvas = Build("<Canvas/>");
  const auto page = [](const char* name, Rgba8 color) {
    Bitmap bitmap(1, 1);
    bitmap.At(0, 0) = color;
    return Sprite::FromBitmap(name, std::move(bitmap));
  };
  const Sprite red = page("red", {255, 0, 0, 255});
  const Sprite blue = page("blue", {0, 0, 255, 255});
  for (const auto& [sprite, x] : {std::pair(red, -300), {blue, 0}, {red, 40}, {blue, 300}}) {
    const Ref<Object> tile = Object::Create("Tile", canvas);
    tile->SetAnchoredPosition({x, 0});
    tile->SetSizeDelta(Vec2(100));
    tile->Add<Image>()->SetSprite(sprite);
  }
  Capture();
  ExpectColor({-300, 0}, 0xff0000);
  ExpectColor({-30, 0}, 0x0000ff);
  ExpectColor({30, 0}, 0xff0000);
  ExpectColor({80, 0}, 0xff0000);
  ExpectColor({300, 0}, 0x0000ff);
}

// Ten pages make two batches. A run whose two quads lie either side of another page's picture shares no call with a
// picture of its page that lies over that one; a picture in the second batch stays over the first batch's beneath it.
TEST_P(RendererTest, PicturesOfManyPagesKeepTheirOrderWhereTheyOverlapAcrossBatches) {
  const Ref<Object> canvas = Build("<Canvas/>");
  const auto page = [](Rgba8 color) {
    Bitmap bitmap(1, 1);
    bitmap.At(0, 0) = color;
    return Sprite::FromBitmap(fmt::format("page{:06x}", color.r << 16 | color.g << 8 | color.b), std::move(bitmap));
  };
  const auto tile = [&](const Sprite& sprite, Vec2 at, float side) {
    const Ref<Object> made = Object::Create("Tile", canvas);
    made->SetAnchoredPosition(at);
    made->SetSizeDelta(Vec2(side));
    made->Add<Image>()->SetSprite(sprite);
  };
  const Sprite red = page({255, 0, 0, 255});
  const Sprite blue = page({0, 0, 255, 255});
  tile(red, {-300, 200}, 100);
  tile(red, {300, 200}, 100);
  tile(blue, {0, 200}, 100);
  tile(red, {40, 200}, 100);
  std::vector<uint32_t> rowColors;
  for (int i = 0; i < 8; ++i) {
    rowColors.push_back(0x10 * (i + 1) << 8 | 0x40);
    tile(page({0, static_cast<uint8_t>(0x10 * (i + 1)), 0x40, 255}), {-350.0f + 100 * i, -200}, 80);
  }
  tile(blue, {-300, 200}, 100);
  tile(red, {250, -200}, 40);
  Capture();
  ExpectColor({-300, 200}, 0x0000ff);
  ExpectColor({300, 200}, 0xff0000);
  ExpectColor({-30, 200}, 0x0000ff);
  ExpectColor({30, 200}, 0xff0000);
  for (int i = 0; i < 8; ++i) ExpectColor({-350.0f + 100 * i, -200}, i == 6 ? 0xff0000 : rowColors[i]);
}

// Stripes a texel wide average to grey wherever a pixel takes more than two texels, so sampling the largest level
// alone, as a picture at its own size or larger may be, would show as bands.
TEST_P(RendererTest, APictureShrunkPastTheLargestLevelIsSmoothAtAnyTurnOrStretch) {
  constexpr int kSide = 64;
  constexpr float kUnitsPerPixel = kScreenHeight / kHeight;
  Bitmap stripes(kSide, kSide);
  for (int i = 0; i < kSide * kSide; ++i) stripes.pixels[i] = i % 2 == 0 ? kOpaqueWhite : Rgba8{0, 0, 0, 255};
  const Ref<Object> tile = Object::Create("Tile", Build("<Canvas/>"));
  tile->Add<Image>()->SetSprite(Sprite::FromBitmap("stripes", std::move(stripes)));
  struct Case {
    float texelsPerPixelAcross;
    float texelsPerPixelAlong;
    float degrees;
  };
  for (const Case& each : {Case{2.5f, 2.5f, 0}, Case{2.5f, 2.5f, 30}, Case{2.5f, 0.5f, 0}, Case{4, 4, 75}}) {
    tile->SetSizeDelta(Vec2(kSide / each.texelsPerPixelAcross, kSide / each.texelsPerPixelAlong) * kUnitsPerPixel);
    tile->SetLocalRotation({0, 0, each.degrees});
    Capture();
    int farthest = 0;
    for (float x = -6; x <= 6; ++x) {
      for (float y = -6; y <= 6; ++y) {
        const Vec2Int pixel(Viewport(kWidth, kHeight).ToWindow(Vec2(x, y) * kUnitsPerPixel + kScreenSize / 2.0f));
        farthest = std::max(farthest, std::abs(picture.At(pixel.x, pixel.y).g - 0x80));
      }
    }
    // Blending two levels, as a card does, leaves a little of the stripes.
    EXPECT_LE(farthest, 24) << "from grey, " << each.texelsPerPixelAcross << " by " << each.texelsPerPixelAlong
                            << " texels a pixel, turned " << each.degrees;
  }
}

// Quads of one page that show only its largest level are drawn apart from those that show smaller ones when they cover
// enough pixels, and the quads keep their order.
TEST_P(RendererTest, PicturesOfOnePageDrawnLargeAndShrunkKeepTheirOrderAndTheShrunkStaySmooth) {
  constexpr int kSide = 32;
  constexpr float kUnitsPerPixel = kScreenHeight / kHeight;
  // Stripes a texel wide, then red, then blue.
  Bitmap pixels(3 * kSide, kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      pixels.At(x, y) = x % 2 == 0 ? kOpaqueWhite : Rgba8{0, 0, 0, 255};
      pixels.At(kSide + x, y) = {255, 0, 0, 255};
      pixels.At(2 * kSide + x, y) = {0, 0, 255, 255};
    }
  }
  SavePng(pixels, DataPath() / "page.png");
  const auto page = std::make_shared<Texture>(DataPath() / "page.png", 3 * kSide, kSide);
  const Ref<Object> canvas = Build("<Canvas/>");
  const float shrunk = kSide / 2.5f * kUnitsPerPixel;
  struct Tile {
    int region;
    float x;
    float size;
  };
  // The stripes alone, then over the red, and the blue over the stripes' right half: all in one run of the page.
  for (const Tile& tile : {Tile{0, -400, shrunk}, {1, 0, 400}, {0, 150, shrunk}, {2, 150 + 200, 400}}) {
    const Ref<Object> object = Object::Create("Tile", canvas);
    object->SetAnchoredPosition({tile.x, 0});
    object->SetSizeDelta(Vec2(tile.size));
    object->Add<Image>()->SetSprite(Sprite("part", page, {tile.region * kSide, 0, kSide, kSide}));
  }
  Capture();
  const auto farthestFromGrey = [&](float middle) {
    int farthest = 0;
    for (float x = -1; x <= 1; ++x) {
      for (float y = -1; y <= 1; ++y) {
        const Vec2 point = Vec2(middle + x * kUnitsPerPixel, y * kUnitsPerPixel) + kScreenSize / 2.0f;
        const Vec2Int pixel(Viewport(kWidth, kHeight).ToWindow(point));
        farthest = std::max(farthest, std::abs(picture.At(pixel.x, pixel.y).g - 0x80));
      }
    }
    return farthest;
  };
  EXPECT_LE(farthestFromGrey(-400), 24) << "the stripes alone";
  EXPECT_LE(farthestFromGrey(150 - shrunk / 4), 24) << "the stripes over the red";
  ExpectColor({-100, 0}, 0xff0000);
  ExpectColor({150 + shrunk / 4, 0}, 0x0000ff);
}

// Where some quads of a page's call are tinted or faded and others are opaque white, each shows its own colour, drawn
// large or shrunk, whichever quad of the call comes first.
TEST_P(RendererTest, PicturesOfOnePageShowTheirOwnTintsAmongWhiteOnesLargeOrShrunk) {
  constexpr int kSide = 32;
  constexpr float kUnitsPerPixel = kScreenHeight / kHeight;
  Bitmap grey(kSide, kSide);
  std::ranges::fill(grey.pixels, Rgba8{0x80, 0x80, 0x80, 255});
  const Sprite sprite = Sprite::FromBitmap("grey", std::move(grey));
  const Ref<Object> canvas = Build("<Canvas/>");
  constexpr float kLarge = 70 * kUnitsPerPixel;  // under a texel a pixel, and enough pixels for a call of its own
  constexpr float kShrunk = kSide / 2.5f * kUnitsPerPixel;
  struct Tile {
    Vec2 at;
    float size;
    Color color;
    uint32_t seen;
  };
  const std::vector<Tile> tiles{
      {{-360, 500}, kLarge, Color::FromRgb(0xffffff), 0x808080},
      {{0, 500}, kLarge, Color::FromRgb(0x00ff00), 0x008000},
      {{360, 500}, kShrunk, Color::FromRgb(0xff0000), 0x800000},
      {{-360, 0}, kShrunk, Color::FromRgb(0xffffff), 0x808080},
      {{0, 0}, kLarge, Color::FromRgb(0xffffff), 0x808080},
      {{360, 0}, kShrunk, Color::FromRgb(0xffffff), 0x808080},
      {{-360, -500}, kLarge, Color(1, 1, 1, 0.5f), 0x404040},  // and half the background
  };
  for (const Tile& tile : tiles) {
    const Ref<Object> object = Object::Create("Tile", canvas);
    object->SetAnchoredPosition(tile.at);
    object->SetSizeDelta(Vec2(tile.size));
    const Ref<Image> image = object->Add<Image>();
    image->SetSprite(sprite);
    image->SetColor(tile.color);
  }
  Capture();
  const Vec2Int empty(Viewport(kWidth, kHeight).ToWindow(Vec2(-360, -250) + kScreenSize / 2.0f));
  const Rgba8 background = picture.At(empty.x, empty.y);
  for (const Tile& tile : tiles) {
    const uint32_t behind = tile.color.a < 1 ? background.r / 2 << 16 | background.g / 2 << 8 | background.b / 2 : 0;
    ExpectColor(tile.at, tile.seen + behind);
  }
}

// Tiles of three pages, one page after another, lie just inside and just outside each edge of the screen and of a clip,
// by fractions of a pixel and by a few; a tiled picture reaches beyond two edges of the screen at once, and the pages
// of those that draw nothing come between those that do. Drawn whole, the screen shows every pixel that drawing each
// run in its order shows.
TEST_P(RendererTest, QuadsBesideTheScreenOrTheirClipShowNothingAndThoseReachingInShowAsDrawnRunByRun) {
  constexpr float kUnitsPerPixel = kScreenHeight / kHeight;
  constexpr float kSide = 60;
  const auto page = [](Rgba8 color) {
    Bitmap bitmap(2, 2);
    bitmap.At(0, 0) = color;
    bitmap.At(1, 1) = color;
    bitmap.At(1, 0) = {0x20, 0x20, 0x20, 0x80};
    bitmap.At(0, 1) = kOpaqueWhite;
    return Sprite::FromBitmap(fmt::format("edge{:06x}", color.r << 16 | color.g << 8 | color.b), std::move(bitmap));
  };
  const std::array pages{page({255, 0, 0, 255}), page({0, 200, 0, 255}), page({0, 0, 255, 255})};
  const Ref<Object> canvas = Build(R"(<Canvas>
    <Image name="Floor" sprite="panel_small" type="tiled" pos="-500 900" size="700 500"/>
    <ClipMask name="Window" pos="100 -300" size="400 400"/>
  </Canvas>)");
  int placed = 0;
  const auto tile = [&](const Ref<Object>& parent, Vec2 at) {
    const Ref<Object> made = Object::Create("Tile", parent);
    made->SetAnchoredPosition(at);
    made->SetSizeDelta(Vec2(kSide));
    made->Add<Image>()->SetSprite(pages[placed++ % pages.size()]);
  };
  // How far a tile reaches past an edge into what is shown, in pixels; below zero, how far it stays outside.
  constexpr std::array kReaches{-3.0f, -1.2f, -1.0f, -0.6f, -0.3f, 0.0f, 0.3f, 0.5f, 0.6f, 1.0f, 1.5f, 3.0f};
  const auto alongEdges = [&](const Ref<Object>& parent, Vec2 half, float step) {
    for (size_t i = 0; i < kReaches.size(); ++i) {
      const float inside = kReaches[i] * kUnitsPerPixel - kSide / 2;
      const float along = (static_cast<float>(i) - kReaches.size() / 2.0f) * step;
      tile(parent, {-half.x + inside, along});
      tile(parent, {half.x - inside, -along});
      tile(parent, {along, -half.y + inside});
      tile(parent, {-along, half.y - inside});
    }
  };
  alongEdges(canvas, kScreenSize / 2.0f, 140);
  alongEdges(canvas->Find("Window"), Vec2(200), 30);
  EXPECT_EQ(DifferingRunByRun(), 0);
}

// Pages opaque in their middle columns and rows and translucent around them. Pictures of them drawn large over a
// backdrop, some from its opaque texels alone and some from areas that end where the translucent ones begin, which
// linear filtering blends in at their edges; tinted, faded and shrunk. Drawn whole, where opaque pictures need no
// blending, the screen shows every pixel that drawing each run in its order, blended, shows.
TEST_P(RendererTest, OpaquePicturesHideWhatLiesBeneathAsBlendedOnesDoAndTheirTranslucentEdgesStillBlend) {
  constexpr int kPage = 48;
  constexpr int kOpaqueFrom = 16;
  constexpr int kOpaqueTo = 32;
  Bitmap texels(kPage, kPage);
  for (int y = 0; y < kPage; ++y) {
    for (int x = 0; x < kPage; ++x) {
      const bool opaque = x >= kOpaqueFrom && x < kOpaqueTo && y >= kOpaqueFrom && y < kOpaqueTo;
      texels.At(x, y) = opaque ? Rgba8{static_cast<uint8_t>(x * 5), static_cast<uint8_t>(y * 5), 0x40, 255}
                               : Rgba8{0x20, 0, static_cast<uint8_t>(x), 0x60};
    }
  }
  struct Tile {
    PixelRect area;
    float texelsPerPixel;
    Color color;
    int page;
  };
  constexpr float kLarge = 0.16f;  // enough pixels for a call without blending to gain
  constexpr int kInside = kOpaqueTo - kOpaqueFrom;
  // Two texels in from the translucent ones, a picture is opaque beyond the reach of filtering and of its rounding.
  constexpr int kIn = kOpaqueFrom + 2;
  const std::vector<Tile> tiles{
      {{kOpaqueFrom, kOpaqueFrom, kInside, kInside}, kLarge, Color(1, 1, 1, 1), 0},  // edges blend translucent texels
      {{kIn, kIn, kInside - 4, kInside - 4}, kLarge, Color(1, 1, 1, 1), 1},          // opaque throughout
      {{kIn, kOpaqueFrom, kInside - 4, kInside}, kLarge, Color(1, 1, 1, 1), 2},      // translucent above and below
      {{kOpaqueFrom, kIn, kInside - 2, kInside - 4}, kLarge, Color(1, 1, 1, 1), 3},  // on the left only
      {{kIn, kIn, kInside - 2, kInside - 4}, kLarge, Color(1, 1, 1, 1), 4},          // on the right only
      {{kIn, kIn, kInside - 4, kInside - 4}, kLarge, Color::FromRgb(0x40ff80), 5},
      {{kIn, kIn, kInside - 4, kInside - 4}, kLarge, Color(1, 1, 1, 0.5f), 6},
      {{kIn, kIn, kInside - 4, kInside - 4}, 2.5f, Color(1, 1, 1, 1), 7},  // shrunk, mipmapped
      {{0, 0, kPage, kPage}, 1, Color(1, 1, 1, 1), 8},
      // Opaque pictures of one page either side of a translucent one, in one run.
      {{kIn, kIn, kInside - 4, kInside - 4}, kLarge, Color(1, 1, 1, 1), 9},
      {{kOpaqueFrom, kOpaqueFrom, kInside, kInside}, kLarge, Color(1, 1, 1, 1), 9},
      {{kIn, kIn, kInside - 4, kInside - 4}, kLarge, Color(1, 1, 1, 1), 9},
  };

  // Pages of the same texels, so that a picture's call holds no other page's.
  std::vector<std::shared_ptr<Texture>> pages;
  for (int i = 0; i < 10; ++i) {
    pages.push_back(std::make_shared<Texture>(TextureKind::Picture, kPage, kPage));
    pages.back()->Write({0, 0, kPage, kPage}, texels.pixels.data());
  }
  constexpr float kUnitsPerPixel = kScreenHeight / kHeight;
  const Ref<Object> canvas = Build(R"(<Canvas><Image name="Backdrop" size="3000 3000" color="#2060a0"/></Canvas>)");
  for (size_t i = 0; i < tiles.size(); ++i) {
    const Tile& tile = tiles[i];
    const Ref<Object> object = Object::Create("Tile", canvas);
    object->SetAnchoredPosition({(static_cast<float>(i % 3) - 1) * 360, (1.5f - static_cast<float>(i / 3)) * 420});
    object->SetSizeDelta(Vec2(tile.area.width, tile.area.height) / tile.texelsPerPixel * kUnitsPerPixel);
    const Ref<Image> image = object->Add<Image>();
    image->SetSprite(Sprite(fmt::format("part{}", i), pages[tile.page], tile.area));
    image->SetColor(tile.color);
  }
  EXPECT_EQ(DifferingRunByRun(), 0);
}

// Upright opaque bands, plain and pictures, over a backdrop and a translucent tile, with a translucent tile over one of
// them; edges on pixels' middles and a little either side, one band cut by its clip, one turned and one folded flat.
// Drawn whole, where what lies beneath such a band is drawn around it, the screen shows every pixel that drawing each
// run in its order shows: nothing beneath a band shows through it, nothing over it is lost, and no pixel that it leaves
// is left out.
TEST_P(RendererTest, PicturesBeneathOpaqueBandsAreHiddenAndThoseOverThemShowAsDrawnRunByRun) {
  static constexpr int kPage = 16;
  const auto page = [](uint8_t alpha) {
    auto texture = std::make_shared<Texture>(TextureKind::Picture, kPage, kPage);
    Bitmap texels(kPage, kPage);
    for (int y = 0; y < kPage; ++y) {
      for (int x = 0; x < kPage; ++x) {
        const auto shade = static_cast<uint8_t>((x * 16 + y * 5) * alpha / 255);
        texels.At(x, y) = {shade, static_cast<uint8_t>(y * 16 * alpha / 255), static_cast<uint8_t>(alpha / 2), alpha};
      }
    }
    texture->Write({0, 0, kPage, kPage}, texels.pixels.data());
    return texture;
  };
  const std::array pages{page(255), page(0x90)};
  struct Layer {
    const char* parent;
    Vec2 pos;
    Vec2 size;
    int page;  // none: a plain colour
    float turn = 0;
  };
  // A pixel is 4 units; the screen's middle lies on a pixel's edge, so y = 2 modulo 4 is a pixel's middle.
  const std::vector<Layer> layers{
      {"", {0, 0}, {1200, 2000}, 0},            // the backdrop, drawn around the upright bands
      {"", {100, 0}, {600, 600}, 1},            // translucent, partly beneath the band at 2.12
      {"", {0, 602}, {1200, 120}, -1},          // edges on pixels' middles
      {"", {-100, 602}, {400, 200}, 1},         // translucent, over that band
      {"", {0, 301.88f}, {1200, 160}, 0},       // edges 0.47 of a pixel above a pixel's edge
      {"", {0, 2.12f}, {1200, 200}, -1},        // and 0.53
      {"Window", {0, 0}, {1200, 400}, 0},       // beyond its clip
      {"", {0, -750}, {500, 360}, 1},           // translucent, under the turned band and out at its corners
      {"", {0, -750}, {800, 300}, -1, 10},      // turned
      {"", {300, 200}, {0.001f, 400}, -1, 30},  // turned and folded onto its diagonal: it covers nothing
  };
  const Ref<Object> canvas = Build(R"(<Canvas><ClipMask name="Window" pos="-150 -400" size="600 300"/></Canvas>)");
  for (size_t i = 0; i < layers.size(); ++i) {
    const Layer& layer = layers[i];
    const Ref<Object> parent = *layer.parent ? canvas->Find(layer.parent) : canvas;
    // In the order of the table: a mask comes where its first layer does.
    if (parent != canvas) parent->SetAsLastSibling();
    const Ref<Object> object = Object::Create("Layer", parent);
    object->SetAnchoredPosition(layer.pos);
    object->SetSizeDelta(layer.size);
    object->SetLocalRotation(layer.turn);
    const Ref<Image> image = object->Add<Image>();
    if (layer.page >= 0) {
      image->SetSprite(Sprite(fmt::format("layer{}", i), pages[layer.page], {0, 0, kPage, kPage}));
    } else {
      image->SetColor(Color::FromRgb(0x30a050 + static_cast<uint32_t>(i) * 0x20));
    }
  }
  EXPECT_EQ(DifferingRunByRun(), 0);
}

INSTANTIATE_TEST_SUITE_P(Strategies, RendererTest,
                         testing::Values(Renderer::Strategy::FewCalls, Renderer::Strategy::SimpleShaders));

}  // namespace
}  // namespace zembrel

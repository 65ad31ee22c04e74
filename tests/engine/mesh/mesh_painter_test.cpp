/*
 * Draws small scenes of boxes, balls and rings into a bitmap off the screen and checks the colour
 * of chosen pixels. A test fills a mesh list and hands it to the fixture, which adds the camera,
 * sorts by depth, captures a picture and keeps it. World points are then projected through the
 * same camera to find the pixels to read, so the camera must not change between drawing and
 * looking. Two tests also read the renderer's own counters, to see how many triangles it sent and
 * how many meshes it still buffers.
 */
#include "engine/render/mesh_painter.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/mesh/shapes.h"
#include "engine/render/offscreen_context.h"
#include "engine/render/renderer.h"
#include "engine/view/view.h"
#include "support/engine/engine_test.h"

namespace zembrel {
namespace {

constexpr int kWidth = 270;
constexpr int kHeight = 480;
constexpr uint32_t kBackground = 0x000000;

// A perspective camera six units before the origin, looking along +z.
View Perspective() {
  // With no turn in the camera's matrix the view looks along +z, so of two points the one with the
  // smaller z is nearer. A box's visible front therefore lies at its middle's z less half its
  // side.
  View view;
  view.orthographic = false;
  view.fieldOfView = 60;
  view.cameraToWorld = glm::translate(Mat4(1), {0, 0, -6});
  return view;
}

class MeshPainterTest : public test::EngineTest {
 protected:
  MeshDraw Box(Vec3 at, float side, uint32_t rgb, Surface surface = Surface::Unlit) {
    // One unit cube serves every box, so the scale in the transform is the box's side in world
    // units. Being static, it outlives the tests, which the count of buffered meshes at the end
    // relies on.
    static const auto cube = std::make_shared<const TriangleMesh>(shapes::RoundedBox(Vec3(1), 0));
    return {.mesh = cube,
            .transform = glm::scale(glm::translate(Mat4(1), at), Vec3(side)),
            .color = Color::FromRgb(rgb),
            .surface = surface};
  }

  Rgba8 At(Vec3 worldPoint) {
    // Projects with the fixture's current view, so the answer fits the picture only if that was
    // drawn with the same view.
    const Vec2Int pixel(Viewport(kWidth, kHeight).ToWindow(Vec2(view.WorldToScreen(worldPoint))));
    return picture.At(pixel.x, pixel.y);
  }

  // Takes the list by value, so a test may draw the same list twice. The camera's matrix and eye
  // are filled in here and need not be set by the caller.
  void Draw(MeshDrawList meshes) {
    meshes.worldToClip = view.WorldToScreenClip();
    meshes.eye = view.Position();
    meshes.Sort([this](Vec3 p) { return view.DepthOf(p); });
    DrawList list;
    list.Clear(Color::FromRgb(kBackground));
    list.AddMeshes(std::make_shared<MeshDrawList>(std::move(meshes)));
    picture = renderer.Capture(list, kWidth, kHeight);
  }

  static void ExpectNear(Rgba8 seen, uint32_t rgb, int tolerance = 8) {
    // The tolerance bounds the sum of the differences in red, green and blue, not each one. Alpha
    // is not compared.
    const Rgba8 wanted = ToRgba8(Color::FromRgb(rgb));
    EXPECT_LE(std::abs(seen.r - wanted.r) + std::abs(seen.g - wanted.g) + std::abs(seen.b - wanted.b), tolerance)
        << Color::FromBytes(seen.r, seen.g, seen.b).ToHex() << " where " << Color::FromRgb(rgb).ToHex() << " was due";
  }

  // Declared before the renderer so that it is made first and destroyed last; the renderer then
  // has a context for its whole life.
  OffscreenContext context;
  Renderer renderer;
  View view = Perspective();
  Bitmap picture;
};

TEST_F(MeshPainterTest, TheNearerMeshCoversTheFartherWhateverTheOrder) {
  for (const bool nearFirst : {true, false}) {
    SCOPED_TRACE(nearFirst ? "near first" : "far first");
    MeshDrawList meshes;
    const MeshDraw nearBox = Box({0, 0, 0}, 1, 0xff0000);
    // Its front face lies at z = 3 - 1.5 = 1.5 and reaches 1.5 to either side. The point at x =
    // 1.2 on that face is therefore seen past the near box, whose half side is 0.5.
    const MeshDraw farBox = Box({0, 0, 3}, 3, 0x0000ff);
    meshes.Add(nearFirst ? nearBox : farBox);
    meshes.Add(nearFirst ? farBox : nearBox);
    Draw(meshes);
    ExpectNear(At({0, 0, -0.5f}), 0xff0000);
    ExpectNear(At({1.2f, 0, 1.5f}), 0x0000ff);
    ExpectNear(At({3, 3, 0}), kBackground);
  }
}

TEST_F(MeshPainterTest, LightFallsOnTheFacesThatTurnToIt) {
  MeshDrawList meshes;
  // From the left, so that of the two faces that the camera sees the left one is lit and the right one is not.
  meshes.lighting = {.ambient = Color::FromRgb(0x333333),
                     .ambientIntensity = 1,
                     .direction = {1, 0, 0},
                     .color = Color::White(),
                     .intensity = 0.8f};
  MeshDraw box = Box({0, 0, 0}, 1.5f, 0xffffff, Surface::Lit);
  // The turn is multiplied on the right, so it happens in the box's own space and the box stays
  // where it is. One upright edge now points at the camera, with a face to either side of it.
  box.transform = glm::rotate(box.transform, 45 * kDegToRad, {0, 1, 0});
  meshes.Add(box);
  Draw(meshes);
  // The middle of a face is half a side, 0.75, from the box's middle; times cos 45° that gives
  // 0.53 along both x and z. By the cosine rule the lit face gets 0.2 + 0.8 * 0.71, about 0.77 or
  // 195 of 255, so the bound of 180 leaves some room.
  const Rgba8 lit = At({-0.53f, 0.3f, -0.53f});
  const Rgba8 unlit = At({0.53f, 0.3f, -0.53f});
  EXPECT_GT(lit.r, 180);
  ExpectNear(unlit, 0x333333, 12);
  EXPECT_EQ(lit.r, lit.b);  // white light keeps white white
}

TEST_F(MeshPainterTest, AnOutlineShowsAroundTheShapeAndNotOverIt) {
  MeshDrawList meshes;
  MeshDraw box = Box({0, 0, 0}, 1, 0xff0000);
  box.outlineWidth = 6;
  box.outlineColor = Color::FromRgb(0xffeb04);
  meshes.Add(box);
  Draw(meshes);
  ExpectNear(At({0, 0, -0.5f}), 0xff0000);
  // The box's edge lies half a unit from its middle; an outline of 6 of 480 pixels reaches a little beyond.
  const Vec3 screenEdge = view.WorldToScreen({0.5f, 0, -0.5f});
  const Vec2 pixelsPerUnit = Vec2(kHeight / kScreenHeight);
  // Three pixels are turned back into screen units and added to the projected edge, which puts the
  // point inside a band six pixels wide that starts there. The tolerance is wide because the pixel
  // lies close to the band's borders.
  const Vec2Int beyond(Viewport(kWidth, kHeight).ToWindow(Vec2(screenEdge) + Vec2(3 / pixelsPerUnit.x, 0)));
  ExpectNear(picture.At(beyond.x, beyond.y), 0xffeb04, 24);
  ExpectNear(At({1.5f, 0, -0.5f}), kBackground);
}

TEST_F(MeshPainterTest, TransparentMeshesBlendOverWhatLiesBehind) {
  MeshDrawList meshes;
  meshes.Add(Box({0, 0, 0}, 1, 0xff0000));
  MeshDraw glass = Box({0, 0, -1.5f}, 1, 0x00ff00, Surface::Transparent);
  // Half green over red gives (128, 128, 0), the 0x808000 expected below. Were the back of the
  // glass blended as well, the result would be about (64, 191, 0), so the check also shows that
  // one layer is counted.
  glass.color = glass.color.WithAlpha(0.5f);
  meshes.Add(glass);
  MeshDraw glow = Box({1.5f, 0, 0}, 1, 0x0000ff, Surface::Additive);
  meshes.Add(glow);
  // Added last, yet it must be on the picture before the glow in front of it is blended. Its front
  // is at z = 1 - 0.75 = 0.25, behind the glow's at -0.5, and blue added to red gives 0xff00ff.
  meshes.Add(Box({1.5f, 0, 1}, 1.5f, 0xff0000));
  Draw(meshes);
  ExpectNear(At({0, 0, -2}), 0x808000, 12);
  ExpectNear(At({1.5f, 0, -0.5f}), 0xff00ff, 12);
}

// A picture in a pass with meshes: drawn before them, under them, nearer or not, as it writes no depth; drawn after
// them, hidden only where they are nearer. The renderer may change the order or leave out the depth test where that
// changes no pixel.
TEST_F(MeshPainterTest, APictureInTheMeshesPassLiesUnderThemOrOverThemByItsDepth) {
  constexpr uint32_t kPicture = 0x00ff00;
  constexpr uint32_t kBox = 0xff0000;
  // The box's front is at z = -0.5. A picture at 4 or 0 is behind it and loses either way. At -2
  // it is nearer, so it wins when drawn after the box, but loses when drawn before, having left no
  // depth to hide the box.
  const struct {
    bool before;
    float pictureZ;
    uint32_t middle;
  } cases[] = {{true, 4, kBox},  {true, -2, kBox},      {true, 0, kBox},
               {false, 4, kBox}, {false, -2, kPicture}, {false, 0, kBox}};
  for (const auto& [before, pictureZ, middle] : cases) {
    SCOPED_TRACE(testing::Message() << (before ? "before" : "after") << " the meshes, at z " << pictureZ);
    MeshDrawList meshes;
    meshes.Add(Box({0, 0, 0}, 1, kBox));
    // Set by hand and not through Draw(), since the picture has to go into the same draw list as
    // the box. With a single mesh there is nothing to sort.
    meshes.worldToClip = view.WorldToScreenClip();
    meshes.eye = view.Position();
    DrawList list;
    list.Clear({.clearDepth = true,
                .background = Color::FromRgb(kBackground),
                .depthTest = true,
                .worldToClip = view.WorldToScreenClip()});
    // This local hides the fixture's bitmap of the same name, which is why the capture below is
    // stored through this->picture, where At() looks for it.
    Quad picture = Quad::FromRect({{-2, -2}, {4, 4}});
    picture.SetColor(ToRgba8(Color::FromRgb(kPicture)));
    const auto addPicture = [&] { list.Add(std::span(&picture, 1), glm::translate(Mat4(1), {0, 0, pictureZ})); };
    if (before) addPicture();
    list.AddMeshes(std::make_shared<MeshDrawList>(std::move(meshes)));
    if (!before) addPicture();
    this->picture = renderer.Capture(list, kWidth, kHeight);
    ExpectNear(At({0, 0, -0.5f}), middle);
    // Beside the box the picture must show in every case. Without this, the cases where the box
    // wins would also pass if the picture were not drawn at all.
    ExpectNear(At({1.5f, 1.5f, pictureZ}), kPicture);
  }
}

TEST_F(MeshPainterTest, FillAmountDrawsOnlyTheLowerShare) {
  MeshDrawList meshes;
  MeshDraw gauge = Box({0, 0, 0}, 2, 0x00ff00);
  // The box spans y from -1 to 1, so a quarter fills it up to y = -0.5. The ray from the eye
  // through the upper point climbs away from the filled part and cannot meet its inside either.
  gauge.fillAmount = 0.25f;
  gauge.twoSided = true;
  meshes.Add(gauge);
  Draw(meshes);
  ExpectNear(At({0, -0.8f, -1}), 0x00ff00);
  ExpectNear(At({0, 0.5f, -1}), kBackground);
}

// A mesh is sent without the triangles that face away from the eye, and whole once it has changed: the two pictures
// are the same to the pixel, lit, through a perspective and an orthographic camera, and with a ring whose hole shows
// its inside.
TEST_F(MeshPainterTest, LeavingOutTrianglesThatFaceAwayChangesNoPixel) {
  View orthographic;
  orthographic.orthographicSize = 3;
  orthographic.cameraToWorld = glm::translate(Mat4(1), {0, 0, -6});
  for (const View& seen : {Perspective(), orthographic}) {
    SCOPED_TRACE(seen.orthographic ? "orthographic" : "perspective");
    view = seen;
    // Made anew for each camera, because the call to Changed() below would otherwise leave the
    // second camera with meshes that are sent whole from the start.
    const std::shared_ptr<TriangleMesh> kinds[] = {
        std::make_shared<TriangleMesh>(shapes::Ball(0.6f, 3)),
        std::make_shared<TriangleMesh>(shapes::Torus(0.6f, 0.25f, 24, 8)),
        std::make_shared<TriangleMesh>(shapes::RoundedBox({1, 0.5f, 0.8f}, 0.15f, 2))};
    MeshDrawList meshes;
    meshes.lighting.intensity = 0.8f;
    // Nine meshes in a grid of three by three, each column of one kind, with every other one set
    // back by 1.5 and each turned by a different angle, so that many sides of each kind are seen.
    for (int i = 0; i < 9; ++i) {
      Mat4 transform = glm::translate(Mat4(1), {(i % 3 - 1) * 1.7f, (i / 3 - 1) * 1.7f, (i % 2) * 1.5f});
      transform = glm::rotate(transform, 0.7f * static_cast<float>(i + 1), glm::normalize(Vec3(1, i, 2)));
      meshes.Add({.mesh = kinds[i % 3], .transform = transform, .color = Color::FromRgb(0x40a0e0)});
    }
    // The counter runs on through the renderer's life, so each share is worked out as a
    // difference.
    const size_t before = renderer.MeshTrianglesSent();
    Draw(meshes);
    const Bitmap facing = picture;
    const size_t sentFacing = renderer.MeshTrianglesSent() - before;
    // The draw list holds these same meshes, so the next Draw() sees the change without the list
    // being built again.
    for (const auto& mesh : kinds) mesh->Changed();
    Draw(meshes);
    const size_t sentWhole = renderer.MeshTrianglesSent() - before - sentFacing;
    // Without this bound the comparison of pixels would also pass if nothing had ever been left
    // out.
    EXPECT_LT(static_cast<double>(sentFacing), 0.8 * static_cast<double>(sentWhole));
    int differing = 0;
    for (size_t i = 0; i < facing.pixels.size(); ++i) differing += facing.pixels[i] != picture.pixels[i];
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(MeshPainterTest, BuffersOfMeshesThatHaveGoneAreLetGo) {
  for (int round = 0; round < 3; ++round) {
    MeshDrawList meshes;
    for (int i = 0; i < 5; ++i) {
      MeshDraw draw = Box({i - 2.0f, 0, 0}, 0.5f, 0xffffff);
      // Replaces the shared cube with a ball that belongs to this round's list alone and goes when
      // the list does. Three rounds make fifteen such balls.
      draw.mesh = std::make_shared<const TriangleMesh>(shapes::Ball(0.5f, 2));
      meshes.Add(draw);
    }
    Draw(std::move(meshes));
  }
  DrawList empty;
  // Holds the shared cube, which is still alive and may keep its one buffer. The capture comes
  // after the last balls have gone, so a renderer that held on to them would count more than one.
  empty.AddMeshes(std::make_shared<MeshDrawList>(MeshDrawList{.opaque = {Box({0, 0, 0}, 1, 0xffffff)}}));
  renderer.Capture(empty, kWidth, kHeight);
  EXPECT_LE(renderer.BufferedMeshes(), 1);
}

}  // namespace
}  // namespace zembrel

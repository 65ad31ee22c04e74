#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/texture.h"
#include "engine/render/draw_list.h"
#include "os/temp_folder.h"

namespace zembrel {
namespace {

// Three squares of 100 units, at x = 0, 200 and 400, each a thing of its own.
struct Squares {
  std::vector<Vec2> at{{0, 0}, {200, 0}, {400, 0}};
  std::vector<Color> colors{3, Color::White()};
  Color background = Color::Black();
  Rect clip{{0, 0}, kScreenSize};

  DrawList Draw() const {
    DrawList list;
    list.Clear(background);
    list.SetClip(clip);
    const Mesh square{Quad::FromRect({{0, 0}, {100, 100}})};
    for (size_t index = 0; index < at.size(); ++index) {
      list.SetThing(index + 1);
      list.Add(square, Affine{.origin = at[index]}, colors[index]);
    }
    return list;
  }
};

TEST(ChangedArea, IsTheBoxAroundWhatChangedOrTheWholeScreenWhenQuadsChangedPlaces) {
  const Squares before;
  const Rect whole{{0, 0}, kScreenSize};
  const std::pair<std::function<void(Squares&)>, std::optional<Rect>> cases[] = {
      {[](Squares&) {}, std::nullopt},
      {[](Squares& s) { s.at[1] = {250, 50}; }, Rect({200, 0}, {150, 150})},
      {[](Squares& s) { s.colors[2] = Color::Clear(); }, Rect({400, 0}, {100, 100})},
      {[](Squares& s) { s.at.push_back({600, 600}), s.colors.push_back(Color::White()); },
       Rect({600, 600}, {100, 100})},
      {[](Squares& s) { s.at.pop_back(), s.colors.pop_back(); }, Rect({400, 0}, {100, 100})},
      {[](Squares& s) { std::swap(s.at[0], s.at[1]); }, Rect({0, 0}, {300, 100})},
      {[](Squares& s) { s.clip = {{0, 0}, {250, 2000}}; }, Rect({200, 0}, {300, 100})},
      {[](Squares& s) { s.background = Color::White(); }, whole},
  };
  for (const auto& [change, expected] : cases) {
    Squares after = before;
    change(after);
    EXPECT_EQ(ChangedArea(before.Draw(), after.Draw()), expected);
  }

  // Two things that swap their places in the order of drawing may overlap.
  DrawList reordered;
  reordered.Clear();
  const Mesh square{Quad::FromRect({{0, 0}, {100, 100}})};
  for (const int thing : {2, 1, 3}) {
    reordered.SetThing(thing);
    reordered.Add(square, Affine{.origin = before.at[thing - 1]});
  }
  EXPECT_EQ(ChangedArea(before.Draw(), reordered), whole);
}

// A square of 100 units in a pass that places the world on the screen through a matrix, as a camera does.
DrawList SquareThrough(const Mat4& worldToClip, Vec2 at) {
  DrawList list;
  list.Clear(DrawList::Pass{.worldToClip = worldToClip});
  list.SetThing(1);
  const Mesh square{Quad::FromRect({{0, 0}, {100, 100}})};
  list.Add(square, glm::translate(Mat4(1), Vec3(at, 0)));
  return list;
}

TEST(ChangedArea, OfAQuadSeenThroughAMatrixIsWhereItShowsOrTheWholeScreenWhenItLiesBehindTheEye) {
  // The world's units as the screen's, and the same at half size about the screen's middle.
  const Mat4 asScreen = glm::ortho(0.0f, kScreenSize.x, 0.0f, kScreenSize.y, -1.0f, 1.0f);
  const Mat4 halved = glm::scale(Mat4(1), Vec3(0.5f, 0.5f, 1)) * asScreen;
  const std::pair<Mat4, Rect> cases[] = {
      {asScreen, Rect({200, 0}, {150, 150})},
      {halved, Rect(kScreenSize / 4.0f + Vec2(100, 0), {75, 75})},
      // Every corner has a negative w.
      {-asScreen, Rect({0, 0}, kScreenSize)},
  };
  for (const auto& [worldToClip, expected] : cases) {
    const std::optional<Rect> changed =
        ChangedArea(SquareThrough(worldToClip, {200, 0}), SquareThrough(worldToClip, {250, 50}));
    ASSERT_TRUE(changed);
    for (const auto& [seen, wanted] : {std::pair(changed->min, expected.min), {changed->size, expected.size}}) {
      EXPECT_NEAR(seen.x, wanted.x, 1e-3f);
      EXPECT_NEAR(seen.y, wanted.y, 1e-3f);
    }
  }
}

// A box of 100 units seen straight on, its units the screen's, with a square of 100 units drawn after it.
DrawList BoxThrough(const Mat4& worldToClip, const MeshDraw& draw) {
  DrawList list;
  list.Clear(DrawList::Pass{.depthTest = true, .worldToClip = worldToClip});
  const auto meshes = std::make_shared<MeshDrawList>();
  meshes->worldToClip = worldToClip;
  meshes->Add(draw);
  list.AddMeshes(meshes);
  list.SetThing(1);
  list.Add(Mesh{Quad::FromRect({{600, 600}, {100, 100}})}, Mat4(1));
  return list;
}

TEST(ChangedArea, OfAMeshThatMovedLessThanCanBeSeenIsNothingAndTheDrawIsKeptAsShown) {
  const Mat4 asScreen = glm::ortho(0.0f, kScreenSize.x, 0.0f, kScreenSize.y, -1.0f, 1.0f);
  const auto mesh = std::make_shared<TriangleMesh>();
  for (const Vec3& corner : {Vec3(0, 0, 0), Vec3(100, 0, 0), Vec3(100, 100, 0.5f), Vec3(0, 100, 0.5f)}) {
    mesh->vertices.push_back({.position = corner});
  }
  mesh->indices = {0, 1, 2, 0, 2, 3};
  mesh->Changed();
  const MeshDraw shown{.mesh = mesh, .transform = glm::translate(Mat4(1), Vec3(200, 300, 0))};
  constexpr float kTolerance = 0.25f;
  struct Case {
    const char* what;
    std::function<void(MeshDraw&)> change;
    bool kept;
  };
  const Case cases[] = {
      {"moved a fifth of the tolerance", [](MeshDraw& d) { d.transform[3] += Vec4(0.05f, 0.05f, 0, 0); }, true},
      {"grown by a tenth of the tolerance", [](MeshDraw& d) { d.transform[0].x *= 1.00025f; }, true},
      {"moved twice the tolerance", [](MeshDraw& d) { d.transform[3].x += 2 * kTolerance; }, false},
      {"recoloured in place", [](MeshDraw& d) { d.color = Color::FromRgb(0xfffffe); }, false},
  };
  for (const Case& each : cases) {
    MeshDraw now = shown;
    each.change(now);
    const DrawList before = BoxThrough(asScreen, shown);
    const ScreenChanges changes = CompareFrames(before, BoxThrough(asScreen, now), kTolerance);
    EXPECT_EQ(changes.areas.empty(), each.kept) << each.what;
    ASSERT_EQ(changes.keptMeshes.size(), each.kept ? 1u : 0u) << each.what;
    if (!each.kept) continue;
    // The frame with the draw kept shows it as it was shown.
    DrawList next = BoxThrough(asScreen, now);
    next.KeepMeshes(changes.keptMeshes, before);
    EXPECT_EQ(next.MeshLists()[0].list->opaque[0].transform, shown.transform) << each.what;
    EXPECT_TRUE(CompareFrames(before, next, 0).areas.empty()) << each.what;
  }
}

// A picture of 64 by 32 texels, clear but for two squares of 8 texels in opposite corners, and one clear throughout.
struct TwoDots {
  os::TempFolder folder;
  std::shared_ptr<Texture> dots = Make("dots.png", {{0, 0}, {56, 24}});
  std::shared_ptr<Texture> clear = Make("clear.png", {});
  std::shared_ptr<Texture> filled =
      Make("filled.png", {{0, 0}, {8, 0}, {16, 0}, {24, 0}, {32, 0}, {40, 0}, {48, 0}, {56, 0}, {0, 24}, {56, 24}});
  // Drawn blank, with an error in the log, by the renderer.
  std::shared_ptr<Texture> damaged = Damaged("damaged.png");

  std::shared_ptr<Texture> Damaged(const std::string& name) {
    std::ofstream(folder / name) << "not a picture";
    return std::make_shared<Texture>(folder / name, 64, 32);
  }

  std::shared_ptr<Texture> Make(const std::string& name, std::vector<Vec2Int> squares) {
    Bitmap bitmap(64, 32);
    for (const Vec2Int& corner : squares) {
      for (int y = corner.y; y < corner.y + 8; ++y) {
        for (int x = corner.x; x < corner.x + 8; ++x) bitmap.At(x, y) = {255, 255, 255, 255};
      }
    }
    SavePng(bitmap, folder / name);
    return std::make_shared<Texture>(folder / name, 64, 32);
  }
};

// Ten units a texel, where the texture coordinates run from 0 to 1.
DrawList PictureAt(const Texture& picture, Vec2 at, Vec2 uvMin = {0, 0}, Vec2 uvMax = {1, 1}, float turn = 0) {
  DrawList list;
  list.Clear();
  list.SetThing(1);
  const Mesh mesh{Quad::FromRect({{0, 0}, {640, 320}}, &picture, uvMin, uvMax)};
  list.Add(mesh, Affine{{std::cos(turn), std::sin(turn)}, {-std::sin(turn), std::cos(turn)}, at});
  return list;
}

std::vector<Rect> Sorted(std::vector<Rect> areas) {
  std::ranges::sort(areas, [](const Rect& a, const Rect& b) { return a.min.x < b.min.x; });
  return areas;
}

TEST(ChangedArea, OfAMovingPictureCoversOnlyTheParts) {
  const TwoDots pictures;
  // A dot is grown by two cells of 8 texels for what sampling reaches: 24 texels square, cut to the picture.
  const Rect nearCorner({0, 0}, {250, 240});
  const Rect farCorner({400, 80}, {250, 240});
  const Rect whole({0, 0}, {650, 320});
  struct Case {
    const Texture* picture;
    Vec2 uvMin;
    Vec2 uvMax;
    std::vector<Rect> expected;
  };
  const Case cases[] = {
      {pictures.dots.get(), {0, 0}, {1, 1}, {nearCorner, farCorner}},
      // From right to left, the dot of the first texels is drawn at the right.
      {pictures.dots.get(), {1, 0}, {0, 1}, {Rect({0, 80}, {250, 240}), Rect({400, 0}, {250, 240})}},
      {pictures.clear.get(), {0, 0}, {1, 1}, {}},
      // Parts that fill most of the picture, or a picture drawn out beyond its edge: the box around it.
      {pictures.filled.get(), {0, 0}, {1, 1}, {whole}},
      {pictures.dots.get(), {0, 0}, {2, 1}, {whole}},
      // A picture whose file cannot be read may show anywhere.
      {pictures.damaged.get(), {0, 0}, {1, 1}, {whole}},
  };
  for (const Case& each : cases) {
    const DrawList before = PictureAt(*each.picture, {0, 0}, each.uvMin, each.uvMax);
    const DrawList after = PictureAt(*each.picture, {10, 0}, each.uvMin, each.uvMax);
    EXPECT_EQ(Sorted(CompareFrames(before, after, 0).areas), each.expected);
  }
  // A turned picture is drawn again in the box around it.
  const auto turned = CompareFrames(PictureAt(*pictures.dots, {0, 0}, {0, 0}, {1, 1}, 0.1f),
                                    PictureAt(*pictures.dots, {10, 0}, {0, 0}, {1, 1}, 0.1f), 0);
  ASSERT_EQ(turned.areas.size(), 1u);
  EXPECT_GT(turned.areas[0].size.x, 640);
}

}  // namespace
}  // namespace zembrel

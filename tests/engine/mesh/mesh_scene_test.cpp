/*
 * Builds scenes of objects with mesh components and checks which draws come out of them, without
 * painting a pixel. Most tests gather the draws directly for a fixed camera, so a change to a
 * component can be checked at once; where time, destruction or the order among sprites matters,
 * they run frames first. The draws land in an opaque and a transparent list, and the tests tell
 * them apart by the position in their transform, as a draw carries no name. Materials, property
 * blocks, outlines, levels of detail, lights, trails and particles are each followed into those
 * lists.
 */
#include "engine/mesh/mesh_scene.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/async/scheduler.h"
#include "engine/mesh/lighting.h"
#include "engine/mesh/mesh_producer.h"
#include "engine/mesh/mesh_renderer.h"
#include "engine/mesh/particles_3d.h"
#include "engine/mesh/shapes.h"
#include "engine/mesh/trail.h"
#include "engine/sprites/world_sprite.h"
#include "engine/view/pass.h"
#include "support/engine/engine_test.h"

namespace zembrel {
namespace {

// Ten units before the origin, looking along +z.
View Camera() {
  View view;
  view.orthographic = false;
  view.cameraToWorld = glm::translate(Mat4(1), {0, 0, -10});
  return view;
}

class MeshSceneTest : public test::EngineTest {
 protected:
  // The object stays in the scene when the returned reference is dropped, so tests may call this
  // for its effect alone. With no material set, the cube lands among the opaque draws.
  Ref<MeshRenderer> Cube(Vec3 at, int layer = 0) {
    const Ref<Object> object = Object::Create("Cube");
    object->SetLocalPosition(at);
    object->SetLayer(layer);
    const Ref<MeshRenderer> renderer = object->Add<MeshRenderer>();
    renderer->SetMesh(cube);
    return renderer;
  }

  // The default mask of -1 has every bit set and so admits every layer. Each call starts from an
  // empty list and shows the scene as it is at that moment.
  MeshDrawList Collect(int mask = -1) {
    MeshDrawList list;
    CollectMeshes(Camera(), mask, list);
    return list;
  }

  std::shared_ptr<const TriangleMesh> cube = std::make_shared<const TriangleMesh>(shapes::RoundedBox(Vec3(1), 0));
};

TEST_F(MeshSceneTest, EachRendererShowsItsOwnColourOverTheSharedMaterial) {
  const auto shared = std::make_shared<Material>();
  shared->SetColor(kColorProperty, Color::FromRgb(0x00ff00));
  shared->SetColor(kTintColorProperty, Color::FromRgb(0x808080));
  const Ref<MeshRenderer> plain = Cube({-1, 0, 0});
  const Ref<MeshRenderer> own = Cube({1, 0, 0});
  plain->SetSharedMaterial(shared);
  own->SetSharedMaterial(shared);
  // Read, change and write back, as a colour holder does; what the block had stays.
  MaterialPropertyBlock block;
  // The block is read again after the first write, so that the colour is added to a block that
  // already holds the fill amount. Both must survive, as the checks on the second cube show.
  own->GetPropertyBlock(block);
  block.SetFloat(kFillAmountProperty, 0.5f);
  own->SetPropertyBlock(block);
  own->GetPropertyBlock(block);
  block.SetColor(kColorProperty, Color::FromRgb(0xff0000));
  own->SetPropertyBlock(block);

  // Keyed by x, since the place of a draw in the list follows its depth and both cubes have the
  // same one. The keys can be compared exactly because the positions are whole numbers.
  const auto colours = [&] {
    std::map<float, MeshDraw> byX;
    for (const MeshDraw& draw : Collect().opaque) byX[draw.transform[3].x] = draw;
    return byX;
  };
  EXPECT_EQ(colours()[-1].color, Color::FromRgb(0x00ff00));
  EXPECT_EQ(colours()[1].color, Color::FromRgb(0xff0000));
  // The tint still comes from the shared material: a block overrides just the properties that it
  // holds.
  EXPECT_EQ(colours()[1].tint, Color::FromRgb(0x808080));
  EXPECT_EQ(colours()[1].fillAmount, 0.5f);
  EXPECT_EQ(colours()[-1].fillAmount, 1);

  // A change to the shared material shows wherever the renderer sets nothing of its own.
  shared->SetColor(kColorProperty, Color::FromRgb(0x0000ff));
  // The surface belongs to the material, so this one call moves both cubes from the opaque list to
  // the transparent one.
  shared->SetSurface(Surface::Transparent);
  const MeshDrawList after = Collect();
  ASSERT_EQ(after.transparent.size(), 2u);
  EXPECT_TRUE(after.opaque.empty());
}

TEST_F(MeshSceneTest, OnlyWhatTheCameraCanSeeIsDrawn) {
  Cube({0, 0, 0});
  Cube({0, 0, -20});   // behind the camera
  Cube({40, 0, 5});    // far off to the side
  Cube({0, 0, 2000});  // beyond the far plane
  Cube({0, 1, 0}, 5);  // on a layer that a mask may leave out
  const Ref<MeshRenderer> off = Cube({0, -1, 0});
  off->GetObject().SetActive(false);
  // The first cube and the one on layer 5 are left; the mask in the next line then clears bit 5
  // and takes away the second of them.
  EXPECT_EQ(Collect().opaque.size(), 2u);
  EXPECT_EQ(Collect(~(1 << 5)).opaque.size(), 1u);
}

TEST_F(MeshSceneTest, OpaqueMeshesComeFrontToBackTransparentOnesBackToFrontAndAnOutlineWhileEnabled) {
  const auto glass = std::make_shared<Material>(Surface::Transparent);
  // Added in an order that is neither front to back nor back to front, so the expected order can
  // come from sorting alone. The opaque cubes below, at 5, 0 and 1, are mixed in the same way.
  for (const float z : {0.0f, 6.0f, 3.0f}) {
    const Ref<MeshRenderer> pane = Cube({0, 0, z});
    pane->SetSharedMaterial(glass);
  }
  Cube({-2, 0, 5});
  const Ref<MeshRenderer> solid = Cube({2, 0, 0});
  const Ref<Outline> outline = solid->GetObject().Add<Outline>();
  outline->SetColor(Color::FromRgb(0x00ffff));
  Cube({-2, 0, 1});

  MeshDrawList list = Collect();
  ASSERT_EQ(list.transparent.size(), 3u);
  EXPECT_EQ(list.transparent[0].transform[3].z, 6);
  EXPECT_EQ(list.transparent[2].transform[3].z, 0);
  ASSERT_EQ(list.opaque.size(), 3u);
  EXPECT_EQ(list.opaque[0].transform[3].z, 0);
  EXPECT_EQ(list.opaque[1].transform[3].z, 1);
  EXPECT_EQ(list.opaque[2].transform[3].z, 5);
  // The outline's width was not set, so 5 is its default. The outlined cube stands first because
  // it is the nearest of the opaque ones.
  EXPECT_EQ(list.opaque[0].outlineWidth, 5);
  EXPECT_EQ(list.opaque[0].outlineColor, Color::FromRgb(0x00ffff));

  outline->SetEnabled(false);
  EXPECT_EQ(Collect().opaque[0].outlineWidth, 0);
}

// An outline on an object outlines the renderers below it, and the nearest one decides, while outlines come and go.
TEST_F(MeshSceneTest, TheNearestOutlineAboveARendererDecidesWhetherItIsOutlined) {
  const auto widthAt = [&](float x) {
    for (const MeshDraw& draw : Collect().opaque) {
      if (draw.transform[3].x == x) return draw.outlineWidth;
    }
    // A width that no outline here has, so a renderer that is not drawn cannot be mistaken for one
    // without an outline.
    return -1.0f;
  };
  const Ref<MeshRenderer> plain = Cube({-2, 0, 0});
  const Ref<Object> holder = Object::Create("Holder");
  holder->SetLocalPosition({2, 0, 0});
  const Ref<Outline> above = holder->Add<Outline>();
  above->SetWidth(7);
  const Ref<MeshRenderer> below = Cube({0, 0, 0});
  // The cube keeps its local position of zero and so moves to the holder's place at x = 2, which
  // leaves x = 0 to the next cube.
  below->GetObject().SetParent(holder);
  const Ref<MeshRenderer> other = Cube({0, 0, 3});
  const Ref<Outline> otherOutline = other->GetObject().Add<Outline>();
  EXPECT_EQ(widthAt(-2), 0);
  EXPECT_EQ(widthAt(2), 7);
  EXPECT_EQ(widthAt(0), 5);

  // A disabled outline nearer the renderer hides the one above it.
  const Ref<Outline> near = below->GetObject().Add<Outline>();
  // The search stops at the nearest outline whether or not it is enabled, so this one gives a
  // width of 0 and not the 7 of the holder. Once it is destroyed, the holder's counts again.
  near->SetEnabled(false);
  EXPECT_EQ(widthAt(2), 0);
  near->Destroy();
  EXPECT_EQ(widthAt(2), 7);

  // The outline that is left still shows, however the others went: removed, hidden with their object, destroyed.
  holder->SetActive(false);
  EXPECT_EQ(widthAt(0), 5);
  holder->SetActive(true);
  // The cube below the holder goes with it. What is checked is that the outline on the unrelated
  // cube at x = 0 outlasts this.
  holder->Destroy();
  Frames();
  EXPECT_EQ(widthAt(0), 5);
  otherOutline->SetEnabled(false);
  EXPECT_EQ(widthAt(0), 0);
  EXPECT_EQ(widthAt(-2), 0);
}

TEST_F(MeshSceneTest, AModelIsDrawnAtTheCoarsestLevelThatItsSizeOnTheScreenAllows) {
  // The toy ball's rings are fine enough to spare steps once it looks small.
  const Ref<MeshRenderer> ball = Object::Create("Ball")->Add<MeshRenderer>();
  ball->SetModel("ball");
  const Model& model = *ball->GetModel();
  ASSERT_GE(model.levels.size(), 2u);
  // The camera stands at z = -10, so taking 10 from the distance gives the z at which the ball is
  // that far ahead. The level is found by looking for the drawn mesh among the model's levels,
  // where 0 is the finest. The ball is left at the place and scale asked for, which the measuring
  // below depends on.
  const auto levelAt = [&](float distance, float scale) {
    ball->GetObject().SetLocalPosition({0, 0, distance - 10});
    ball->GetObject().SetLocalScale(Vec3(scale));
    const MeshDrawList list = Collect();
    const auto level = std::ranges::find(model.levels, list.opaque.at(0).mesh, &Model::Level::mesh);
    return static_cast<int>(level - model.levels.begin());
  };
  // How wide the ball's box looks, measured on the screen.
  const auto across = [&] {
    Box3 screen;
    const Box3 box = ball->WorldBounds();
    // The three bits of the counter choose the low or high side on x, y and z, so 0 to 7 visit the
    // eight corners of the box.
    for (int corner = 0; corner < 8; ++corner) {
      screen.Add(Camera().WorldToScreen({corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                                         corner & 4 ? box.max.z : box.min.z}));
    }
    return std::max(screen.Size().x, screen.Size().y);
  };
  int last = 0;
  bool finerWhenLarger = false;
  // Growing by 15 percent a step covers near and far evenly in terms of size on the screen, in
  // about 43 steps.
  for (float distance = 1; distance < 400; distance *= 1.15f) {
    const int level = levelAt(distance, 1);
    EXPECT_GE(level, last) << distance;
    // Must come before the calls with a scale of 4, since across() measures the ball as the last
    // call of levelAt() left it.
    EXPECT_LE(across(), model.levels[level].widest) << distance;
    last = level;
    // At four times the size the ball may not get a coarser level than at its own, and for at
    // least one distance it must get a finer one. Otherwise a choice made by distance alone would
    // pass.
    finerWhenLarger |= levelAt(distance, 4) < level;
    EXPECT_LE(levelAt(distance, 4), level);
  }
  // The two ends of the range must be reached, so that the loop is known to have gone through the
  // finest and the coarsest level.
  EXPECT_EQ(levelAt(1, 1), 0);
  EXPECT_EQ(last, static_cast<int>(model.levels.size()) - 1);
  EXPECT_TRUE(finerWhenLarger);

  // A mesh set by code has no levels.
  ball->SetMesh(cube);
  EXPECT_EQ(ball->GetModel(), nullptr);
  EXPECT_EQ(Collect().opaque.at(0).mesh, cube);
}

// Meshes take their sorting layer and order into the pass: opaque ones as one item of their layer and order, drawn
// before its world sprites; transparent ones each at its depth, among those sprites.
TEST_F(MeshSceneTest, MeshesSortAmongWorldSpritesByTheirLayerOrderAndDepth) {
  // Each mesh gets a material of its own, so that its surface can differ. The positions must
  // differ too, since the draws are later told apart by their world matrices.
  const auto named = [&](const char* name, Vec3 at, SortingLayer layer, int order, Surface surface) {
    const Ref<MeshRenderer> mesh = Cube(at);
    mesh->GetObject().SetName(name);
    mesh->SetSortingLayer(layer);
    mesh->SetSortingOrder(order);
    mesh->SetSharedMaterial(std::make_shared<Material>(surface));
    return mesh;
  };
  named("Backdrop", {0, 0, 9}, SortingLayer::Background, 0, Surface::Lit);
  named("FarGlass", {0, 0, 8}, SortingLayer::Default, 0, Surface::Transparent);
  named("Box", {1, 0, 1}, SortingLayer::Default, 0, Surface::Lit);
  named("NearGlass", {0, 0, 2}, SortingLayer::Default, 0, Surface::Transparent);
  named("Badge", {0, 0, 1}, SortingLayer::UI, 2, Surface::Unlit);
  // As near as the box, but its order of 1 puts it after everything of order 0 in its layer,
  // whatever the depth.
  named("Sticker", {0, 1, 1}, SortingLayer::Default, 1, Surface::Additive);
  const Ref<Object> sign = Object::Create("Sign");
  sign->SetLocalPosition(Vec3(0, 0, 5));
  sign->Add<SpriteRenderer>()->SetSprite(Sprite::FromBitmap("sign", Bitmap(4, 4)));
  // The passes are filled while a frame runs, so gathering the meshes directly would not do here.
  Frames();

  std::vector<std::string> order;
  for (const Pass& pass : Shared<Frame>().Passes()) {
    for (const PassItem& item : pass.items) {
      if (item.owner == sign->Get<SpriteRenderer>().Get()) order.emplace_back("Sign");
      // The data of an item has this type only if the mesh producer made it, so the check must
      // come before the cast.
      if (item.producer != &Shared<MeshProducer>()) continue;
      const auto& list = **static_cast<const std::shared_ptr<MeshDrawList>*>(item.data);
      std::string names;
      for (const auto* draws : {&list.opaque, &list.transparent}) {
        for (const MeshDraw& draw : *draws) {
          for (const char* name : {"Backdrop", "FarGlass", "Box", "NearGlass", "Badge", "Sticker"}) {
            // Names of meshes in one item are joined with a plus. Two transparent meshes put into
            // the same item would thus show as one entry and fail the comparison.
            if (Find(name)->WorldMatrix() == draw.transform) names += names.empty() ? name : std::string("+") + name;
          }
        }
      }
      order.push_back(names);
    }
  }
  // In the default layer the opaque box comes first though it is nearest, then the transparent
  // ones and the sprite by falling z: 8, 5, 2. The badge is opaque too, but its layer puts it
  // last.
  EXPECT_THAT(order, testing::ElementsAre("Backdrop", "Box", "FarGlass", "Sign", "NearGlass", "Sticker", "Badge"));
}

TEST_F(MeshSceneTest, TheAmbientFollowsItsModeAndTheLastLightEnabledShines) {
  RenderSettings& settings = Shared<RenderSettings>();
  settings.SetAmbient({AmbientMode::Flat, Color::FromRgb(0x336699), 1.5f});
  EXPECT_EQ(Collect().lighting.ambient, Color::FromRgb(0x336699));
  EXPECT_EQ(Collect().lighting.ambientIntensity, 1.5f);
  EXPECT_EQ(Collect().lighting.intensity, 0);  // no light yet
  settings.SetMode(AmbientMode::Sky);
  EXPECT_EQ(Collect().lighting.ambient, settings.SkyColor());

  const Ref<Object> first = Object::Create("First");
  first->Add<Light>()->SetIntensity(0.5f);
  const Ref<Object> second = Object::Create("Second");
  // A light shines along its object's forward axis, +z; a quarter turn about x points that at -y.
  second->SetLocalRotation({90, 0, 0});  // straight down
  second->Add<Light>()->SetColor(Color::FromRgb(0xff0000));
  const Lighting lit = Collect().lighting;
  EXPECT_EQ(lit.color, Color::FromRgb(0xff0000));
  EXPECT_NEAR(lit.direction.y, -1, 1e-5f);
  // With the later light gone the first one shines again, which its intensity of 0.5 tells apart
  // from the default of the second.
  second->Destroy();
  Frames();
  EXPECT_EQ(Collect().lighting.intensity, 0.5f);
}

TEST_F(MeshSceneTest, ATrailFadesBehindItsObjectAndStopsWithGameTime) {
  const Ref<Object> ball = Object::Create("Ball");
  const Ref<Trail> trail = ball->Add<Trail>();
  for (int i = 0; i < 30; ++i) {
    ball->SetLocalPosition({0, -0.1f * static_cast<float>(i), 0});
    Frames();
  }
  // 0.4 s of points at 60 frames a second, a tenth of a unit apart.
  EXPECT_NEAR(trail->PointCount(), 24, 2);
  const MeshDrawList list = Collect();
  ASSERT_EQ(list.transparent.size(), 1u);
  const TriangleMesh& ribbon = *list.transparent[0].mesh;
  // The ribbon's vertices run from tail to head, and the last two are the two edges at the head,
  // so the distance between them is the width there.
  EXPECT_GT(ribbon.vertices.back().color.a, 200);  // the head
  EXPECT_LT(ribbon.vertices.front().color.a, 40);  // the tail
  const float headWidth = glm::distance(ribbon.vertices.back().position, ribbon.vertices.end()[-2].position);
  EXPECT_NEAR(headWidth, 0.3f, 0.02f);

  // With game time stopped the points do not age, so two seconds of waiting, five times their
  // life, must leave the count as it was.
  Time::SetScale(0);
  Wait(2);
  EXPECT_NEAR(trail->PointCount(), 24, 2);
  Time::SetScale(1);
  Wait(1);
  // One second outlasts the 0.4 s that points live. The object has stood still, so a single point
  // is left, and that is too few for a ribbon to be drawn.
  EXPECT_EQ(trail->PointCount(), 1);
  EXPECT_TRUE(Collect().transparent.empty());
}

TEST_F(MeshSceneTest, ParticlesBurstFlyAndAreGoneAfterTheirLife) {
  const Ref<Object> object = Build(R"(<Object name="Sparks">
    <Particles3D burst="25" lifetime="0.5" speed="4" spread="10" gravity="0 0 0" colors="#ff0000, #00ff00"/>
  </Object>)");
  const Ref<Particles3D> sparks = object->Get<Particles3D>();
  Frames();
  EXPECT_EQ(sparks->ParticleCount(), 25);
  Wait(0.25f);
  const MeshDrawList list = Collect();
  // All 25 particles share one mesh and one draw.
  ASSERT_EQ(list.opaque.size(), 1u);
  // Straight up, within ten degrees, about a unit in a quarter of a second.
  const Box3 bounds = list.opaque[0].mesh->Bounds();
  EXPECT_NEAR(bounds.Center().y, 1, 0.2f);
  // At ten degrees from upright a particle drifts about 0.17 to the side over one unit, so the
  // burst is some 0.35 wide; the rest of the bound allows for the size of the particles.
  EXPECT_LT(bounds.Size().x, 0.6f);
  // Now 0.75 s have passed: more than the life of 0.5 s, so the particles are gone, but less than
  // the second for which the effect plays. The last wait goes past that as well.
  Wait(0.5f);
  EXPECT_EQ(sparks->ParticleCount(), 0);
  EXPECT_TRUE(sparks->IsPlaying());  // emitting for its duration of a second
  Wait(0.5f);
  EXPECT_FALSE(sparks->IsPlaying());
  EXPECT_TRUE(Collect().opaque.empty());
}

TEST_F(MeshSceneTest, AnEffectPlacedInTheFrameItIsMadeOrPlayedBurstsWhereItIsPut) {
  const Ref<Object> effect = Build(R"(<Object name="Sparks">
    <Particles3D burst="10" lifetime="1" speed="0" gravity="0 0 0"/>
  </Object>)");
  const Ref<Object> again = Build(R"(<Object name="Again">
    <Particles3D burst="10" lifetime="1" speed="0" gravity="0 0 0" playOnEnable="false"/>
  </Object>)");
  Frames();
  // Where each draws its particles, all at their starting point for want of speed.
  const auto drawnAt = [](const Ref<Object>& object) {
    MeshDrawList list;
    // A box of 50 units to every side, so that no effect is left out for lying outside the
    // camera's view.
    const Frustum everywhere(glm::ortho(-50.0f, 50.0f, -50.0f, 50.0f, -50.0f, 50.0f));
    object->Get<Particles3D>()->AddDraws(Camera(), everywhere, list);
    // The vertices are in world coordinates, so the middle of their bounds is where the particles
    // are. The -99 is far from every expected place and makes an effect that draws nothing fail.
    return list.opaque.empty() ? Vec3(-99) : list.opaque[0].mesh->Bounds().Center();
  };
  // The source has already burst at the origin. The copy is moved before the next frame, so its
  // burst has to wait for that frame to come out at x = 5.
  const Ref<Object> copy = Instantiate(effect);
  copy->SetWorldPosition({5, 0, 0});
  // Played before it is moved: a burst made inside Play() would appear at the origin and not at y
  // = 3.
  again->Get<Particles3D>()->Play();
  again->SetWorldPosition({0, 3, 0});
  Frames();
  // Ten and not twenty: the copy has its own burst and none of the particles that the source
  // already had.
  EXPECT_EQ(copy->Get<Particles3D>()->ParticleCount(), 10);
  for (const auto& [object, place] : {std::pair{effect, Vec3(0)}, {copy, Vec3(5, 0, 0)}, {again, Vec3(0, 3, 0)}}) {
    const Vec3 at = drawnAt(object);
    EXPECT_LT(glm::distance(at, place), 0.1f) << object->Name() << " at " << at.x << " " << at.y << " " << at.z;
  }
}

}  // namespace
}  // namespace zembrel

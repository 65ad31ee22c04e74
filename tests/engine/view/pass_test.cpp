/*
 * Checks the way from things in the world to an ordered draw list, and from a tap back to the
 * thing drawn there. A small producer registers with the shared frame, which asks it for items per
 * camera, sorts them into passes and turns them into quads; the tint of each square then tells the
 * order of drawing. Counters and revisions show when a pass or a canvas is collected again and
 * when the old result is kept. The later tests send taps and direct picks through several cameras,
 * and expect the item in front to answer.
 */
#include "engine/view/pass.h"

#include "engine/view/debug_lines.h"

#include "engine/canvas/canvas.h"
#include "engine/canvas/draw_order.h"
#include "engine/canvas/image.h"
#include "engine/canvas/input.h"
#include "engine/view/pickers.h"
#include "support/engine/engine_test.h"

namespace zembrel {
namespace {

using testing::ElementsAre;

// Unit squares in the world, each tinted so that the drawn order can be read off the draw list.
class Squares final : public IProducer {
 public:
  // A square may have no owner at all, which differs from an owner that has died. `drawnByEmit`
  // chooses between the two ways of drawing: quads handed over with the item, or a call back to
  // `Emit`.
  struct Square {
    Vec3 position{0};
    SortKey key;
    int layer = 0;
    uint8_t red = 0;
    Ref<Object> owner;
    bool drawnByEmit = false;
  };

  // Adds `moves` for the one camera in `moved`, so a change can be shown to a single pass. With
  // `moved` set to the second camera and `moves` at 1, that camera sees revision 2 while the first
  // still sees 1.
  uint64_t Revision(const Camera* camera) const override { return revision + (camera == moved ? moves : 0); }
  void Produce(const Camera* camera, const View&, std::vector<PassItem>& items) override {
    ++produced[camera];
    for (const Square& square : squares) {
      // Skips a square whose owner was set and has since gone; a square that never had an owner
      // stays.
      if (square.owner.WasSet() && !square.owner) continue;
      // `data` holds the address of an element of `squares`, which is good only until that vector
      // grows or is assigned anew, so the tests fill it before they build a frame.
      PassItem item{.transform = glm::translate(Mat4(1), square.position),
                    .key = square.key,
                    .layer = square.layer,
                    .owner = square.owner.Get(),
                    .tint = Color::FromBytes(square.red, 0, 0),
                    .data = &square};
      // An item left without quads is the one that comes back to `Emit` when the pass is drawn.
      if (!square.drawnByEmit) item.quads = quad;
      items.push_back(item);
    }
  }
  void Emit(const PassItem& item, const Pass&, DrawList& list) override {
    ++emitted;
    // Runs before the quad is added, in the middle of building the list, so that a test can change
    // the world between two items of one pass.
    if (onEmit) onEmit();
    list.Add(quad, item.transform, item.tint);
  }

  std::vector<Square> squares;
  uint64_t revision = 1;
  const Camera* moved = nullptr;
  uint64_t moves = 0;
  // Counts the calls of `Produce` by camera, which shows whether a pass was collected again or
  // reused.
  std::map<const Camera*, int> produced;
  int emitted = 0;
  std::function<void()> onEmit;
  Mesh quad{Quad::FromRect({{-0.5f, -0.5f}, {1, 1}})};
  // Declared last, so it is made after the members that `Produce` and `Emit` read, and destroyed
  // before them.
  Subscription registration = Shared<Frame>().Add(*this);
};

// The red of every quad in the draw list, in the order drawn.
std::vector<int> DrawnReds() {
  std::vector<int> reds;
  const auto vertices = BuildFrame().Vertices();
  // A quad has four vertices in a row, all of one tint, so reading vertices 0, 4, 8 and so on
  // gives one number per quad. A square drawn by two cameras appears twice.
  for (size_t quad = 0; quad < vertices.size(); quad += 4) reds.push_back(vertices[quad].color.r);
  return reds;
}

using PassTest = test::EngineTest;

// The mask 5 is binary 101, which lets layers 0 and 2 through and drops red 6 on layer 1. The
// sorting layer counts first, so red 5 leads despite its order of 9; then the order puts 7 before
// the three squares of order 2, and depth decides among those.
TEST_F(PassTest, APassDrawsWhatItsCameraSeesBackToFrontAndKeepsTheTreeOrderOfEqualKeys) {
  Build(R"(<Camera tag="MainCamera" cullingMask="5"/>)");
  Squares squares;
  squares.squares = {
      {.key = {SortingLayer::UI, 0, 0}, .red = 1},
      {.key = {SortingLayer::Default, 2, 0}, .red = 2},
      {.key = {SortingLayer::Default, 2, 5}, .red = 3},  // farther, so before the one at depth 0
      {.key = {SortingLayer::Default, 2, 0}, .red = 4},  // equal to the second: after it
      {.key = {SortingLayer::Background, 9, 0}, .red = 5},
      {.key = {SortingLayer::Default, 0, 0}, .layer = 1, .red = 6},  // a layer the camera does not see
      {.key = {SortingLayer::Default, 0, 0}, .layer = 2, .red = 7},
  };
  EXPECT_THAT(DrawnReds(), ElementsAre(5, 7, 3, 2, 4, 1));
}

// Built out of order on purpose: "Right" has depth 1 and so makes the second pass, and the
// inactive camera makes none. Its viewport starts at half of 1080, which gives x 540 and width
// 540, and its batches are clipped to that area. The square is in sight of both cameras, hence two
// reds.
TEST_F(PassTest, CamerasDrawInOrderIntoTheirViewportsWithTheirOwnClear) {
  Build(R"(<Camera name="Right" depth="1" viewport="0.5 0 0.5 1" clearFlags="depth" depthTest="true"/>)");
  Build(R"(<Camera name="Whole" tag="MainCamera" background="#102030"/>)");
  Build(R"(<Camera name="Off" depth="2" clearFlags="nothing" orthographic="false" active="false"/>)");
  Squares squares;
  squares.squares = {{.red = 1}};

  const auto passes = BuildFrame().Passes();
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_TRUE(passes[0].clearColor);
  EXPECT_EQ(ToRgba8(passes[0].background), ToRgba8(Color::FromRgb(0x102030)));
  EXPECT_EQ(passes[0].area, Rect({0, 0}, kScreenSize));
  EXPECT_FALSE(passes[1].clearColor);
  EXPECT_TRUE(passes[1].clearDepth && passes[1].depthTest);
  EXPECT_EQ(passes[1].area, Rect({540, 0}, {540, 1920}));
  EXPECT_EQ(BuildFrame().BatchesOf(passes[1]).front().clip, passes[1].area);
  EXPECT_THAT(DrawnReds(), ElementsAre(1, 1));
}

TEST_F(PassTest, APassIsCollectedAgainOnlyWhenItsCameraOrOneOfItsProducersChanges) {
  const Ref<Camera> first = Build(R"(<Camera tag="MainCamera"/>)")->Get<Camera>();
  const Ref<Camera> second = Build(R"(<Camera depth="1" clearFlags="nothing"/>)")->Get<Camera>();
  Squares squares;
  squares.squares = {{.red = 1}};
  // Builds the frame, then reads both counters and sets them back to 0, so each result covers just
  // the time since the last call.
  const auto collected = [&] {
    BuildFrame();
    return std::pair(std::exchange(squares.produced[first.Get()], 0), std::exchange(squares.produced[second.Get()], 0));
  };
  EXPECT_EQ(collected(), std::pair(1, 1));
  // The serial stands for the content of the frame: it must hold through frames without a change,
  // and differ once something has changed.
  const uint64_t serial = BuildFrame().Serial();
  Frames(3);
  EXPECT_EQ(collected(), std::pair(0, 0));
  EXPECT_EQ(BuildFrame().Serial(), serial);

  // Naming the camera adds nothing while `moves` is 0; the increment below is what makes its pass
  // stale.
  squares.moved = second.Get();
  ++squares.moves;
  EXPECT_EQ(collected(), std::pair(0, 1));
  first->GetObject().SetLocalPosition(Vec3(1, 0, 0));
  EXPECT_EQ(collected(), std::pair(1, 0));
  // A new background on the second camera has both passes collected again, whereas moving the
  // first camera renewed its own pass alone.
  second->SetBackground(Color::White());
  EXPECT_EQ(collected(), std::pair(1, 1));
  EXPECT_NE(BuildFrame().Serial(), serial);
}

// A moving 3D scene leaves the interface alone: the canvases are walked again only when something on them, a camera,
// or something that no canvas's stamp places changes.
TEST_F(PassTest, ACanvasIsWalkedAgainOnlyWhenSomethingInItOrItsCameraChanges) {
  const Ref<Object> camera = Build(R"(<Object name="Eye" tag="MainCamera" z="-10"><Camera/></Object>)");
  const Ref<Object> screen = Build(R"(<Object name="Game">
      <Canvas name="Ui"><Image name="Button" size="200 100"/></Canvas>
      <Object name="Toy"><Object name="Wheel"/></Object>
    </Object>)");
  // Lets the first walk happen before any revision is read, or the first case would count it as
  // its own.
  Frames();
  DrawOrder& order = Shared<DrawOrder>();
  const struct {
    const char* change;
    std::function<void()> make;
    bool walked;
  } cases[] = {
      {"a toy beside the canvas moves", [&] { Find("Toy")->SetLocalPosition(Vec3(1, 2, 3)); }, false},
      {"a child of the toy turns", [&] { Find("Wheel")->SetLocalRotation(30.0f); }, false},
      {"nothing", [] {}, false},
      {"a button moves", [&] { Find("Button")->SetLocalPosition(Vec2(10, 0)); }, true},
      {"the canvas's parent moves", [&] { screen->SetLocalPosition(Vec3(0.5f, 0, 0)); }, true},
      {"the camera moves", [&] { camera->SetLocalPosition(Vec3(0, 1, -10)); }, true},
      {"a button fades", [&] { Find("Button")->Get<Image>()->SetColor(Color::FromRgb(0x808080)); }, true},
  };
  // The cases share one scene and their changes add up. The revision is read before each change
  // and compared after a frame, so a case answers for its own change alone.
  for (const auto& c : cases) {
    const uint64_t before = order.Revision();
    c.make();
    Frames();
    EXPECT_EQ(order.Revision() != before, c.walked) << c.change;
  }
  // After all the moves, the placement stored in the entry must agree with one worked out afresh
  // from the button.
  EXPECT_EQ(order.Entries().front().toScreen(Vec2(0)).x, Canvas::LocalToScreen(*Find("Button"))(Vec2(0)).x);
}

// A line for debugging is drawn in the frame it was added in, over the rest, the same width near and far.
TEST_F(PassTest, ADebugLineIsDrawnOnceOverEverythingByEveryCamera) {
  // The mask 4 lets layer 2 alone through, so the lines must find a layer that this camera sees.
  Build(R"(<Object name="Eye" tag="MainCamera" z="-10"><Camera orthographic="false" cullingMask="4"/></Object>)");
  Squares squares;
  squares.squares = {{.position = {0, 0, 0}, .key = {SortingLayer::Overlay, 5, 0}, .layer = 2, .red = 10}};
  Frames();
  // Goes through the items in drawing order, so a line that came before the square would find
  // `squareDrawn` still false. The length of the transform's second column is the line's width in
  // world units.
  const auto widths = [&] {
    std::vector<float> seen;
    bool squareDrawn = false;
    for (const PassItem& item : Shared<Frame>().Passes().front().items) {
      squareDrawn |= item.producer == &squares;
      if (item.producer != &Shared<DebugLines>()) continue;
      EXPECT_TRUE(squareDrawn) << "over the square of the top layer";
      EXPECT_EQ(item.layer, 2) << "on a layer that the camera sees";
      seen.push_back(glm::length(Vec3(item.transform[1])));
    }
    return seen;
  };
  DrawLine({-1, 0, 0}, {1, 0, 0});
  // The camera stands at z -10, so the two lines are 10 and 40 away. To look equally wide on the
  // screen, the far one must be 40 / 10 = 4 times as wide in the world.
  DrawLine({-1, 0, 30}, {1, 0, 30});
  const std::vector<float> drawn = widths();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_NEAR(drawn[1] / drawn[0], 4, 1e-3f) << "four times as far, four times as wide in the world";
  Frames();
  EXPECT_TRUE(widths().empty()) << "gone with its frame";
}

TEST_F(PassTest, AnObjectDestroyedInTheMiddleOfAPassIsNotTouchedAgain) {
  Build(R"(<Camera tag="MainCamera"/>)");
  const Ref<Camera> second = Build(R"(<Camera depth="1" clearFlags="nothing"/>)")->Get<Camera>();
  const Ref<Object> doomed = Object::Create("Doomed");
  const Ref<Object> later = Object::Create("Later");
  Squares squares;
  squares.squares = {{.red = 1, .drawnByEmit = true},
                     {.red = 2, .owner = doomed},
                     {.red = 3, .owner = doomed, .drawnByEmit = true},
                     {.red = 4, .owner = later}};
  // Red 1 is emitted once in each pass, and the first time destroys the owner of reds 2 and 3 at
  // once. The check is needed because the second pass comes here again when the owner is already
  // gone.
  squares.onEmit = [&] {
    if (doomed) doomed->DestroyNow();
  };
  EXPECT_THAT(DrawnReds(), ElementsAre(1, 4, 1, 4));
  // Both calls are for red 1, one per camera. Red 3 had been collected for `Emit` too, but its
  // owner was gone before its turn.
  EXPECT_EQ(squares.emitted, 2);

  // A producer whose thing dies says so, and the passes are collected again without it.
  later->DestroyNow();
  ++squares.revision;
  Frames();
  EXPECT_THAT(DrawnReds(), ElementsAre(1, 1));
}

// Picks through real pointer events, as a player taps.
class Probe : public Component, public IPressHandler {
 public:
  void OnPointerDown(const PointerEvent&) override { ++presses; }
  void OnPointerUp(const PointerEvent&) override {}
  int presses = 0;
};

// Compares press counts before and after one tap and joins the names of those that rose, in the
// order of `targets`. An empty result means that none was hit, and two names would show that a tap
// reached more than one. Each target must already have a `Probe`.
std::string TappedAt(Vec2 point, std::initializer_list<Ref<Object>> targets) {
  std::vector<int> before;
  for (const Ref<Object>& target : targets) before.push_back(target->Get<Probe>()->presses);
  Shared<Input>().PointerDown(kMouse, point);
  Shared<Input>().PointerUp(kMouse, point);
  World::Current().Tick();
  std::string tapped;
  int index = 0;
  for (const Ref<Object>& target : targets) {
    if (target->Get<Probe>()->presses != before[index++]) tapped += target->Name();
  }
  return tapped;
}

TEST_F(PassTest, ATapAtAPixelPicksTheTopmostItemThroughAPerspectiveAndAnOrthographicCamera) {
  const char* cameras[] = {
      R"(<Camera tag="MainCamera" z="-10" orthographicSize="12"/>)",
      R"(<Camera tag="MainCamera" z="-10" orthographic="false" fieldOfView="60"/>)",
      R"(<Camera tag="MainCamera" pos="0 30" rotation="90 0 0" orthographic="false" fieldOfView="50"/>)",
  };
  for (const char* xml : cameras) {
    const Ref<Camera> camera = Build(xml)->Get<Camera>();
    // A canvas before the camera, and a card that stands at a slant in the world.
    const Ref<Object> hud = Build(R"(<Canvas renderMode="camera" planeDistance="5">
      <Image name="Back" pos="200 300" size="300 300"/><Image name="Front" pos="300 300" size="100 100"/>
    </Canvas>)");
    hud->Get<Canvas>()->SetCamera(camera);
    const Ref<Object> world = Build(R"(<Canvas><Image name="Card" pos="-300 -400" size="400 400"/></Canvas>)");
    const Ref<Object> card = world->Find("Card");
    // The slant means that the card's corners cannot be found by adding offsets on the screen;
    // they have to go through the camera.
    card->SetLocalRotation(Vec3(35, 25, 0));
    const Ref<Object> back = hud->Find("Back");
    const Ref<Object> front = hud->Find("Front");
    for (const Ref<Object>& target : {back, front, card}) target->Add<Probe>();
    Frames();

    const Vec2 middle = kScreenSize / 2.0f;
    // From the middle, "Back" covers x 50 to 350 and "Front" x 250 to 350. At 300 they overlap and
    // the later sibling wins; at 100 there is only "Back".
    EXPECT_EQ(TappedAt(middle + Vec2(300, 300), {back, front, card}), "Front") << xml;
    EXPECT_EQ(TappedAt(middle + Vec2(100, 300), {back, front, card}), "Back") << xml;
    // Just inside and just outside the card's far corner, wherever the camera shows it.
    const auto cornerOnScreen = [&](float inset) {
      return Vec2(camera->WorldToScreenPoint(card->LocalToWorld(Vec3(200 - inset, 200 - inset, 0))));
    };
    EXPECT_EQ(TappedAt(cornerOnScreen(4), {back, front, card}), "Card") << xml;
    EXPECT_EQ(TappedAt(cornerOnScreen(-4), {back, front, card}), "") << xml;
    // Clears the scene, and lets a frame pass, so that the next camera does not share the world
    // with this one's tag and canvases.
    for (const Ref<Object>& built : {hud, world, Ref<Object>(&camera->GetObject())}) built->Destroy();
    Frames();
  }
}

// A game's camera, looking down on its floor, clears the screen; what the host puts on the screen for all to see must
// show above it and take the taps, and the camera that shows it goes once nothing is on the screen.
TEST_F(PassTest, AScreenCanvasDrawsOverEveryCameraAndIsTappedFirst) {
  // The colours of the two images have red 1 and red 2, so `DrawnReds` tells the game's image from
  // the host's.
  Build(R"(<Camera tag="MainCamera" pos="0 24" rotation="90 0 0" orthographic="false" clearFlags="color"
                   depthTest="true"/>)");
  const Ref<Object> game = Build(R"(<Canvas renderMode="camera" planeDistance="4">
    <Image name="Play" size="1080 1920" color="#010000"/></Canvas>)");
  const Ref<Object> ad = Build(R"(<Canvas renderMode="screen" sortingLayer="Overlay">
    <Image name="Close" pos="0 0" size="200 200" color="#020000"/></Canvas>)");
  for (const char* name : {"Play", "Close"}) (name[0] == 'P' ? game : ad)->Find(name)->Add<Probe>();
  Frames();

  EXPECT_THAT(DrawnReds(), ElementsAre(1, 2));
  const auto passes = BuildFrame().Passes();
  ASSERT_EQ(passes.size(), 2u);
  // The pass for the screen canvas must clear nothing, or the game drawn before it would be lost.
  EXPECT_FALSE(passes[1].clearColor || passes[1].clearDepth);
  const Vec2 middle = kScreenSize / 2.0f;
  EXPECT_EQ(TappedAt(middle, {game->Find("Play"), ad->Find("Close")}), "Close");
  // "Close" reaches 100 from the middle, so a tap 300 to the right misses it and falls through to
  // "Play".
  EXPECT_EQ(TappedAt(middle + Vec2(300, 0), {game->Find("Play"), ad->Find("Close")}), "Play");

  ad->Destroy();
  Frames();
  EXPECT_EQ(Canvas::ScreenCamera(), nullptr);
  EXPECT_EQ(Camera::InOrder().size(), 1u);
  EXPECT_THAT(DrawnReds(), ElementsAre(1));
}

// The overlay canvas is built first but drawn last: its sorting layer decides, not the order of
// building, and no camera is made for it.
TEST_F(PassTest, WithoutCamerasAScreenCanvasIsSortedAmongTheOthers) {
  Build(
      R"(<Canvas renderMode="screen" sortingLayer="Overlay"><Image name="Ad" size="100 100" color="#020000"/></Canvas>)");
  Build(R"(<Canvas><Image name="Game" size="100 100" color="#010000"/></Canvas>)");
  Frames();
  EXPECT_EQ(Canvas::ScreenCamera(), nullptr);
  EXPECT_THAT(DrawnReds(), ElementsAre(1, 2));
}

// A 3D body of one point's worth, hit by any ray that passes near it.
class PointPicker final : public IPicker {
 public:
  PointPicker(PickStage stage, Ref<Object> body)
      : body(std::move(body)), registration(Shared<Pickers>().Register(stage, *this)) {}
  // Finds the point of the ray nearest to the body and accepts it within half a world unit. A body
  // 5 units to the side of the ray gives no pick, which lets the picker tried next have its turn.
  std::optional<Pick> PickAt(const Camera*, const View& view, Vec2 screenPoint) override {
    const Ray ray = view.ScreenRay(screenPoint);
    const Vec3 at = body->WorldPosition();
    const float along = glm::dot(at - ray.origin, ray.direction);
    if (glm::distance(ray.At(along), at) > 0.5f) return std::nullopt;
    return Pick{.object = body, .point = at, .distance = along};
  }

 private:
  // Comes before `registration`, so the body is set by the time the picker registers itself.
  Ref<Object> body;
  Subscription registration;
};

TEST_F(PassTest, PickersAreTriedCameraByCameraFromTheFrontThenStageByStage) {
  Build(R"(<Camera name="Back" tag="MainCamera" z="-10"/>)");
  const Ref<Object> front =
      Build(R"(<Camera name="Front" depth="1" clearFlags="depth" z="-10" viewport="0 0 0.5 1"/>)");
  const Ref<Object> button = Build(R"(<Canvas><Image name="Button" size="1080 300"/></Canvas>)")->Find("Button");
  const Ref<Object> ball = Object::Create("Ball");
  const Ref<Object> tile = Object::Create("Tile");
  // Registered before the picker of bodies, yet tried after it: the stage decides, not the order
  // of registration.
  const PointPicker colliders(PickStage::Colliders2D, tile);
  const PointPicker bodies(PickStage::PhysicsRays, ball);
  const auto pickedAt = [](Vec2 point) {
    const auto pick = Shared<Pickers>().PickAt(point);
    return pick ? pick->object->Name() + " by " + pick->camera->GetObject().Name() : "";
  };
  const Vec2 middle = kScreenSize / 2.0f;
  // The middle of the front camera's viewport, where its ray meets the ball at the origin. For the
  // main camera the same pixel is well to the left of the ball.
  const Vec2 middleOfLeftHalf(270, 960);
  // The canvas is seen by the main camera. The front camera shows the left half, and finds the ball first there.
  EXPECT_EQ(pickedAt(middle + Vec2(100, 0)), "Button by Back");
  EXPECT_EQ(pickedAt(middleOfLeftHalf), "Ball by Front");
  front->SetActive(false);
  EXPECT_EQ(pickedAt(middleOfLeftHalf), "Button by Back");
  button->SetActive(false);
  Frames();
  EXPECT_EQ(pickedAt(middle), "Ball by Back");
  // The ball and the tile shared the origin; with the ball 5 units away, the ray through the
  // middle is left with the tile.
  ball->SetLocalPosition(Vec3(5, 0, 0));
  EXPECT_EQ(pickedAt(middle), "Tile by Back");
}

}  // namespace
}  // namespace zembrel

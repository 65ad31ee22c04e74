#include "engine/canvas/canvas.h"

#include "engine/canvas/canvas_layer.h"
#include "engine/scene/world.h"

namespace zembrel {
namespace {

// The Euler angles, as objects take them (about z, then x, then y), of a matrix without scale.
Vec3 RotationDegrees(const Mat4& m) {
  const float x = std::asin(std::clamp(-m[2][1], -1.0f, 1.0f));
  return Vec3(x, std::atan2(m[2][0], m[2][2]), std::atan2(m[0][1], m[1][1])) * kRadToDeg;
}

// The camera that draws the screen canvases while they run in a scene with cameras: at the origin with the default
// view, as a scene without cameras is seen, after every other camera, clearing nothing.
struct ScreenCanvases {
  static constexpr int kDepth = 1 << 30;
  int running = 0;
  Ref<Camera> camera;
};

}  // namespace

ZEMBREL_COMPONENT(Canvas);

void Canvas::Describe(Fields<Canvas>& f) {
  f.Add(FIELD(sortingLayer))
      .Add(FIELD(sortingOrder))
      .Add(FIELD(overrideSorting))
      .Add(FIELD(camera))
      .Add(FIELD(renderMode))
      .Add(FIELD(planeDistance))
      .Add(FIELD(fillScreen));
}

Ref<Canvas> Canvas::Create(std::string name) { return Object::Create(std::move(name))->Add<Canvas>(); }

Ref<Canvas> Canvas::RootOf(const Object& object) {
  Canvas* outermost = nullptr;
  for (const Object* at = &object; at; at = at->ParentPtr()) {
    if (Canvas* canvas = at->GetPtr<Canvas>()) outermost = canvas;
  }
  return outermost;
}

Affine Canvas::LocalToScreen(const Object& object) {
  const Ref<Canvas> canvas = RootOf(object);
  return LocalToScreen(object.WorldMatrix(), ViewOf(canvas ? canvas->GetCamera().Get() : Camera::Main().Get()));
}

Affine Canvas::LocalToScreen(const Mat4& world, const View& view) {
  if (const auto flat = view.FlatWorldToScreen()) return *flat * Affine::FromMatrix(world);
  const Vec2 origin(view.WorldToScreen(Vec3(world[3])));
  const auto along = [&](int axis) { return Vec2(view.WorldToScreen(Vec3(world[3] + world[axis]))) - origin; };
  return {along(0), along(1), origin};
}

Ref<Camera> Canvas::GetCamera() const {
  Camera* const onScreen = ScreenCamera();
  if (renderMode == RenderMode::Screen && onScreen) return onScreen;
  if (camera) return camera;
  if (Ref<Camera> main = Camera::Main()) return main;
  for (Camera* other : Camera::InOrder()) {
    if (other != onScreen) return other;
  }
  return nullptr;
}

void Canvas::SetOverrideSorting(bool value) {
  overrideSorting = value;
  World::Touch();
}

void Canvas::SetSortingLayer(SortingLayer value) {
  sortingLayer = value;
  World::Touch();
}

void Canvas::SetSortingOrder(int value) {
  sortingOrder = value;
  World::Touch();
}

void Canvas::SetCamera(Ref<Camera> value) {
  camera = std::move(value);
  FollowCamera();
  World::Touch();
}

void Canvas::SetRenderMode(RenderMode value) {
  if (countedOnScreen) CountOnScreen(-1);
  renderMode = value;
  const bool running = std::ranges::find(Running(), this) != Running().end();
  if (renderMode == RenderMode::Screen && running && RootOf(GetObject()) == this) CountOnScreen(1);
  FollowCamera();
  World::Touch();
}

void Canvas::CountOnScreen(int change) {
  ScreenCanvases& screen = Shared<ScreenCanvases>();
  countedOnScreen = change > 0;
  screen.running += change;
  // A scene without cameras draws every canvas in one view, a screen canvas last by its sorting like any other.
  if (screen.running > 0 && !screen.camera && !Camera::InOrder().empty()) {
    const Ref<Object> object = Object::Create("ScreenCanvasCamera");
    screen.camera = object->Add<Camera>();
    screen.camera->SetClear(ClearFlags::Nothing);
    screen.camera->SetDepth(ScreenCanvases::kDepth);
    screen.camera->SetCullingMask(1 << kScreenCanvasLayer);
  } else if (screen.running == 0 && screen.camera) {
    screen.camera->GetObject().Destroy();
    screen.camera = nullptr;
  }
  World::Touch();
}

void Canvas::SetPlaneDistance(float value) {
  planeDistance = value;
  FollowCamera();
}

// A panel with its own sorting may be made as a root and put on the screen afterwards, so it is left alone.
void Canvas::OnCreate() {
  Shared<CanvasLayer>();
  Object& object = GetObject();
  if (overrideSorting || RootOf(object) != this) return;
  sizedToScreen = true;
  object.SetSize(SizeOn(ScreenSize()));
  object.SetLocalScale(1 / kUnitsPerWorldUnit);
}

Vec2 Canvas::SizeOn(Vec2 screen) const { return fillScreen ? screen : InterfaceArea(screen).size; }

namespace {

struct RunningCanvases {
  std::vector<Canvas*> canvases;
};

}  // namespace

std::span<Canvas* const> Canvas::Running() { return Shared<RunningCanvases>().canvases; }

Camera* Canvas::ScreenCamera() {
  const ScreenCanvases* screen = FindShared<ScreenCanvases>();
  return screen ? screen->camera.Get() : nullptr;
}

// Its tree is walked again only when its change stamp, the cameras or something unplaced changes.
void Canvas::OnEnable() {
  GetObject().KeepChangeStamp(true);
  Shared<RunningCanvases>().canvases.push_back(this);
  if (renderMode == RenderMode::Screen && RootOf(GetObject()) == this) CountOnScreen(1);
  FollowCamera();
}

void Canvas::OnDisable() {
  std::erase(Shared<RunningCanvases>().canvases, this);
  GetObject().KeepChangeStamp(false);
  if (countedOnScreen) CountOnScreen(-1);
}

void Canvas::OnLateUpdate() {
  FollowCamera();
  if (!sizedToScreen || renderMode == RenderMode::Camera) return;
  Object& object = GetObject();
  if (const Vec2 size = SizeOn(ScreenSize()); object.Size() != size && RootOf(object) == this) object.SetSize(size);
}

void Canvas::FollowCamera() {
  if (renderMode != RenderMode::Camera || !IsCreated()) return;
  Object& object = GetObject();
  const Ref<Camera> seenBy = GetCamera();
  if (!seenBy || RootOf(object) != this) return;
  const View view = seenBy->GetView();
  const float scale = view.WorldUnitsPerScreenUnit(planeDistance);
  Mat4 pose = view.cameraToWorld;
  pose[3] += pose[2] * planeDistance;
  if (const Object* parent = object.ParentPtr()) pose = glm::inverse(View::PoseOf(parent->WorldMatrix())) * pose;
  const float parentScale = object.ParentPtr() ? object.ParentPtr()->WorldScale().x : 1;
  object.SetSize(SizeOn(view.ScreenArea().size));
  object.SetLocalPosition(Vec3(pose[3]));
  object.SetLocalRotation(RotationDegrees(pose));
  object.SetLocalScale(parentScale != 0 ? scale / parentScale : scale);
}

}  // namespace zembrel

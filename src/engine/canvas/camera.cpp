#include "engine/canvas/camera.h"

#include "engine/canvas/canvas.h"
#include "engine/scene/world.h"

namespace zembrel {
namespace {

struct MainCameras {
  std::vector<Ref<Camera>> enabled;
};

View ViewOf(const Ref<Camera>& camera) { return camera ? camera->GetView() : View(); }

}  // namespace

ZEMBREL_COMPONENT(Camera);

void Camera::Describe(Fields<Camera>& f) {
  f.Add(FIELD(orthographicSize)).Add(FIELD(background)).Add(FIELD(depth)).Add(FIELD(cullingMask)).Add(FIELD(main));
}

Ref<Camera> Camera::Main() {
  auto& cameras = Shared<MainCameras>().enabled;
  std::erase_if(cameras, [](const Ref<Camera>& camera) { return !camera || !camera->IsRunning(); });
  return cameras.empty() ? nullptr : cameras.back();
}

void Camera::SetOrthographicSize(float value) {
  orthographicSize = value;
  World::Touch();
}

void Camera::SetBackground(Color value) {
  background = value;
  World::Touch();
}

void Camera::OnEnable() {
  if (main) Shared<MainCameras>().enabled.push_back(this);
}

Vec2 WorldToScreen(Vec3 worldPoint) { return ViewOf(Camera::Main()).WorldToScreen()(Vec2(worldPoint)); }

Vec3 ScreenToWorld(Vec2 screenPoint) { return {ViewOf(Camera::Main()).ScreenToWorld(screenPoint), 0}; }

Affine LocalToScreen(const Object& object) {
  const Ref<Canvas> canvas = Canvas::RootOf(object);
  const View view = ViewOf(canvas ? canvas->GetCamera() : Camera::Main());
  return view.WorldToScreen() * Affine::FromMatrix(object.WorldMatrix());
}

Vec2 ScreenToLocal(const Object& object, Vec2 screenPoint) {
  const auto inverse = LocalToScreen(object).Inverse();
  return inverse ? (*inverse)(screenPoint) : Vec2(0);
}

Vec2 ScreenPosition(const Object& object) { return LocalToScreen(object).origin; }

Rect ScreenRect(const Object& object) { return LocalToScreen(object).Bounds(object.LocalRect()); }

}  // namespace zembrel

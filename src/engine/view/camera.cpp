/*
 * Keeps the running cameras sorted in camera order and signals when the list or a camera's
 * settings change. OnEnable and SetDepth put a camera in its place with TakePlace, OnDisable takes
 * it out, and InOrder hands out those whose object tree is still in the world. The setters end in
 * Changed, which raises the shared revision, drops the filtered list and touches the world, so
 * that kept passes are collected again.
 */
#include "engine/view/camera.h"

#include "engine/scene/world.h"

namespace zembrel {
namespace {

struct RunningCameras {
  // Sorted by depth, then by enabledAt. The pointers are bare, so a camera must leave in OnDisable
  // before it goes away.
  std::vector<Camera*> inOrder;
  std::vector<Camera*> inScene;  // of those, the ones not on their way out, as of `inSceneAt`
  std::optional<uint64_t> inSceneAt;
  // Counts enablings, not running cameras, and is not lowered, so a later enabling has the higher
  // number.
  uint64_t enabled = 0;
  // Starts at 1, so that a pass which still has 0 on record counts as out of date.
  uint64_t revision = 1;
};

// An object that is being destroyed has left the scene at once, though its components run until the frame ends.
bool IsInScene(const Object& object) {
  // Climbs to the topmost ancestor, then looks for it by address among the root's children. A tree
  // that was cut off at any height fails this.
  const Object* top = &object;
  while (const Object* parent = top->ParentPtr()) top = parent;
  const auto roots = World::Current().Root().ChildSpan();
  return std::ranges::any_of(roots, [top](const auto& root) { return root.get() == top; });
}

}  // namespace

ZEMBREL_COMPONENT(Camera);

void Camera::Describe(Fields<Camera>& f) {
  f.Add(FIELD(orthographic))
      .Add(FIELD(orthographicSize))
      .Add(FIELD(fieldOfView))
      .Add(FIELD(nearClip))
      .Add(FIELD(farClip))
      .Add(FIELD(viewport))
      .Add(FIELD(clearFlags))
      .Add(FIELD(background))
      .Add(FIELD(depth))
      .Add(FIELD(depthTest))
      .Add(FIELD(cullingMask));
}

Ref<Camera> Camera::Main() {
  for (Camera* camera : InOrder()) {
    if (camera->IsMain()) return camera;
  }
  return nullptr;
}

// Filters at most once for each revision of the world. The span looks into the shared vector,
// which a later call may refill, so a loop that can change the world needs its own copy.
std::span<Camera* const> Camera::InOrder() {
  auto& running = Shared<RunningCameras>();
  if (running.inSceneAt != World::Revision()) {
    running.inSceneAt = World::Revision();
    running.inScene.clear();
    std::ranges::copy_if(running.inOrder, std::back_inserter(running.inScene),
                         [](const Camera* camera) { return IsInScene(camera->GetObject()); });
  }
  return running.inScene;
}

bool Camera::IsMain() const { return GetObject().Tag() == kMainTag; }

// PoseOf takes the scale out of the matrix, so scaling the object does not change how much the
// camera sees.
View Camera::GetView() const {
  return {.cameraToWorld = View::PoseOf(GetObject().WorldMatrix()),
          .orthographic = orthographic,
          .orthographicSize = orthographicSize,
          .fieldOfView = fieldOfView,
          .nearClip = nearClip,
          .farClip = farClip,
          .viewport = Viewport(),
          .screen = ScreenSize()};
}

void Camera::SetOrthographic(bool value) {
  orthographic = value;
  Changed();
}

void Camera::SetOrthographicSize(float value) {
  orthographicSize = value;
  Changed();
}

void Camera::SetFieldOfView(float degrees) {
  fieldOfView = degrees;
  Changed();
}

void Camera::SetClipPlanes(float nearPlane, float farPlane) {
  nearClip = nearPlane;
  farClip = farPlane;
  Changed();
}

void Camera::SetViewport(const Rect& fractions) {
  viewport = {fractions.min, fractions.size};
  Changed();
}

void Camera::SetClear(ClearFlags value) {
  clearFlags = value;
  Changed();
}

void Camera::SetBackground(Color value) {
  background = value;
  Changed();
}

void Camera::SetDepth(int value) {
  depth = value;
  if (IsRunning()) {
    // The list must stay sorted for the search in TakePlace, so the camera is taken out and put in
    // anew. enabledAt is kept: of two cameras at depth 0, the first one enabled may go to 5 and
    // back and again stands before the second.
    std::erase(Shared<RunningCameras>().inOrder, this);
    TakePlace();
  }
  Changed();
}

void Camera::SetDepthTest(bool value) {
  depthTest = value;
  Changed();
}

void Camera::SetCullingMask(int value) {
  cullingMask = value;
  Changed();
}

uint64_t Camera::Revision() { return Shared<RunningCameras>().revision; }

void Camera::Changed() {
  auto& running = Shared<RunningCameras>();
  ++running.revision;
  running.inSceneAt.reset();
  World::Touch();
}

void Camera::OnEnable() {
  // The number must be set before TakePlace, which compares it. A camera that is enabled again
  // goes behind its equals in depth.
  enabledAt = ++Shared<RunningCameras>().enabled;
  TakePlace();
  Changed();
}

void Camera::TakePlace() {
  auto& cameras = Shared<RunningCameras>().inOrder;
  // Finds the first camera that belongs after this one, which must not be in the list yet.
  const auto later = std::ranges::upper_bound(cameras, this, [](const Camera* a, const Camera* b) {
    return a->depth != b->depth ? a->depth < b->depth : a->enabledAt < b->enabledAt;
  });
  cameras.insert(later, this);
}

void Camera::OnDisable() {
  std::erase(Shared<RunningCameras>().inOrder, this);
  Changed();
}

View ViewOf(const Camera* camera) { return camera ? camera->GetView() : View{.screen = ScreenSize()}; }

}  // namespace zembrel

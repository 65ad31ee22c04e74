/*
 * Flattens the scene tree into a sorted list of graphics, each with the map, clip, alpha, tint and
 * camera it is drawn with. Entries asks Revision whether anything relevant has changed, and
 * returns the kept list if not. Otherwise it marks the objects that lead to running canvases, then
 * visits the tree from the root. Inherited state passes down by value, so what canvases, groups,
 * masks and controls change reaches their own object and its descendants but no sibling.
 */
#include "engine/canvas/draw_order.h"

#include "engine/canvas/canvas.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/control.h"
#include "engine/canvas/graphic.h"
#include "engine/scene/world.h"
#include "engine/view/camera.h"

namespace zembrel {

namespace {

bool DrawnBefore(const DrawOrder::Entry& a, const DrawOrder::Entry& b) {
  return a.cameraRank != b.cameraRank ? a.cameraRank < b.cameraRank : a.key < b.key;
}

}  // namespace

// A flat view inverts the affine map. At a slant, the screen ray is taken into the object's space
// and cut with its plane z = 0: from z = 10 with direction z = -2, the point lies 5 along. There
// is no answer for a ray along the plane, a plane behind the ray's start, or an object whose
// matrix has no finite inverse.
std::optional<Vec2> DrawOrder::Entry::ScreenToLocal(Vec2 screenPoint) const {
  if (view->FlatWorldToScreen()) {
    const auto inverse = toScreen.Inverse();
    return inverse ? std::optional((*inverse)(screenPoint)) : std::nullopt;
  }
  const Ray ray = view->ScreenRay(screenPoint);
  const Mat4 toLocal = glm::inverse(graphic->GetObject().WorldMatrix());
  const Vec3 origin(toLocal * Vec4(ray.origin, 1));
  const Vec3 direction(toLocal * Vec4(ray.direction, 0));
  if (std::abs(direction.z) < 1e-9f || !std::isfinite(origin.z)) return std::nullopt;
  const float along = -origin.z / direction.z;
  if (along < 0) return std::nullopt;
  return Vec2(origin + direction * along);
}

// Works in two stages. An unchanged world revision returns at once. Otherwise the newest stamp
// among the running canvases and unplaced changes is compared, along with the cameras and their
// views. With stamps 7 and 9 and unplaced 4, the change is 9; something moving outside the
// canvases leaves it at 9, and the old number stands.
uint64_t DrawOrder::Revision() {
  // Every change that could matter raises the world's revision too.
  if (seenWorld == World::Revision() && revision != 0) return revision;
  seenWorld = World::Revision();
  uint64_t change = World::UnplacedRevision();
  for (const Canvas* canvas : Canvas::Running()) change = std::max(change, canvas->GetObject().ChangeStamp());
  const std::span<Camera* const> cameras = Camera::InOrder();
  bool sameViews = cameras.size() == seenViews.size();
  for (size_t i = 0; sameViews && i < cameras.size(); ++i) {
    sameViews = seenViews[i].first == cameras[i] && seenViews[i].second == ViewOf(cameras[i]);
  }
  if (change == seenChange && sameViews && seenCameras == Camera::Revision() && revision != 0) return revision;
  seenChange = change;
  seenCameras = Camera::Revision();
  seenViews.clear();
  for (const Camera* camera : cameras) seenViews.emplace_back(camera, ViewOf(camera));
  return ++revision;
}

std::span<const DrawOrder::Entry> DrawOrder::Entries() {
  const uint64_t now = Revision();
  if (walked == now) return entries;
  walked = now;
  entries.clear();
  // Entries point into views, so the two are emptied together.
  views.clear();
  FindTowardsCanvases();
  Visit(World::Current().Root(), {});
  // The sort must be stable: graphics with equal keys keep the order of the walk, parents before
  // children.
  if (!std::ranges::is_sorted(entries, DrawnBefore)) std::ranges::stable_sort(entries, DrawnBefore);
  return entries;
}

void DrawOrder::FindTowardsCanvases() {
  towardsCanvases.clear();
  for (const Canvas* canvas : Canvas::Running()) {
    for (const Object* object = &canvas->GetObject(); object; object = object->ParentPtr()) {
      towardsCanvases.push_back(object);
    }
  }
  // LeadsToCanvas does a binary search by address, so the list must be sorted before Visit.
  // Ancestors shared by several canvases appear more than once, which does not affect the search.
  std::ranges::sort(towardsCanvases);
}

bool DrawOrder::LeadsToCanvas(const Object& object) const {
  return std::ranges::binary_search(towardsCanvases, &object);
}

// The casts run once for each component type, and the result is kept in roles. Neighbours of the
// same type skip even that lookup.
DrawOrder::Role DrawOrder::RoleOf(const Component& component) {
  if (&component.Type() == lastType) return lastRole;
  lastType = &component.Type();
  const auto [known, added] = roles.try_emplace(lastType, Role::Other);
  if (added) {
    if (dynamic_cast<const Graphic*>(&component)) known->second = Role::Graphic;
    if (dynamic_cast<const Canvas*>(&component)) known->second = Role::Canvas;
    if (dynamic_cast<const CanvasGroup*>(&component)) known->second = Role::Group;
    if (dynamic_cast<const ClipMask*>(&component)) known->second = Role::Mask;
    if (dynamic_cast<const Control*>(&component)) known->second = Role::Control;
  }
  return lastRole = known->second;
}

// Entries from firstOwn on belong to this object. They hold only the graphic until all components
// have been read, so a group or control listed after the graphic still affects it.
void DrawOrder::Visit(const Object& object, Inherited state) {
  const ClipMask* mask = nullptr;
  const size_t firstOwn = entries.size();
  for (const auto& component : object.ComponentSpan()) {
    const Role role = RoleOf(*component);
    // A canvas that refuses entry drops the object's own graphics, and the return skips its
    // children too.
    if (role == Role::Canvas && !Enter(static_cast<Canvas&>(*component), state)) return entries.resize(firstOwn);
    if (!component->IsRunning()) continue;
    if (role == Role::Graphic) entries.emplace_back().graphic = static_cast<Graphic*>(component.get());
    if (role == Role::Mask) mask = static_cast<ClipMask*>(component.get());
    if (role == Role::Control) {
      state.dip += static_cast<Control&>(*component).DrawnDip();
      state.tint = state.tint * static_cast<Control&>(*component).DrawnTint();
    }
    if (role == Role::Group) {
      state.alpha *= static_cast<CanvasGroup&>(*component).Alpha();
      state.blocksRaycasts &= static_cast<CanvasGroup&>(*component).BlocksRaycasts();
    }
  }

  // The screen's camera sees all of a screen canvas, on whatever layer its objects are.
  const bool unseen = state.camera && state.camera != Canvas::ScreenCamera() && !state.camera->Sees(object.Layer());
  // A layer hidden from the camera removes this object's graphics only; children have layers of
  // their own and are still visited.
  if (!state.onCanvas || unseen) entries.resize(firstOwn);
  if (mask || entries.size() > firstOwn) {
    const Affine toScreen = state.flat ? state.worldToScreen * Affine::FromMatrix(object.WorldMatrix())
                                       : Canvas::LocalToScreen(object.WorldMatrix(), *state.view);
    if (mask) state.clip = state.clip.Intersection(toScreen.Bounds(mask->LocalArea()));
    for (Entry& own : std::span(entries).subspan(firstOwn)) {
      own = {own.graphic, toScreen,   state.clip,   state.alpha, state.blocksRaycasts, state.key,
             state.dip,   state.tint, state.camera, state.view,  state.cameraRank};
    }
  }
  for (const auto& child : object.ChildSpan()) {
    // Off every canvas, a graphic is drawn by none and a canvas that does not run hides its tree.
    if (child->IsActive() && (state.onCanvas || LeadsToCanvas(*child))) Visit(*child, state);
  }
}

bool DrawOrder::Enter(const Canvas& canvas, Inherited& state) {
  if (!canvas.IsRunning()) return false;
  // Only the outermost canvas chooses the camera, view and depth. Canvases below inherit them,
  // even when they sort apart.
  if (!state.onCanvas) {
    state.camera = canvas.GetCamera().Get();
    if (state.camera && !state.camera->IsRunning()) return false;
    const auto cameras = Camera::InOrder();
    // A camera not in the list gets the list's length as its rank, and so sorts after those that
    // are.
    state.cameraRank = static_cast<int>(std::ranges::find(cameras, state.camera) - cameras.begin());
    const View& view = views.emplace_back(ViewOf(state.camera));
    state.view = &view;
    const auto flat = view.FlatWorldToScreen();
    state.flat = flat.has_value();
    state.worldToScreen = flat.value_or(Affine());
    state.key.depth = view.DepthOf(canvas.GetObject().WorldPosition());
  }
  if (!state.onCanvas || canvas.OverrideSorting()) {
    state.key.layer = canvas.GetSortingLayer();
    state.key.order = canvas.SortingOrder();
    // Starting again from the whole screen is what frees this tree from the masks above it.
    state.clip = {Vec2(0), state.view ? state.view->screen : ScreenSize()};
  }
  state.onCanvas = true;
  return true;
}

}  // namespace zembrel

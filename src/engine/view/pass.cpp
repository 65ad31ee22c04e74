/*
 * Gathers the producers' items into one pass per camera and writes the passes into a draw list.
 * Build calls Passes, where Update compares what each pass was collected from with the present
 * state and refills only the passes that differ. A refill clears `drawn`; while it stays set,
 * Build returns the list it already has. Draw places quads with a 2D map where the view is flat
 * and with full matrices elsewhere.
 */
#include "engine/view/pass.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/shared.h"

namespace zembrel {
namespace {

DrawList::Pass SetupOf(const Pass& pass) {
  // Draw puts the quads of a flat view straight into screen coordinates, so only other views need
  // a matrix for the pass. Depth is cleared only where the pass also tests it.
  const bool flat = pass.view.FlatWorldToScreen().has_value();
  return {.area = pass.view.ScreenArea(),
          .clearColor = pass.clear == ClearFlags::Color,
          .clearDepth = pass.clear != ClearFlags::Nothing && pass.depthTest,
          .background = pass.background,
          .depthTest = pass.depthTest,
          .worldToClip = flat ? std::nullopt : std::optional(pass.view.WorldToScreenClip())};
}

// Clip-space depth, from -1 at the near plane to 1 at the far one, of a flat item's points: the camera looks along the
// world's z, so the depth is the world z less the camera's.
DrawList::DepthPlane FlatDepth(const View& view, const Mat4& transform) {
  // With near 0, far 100 and the camera at z -10, an item at world z 40 gets (40 + 10 - 0) * 0.02
  // - 1 = 0, halfway. The first two values are the change of depth along the item's own x and y,
  // the third is the depth at its origin. The two clip distances must differ.
  const float scale = 2 / (view.farClip - view.nearClip);
  return {transform[0].z * scale, transform[1].z * scale,
          (transform[3].z - view.Position().z - view.nearClip) * scale - 1};
}

}  // namespace

Subscription Frame::Add(IProducer& producer) {
  // The pointer is bare, so the producer must outlive its subscription. Raising producersChanged
  // makes every pass out of date, here and when the subscription ends.
  producers.push_back(&producer);
  ++producersChanged;
  // The frame may have gone first, with the run that it belonged to.
  return Subscription([this, added = &producer] {
    if (FindShared<Frame>() != this) return;
    std::erase(producers, added);
    ++producersChanged;
  });
}

std::span<const Pass> Frame::Passes() {
  const std::span<Camera* const> cameras = Camera::InOrder();
  // Without a camera there is still one pass, for the default view, so passes.front() exists in
  // Build.
  const size_t count = std::max<size_t>(cameras.size(), 1);
  if (passes.size() != count) drawn = false;
  passes.resize(count);
  sources.resize(count);
  for (size_t index = 0; index < count; ++index) {
    // No early exit: the later passes must be brought up to date even when the list is already
    // known to be stale.
    if (Update(passes[index], sources[index], cameras.empty() ? nullptr : cameras[index])) drawn = false;
  }
  return passes;
}

bool Frame::Update(Pass& pass, Sources& from, const Camera* camera) {
  const View view = ViewOf(camera);
  revisions.clear();
  for (const IProducer* producer : producers) revisions.push_back(producer->Revision(camera));
  // The view is compared by value because Camera::Revision does not count movement; this also
  // catches a new screen size.
  if (pass.camera == camera && from.cameras == Camera::Revision() && from.producers == producersChanged &&
      pass.view == view && from.revisions == revisions) {
    return false;
  }
  // Recorded before Produce runs, so a change that a producer makes while it is asked shows up as
  // a difference next time.
  from.revisions.assign(revisions.begin(), revisions.end());
  from.cameras = Camera::Revision();
  from.producers = producersChanged;

  pass.camera = camera;
  pass.view = view;
  pass.clear = camera ? camera->Clear() : ClearFlags::Color;
  pass.background = camera ? camera->Background() : Camera::kDefaultBackground;
  pass.depthTest = camera && camera->DepthTest();
  pass.items.clear();
  for (IProducer* producer : producers) {
    // Marks where this producer's items begin, so that exactly those are stamped with it; Draw
    // needs the stamp to call Emit.
    const size_t first = pass.items.size();
    producer->Produce(camera, pass.view, pass.items);
    for (PassItem& item : std::span(pass.items).subspan(first)) item.producer = producer;
  }
  // A mask of -1 has all bits set and would drop nothing.
  if (camera && camera->CullingMask() != -1) {
    std::erase_if(pass.items, [&](const PassItem& item) { return !camera->Sees(item.layer); });
  }
  // Equal keys keep the order of registration, then the order within the producer, which a plain
  // sort would not promise.
  if (!std::ranges::is_sorted(pass.items, {}, &PassItem::key)) std::ranges::stable_sort(pass.items, {}, &PassItem::key);
  return true;
}

const DrawList& Frame::Build() {
  Passes();
  if (drawn) return list;
  drawn = true;
  // Clear opens the first pass, which is why Draw calls BeginPass only for the others.
  list.Clear(SetupOf(passes.front()));
  list.SetScreen(passes.front().view.screen);
  for (const Pass& pass : passes) Draw(pass);
  return list;
}

void Frame::Draw(const Pass& pass) {
  if (&pass != &passes.front()) list.BeginPass(SetupOf(pass));
  const std::optional<Affine> flat = pass.view.FlatWorldToScreen();
  const uint64_t passIndex = &pass - passes.data();
  for (const PassItem& item : pass.items) {
    if (item.owner && item.owner->IsDestroyed()) continue;
    // What lets the window find, from one frame to the next, the quads that changed.
    const void* thing = item.owner ? static_cast<const void*>(item.owner) : item.data;
    // Multiplying by 8 leaves room for the pass index, so one thing has a different number in
    // passes 0 to 7: address 0x1000 gives 0x8000 in pass 0 and 0x8002 in pass 2.
    list.SetThing(reinterpret_cast<uintptr_t>(thing) * 8 + passIndex);
    list.SetEffect(item.effect);
    // Emit finds the thing and the effect already set, but not the item's clip, which is set only
    // for quads.
    if (item.quads.empty()) {
      item.producer->Emit(item, pass, list);
      continue;
    }
    list.SetClip(item.clip);
    if (flat) {
      // The item's z can be left out of the map, since under a flat view it does not move a point
      // on the screen. It counts only for the depth below.
      Affine toScreen = item.toScreen ? *item.toScreen : *flat * Affine::FromMatrix(item.transform);
      toScreen.origin += item.screenOffset;
      const auto depth = pass.depthTest ? FlatDepth(pass.view, item.transform) : DrawList::DepthPlane(0);
      list.Add(item.quads, toScreen, item.tint, item.blend, depth);
    } else if (item.screenOffset == Vec2(0)) {
      list.Add(item.quads, item.transform, item.tint, item.blend);
    } else {
      // The offset is on the screen: at the item's depth it is this far in the world, along the camera's axes.
      const float perUnit = pass.view.WorldUnitsPerScreenUnit(pass.view.DepthOf(Vec3(item.transform[3])));
      const Vec3 offset = glm::mat3(pass.view.cameraToWorld) * Vec3(item.screenOffset * perUnit, 0);
      list.Add(item.quads, glm::translate(Mat4(1), offset) * item.transform, item.tint, item.blend);
    }
  }
}

const DrawList& BuildFrame() { return Shared<Frame>().Build(); }

}  // namespace zembrel

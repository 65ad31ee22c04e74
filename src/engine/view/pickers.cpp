/*
 * Asks the registered pickers what lies under a screen point and returns the first hit that names
 * an object. Register keeps the entries sorted by stage, so a search is a plain walk through them.
 * The search over all cameras goes from the last drawn to the first and uses the search through
 * one camera for each.
 */
#include "engine/view/pickers.h"

#include "engine/core/shared.h"
#include "engine/scene/object.h"

namespace zembrel {

Subscription Pickers::Register(PickStage stage, IPicker& picker) {
  const uint64_t id = nextId++;
  const auto later = std::ranges::upper_bound(entries, stage, {}, &Entry::stage);
  entries.insert(later, {stage, &picker, id});
  // The id stands for this registration, not for the picker, so a picker registered twice loses
  // only one entry.
  return Subscription([this, id] {
    if (FindShared<Pickers>() == this) std::erase_if(entries, [id](const Entry& entry) { return entry.id == id; });
  });
}

std::optional<Pick> Pickers::PickAt(Vec2 screenPoint) {
  // A copy, because InOrder may refill its vector if a picker changes the world.
  const std::vector<Camera*> cameras(Camera::InOrder().begin(), Camera::InOrder().end());
  if (cameras.empty()) return PickAt(nullptr, screenPoint);
  for (auto camera = cameras.rbegin(); camera != cameras.rend(); ++camera) {
    if (auto pick = PickAt(*camera, screenPoint)) return pick;
  }
  return std::nullopt;
}

std::optional<Pick> Pickers::PickAt(const Camera* camera, Vec2 screenPoint, std::initializer_list<PickStage> stages) {
  const View view = ViewOf(camera);
  if (!view.ScreenArea().Contains(screenPoint)) return std::nullopt;
  // A picker may register or leave another while it looks.
  const std::vector<Entry> now = entries;
  for (const Entry& entry : now) {
    if (std::ranges::find(stages, entry.stage) == stages.end()) continue;
    // An entry that left during the walk is skipped, as its picker may be gone. One that joined is
    // first asked in the next search.
    if (std::ranges::none_of(entries, [&](const Entry& still) { return still.id == entry.id; })) continue;
    if (auto pick = entry.picker->PickAt(camera, view, screenPoint); pick && pick->object) {
      if (!pick->camera && camera) pick->camera = camera;
      return pick;
    }
  }
  return std::nullopt;
}

}  // namespace zembrel

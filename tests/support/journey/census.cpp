/*
 * Counts what is alive at one moment into a single map, with totals under plain names and scene
 * objects under their paths with a leading slash. Two such maps are then compared entry by entry,
 * and a mismatch is told by its topmost objects. Rows whose number would blur the comparison can
 * be destroyed before the count is taken.
 */
#include "support/journey/census.h"

#include "engine/assets/texture.h"
#include "engine/async/tween.h"
#include "engine/canvas/recycling_list.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world.h"
#include "platform/database.h"
#include "realtime/service/service.h"
#include "social/ui/core/list_item.h"

namespace zembrel::test {

Census Census::Take() {
  realtime::Client& client = platform::RealtimeClient();
  Census census;
  census.counts = {{"objects", World::Current().ObjectCount()},
                   {"tasks", LiveTaskCount()},
                   {"callbacks", CallbackList::LiveCount()},
                   {"tweens", ActiveTweenCount()},
                   {"listeners in the client", client.ListenerCount()},
                   {"textures", Texture::LiveCount()}};
  if (const auto* physics = FindShared<PhysicsWorld>()) census.counts["bodies"] = physics->BodyCount();
  if (const auto service = client.EmbeddedService())
    census.counts["listeners in the service"] = service->ListenerCount();
  // The callback never accepts an object, so the search goes on through the whole tree, inactive
  // objects included. Objects that share a path add to one count.
  World::Current().Root().Search(Inactive::Include, [&](const Object& object) {
    ++census.counts["/" + object.Path()];
    return false;
  });
  return census;
}

void Census::DropListRows() {
  const Object& root = World::Current().Root();
  for (const auto& list : root.GetAllInChildren<RecyclingList>(Inactive::Include)) {
    for (const Ref<Object>& row : list->Content()->Children()) row->DestroyNow();
  }
  for (const auto& row : root.GetAllInChildren<social::BaseListItem>(Inactive::Include)) {
    // The rows were gathered beforehand, so one may be gone by its turn, for instance with a row
    // that held it.
    if (row) row->GetObject().DestroyNow();
  }
}

Census Census::Without(const std::string& what) const {
  Census rest = *this;
  rest.counts.erase(what);
  return rest;
}

int Census::Count(const std::string& what) const {
  const auto found = counts.find(what);
  return found == counts.end() ? 0 : found->second;
}

testing::AssertionResult Census::Equals(const Census& expected, int slack) const {
  // A name that only `expected` has starts from 0 here, so 3 there and none here gives -3.
  std::map<std::string, int> growth = counts;
  for (const auto& [what, count] : expected.counts) growth[what] -= count;
  std::erase_if(growth, [&](const auto& entry) { return std::abs(entry.second) <= slack; });
  if (growth.empty()) return testing::AssertionSuccess();

  testing::AssertionResult failure = testing::AssertionFailure();
  for (const auto& [what, more] : growth) {
    // An object's descendants come and go with it.
    const bool followsParent = what.starts_with('/') && growth.contains(what.substr(0, what.rfind('/')));
    if (!followsParent) failure << fmt::format("\n{:+} {}", more, what);
  }
  return failure;
}

}  // namespace zembrel::test

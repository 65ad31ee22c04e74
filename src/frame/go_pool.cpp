#include <algorithm>

#include "frame/activing.h"
#include "frame/frame_const.h"
#include "frame/res_loader.h"
#include "frame/tree_search.h"
#include "services/roads/start_scene.h"

namespace zembrel::frame {

Ref<Object> GOPool::Take(const Prefab& origin, Ref<Object> newParent,
                         const std::function<void(Ref<Object>)>& beforeRefresh) {
  Ref<Object> taken;
  if (const auto set = cachePool.find(origin.origin->Name()); set != cachePool.end()) {
    std::vector<Ref<Object>>& waiting = set->second;
    std::erase_if(waiting, [](const Ref<Object>& object) { return !object; });
    if (!waiting.empty()) {
      taken = waiting.front();
      waiting.erase(waiting.begin());
    }
    if (waiting.empty()) cachePool.erase(set);
  }

  std::string_view message = FrameConst::Names::TryInitMethodName;
  if (!taken) {
    taken = ResLoader::CreateInstance(origin, std::move(newParent));
  } else {
    taken->SetActive(true);
    taken->SetParent(std::move(newParent), KeepPose::World);
    VisitAll(*taken, FrameConst::Names::ResetRefreshedMethodName);
    message = FrameConst::Names::TryRefreshMethodName;
  }
  if (beforeRefresh) beforeRefresh(taken);
  VisitAll(*taken, message);
  return taken;
}

void GOPool::Put(const Ref<Object>& instance) {
  VisitAll(*instance, "Dispose");
  instance->SetActive(false);
  instance->SetParent(cacheParent, KeepPose::World);
  // A set of objects: one put back twice waits once, so that two takes never hand it out both times.
  std::vector<Ref<Object>>& waiting = cachePool[instance->Name()];
  if (std::ranges::find(waiting, instance) == waiting.end()) waiting.push_back(instance);
}

int GOPool::Count(std::string_view name) const {
  const auto set = cachePool.find(name);
  return set == cachePool.end()
             ? 0
             : static_cast<int>(std::ranges::count_if(set->second, [](const auto& o) { return static_cast<bool>(o); }));
}

void GOPool::Clear() {
  cachePool.clear();
  if (!cacheParent) return;
  for (const Ref<Object>& child : cacheParent->Children()) {
    ResLoader::DestroyInstance(child, DestroyMode::InactiveAndNullParentThenDelete);
  }
}

void GOPool::RefreshSingleton() {
  for (const auto& [name, waiting] : std::exchange(cachePool, {})) {
    for (const Ref<Object>& object : waiting) {
      if (object) ResLoader::DestroyInstance(object, DestroyMode::InactiveAndNullParentThenDelete);
    }
  }
  if (!cacheParent) {
    cacheParent = Object::Create("CacheParent", Shared<roads::StartScene>().frameThingsParent);
    cacheParent->SetActive(false);
  }
  cacheClearTime = 0;
  if (const Ref<Activing> clock = Activing::Its()) {
    clock->AddFixedUpdateAction("clear cache", cacheParent, [] { GOPool::Its().Drain(); });
  }
}

void GOPool::Drain() {
  if (++cacheClearTime < kStepsPerDrain) return;
  cacheClearTime = 0;
  if (!cacheParent || cacheParent->ChildCount() == 0) return;
  const Ref<Object> longest = cacheParent->Child(0);
  // Out of its set first, so that no later `Take` hands out an object that is on its way out.
  for (auto set = cachePool.begin(); set != cachePool.end();) {
    std::erase(set->second, longest);
    set = set->second.empty() ? cachePool.erase(set) : std::next(set);
  }
  ResLoader::DestroyInstance(longest, DestroyMode::InactiveAndNullParentThenDelete);
}

}  // namespace zembrel::frame

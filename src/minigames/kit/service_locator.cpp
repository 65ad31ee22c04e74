/*
 * Keeps one entry per exact type, with the service's address held as `void*`, which the header's
 * templates cast back under the same type.
 */
#include "minigames/kit/service_locator.h"

#include "engine/core/log.h"
#include "engine/core/type_name.h"

namespace zembrel::minigames {

void ServiceLocator::Add(std::type_index type, Entry entry) {
  const auto [slot, added] = services.try_emplace(type);
  if (!added) LogInfo("ServiceLocator 已替换服务:{}", TypeName(type));
  slot->second = std::move(entry);
}

void* ServiceLocator::Find(std::type_index type, bool required) const {
  const auto found = services.find(type);
  // A component's raw address would outlast the component, so it is given out only while the `Ref`
  // still holds.
  if (found != services.end() && (!found->second.isComponent || found->second.component)) return found->second.typed;
  if (required) LogError("ServiceLocator 未找到服务:{}", TypeName(type));
  return nullptr;
}

std::shared_ptr<void> ServiceLocator::Owned(std::type_index type) const {
  const auto found = services.find(type);
  // Shares the owner, and points at the service as it was registered.
  if (found != services.end() && found->second.owned) return {found->second.owned, found->second.typed};
  // A component has no `owned` pointer, so a request to hold one ends here too.
  LogError("ServiceLocator 未找到服务:{}", TypeName(type));
  return nullptr;
}

// The map is already empty when the old entries are released, so a destructor that looks up a
// service finds none.
void ServiceLocator::Dispose() { std::exchange(services, {}); }

}  // namespace zembrel::minigames

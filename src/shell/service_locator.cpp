/*
 * Keeps one callable entry for each type and calls it on every lookup to get the service's untyped
 * pointer.
 */
#include "shell/service_locator.h"

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/type_name.h"

namespace zembrel::shell {

void ServiceLocator::Add(std::type_index type, Entry entry) {
  const bool isNew = serviceReferences.insert_or_assign(type, std::move(entry)).second;
  // `second` is false when the type already had an entry, which has been overwritten by then.
  if (!isNew) LogInfo("ServiceLocator 已替换服务:{}", TypeName(type));
}

void* ServiceLocator::Find(std::type_index type) const {
  const auto entry = serviceReferences.find(type);
  return entry != serviceReferences.end() ? entry->second() : nullptr;
}

void ServiceLocator::ThrowMissing(std::type_index type) {
  throw InvalidOperation("The service " + TypeName(type) + " is not available");
}

}  // namespace zembrel::shell

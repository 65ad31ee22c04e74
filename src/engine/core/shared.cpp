#include "engine/core/shared.h"

#include "engine/core/errors.h"
#include "engine/core/type_name.h"

namespace zembrel {
namespace {

SharedScope* current = nullptr;
int makingDepth = 0;

}  // namespace

SharedScope::Making::Making() { ++makingDepth; }

SharedScope::Making::~Making() { --makingDepth; }

int SharedScope::Making::Depth() { return makingDepth; }

SharedScope::SharedScope() {
  if (current) throw InvalidOperation("Only one world can run in a process at a time");
  current = this;
}

SharedScope::~SharedScope() {
  while (!instances.empty()) {
    const auto last = std::move(instances.back());
    instances.pop_back();
    byType.erase(last.first);
  }
  current = nullptr;
}

void* SharedScope::Find(std::type_index type) {
  if (!current) return nullptr;
  const auto found = current->byType.find(type);
  return found == current->byType.end() ? nullptr : found->second;
}

void* SharedScope::Add(std::type_index type, std::shared_ptr<void> instance) {
  if (!current) throw InvalidOperation(TypeName(type) + " is needed, but no world is running");
  current->instances.emplace_back(type, instance);
  return current->byType[type] = instance.get();
}

void SharedScope::ThrowMissing(std::type_index type) {
  throw InvalidOperation(TypeName(type) + " is needed, but start-up has not provided it");
}

}  // namespace zembrel

/*
 * Keeps a process-wide pointer to the one live scope, through which the static lookups and
 * registrations go. Add holds an instance in an ordered list and enters its address by type, while
 * Point enters a resolver that is called at each lookup. With no scope alive, Find gives null, but
 * Add and Point throw.
 */
#include "engine/core/shared.h"

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/type_name.h"

namespace zembrel {
namespace {

SharedScope* current = nullptr;
// A count and not a flag, since a constructor run by Shared may call Shared for another type.
int makingDepth = 0;

}  // namespace

SharedScope::Making::Making() { ++makingDepth; }

SharedScope::Making::~Making() { --makingDepth; }

int SharedScope::Making::Depth() { return makingDepth; }

SharedScope::SharedScope() {
  if (current) throw InvalidOperation("Only one world can run in a process at a time");
  current = this;
}

// What an instance's destructor finds of the others is what was made before it.
SharedScope::~SharedScope() {
  while (!instances.empty()) {
    const auto last = std::move(instances.back());
    instances.pop_back();
    // The entry goes before `last` is released, so an instance's destructor does not find itself.
    // The address is compared because the type may by now belong to another registration, such as
    // one made by Point, which must stay.
    const auto found = byType.find(last.first);
    if (found != byType.end() && found->second.instance == last.second.get()) byType.erase(found);
  }
  // Cleared last, so that the destructors run above can still look up earlier instances.
  current = nullptr;
}

void* SharedScope::Find(std::type_index type) {
  if (!current) return nullptr;
  const auto found = current->byType.find(type);
  if (found == current->byType.end()) return nullptr;
  const Entry& entry = found->second;
  return entry.resolve ? entry.resolve(entry.target.get()) : entry.instance;
}

void* SharedScope::Add(std::type_index type, std::shared_ptr<void> instance) {
  SharedScope& scope = Running(type);
  void* const added = instance.get();
  scope.instances.emplace_back(type, std::move(instance));
  scope.Set(type, {.instance = added});
  return added;
}

void SharedScope::Point(std::type_index type, std::shared_ptr<const void> target, void* (*resolve)(const void*)) {
  Running(type).Set(type, {.target = std::move(target), .resolve = resolve});
}

void SharedScope::ThrowMissing(std::type_index type) {
  throw InvalidOperation(TypeName(type) + " is needed, but start-up has not provided it");
}

SharedScope& SharedScope::Running(std::type_index type) {
  if (!current) throw InvalidOperation(TypeName(type) + " is needed, but no world is running");
  return *current;
}

void SharedScope::Set(std::type_index type, Entry entry) {
  const auto [at, isNew] = byType.insert_or_assign(type, std::move(entry));
  // Only a replacement through Add is logged; Point may enter a type again silently.
  if (!isNew && !at->second.resolve) LogInfo("The run's {} is replaced", TypeName(type));
}

}  // namespace zembrel

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "social/backend/values.h"

namespace zembrel::social {

// The entries of one multi-path update, from path to value. Null deletes, and a later entry for a path replaces an
// earlier one. Copies share their entries, so it can be handed by value to whatever fills it.
class UpdateDictionary {
 public:
  void Set(std::string path, Value value) const { entries->insert_or_assign(std::move(path), std::move(value)); }
  void Remove(std::string path) const { Set(std::move(path), nullptr); }

  bool Empty() const { return entries->empty(); }
  const realtime::Update& Entries() const { return *entries; }

 private:
  std::shared_ptr<realtime::Update> entries = std::make_shared<realtime::Update>();
};

// The value that makes the service add `amount` to the stored number. Only this is safe against other writers.
inline Value CreateServerValueIncrement(std::int64_t amount) { return Value::Increment(amount); }

}  // namespace zembrel::social

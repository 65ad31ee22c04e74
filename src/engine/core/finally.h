#pragma once

#include <utility>

#include "engine/core/errors.h"

namespace zembrel {

// Runs an action on every way out of a scope: `const Finally unlock([this] { busy = false; });`
template <class F>
class [[nodiscard]] Finally {
 public:
  explicit Finally(F action) : action(std::move(action)) {}
  ~Finally() { RunGuarded(action); }
  Finally(const Finally&) = delete;
  Finally& operator=(const Finally&) = delete;

 private:
  F action;
};

}  // namespace zembrel

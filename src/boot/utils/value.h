#pragma once

#include <utility>

namespace zembrel::boot {

// One value that several holders share and any of them may replace: keep it in a `std::shared_ptr<Value<T>>`.
template <class T>
class Value {
 public:
  Value() = default;
  explicit Value(T value) : value(std::move(value)) {}

  void Set(T t) { value = std::move(t); }
  const T& Get() const { return value; }

  T value{};
};

}  // namespace zembrel::boot

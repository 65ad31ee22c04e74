#pragma once

#include <functional>
#include <utility>

namespace zembrel::realtime {

// Keeps a handler attached. Once this is removed or destroyed the handler is never called again, not even for an
// event that was already on its way. It may be removed inside the handler, and may outlive the client.
class [[nodiscard]] Listener {
 public:
  Listener() = default;
  explicit Listener(std::function<void()> remove) : remove(std::move(remove)) {}
  Listener(Listener&& other) noexcept : remove(std::exchange(other.remove, nullptr)) {}
  Listener& operator=(Listener other) noexcept {
    std::swap(remove, other.remove);
    return *this;
  }
  ~Listener() { Remove(); }

  void Remove() {
    if (auto action = std::exchange(remove, nullptr)) action();
  }

 private:
  std::function<void()> remove;
};

}  // namespace zembrel::realtime

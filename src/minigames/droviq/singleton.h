#pragma once

#include <atomic>
#include <memory>
#include <mutex>

namespace zembrel::minigames::droviq {

// One instance of T for the whole process, made with T's parameterless constructor the first time that any thread
// asks for it, and kept until the process ends. It outlives a run, so it is only for what no run may change: the
// game's state belongs in the visit's locator, which frees it at exit, or a `SceneSingleton`.
//
//   class Catalogue : public Singleton<Catalogue> { ... };
//   Catalogue::Instance().Find("apple");
template <class T>
class Singleton {
 public:
  static T& Instance() {
    if (T* made = instance.load(std::memory_order_acquire)) return *made;
    const std::lock_guard lock(mutex);
    if (T* made = instance.load(std::memory_order_relaxed)) return *made;
    owner.reset(new T());
    instance.store(owner.get(), std::memory_order_release);
    return *owner;
  }

  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;

 protected:
  Singleton() = default;
  ~Singleton() = default;

 private:
  // A thread that finds the instance made reads it without the lock; one that does not takes the lock and looks again.
  static inline std::atomic<T*> instance{nullptr};
  static inline std::mutex mutex;
  static inline std::unique_ptr<T> owner;
};

}  // namespace zembrel::minigames::droviq

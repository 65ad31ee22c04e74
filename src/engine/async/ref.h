#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

#include "engine/async/cancellation.h"
#include "engine/async/subscription.h"
#include "engine/core/shared.h"

namespace zembrel {

// The base of objects and components: something that is destroyed at a known moment, while its memory may last longer
// (until the frame ends, and for as long as one of its own coroutines runs).
class Mortal : public std::enable_shared_from_this<Mortal> {
 public:
  virtual ~Mortal();
  Mortal(const Mortal&) = delete;
  Mortal& operator=(const Mortal&) = delete;

  bool IsDestroyed() const { return *life == nullptr; }
  // Cancelled when this is destroyed.
  CancellationToken DestroyToken() const { return destroyed.Token(); }
  // Ends the subscription when this is destroyed.
  void Keep(Subscription subscription);

  // Makes a T whose member subjects and completion sources belong to it: when it is destroyed, waits on them fail
  // with `ObjectDestroyed`.
  template <class T>
  static std::shared_ptr<T> Make() {
    const Construction construction;
    return std::make_shared<T>();
  }
  // The destroy token of whatever `Make` is constructing now, if anything.
  static CancellationToken TokenUnderConstruction();

 protected:
  Mortal();

  // In two steps, so that a whole tree is dead before any waiting task resumes.
  void MarkDestroyed() { *life = nullptr; }
  void EndWaits();

 private:
  friend class RefBase;

  struct Construction {
    Construction();
    ~Construction();

    Construction* outer;
    int sharedDepth;
    Mortal* made = nullptr;
  };

  static Construction* construction;

  std::shared_ptr<Mortal*> life;
  CancellationSource destroyed;
  Subscriptions kept;
};

class RefBase {
 public:
  explicit operator bool() const { return life && *life; }
  // Whether it has ever had a target, even one that has gone.
  bool WasSet() const { return life != nullptr; }
  // The target as the base of its class; null if there is none or it has gone.
  Mortal* AsMortal() const { return life ? *life : nullptr; }

 protected:
  RefBase() = default;
  explicit RefBase(const Mortal* target) : life(target ? target->life : nullptr) {}

  void Require() const {
    if (!*this) ThrowUnusable();
  }

 private:
  [[noreturn]] void ThrowUnusable() const;

  std::shared_ptr<Mortal*> life;
};

// The only stored pointer to an object or a component (or to an interface of one). It tests false once the target is
// destroyed, and using it then throws `ObjectDestroyed`. Using one that was never set throws `InvalidOperation`.
template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : RefBase(ToMortal(target)), target(target) {}
  Ref(T& target) : Ref(&target) {}
  template <class U>
    requires(!std::is_same_v<U, T> && std::is_convertible_v<U*, T*>)
  Ref(const Ref<U>& other) : RefBase(other), target(other.Get()) {}

  // Null if there is no target or it has gone.
  T* Get() const { return *this ? target : nullptr; }
  T* operator->() const {
    Require();
    return target;
  }
  T& operator*() const { return *operator->(); }

  // The target as a U; empty if it is none.
  template <class U>
  Ref<U> As() const {
    return dynamic_cast<U*>(AsMortal());
  }

  template <class U>
  bool operator==(const Ref<U>& other) const {
    return AsMortal() == other.AsMortal();
  }
  bool operator==(const T* other) const { return Get() == other; }

 private:
  static const Mortal* ToMortal(const T* target) { return dynamic_cast<const Mortal*>(target); }

  T* target = nullptr;
};

// Makes the component (or an interface of one) this run's T, without owning it: the run's T reads as missing once
// `instance` is destroyed. Replaces the run's earlier T.
template <class T>
void Provide(Ref<T> instance) {
  SharedScope::Point(typeid(T), std::make_shared<const Ref<T>>(std::move(instance)),
                     [](const void* held) -> void* { return static_cast<const Ref<T>*>(held)->Get(); });
}

}  // namespace zembrel

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "engine/async/task.h"

namespace zembrel {

// A stream of values. A callback takes the value or nothing; if it returns a task, that task is forgotten.
// `Observable<>` carries no value. Copies are the same stream. The operators are in observable_ops.h.
template <class T = Unit>
class Observable {
 public:
  using Observer = std::function<void(const T&)>;

  // A stream that stays silent.
  Observable() = default;
  // `attach` runs for each subscriber; what it returns is disposed when that subscriber leaves.
  explicit Observable(std::function<Subscription(Observer)> attach) : attach(std::move(attach)) {}

  template <class F>
  Subscription Subscribe(F callback) const {
    if (!attach) return {};
    return attach([callback = std::move(callback)](const T& value) mutable {
      if constexpr (std::is_invocable_v<F&, const T&>) {
        (void)callback(value);
      } else {
        (void)callback();
      }
    });
  }

  // The subscription ends when `owner` (usually `this`) is destroyed.
  template <class F>
  void Subscribe(Mortal* owner, F callback) const {
    if (!owner->IsDestroyed()) owner->Keep(Subscribe(std::move(callback)));
  }

  // The first value from now on (a property's current one). Raises `ObjectDestroyed` if the source goes first.
  Task<T> Next(CancellationToken token = {}) const { return NextOf(*this, std::move(token)); }

 private:
  static Task<T> NextOf(Observable source, CancellationToken token) {
    Task<T> next;
    Subscriptions watches;
    {
      // The source must hold the only copy, so that the wait fails when the source drops its subscribers.
      const auto first = std::make_shared<CompletionSource<T>>();
      next = first->GetTask();
      watches.Add(token.Register([weak = std::weak_ptr(first)] {
        if (const auto pending = weak.lock()) pending->SetCancelled();
      }));
      watches.Add(source.Subscribe([first](const T& value) { first->SetResult(value); }));
      source = {};
    }
    co_return co_await next;
  }

  std::function<Subscription(Observer)> attach;
};

namespace detail {

// A subject's callbacks, which are dropped with the subject or with the component that it is a member of.
class SubjectCore {
 public:
  SubjectCore();
  SubjectCore(const SubjectCore&) = delete;
  SubjectCore& operator=(const SubjectCore&) = delete;

  static Subscription Add(const std::weak_ptr<CallbackList>& list, CallbackList::Callback callback);

  const std::shared_ptr<CallbackList> callbacks;

 private:
  Subscription ownerWatch;
};

template <class T>
Subscription Attach(const std::weak_ptr<CallbackList>& list, std::function<void(const T&)> observer) {
  return SubjectCore::Add(
      list, [observer = std::move(observer)](const void* value) { observer(*static_cast<const T*>(value)); });
}

}  // namespace detail

// An event. Hand it out as an `Observable<T>` to let others listen but not raise it.
template <class T = Unit>
class Subject : public Observable<T> {
 public:
  Subject() {
    Observable<T>::operator=(Observable<T>([list = std::weak_ptr(core.callbacks)](Observable<T>::Observer observer) {
      return detail::Attach<T>(list, std::move(observer));
    }));
  }

  void Emit(const T& value) const { core.callbacks->Call(&value); }
  void Emit() const
    requires std::is_same_v<T, Unit>
  {
    Emit(Unit());
  }
  bool HasSubscribers() const { return !core.callbacks->IsEmpty(); }

 private:
  detail::SubjectCore core;
};

// A value that can be watched. A new subscriber gets the current value at once; setting an equal value raises nothing.
// If a subscriber sets another value, those after it hear only that one.
template <class T>
class Property : public Observable<T> {
 public:
  explicit Property(T initial = T()) : value(std::make_shared<T>(std::move(initial))) {
    Observable<T>::operator=(Observable<T>(
        [list = std::weak_ptr(core.callbacks), current = std::weak_ptr(value)](Observable<T>::Observer observer) {
          // An observer may keep state, so the replay must reach the same one as later values.
          const auto shared = std::make_shared<typename Observable<T>::Observer>(std::move(observer));
          Subscription subscription = detail::Attach<T>(list, [shared, current](const T& next) {
            if (const auto now = current.lock(); now && *now == next) (*shared)(next);
          });
          if (const auto now = current.lock()) RunGuarded([&] { (*shared)(T(*now)); });
          return subscription;
        }));
  }

  const T& Get() const { return *value; }
  void Set(T next) {
    if (!(next == *value)) SetAndNotify(std::move(next));
  }
  // Raises the value even if it is equal.
  void SetAndNotify(T next) {
    *value = next;
    core.callbacks->Call(&next);
  }

 private:
  std::shared_ptr<T> value;
  detail::SubjectCore core;
};

}  // namespace zembrel

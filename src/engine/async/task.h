#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/async/ref.h"
#include "engine/core/errors.h"

namespace zembrel {

// The value of an event or a task that carries none.
struct Unit {
  bool operator==(const Unit&) const = default;
};

template <class T = void>
class Task;

namespace detail {

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, Unit, T>;

struct TaskStateBase {
  // Reports an error that nobody has looked at.
  ~TaskStateBase();

  void Finish();
  void RemoveWaiter(const void* key);
  void ThrowIfFailed();

  bool done = false;
  bool observed = false;
  std::exception_ptr error;
  std::vector<std::pair<const void*, std::function<void()>>> waiters;
  Subscription ownerWatch;
};

template <class T>
struct TaskState : TaskStateBase {
  std::optional<Stored<T>> value;
};

// Every running coroutine is on one list, so that a world that ends can free those still waiting.
class PromiseBase {
 public:
  PromiseBase();
  ~PromiseBase();

  std::suspend_never initial_suspend() noexcept { return {}; }
  auto final_suspend() noexcept {
    struct Final : std::suspend_always {
      void await_suspend(std::coroutine_handle<>) noexcept { promise->Retire(); }
      PromiseBase* promise;
    };
    return Final{{}, this};
  }
  void unhandled_exception() { state->error = std::current_exception(); }

  static void DestroyAll();
  static int LiveCount();

 protected:
  std::shared_ptr<TaskStateBase> state;
  std::shared_ptr<const void> owner;
  std::coroutine_handle<> handle;

 private:
  void Retire();

  PromiseBase* previous = nullptr;
  PromiseBase* next = nullptr;
};

template <class T>
struct PromiseResult : PromiseBase {
  void return_value(T value) { static_cast<TaskState<T>&>(*state).value.emplace(std::move(value)); }
};

template <>
struct PromiseResult<void> : PromiseBase {
  void return_void() {}
};

template <class T>
struct Promise : PromiseResult<T> {
  Promise() = default;
  // A member coroutine's first argument is its object. Holding it keeps `this` from dangling.
  template <class Self, class... Rest>
    requires requires(Self& self) { self.weak_from_this(); }
  explicit Promise(Self& self, Rest&...) {
    this->owner = self.weak_from_this().lock();
  }

  Task<T> get_return_object() {
    auto made = std::make_shared<TaskState<T>>();
    this->state = made;
    this->handle = std::coroutine_handle<Promise>::from_promise(*this);
    return Task<T>(std::move(made));
  }
};

class AwaiterBase {
 public:
  explicit AwaiterBase(std::shared_ptr<TaskStateBase> state) : state(std::move(state)) {}
  AwaiterBase(const AwaiterBase&) = delete;
  ~AwaiterBase();

  bool await_ready() const { return !state || state->done; }
  void await_suspend(std::coroutine_handle<> waiter);

 protected:
  std::shared_ptr<TaskStateBase> state;
};

}  // namespace detail

// Work that starts at once, runs to its first real wait, and resumes its waiters synchronously when it ends. Copies
// share one result and may each be awaited. `Task<>()` is already complete.
//
// A coroutine takes its parameters by value and is never a capturing lambda. One that is a member of a component, or
// of any class with `enable_shared_from_this`, keeps that object's memory alive.
template <class T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::Promise<T>;
  using Value = T;

  Task() = default;
  explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state(std::move(state)) {}

  // Says that nobody waits for this task. If it fails, `ReportUnhandled` gets the error.
  void Forget() const {}

  bool IsDone() const { return !state || state->done; }
  // The error that it ended in, if any. Asking counts as handling it.
  std::exception_ptr Failure() const {
    if (!state || !state->done) return nullptr;
    state->observed = true;
    return state->error;
  }
  // The value of a task that is done; throws its error if it failed.
  T Result() const {
    if (state) state->ThrowIfFailed();
    if constexpr (!std::is_void_v<T>) {
      if (!state) throw InvalidOperation("The task has not been started");
      if constexpr (std::is_copy_constructible_v<T>) {
        return *state->value;
      } else {
        return std::move(*state->value);
      }
    }
  }
  // Calls `callback` when the task ends, however it ends; at once if it has.
  void OnDone(std::function<void()> callback) const {
    if (IsDone()) return callback();
    state->waiters.emplace_back(nullptr, std::move(callback));
  }

  auto operator co_await() const {
    struct Awaiter : detail::AwaiterBase {
      using AwaiterBase::AwaiterBase;
      T await_resume() const { return Task(std::static_pointer_cast<detail::TaskState<T>>(state)).Result(); }
    };
    return Awaiter(state);
  }

 private:
  std::shared_ptr<detail::TaskState<T>> state;
};

template <class T>
Task<T> FromResult(T value) {
  co_return value;
}

// A task that is completed by hand. Copies share it, and only the first completion counts. The task fails with
// `ObjectDestroyed` if the last copy is dropped first, or if the source is a member of a component that is destroyed.
template <class T = void>
class CompletionSource {
 public:
  CompletionSource() : owner(Mortal::TokenUnderConstruction()) {}
  // For a source that is not a direct member of its owner.
  explicit CompletionSource(const Mortal& owner) : owner(owner.DestroyToken()) {}
  CompletionSource(const CompletionSource&) = default;
  // A member keeps its owner when it is given another task.
  CompletionSource& operator=(const CompletionSource& other) {
    const auto previous = std::exchange(core, other.core);
    return *this;
  }

  Task<T> GetTask() const {
    const auto state = core->state;
    if (!state->done && owner.CanBeCancelled() && !state->ownerWatch) {
      state->ownerWatch = owner.Register([weak = std::weak_ptr(state)] { Abandon(weak.lock()); });
    }
    return Task<T>(state);
  }
  auto operator co_await() const { return GetTask().operator co_await(); }
  bool IsDone() const { return core->state->done; }

  // Each answers whether it was this call that completed the task.
  bool SetResult(detail::Stored<T> value) const {
    const auto state = core->state;
    if (state->done) return false;
    state->value.emplace(std::move(value));
    state->Finish();
    return true;
  }
  bool SetResult() const
    requires std::is_void_v<T>
  {
    return SetResult(Unit());
  }
  bool SetError(std::exception_ptr error) const { return Fail(core->state, std::move(error)); }
  bool SetCancelled() const { return SetError(std::make_exception_ptr(Cancelled())); }

  // Starts a new task. Other copies keep the old one.
  void Reset() { const auto previous = std::exchange(core, std::make_shared<Core>()); }

 private:
  using State = std::shared_ptr<detail::TaskState<T>>;

  struct Core {
    ~Core() { Abandon(state); }
    State state = std::make_shared<detail::TaskState<T>>();
  };

  static bool Fail(State state, std::exception_ptr error) {
    if (state->done) return false;
    state->error = std::move(error);
    state->Finish();
    return true;
  }
  static void Abandon(State state) {
    if (state && !state->done) Fail(state, std::make_exception_ptr(ObjectDestroyed()));
  }

  std::shared_ptr<Core> core = std::make_shared<Core>();
  CancellationToken owner;
};

// How many coroutines are running or waiting, for leak checks.
inline int LiveTaskCount() { return detail::PromiseBase::LiveCount(); }

}  // namespace zembrel

#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zembrel {

// Keeps a callback attached until it is disposed, replaced or dropped.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> detach) : detach(std::move(detach)) {}
  Subscription(Subscription&& other) noexcept : detach(std::exchange(other.detach, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept;
  ~Subscription() { Dispose(); }

  void Dispose();
  explicit operator bool() const { return detach != nullptr; }

 private:
  std::function<void()> detach;
};

// Subscriptions that end together.
class Subscriptions {
 public:
  void Add(Subscription subscription) { items.push_back(std::move(subscription)); }
  void Clear() { std::exchange(items, {}); }
  bool IsEmpty() const { return items.empty(); }

 private:
  std::vector<Subscription> items;
};

// The callbacks behind a subject or a token. They may attach and detach while one of them runs: a new one hears only
// later calls, a detached one nothing more. One that fails is reported and does not stop the others.
class CallbackList : public std::enable_shared_from_this<CallbackList> {
 public:
  using Callback = std::function<void(const void*)>;

  CallbackList() = default;
  CallbackList(const CallbackList&) = delete;
  ~CallbackList() { Close(); }

  Subscription Add(Callback callback);
  void Call(const void* value);
  // Drops every callback, and each one added later.
  void Close();
  bool IsEmpty() const { return slots.empty(); }

  // How many callbacks are attached in the whole process, for leak checks.
  static int LiveCount();

 private:
  struct Slot;

  std::vector<std::shared_ptr<Slot>> slots;
  bool closed = false;
};

}  // namespace zembrel

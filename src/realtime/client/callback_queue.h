#pragma once

#include <deque>
#include <functional>

#include "realtime/model/error.h"

namespace zembrel::realtime {

// The game's callbacks wait here for Client::Poll, so none ever runs in the middle of the client's own work.
class CallbackQueue {
 public:
  bool IsEmpty() const { return waiting.empty(); }
  void Post(std::function<void()> callback) { waiting.push_back(std::move(callback)); }

  template <class T>
  void Post(Callback<T> done, std::type_identity_t<Result<T>> outcome) {
    // Each runs once, so the outcome is handed on rather than copied: a downloaded file is megabytes.
    if (done) Post([done = std::move(done), outcome = std::move(outcome)]() mutable { done(std::move(outcome)); });
  }

  // Also runs what the callbacks post, so a chain of cached reads takes one frame. A chain without end cannot hang it.
  void Run() {
    constexpr int kMaxCallbacks = 10'000;
    for (int count = 0; count < kMaxCallbacks && !waiting.empty(); ++count) {
      const auto callback = std::move(waiting.front());
      waiting.pop_front();
      callback();
    }
  }

 private:
  std::deque<std::function<void()>> waiting;
};

}  // namespace zembrel::realtime

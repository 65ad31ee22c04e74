#pragma once

#include <functional>
#include <memory>

#include "engine/async/subscription.h"

namespace zembrel {

// Tells a piece of work to give up. The default token is never cancelled.
class CancellationToken {
 public:
  CancellationToken() = default;

  bool CanBeCancelled() const { return state != nullptr; }
  bool IsCancelled() const { return state && state->cancelled; }
  void ThrowIfCancelled() const;
  // Runs `callback` on cancellation; at once if that has happened.
  Subscription Register(std::function<void()> callback) const;

 private:
  friend class CancellationSource;

  struct State {
    bool cancelled = false;
    std::shared_ptr<CallbackList> callbacks;
    Subscriptions links;
  };

  std::shared_ptr<State> state;
};

// Copies share one token. Dropping a source does not cancel it.
class CancellationSource {
 public:
  CancellationSource();
  // A source that is also cancelled with either token.
  static CancellationSource Linked(const CancellationToken& first, const CancellationToken& second = {});

  CancellationToken Token() const { return token; }
  bool IsCancelled() const { return token.IsCancelled(); }
  void Cancel() const;
  // Cancels the work under way and gives the token for the next.
  CancellationToken Restart();

 private:
  static void Cancel(std::shared_ptr<CancellationToken::State> state);

  CancellationToken token;
};

}  // namespace zembrel

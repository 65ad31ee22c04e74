/*
 * Carries a cancel from a source to the callbacks registered on its token. Both share one state,
 * whose flag is set once and never cleared, so Restart swaps in a new state.
 */
#include "engine/async/cancellation.h"

#include "engine/core/errors.h"

namespace zembrel {

void CancellationToken::ThrowIfCancelled() const {
  if (IsCancelled()) throw Cancelled();
}

Subscription CancellationToken::Register(std::function<void()> callback) const {
  if (!state) return {};
  if (state->cancelled) {
    callback();
    return {};
  }
  if (!state->callbacks) state->callbacks = std::make_shared<CallbackList>();
  // The subscription holds the state, so that a linked token still fires after its source has been dropped.
  auto attached = std::make_shared<Subscription>(state->callbacks->Add([callback](const void*) { callback(); }));
  return Subscription([attached, state = state] { attached->Dispose(); });
}

CancellationSource::CancellationSource() { token.state = std::make_shared<CancellationToken::State>(); }

CancellationSource CancellationSource::Linked(const CancellationToken& first, const CancellationToken& second) {
  CancellationSource source;
  // Weak, because the new state holds these subscriptions and they hold the parents' states: a
  // strong pointer would close a cycle.
  const auto cancel = [weak = std::weak_ptr(source.token.state)] { Cancel(weak.lock()); };
  source.token.state->links.Add(first.Register(cancel));
  source.token.state->links.Add(second.Register(cancel));
  return source;
}

void CancellationSource::Cancel() const { Cancel(token.state); }

CancellationToken CancellationSource::Restart() {
  const CancellationSource next;
  // The new state is in place before the old callbacks run, so one that asks this source for a
  // token gets the new one.
  std::exchange(*this, next).Cancel();
  return next.Token();
}

void CancellationSource::Cancel(std::shared_ptr<CancellationToken::State> state) {
  // The flag goes up before any callback runs, so a second cancel, even from inside one, does
  // nothing.
  if (!state || std::exchange(state->cancelled, true)) return;
  if (const auto callbacks = std::exchange(state->callbacks, nullptr)) callbacks->Call(nullptr);
}

}  // namespace zembrel

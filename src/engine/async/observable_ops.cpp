/*
 * Runs timers as forgotten coroutines, each of which lasts until it finishes or its subscription
 * is disposed.
 */
#include "engine/async/observable_ops.h"

namespace zembrel {
namespace {

Task<> RunTimer(float seconds, bool repeat, std::function<void()> action, CancellationToken token) {
  do {
    co_await Delay(seconds, token);
    // Guarded, so that a failing action does not end a repeating timer.
    RunGuarded(action);
  } while (repeat);
}

}  // namespace

Subscription detail::StartTimer(float seconds, bool repeat, std::function<void()> action) {
  const CancellationSource stop;
  RunTimer(seconds, repeat, std::move(action), stop.Token()).Forget();
  // The captured copy shares its state with the token that the coroutine waits on.
  return Subscription([stop] { stop.Cancel(); });
}

Observable<> Interval(float seconds) {
  return Observable<>([seconds](Observable<>::Observer observer) {
    return detail::StartTimer(seconds, true, [observer] { observer(Unit()); });
  });
}

}  // namespace zembrel

#pragma once

#include <memory>
#include <optional>

#include "engine/async/observable.h"
#include "engine/async/wait.h"

namespace zembrel {

// `test` is copied for each subscriber, so it may keep state.
template <class T, class F>
Observable<T> Where(Observable<T> source, F test) {
  return Observable<T>([source, test](Observable<T>::Observer observer) {
    return source.Subscribe([ownTest = F(test), observer](const T& value) mutable {
      if (ownTest(value)) observer(value);
    });
  });
}

template <class T, class F, class R = std::decay_t<std::invoke_result_t<F, const T&>>>
Observable<R> Select(Observable<T> source, F convert) {
  return Observable<R>([source, convert](Observable<R>::Observer observer) {
    return source.Subscribe([convert, observer](const T& value) { observer(convert(value)); });
  });
}

template <class T>
Observable<T> Skip(Observable<T> source, int count) {
  return Where(source, [count](const T&) mutable { return count == 0 || count-- == 0; });
}

template <class T>
Observable<T> Take(Observable<T> source, int count) {
  return Where(source, [count](const T&) mutable { return count > 0 && count-- > 0; });
}

template <class T>
Observable<T> DistinctUntilChanged(Observable<T> source) {
  return Where(source,
               [last = std::optional<T>()](const T& value) mutable { return !(std::exchange(last, value) == value); });
}

// Lets a value through, then drops those of the next `seconds`.
template <class T>
Observable<T> ThrottleFirst(Observable<T> source, float seconds) {
  return Where(source, [seconds, openAt = 0.0](const T&) mutable {
    if (Time::UnscaledSeconds() < openAt) return false;
    openAt = Time::UnscaledSeconds() + seconds;
    return true;
  });
}

namespace detail {

// Calls `action` after `seconds`, and again at that interval if `repeat`, until the subscription ends.
Subscription StartTimer(float seconds, bool repeat, std::function<void()> action);

}  // namespace detail

// Gives the latest value once the source has been quiet for `seconds`.
template <class T>
Observable<T> Debounce(Observable<T> source, float seconds) {
  return Observable<T>([source, seconds](Observable<T>::Observer observer) {
    return source.Subscribe([seconds, observer, timer = std::make_shared<Subscription>()](const T& value) {
      *timer = detail::StartTimer(seconds, false, [observer, value] { observer(value); });
    });
  });
}

template <class T>
Observable<T> Merge(Observable<T> first, Observable<T> second) {
  return Observable<T>([first, second](Observable<T>::Observer observer) {
    const auto both = std::make_shared<Subscriptions>();
    both->Add(first.Subscribe(observer));
    both->Add(second.Subscribe(observer));
    return Subscription([both] { both->Clear(); });
  });
}

// Fires every `seconds` of game time, the first time one interval after subscribing.
Observable<> Interval(float seconds);

}  // namespace zembrel

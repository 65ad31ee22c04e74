#pragma once

#include <memory>

#include "social/ui/core/container.h"

namespace zembrel::social {

// For a view that outlasts a change of account, as the pages of the home screen do: the stream that `observe` makes for
// whoever is signed in, made again after each reload.
//
//   FollowAccount([] { return OnStrValueChangedAsObservable(User::ClanId()); }).Subscribe(this, ...);
template <class F>
auto FollowAccount(F observe) {
  using Stream = std::invoke_result_t<F>;
  return Stream([observe](typename Stream::Observer observer) {
    const auto current = std::make_shared<Subscription>(observe().Subscribe(observer));
    return Container::Instance()->OnRequireReload().Subscribe(
        [observe, observer, current] { *current = observe().Subscribe(observer); });
  });
}

}  // namespace zembrel::social

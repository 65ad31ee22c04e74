/*
 * Ties a subject's callback list to the component under construction, so that the list closes when
 * that component is destroyed.
 */
#include "engine/async/observable.h"

namespace zembrel::detail {

SubjectCore::SubjectCore()
    : callbacks(std::make_shared<CallbackList>()),
      ownerWatch(Mortal::TokenUnderConstruction().Register([weak = std::weak_ptr(callbacks)] {
        if (const auto list = weak.lock()) list->Close();
      })) {}

Subscription SubjectCore::Add(const std::weak_ptr<CallbackList>& list, CallbackList::Callback callback) {
  const auto callbacks = list.lock();
  // If the list has gone, the subscriber gets an empty subscription.
  return callbacks ? callbacks->Add(std::move(callback)) : Subscription();
}

}  // namespace zembrel::detail

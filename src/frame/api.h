#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "frame/life_cycle.h"

namespace zembrel::frame {

namespace detail {
// The kinds of bound value that can hold a null: functions and pointers. A false or a 0 is a value like any other.
template <class T>
struct IsNullableBinding : std::false_type {};
template <class R, class... Args>
struct IsNullableBinding<std::function<R(Args...)>> : std::true_type {};
template <class T>
struct IsNullableBinding<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsNullableBinding<Ref<T>> : std::true_type {};
}  // namespace detail

// Names bound to values of any type on one object, and callbacks that wait for a name to be bound. Components that
// know only the object exchange actions and values through it: a UI group publishes its "Uis..." methods here, and a
// behaviour-bound host finds its set-up callbacks under "apiInitAttr". Typed reads match the stored type exactly.
class API : public MyCachedMono {
 public:
  using Action = std::function<void()>;

  // The object's component, added when it has none.
  static API& GetAPIFrom(Object& target);

  // Binds the name, then calls the callbacks waiting for it, the last to join first, and drops them.
  static void Set(Object& target, std::string_view apiName, std::any val);
  // An empty action binds a null.
  static void Set(Object& target, std::string_view apiName, Action action) {
    Set(target, apiName, action ? std::any(std::move(action)) : std::any());
  }
  template <class T>
  static void SetProvider(Object& target, std::string_view apiName, std::function<T()> func) {
    Set(target, apiName, std::any(std::move(func)));
  }
  // Combines `t` with a callback of the same type already bound, which runs first.
  template <class... Args>
  static void AppendDelegate(Object& target, std::string_view apiName, std::function<void(Args...)> t) {
    using D = std::function<void(Args...)>;
    D bound = Get<D>(target, apiName);
    if (bound) {
      Set(target, apiName, std::any(D([bound, t](Args... args) {
            bound(args...);
            t(args...);
          })));
    } else {
      Set(target, apiName, std::any(std::move(t)));
    }
  }

  // The bound value, even an empty one; `defaultVal` when the name is not bound.
  static std::any Get(Object& target, std::string_view apiName, std::any defaultVal = {});
  // The bound value when it is a T; `defaultVal` otherwise. A null (an empty function or pointer) is no T.
  template <class T>
  static T Get(Object& target, std::string_view apiName, T defaultVal = {}) {
    const std::any* bound = GetAPIFrom(target).Find(apiName);
    const T* typed = bound ? std::any_cast<T>(bound) : nullptr;
    if constexpr (detail::IsNullableBinding<T>::value) {
      if (typed && !*typed) return defaultVal;
    }
    return typed ? *typed : defaultVal;
  }
  static Action GetAction(Object& target, std::string_view apiName, Action defaultVal = {}) {
    return Get<Action>(target, apiName, std::move(defaultVal));
  }
  template <class R>
  static std::function<R()> GetProvider(Object& target, std::string_view apiName, std::function<R()> defaultVal = {}) {
    return Get<std::function<R()>>(target, apiName, std::move(defaultVal));
  }
  // At once when the name is bound to a T, else at the next `Set` of the name, once. The callback gets a value of its
  // own, which stays as it was while the callback binds names on the object, its own among them.
  template <class T>
  static void GetAsync(Object& target, std::string_view apiName, std::function<void(const T&)> refresh) {
    API& api = GetAPIFrom(target);
    if (const std::any* bound = api.Find(apiName); bound && std::any_cast<T>(bound)) {
      const T value = *std::any_cast<T>(bound);
      return refresh(value);
    }
    api.Wait(apiName, [refresh](const std::any& value) {
      if (const T* typed = std::any_cast<T>(&value)) refresh(*typed);
    });
  }
  // At once, with a provider of the bound T or of `defaultVal`; in the second case also at the next `Set`, which hands
  // over the bound value itself and so reaches only a provider.
  template <class T>
  static void GetProviderAsync(Object& target, std::string_view apiName, T defaultVal,
                               std::function<void(const std::function<T()>&)> refresh) {
    API& api = GetAPIFrom(target);
    if (const std::any* bound = api.Find(apiName); bound && std::any_cast<T>(bound)) {
      const T value = *std::any_cast<T>(bound);
      return refresh([value] { return value; });
    }
    refresh([defaultVal] { return defaultVal; });
    api.Wait(apiName, [refresh](const std::any& value) {
      if (const auto* provider = std::any_cast<std::function<T()>>(&value)) refresh(*provider);
    });
  }
  // Runs the bound action without arguments; anything else is skipped.
  static void Call(Object& target, std::string_view apiName);
  // Every bound action without arguments whose name begins with `prefix`, in the order they were bound.
  static void CallAll(Object& target, std::string_view prefix);
  // The callbacks waiting for the name stay.
  static void Remove(Object& target, std::string_view apiName);

 protected:
  void Refresh() override {}
  void Dispose() override;

 private:
  const std::any* Find(std::string_view apiName) const;
  void Wait(std::string_view apiName, std::function<void(const std::any&)> callback);

  std::vector<std::pair<std::string, std::any>> binding;
  std::vector<std::pair<std::string, std::vector<std::function<void(const std::any&)>>>> subs;
};

}  // namespace zembrel::frame

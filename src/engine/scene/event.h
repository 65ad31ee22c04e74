#pragma once

#include <string>
#include <vector>

#include "engine/async/observable.h"
#include "engine/scene/component.h"

namespace zembrel {

// The calls that a template has bound to an event: `onClick="Path:Method Other/Path:Method"`. Without a path, the
// method is looked for on the event's own object, then on its ancestors.
class BoundCalls {
 public:
  void Load(const FieldSource& source);
  void CopyFrom(const BoundCalls& other, const Remap& remap);
  void Run() const;

 private:
  struct Call {
    Ref<Component> target;
    std::string method;
  };

  std::vector<Call> calls;
};

// A subject that is also a field: templates can bind methods to it, and copies keep those (but no subscribers).
template <class T = Unit>
class Event : public Subject<T> {
 public:
  void Emit(const T& value = T()) const {
    bound.Run();
    Subject<T>::Emit(value);
  }

 private:
  friend struct FieldTraits<Event>;

  BoundCalls bound;
};

template <class T>
struct FieldTraits<Event<T>> {
  static void Load(Event<T>& event, const FieldSource& source) { event.bound.Load(source); }
  static void Copy(const Event<T>& from, Event<T>& to, const Remap& remap) { to.bound.CopyFrom(from.bound, remap); }
};

}  // namespace zembrel

#pragma once

#include <typeinfo>

#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/core/type_name.h"
#include "engine/scene/world.h"

namespace zembrel::minigames {

// A component of which a scene has one, living as long as its object (a game's is gone when its visit ends): the first
// one made becomes the instance, and a later one destroys its own object. A new `World` starts without one.
template <class T>
class SceneSingleton : public Component {
 public:
  // The instance: the registered one, else the first active T in the scene, else a new object that holds one. Once
  // `ClearInstance` has run, nothing is found or made until a new T is created, so code that runs while a game is torn
  // down gets null rather than a fresh, empty instance.
  static T* Instance() {
    Slot& slot = Shared<Slot>();
    if (slot.instance) return slot.instance.Get();
    if (slot.cleared) return nullptr;
    if (const Ref<T> found = World::Current().FindComponent<T>()) {
      slot.instance = found;
      return found.Get();
    }
    slot.instance = Object::Create(TypeName(typeid(T)))->template Add<T>();
    return slot.instance.Get();
  }
  // The registered instance, never made.
  static T* Existing() {
    const Slot* slot = FindShared<Slot>();
    return slot ? slot->instance.Get() : nullptr;
  }
  // Forgets the instance and destroys its object.
  static void ClearInstance() {
    Slot* slot = FindShared<Slot>();
    if (!slot) return;
    slot->cleared = true;
    if (const Ref<T> instance = std::exchange(slot->instance, {})) {
      instance->GetObject().Destroy();
      LogInfo("{} instance cleared", TypeName(typeid(T)));
    }
  }

 protected:
  void OnCreate() override {
    Slot& slot = Shared<Slot>();
    if (slot.instance && slot.instance.Get() != this) {
      LogWarning("已存在，销毁：{}", slot.instance->GetObject().Path());
      GetObject().Destroy();
      return;
    }
    slot.instance = static_cast<T*>(this);
    slot.cleared = false;
  }
  void OnDestroy() override {
    if (Slot* slot = FindShared<Slot>(); slot && slot->instance.Get() == this) slot->instance = {};
  }

 private:
  struct Slot {
    Ref<T> instance;
    bool cleared = false;
  };
};

}  // namespace zembrel::minigames

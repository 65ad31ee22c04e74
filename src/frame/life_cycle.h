#pragma once

#include <string>

#include "engine/core/shared.h"
#include "engine/scene/component.h"
#include "engine/scene/world.h"

// The one life cycle of every frame object: initialised once, refreshed on demand, re-armed so that the next use
// refreshes it again, and disposed. A restart of the frame re-arms its services rather than rebuilding them.
//
// Components take part in the calls by name that the frame sends down a tree ("TryInit", "TryRefresh",
// "RefreshOnNextUse", "Dispose", "SetSingletonInstance"). A component class that declares its own `Describe` starts
// it with `f.Base<...>()` so that it keeps them.
namespace zembrel::frame {

// A plain object. `Init` runs once, at the first `TryInit`, after the object has taken its id ("mc1", "mc2", ...).
class MyClass {
 public:
  virtual ~MyClass() = default;

  virtual void TryInit();

  bool IsInited() const { return inited; }
  const std::string& ThisId() const { return thisId; }

 protected:
  virtual void Init() = 0;

  bool inited = false;
  std::string thisId;
};

// A plain object that is refreshed once after it is initialised, and again after each `RefreshOnNextUse`.
class MyCachedClass : public MyClass {
 public:
  void TryInit() override;
  void TryRefresh();
  // Initialises and refreshes it first if that has not happened. It still counts as initialised and refreshed after.
  void TryDispose();
  void RefreshOnNextUse() { refreshed = false; }

  bool IsRefreshed() const { return refreshed; }

 protected:
  virtual void Refresh() = 0;
  virtual void Dispose() {}

  bool refreshed = false;
};

// A component. It initialises on its first frame, or earlier when the frame sends it "TryInit"; its id is "mm" and a
// number.
class MyMono : public Component {
 public:
  static void Describe(Fields<MyMono>& f);

  virtual void TryInit();

  bool IsInited() const { return inited; }
  const std::string& ThisId() const { return thisId; }
  // Passed to the component's own routines and delayed calls, so that `Dispose` can stop them all.
  CancellationToken RoutineToken() const { return routines.Token(); }

 protected:
  virtual void Init() {}
  void OnFirstFrame() override { TryInit(); }

  bool inited = false;
  std::string thisId;

 private:
  friend class MyCachedMono;

  CancellationSource routines;
};

// A component that is refreshed once after it is initialised, and again after each `RefreshOnNextUse`. By default
// `Dispose` stops its routines and delayed calls.
class MyCachedMono : public MyMono {
 public:
  static void Describe(Fields<MyCachedMono>& f);

  void TryInit() override;
  void TryRefresh();
  void TryDispose();
  void RefreshOnNextUse() { refreshed = false; }

  bool IsRefreshed() const { return refreshed; }

 protected:
  virtual void Refresh() = 0;
  virtual void Dispose();

  bool refreshed = false;
};

// A service that lives for the whole run: the run's `Shared<T>()`, made on first use, with the frame's life cycle.
// `Init` runs once; `RefreshSingleton` at the first use and at the first use after each `RefreshOnNextUse`. The
// instance is stored before it initialises, so `Its` from inside its own `Init` answers the instance under
// construction.
template <class T>
class Singleton : public MyClass {
 public:
  static T& Its() {
    if (T* existing = FindShared<T>()) {
      existing->TryRefresh();
      return *existing;
    }
    T& made = Shared<T>();
    made.TryInit();
    return made;
  }
  // Re-arms the instance, if there is one; creates nothing.
  static void RefreshOnNextUse() {
    if (T* existing = FindShared<T>()) existing->Singleton::refreshed = false;
  }
  // Whether the service exists in this run, without making it.
  static bool Exists() { return FindShared<T>() != nullptr; }

  void TryInit() override {
    if (inited) return;
    inited = true;
    Init();
    TryRefresh();
  }
  // The hook's flag is set first, so a hook that fails is not tried again until the next re-arm.
  virtual void TryRefresh() {
    if (refreshed) return;
    refreshed = true;
    RefreshSingleton();
  }

  bool IsRefreshed() const { return refreshed; }

 protected:
  virtual void RefreshSingleton() = 0;

 private:
  bool refreshed = false;
};

// A service that lives as a component in the scene: the run's T for as long as it lives. It registers itself when it
// is created, and whenever the frame sends "SetSingletonInstance" down its tree, so it is known before the scene's
// objects initialise.
template <class T>
class BehaviourSingleton : public MyMono {
 public:
  static void Describe(Fields<BehaviourSingleton>& f) {
    f.template Base<MyMono>().Method("SetSingletonInstance", &BehaviourSingleton::SetSingletonInstance);
  }

  // The registered component; when it is missing or destroyed, the first active one in the scene, which then
  // initialises. Empty when there is none.
  static Ref<T> Its() {
    if (T* registered = FindShared<T>()) return registered;
    const Ref<T> found = World::Current().FindComponent<T>();
    if (found) {
      SetIts(found);
      found->TryInit();
    }
    return found;
  }
  static void SetIts(Ref<T> value) { Provide(std::move(value)); }

  void SetSingletonInstance() { SetIts(Ref<T>(static_cast<T*>(this))); }

  void TryInit() override {
    if (inited) return;
    inited = true;
    SetSingletonInstance();
    Init();
  }

 protected:
  void OnCreate() override { SetSingletonInstance(); }
};

}  // namespace zembrel::frame

#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "frame/api.h"
#include "frame/attr_host.h"
#include "frame/frame_const.h"

// An attribute host as the data of a scene object, shared by the behaviours on it. Whoever prepares the object
// registers set-up callbacks for the host under "apiInitAttr" on the object's bindings; the host runs them when it
// initialises. The name is shared by all host types on an object: a callback for another host type replaces them.
namespace zembrel::frame {

inline constexpr std::string_view kApiInitAttr = FrameConst::ApiNames::Attr::apiInitAttr;

template <class T>
class AttrMono;

template <class T>
class AttrForMono : public HostType<T> {
 public:
  Ref<Component> mono;

  // Runs the set-up callbacks registered on the holder's object with this host.
  void LoadFromAPI() {
    if (!mono) return;
    const auto setUp = API::Get<std::function<void(T&)>>(mono->GetObject(), kApiInitAttr);
    if (setUp) setUp(static_cast<T&>(*this));
  }
  // Adds a C to the holder's object unless it has one, first unloading and destroying the cached behaviours of this
  // host type there, the last first.
  template <class C>
  void AddCompSafely(bool uninstallExistedBhvs = true);
};

// Holds the host of its object.
template <class T>
class AttrMono : public MyCachedMono {
 public:
  std::shared_ptr<T> attr = std::make_shared<T>();

  // The object's host, initialised, with the holder added when missing. A given callback is registered first.
  static std::shared_ptr<T> UseInited(Object& target, std::function<void(T&)> apiInitAttr = {}) {
    if (apiInitAttr) RegInitAttrApi(target, std::move(apiInitAttr));
    const Ref<AttrMono> holder = Holder(target);
    holder->TryInit();
    holder->TryRefresh();
    return holder->attr;
  }
  // The host, without running any initialisation.
  static std::shared_ptr<T> Pure(Object& target) { return Holder(target)->attr; }
  static void RegInitAttrApi(Object& target, std::function<void(T&)> attrSetting) {
    API::AppendDelegate<T&>(target, kApiInitAttr, std::move(attrSetting));
  }

 protected:
  void Init() override {
    attr->mono = Ref<Component>(this);
    attr->TryInit();
  }
  void Refresh() override {
    attr->RefreshOnNextUse();
    attr->TryRefresh();
  }
  void Dispose() override {
    attr->TryDispose();
    MyCachedMono::Dispose();
  }

 private:
  static Ref<AttrMono> Holder(Object& target) {
    Ref<AttrMono> holder = target.Get<AttrMono>();
    return holder ? holder : target.Add<AttrMono>();
  }
};

namespace detail {

template <class Self>
struct RegisteredHolder {
  Ref<Self> instance;
};

}  // namespace detail

// A holder of which the scene has one, reached through its class: the first one found when none has registered.
template <class Self, class T>
class AttrMonoSingleton : public AttrMono<T> {
 public:
  // Empty when the scene has none.
  static Ref<Self> Its() {
    Ref<Self>& registered = Shared<detail::RegisteredHolder<Self>>().instance;
    if (!registered) {
      registered = World::Current().FindComponent<Self>();
      if (registered) registered->TryInit();
    } else {
      registered->TryRefresh();
    }
    return registered;
  }

 protected:
  void Init() override {
    Shared<detail::RegisteredHolder<Self>>().instance = Ref<Self>(static_cast<Self*>(this));
    AttrMono<T>::Init();
  }
};

// A behaviour that reaches its object's host and installs components.
template <class T>
class BhvNotCached : public MyCachedMono {
 public:
  template <class C>
  Ref<C> InstallComp(Ref<Object> target = {}) {
    const Ref<C> added = (target ? *target : GetObject()).template Add<C>();
    Installed(added);
    return added;
  }

 protected:
  virtual void Install() = 0;
  virtual void Installed(Ref<Component>) {}

  void Init() override {
    attr = AttrMono<T>::UseInited(GetObject());
    _trans = Ref<Object>(&GetObject());
    Install();
  }
  void Refresh() override {}

  std::shared_ptr<T> attr;
  Ref<Object> _trans;
};

// A behaviour that resets at every refresh until it is unloaded, once and for good, taking the components it
// installed with it.
template <class T>
class BhvCached : public BhvNotCached<T> {
 public:
  void Unload() {
    if (unistalled) return;
    unistalled = true;
    Uninstall();
    for (auto installed = installedComps.rbegin(); installed != installedComps.rend(); ++installed) {
      if (*installed) (*installed)->Destroy();
    }
    installedComps.clear();
  }
  bool IsUnloaded() const { return unistalled; }

 protected:
  virtual void Reset() = 0;
  virtual void Uninstall() = 0;

  void Installed(Ref<Component> component) override { installedComps.push_back(std::move(component)); }
  void Refresh() override {
    this->attr = AttrMono<T>::UseInited(this->GetObject());
    if (!unistalled) Reset();
  }

 private:
  bool unistalled = false;
  std::vector<Ref<Component>> installedComps;
};

template <class T>
template <class C>
void AttrForMono<T>::AddCompSafely(bool uninstallExistedBhvs) {
  if (!mono) return;
  Object& object = mono->GetObject();
  if (object.Get<C>()) return;
  if (uninstallExistedBhvs) {
    const std::vector<Ref<BhvCached<T>>> behaviours = object.GetAll<BhvCached<T>>();
    for (auto behaviour = behaviours.rbegin(); behaviour != behaviours.rend(); ++behaviour) {
      (*behaviour)->Unload();
      (*behaviour)->Destroy();
    }
  }
  object.Add<C>();
}

// The toolkit's worked example: a host whose values come from its object's set-up callbacks.
class AttrTest : public AttrForMono<AttrTest> {
 public:
  std::shared_ptr<Elm<float>> weight;
  std::shared_ptr<Elm<float>> price;
  std::shared_ptr<Elm<Ref<Object>>> producer;

 protected:
  void DescribeElements(ElementFields& f) override {
    f.Add(ELEMENT(weight)).Add(ELEMENT(price)).Add(ELEMENT(producer));
  }
  void SetMetadata() override {}
  void InitAttr() override { LoadFromAPI(); }
  void AfterAttrInited() override {}
};

class AttrMonoTest : public AttrMono<AttrTest> {
 public:
  void ShowExampleDetail() const { attr->ShowElements(); }
};

}  // namespace zembrel::frame

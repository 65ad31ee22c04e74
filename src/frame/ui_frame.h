#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/async/task.h"
#include "frame/life_cycle.h"
#include "frame/res_loader.h"

namespace zembrel {
class Image;
}

namespace zembrel::frame {

class UiSelect;

// The frame's screens. A UI group is one screen of the older build; in self-only mode the frame keeps its own stack of
// them, made from templates of type "UiGroup", and otherwise it hands pushes and pops to the current build's panel
// stack. UI objects it makes or finds are cached by parent and name.
class UiFrame : public Singleton<UiFrame> {
 public:
  using SetUi = std::function<void(Ref<Object>)>;
  using Progress = std::function<void(float progress, Ref<Object> made)>;

  // Shows the group on top; with `disableCurrUi` the one below is hidden.
  static void Push(const std::string& uiGroupName, bool disableCurrUi = true);
  static void PushAsync(const std::string& uiGroupName, bool disableCurrUi, SetUi setUI);
  // Closes the top `n` groups (at least one) and shows the new top, which refreshes if it was hidden.
  static void Pop(int n = 1);

  Ref<Object> GetUiGroupByName(const std::string& uiGroupName, Ref<Object> parent = {}, SetUi beforeInit = {},
                               bool createIfNone = true);
  // Cached, or searched for breadth first below the parent (the UI parent when none is given).
  Ref<Object> GetUiByName(const std::string& uiName, Ref<Object> parent = {});
  Ref<Object> GetUiSelectByName(const std::string& uiSelectName, Ref<Object> parent = {}) {
    return GetUiByName(uiSelectName, parent);
  }
  // With `async`, the template loads on the fixed-step loop: the call answers none, and the handler hears the
  // instance once it is made, before it is set up and initialised. A template that is not there makes nothing.
  Ref<Object> CreateUiGroupIfNone(const std::string& uiGroupName, Ref<Object> parent = {}, SetUi beforeInit = {},
                                  Progress handler = {}, bool async = false);
  Ref<Object> CreateUiThingIfNone(const std::string& uiThingName, Ref<Object> parent = {}, SetUi beforeInit = {},
                                  Progress handler = {}, bool async = false);
  // Always a new instance.
  Ref<Object> CreateUiThing(const std::string& uiThingName, Ref<Object> parent = {}, SetUi beforeInit = {},
                            Progress handler = {}, bool async = false);
  Ref<Object> CreateUiIfNoneFromPrefab(const Prefab& uiPrefab, Ref<Object> parent = {}, SetUi beforeInit = {});

  static void EnableOperate();
  static void DisableOperate();
  static void TurnOffOnlyOneMode();
  static void BlockUiGroupRefresh();
  static void AllowUiGroupRefresh();

  // Shows the selector and ends once one of its options has been clicked.
  Task<> WaitingForSelect(std::string uiSelectName, Ref<Object> parent = {});

  // The groups shown in self-only mode, the top last.
  static const std::vector<Ref<Object>>& UiStack();

  bool parentIsCanvas = false;
  Ref<Object> canvas;
  Ref<Image> uiBaseBg;
  Ref<Object> UIParent;
  bool hasSelected = false;

 protected:
  void Init() override {}
  void RefreshSingleton() override;

 private:
  Ref<Object> CreateUiIfNone(std::string_view uiType, const std::string& uiName, Ref<Object> parent, SetUi beforeInit,
                             Progress handler, bool mustCreate, bool async);
  Ref<Object> MakeFrom(const Prefab& prefab, const Ref<Object>& under, const std::string& uiName,
                       const SetUi& beforeInit, const Progress& handler);
  void Bring(const Ref<Object>& instance, const std::string& key, const SetUi& beforeInit);
  std::string KeyOf(const Ref<Object>& parent, const std::string& name) const;
  void Forget(const Ref<Object>& dying);

  std::map<std::string, Ref<Object>, std::less<>> uiCache;
};

// One screen. When it initialises it publishes its methods whose names start with "Uis" on its object and binds them
// to the selectors below it by name: `UisLang_Click` becomes the click of the selector "UisLang". Each time it is
// enabled it turns its active selectors on with a refresh, then runs `Refresh`.
class UiGroup : public MyMono {
 public:
  static void Describe(Fields<UiGroup>& f);
  // While set, no group refreshes when enabled.
  static bool& BlockRefresh();

  void TryInit() override;
  // Unless it has refreshed since it was last enabled; always with `must`.
  void TryRefresh(bool must = false);
  void TurnOn();
  void TurnOff();
  void RegAnims(std::function<void()> animON, std::function<void()> animOFF);

  bool IsRefreshed() const { return refreshed; }
  const std::vector<Ref<UiSelect>>& UiSelects() const { return uiSelects; }

 protected:
  void Init() override;
  virtual void Refresh() = 0;
  virtual void RegUiSelectsMethods();

  void OnEnable() override { EnableRoutine(); }
  void OnDisable() override { refreshed = false; }

  std::function<void()> animOn;
  std::function<void()> animOff;

 private:
  void EnableRoutine();

  std::vector<Ref<UiSelect>> uiSelects;
  bool refreshed = false;
};

namespace detail {

template <class T>
struct RegisteredGroup {
  Ref<T> instance;
};

}  // namespace detail

// A group of which one instance is shown at a time, reached through its class.
template <class T>
class UiGroupSingleton : public UiGroup {
 public:
  static void Describe(Fields<UiGroupSingleton>& f) {
    f.template Base<UiGroup>().Method("SetSingletonInstance", &UiGroupSingleton::SetSingletonInstance);
  }
  // Empty before an instance has initialised.
  static Ref<T> Its() { return Shared<detail::RegisteredGroup<T>>().instance; }
  void SetSingletonInstance() { Shared<detail::RegisteredGroup<T>>().instance = Ref<T>(dynamic_cast<T*>(this)); }

 protected:
  void Init() override {
    SetSingletonInstance();
    UiGroup::Init();
  }
};

}  // namespace zembrel::frame
